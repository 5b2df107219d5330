/*
 * Drives a doubly linked list with a cursor, and its reference-counted variant, through scripted
 * sequences of calls. Each step names one operation and the state it must leave: return value,
 * contents, cursor and, for counted lists, the counts. Apply turns the step into a call, and Probe
 * then reads the result from the links. The steps of a sequence share one list, so each depends on
 * those before it. Separate tests cover pointer-wide values and a node that cannot be allocated.
 */
#include "core/PointerList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Stands for a null cursor. Zero would not do, since a list may hold 0 as a value; no sequence
// stores this one.
constexpr uintptr_t kNoCursor = UINTPTR_MAX;
constexpr uint64_t kAny = UINT64_MAX; // for operations without a result

// Reads the links directly, so that checking a list never moves its cursor.
template <class L> class Probe : public L {
public:
    std::vector<uintptr_t> Forward() const
    {
        std::vector<uintptr_t> out;
        for (const PointerListNode* n = this->m_pHead; n; n = n->m_pNext)
            out.push_back(n->m_nValue);
        return out;
    }
    std::vector<uintptr_t> Backward() const
    {
        std::vector<uintptr_t> out;
        // Inserting in front turns the tail-to-head walk back into head-to-tail order, so one
        // expected vector serves both walks and a wrong m_pPrev link shows up as a difference.
        for (const PointerListNode* n = this->m_pTail; n; n = n->m_pPrev)
            out.insert(out.begin(), n->m_nValue);
        return out;
    }
    std::vector<uint32_t> Counts() const
    {
        std::vector<uint32_t> out;
        // The cast holds only for nodes of a counted list, so the sequence test calls this for
        // those alone.
        for (const PointerListNode* n = this->m_pHead; n; n = n->m_pNext)
            out.push_back(reinterpret_cast<const CountedListNode*>(n)->m_nRefCount);
        return out;
    }
    uintptr_t Cursor() const { return this->m_pCurrent ? this->m_pCurrent->m_nValue : kNoCursor; }
    bool EndsConsistent() const
    {
        return (this->m_pHead == nullptr) == (this->m_pTail == nullptr) &&
               (!this->m_pHead || (!this->m_pHead->m_pPrev && !this->m_pTail->m_pNext));
    }
};

enum class Op {
    AddHead,
    AddTail,
    GetFirst,
    GetNext,
    GetLast,
    GetPrev,
    RemoveCurrent,
    RemoveCurrentBackward,
    Remove,
    AddHeadCounted,
    AddTailCounted,
    AddRef,
    GetRefCount,
    Release,
    GetValue,
    ReleaseKey
};

// One call and the state expected after it. For example {Op::Release, 0, 1, 10, {10}, 10, {1}} is
// a forced release that must return 10 and leave one node, value 10, under the cursor with a count
// of one. Operations that work at the cursor ignore a.
struct Step {
    Op op;
    uintptr_t a = 0;
    uint32_t b = 0; // counted value, or force
    uint64_t result = kAny;
    std::vector<uintptr_t> contents;
    uintptr_t cursor = kNoCursor;
    std::vector<uint32_t> counts = {}; // checked on counted lists
};

struct Sequence {
    const char* name;
    bool counted;
    std::vector<Step> steps;
};

// GoogleTest finds this overload by argument-dependent lookup when it prints a parameter; without
// it the output would be a dump of the object's bytes.
void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

uint64_t Apply(CPointerList& list, CCountedList* counted, const Step& s)
{
    switch (s.op) {
    case Op::AddHead:
        // Going through 32 bits keeps a negative result code from being sign-extended, so that it
        // can equal kFailed, which is built the same way.
        return static_cast<uint32_t>(list.AddHead(s.a));
    case Op::AddTail:
        return static_cast<uint32_t>(list.AddTail(s.a));
    case Op::GetFirst:
        // A return of 0 is ambiguous: the list may be empty or its head may store 0. The sequences
        // tell the two apart by the cursor, which is on a node only in the second case.
        return list.GetFirst();
    case Op::GetNext:
        return list.GetNext();
    case Op::GetLast:
        return list.GetLast();
    case Op::GetPrev:
        return list.GetPrev();
    case Op::RemoveCurrent:
        // Deletes the node at the cursor, moves to the next one and returns its value: on 4 in {2,
        // 3, 4, 5} it returns 5 and leaves {2, 3, 5}. At the tail there is no next node, so the
        // result is 0 and the cursor null.
        return list.RemoveCurrent();
    case Op::RemoveCurrentBackward:
        // The same, but moving to the previous node, so here it is removal of the head that leaves
        // the cursor null.
        return list.RemoveCurrentBackward();
    case Op::Remove:
        // The search starts at the head wherever the cursor is, and takes one match: {1, 2, 1, 3}
        // becomes {2, 1, 3} with the cursor on 2. A value that is not found still costs the cursor
        // its place.
        return static_cast<uint32_t>(list.Remove(s.a));
    case Op::AddHeadCounted:
        return static_cast<uint32_t>(counted->AddHeadCounted(s.a, s.b));
    case Op::AddTailCounted:
        return static_cast<uint32_t>(counted->AddTailCounted(s.a, s.b));
    case Op::AddRef:
        counted->AddRef();
        return kAny;
    case Op::GetRefCount:
        return counted->GetRefCount();
    case Op::Release:
        // An unforced release of a node counted twice only lowers the count to 1, yet the cursor
        // moves on as if the node had gone: from 10 in {10, 20} it returns 20.
        return counted->Release(s.b != 0);
    case Op::GetValue:
        return counted->GetValue();
    case Op::ReleaseKey:
        // Unlike Release, this reports failure and stays on the node when references remain,
        // though the count has dropped: key 40 at count 3 fails and is left at 2. Force removes it
        // at once.
        return static_cast<uint32_t>(counted->ReleaseKey(s.a, s.b != 0));
    }
    return kAny;
}

constexpr uint64_t kOk = 0;
constexpr uint64_t kFailed = static_cast<uint32_t>(ERR_FAILED);

const std::vector<Sequence>& Sequences()
{
    // clang-format off
    static const std::vector<Sequence> sequences = {
        {"ZeroAtTheHeadEndsTheWalk", false, {
            {Op::AddTail, 0, 0, kOk, {0}, 0},
            {Op::AddTail, 7, 0, kOk, {0, 7}, 7},
            {Op::GetFirst, 0, 0, 0, {0, 7}, 0},
        }},
        {"AddHeadPutsInFront", false, {
            {Op::AddHead, 1, 0, kOk, {1}, 1},
            {Op::AddHead, 2, 0, kOk, {2, 1}, 2},
            {Op::GetNext, 0, 0, 1, {2, 1}, 1},
            {Op::GetPrev, 0, 0, 2, {2, 1}, 2},
            {Op::GetPrev, 0, 0, 0, {2, 1}, kNoCursor},
        }},
        {"RemoveTakesOnlyTheFirstOfTwins", false, {
            {Op::AddTail, 1, 0, kOk, {1}, 1},
            {Op::AddTail, 2, 0, kOk, {1, 2}, 2},
            {Op::AddTail, 1, 0, kOk, {1, 2, 1}, 1},
            {Op::AddTail, 3, 0, kOk, {1, 2, 1, 3}, 3},
            {Op::Remove, 1, 0, kOk, {2, 1, 3}, 2},
            {Op::Remove, 1, 0, kOk, {2, 3}, 3},
            {Op::Remove, 9, 0, kFailed, {2, 3}, kNoCursor},
        }},
        {"NextAfterAddTailIsTheEnd", false, {
            {Op::AddTail, 1, 0, kOk, {1}, 1},
            {Op::AddTail, 2, 0, kOk, {1, 2}, 2},
            {Op::GetNext, 0, 0, 0, {1, 2}, kNoCursor},
            {Op::GetNext, 0, 0, 0, {1, 2}, kNoCursor},
        }},
        {"RemovingTheOnlyNodeEmptiesTheList", false, {
            {Op::AddHead, 5, 0, kOk, {5}, 5},
            {Op::RemoveCurrent, 0, 0, 0, {}, kNoCursor},
            {Op::AddTail, 6, 0, kOk, {6}, 6},
            {Op::RemoveCurrentBackward, 0, 0, 0, {}, kNoCursor},
            {Op::GetFirst, 0, 0, 0, {}, kNoCursor},
            {Op::GetLast, 0, 0, 0, {}, kNoCursor},
        }},
        {"RemovalAtHeadTailAndMiddle", false, {
            {Op::AddTail, 1, 0, kOk, {1}, 1},
            {Op::AddTail, 2, 0, kOk, {1, 2}, 2},
            {Op::AddTail, 3, 0, kOk, {1, 2, 3}, 3},
            {Op::AddTail, 4, 0, kOk, {1, 2, 3, 4}, 4},
            {Op::AddTail, 5, 0, kOk, {1, 2, 3, 4, 5}, 5},
            {Op::AddTail, 6, 0, kOk, {1, 2, 3, 4, 5, 6}, 6},
            {Op::GetFirst, 0, 0, 1, {1, 2, 3, 4, 5, 6}, 1},
            {Op::RemoveCurrent, 0, 0, 2, {2, 3, 4, 5, 6}, 2},           // head, forward
            {Op::GetLast, 0, 0, 6, {2, 3, 4, 5, 6}, 6},
            {Op::RemoveCurrentBackward, 0, 0, 5, {2, 3, 4, 5}, 5},      // tail, backward
            {Op::GetPrev, 0, 0, 4, {2, 3, 4, 5}, 4},
            {Op::RemoveCurrent, 0, 0, 5, {2, 3, 5}, 5},                 // middle, forward
            {Op::GetPrev, 0, 0, 3, {2, 3, 5}, 3},
            {Op::RemoveCurrentBackward, 0, 0, 2, {2, 5}, 2},            // middle, backward
            {Op::GetLast, 0, 0, 5, {2, 5}, 5},
            {Op::RemoveCurrent, 0, 0, 0, {2}, kNoCursor},               // tail, forward
            {Op::GetFirst, 0, 0, 2, {2}, 2},
            {Op::AddHead, 1, 0, kOk, {1, 2}, 1},
            {Op::RemoveCurrentBackward, 0, 0, 0, {2}, kNoCursor},       // head, backward
        }},
        {"CursorOperationsOnAnEmptyList", true, {
            {Op::GetNext, 0, 0, 0, {}, kNoCursor, {}},
            {Op::GetPrev, 0, 0, 0, {}, kNoCursor, {}},
            {Op::RemoveCurrent, 0, 0, 0, {}, kNoCursor, {}},
            {Op::RemoveCurrentBackward, 0, 0, 0, {}, kNoCursor, {}},
            {Op::Remove, 1, 0, kFailed, {}, kNoCursor, {}},
            {Op::AddRef, 0, 0, kAny, {}, kNoCursor, {}},
            {Op::GetRefCount, 0, 0, 0, {}, kNoCursor, {}},
            {Op::GetValue, 0, 0, 0, {}, kNoCursor, {}},
            {Op::Release, 0, 0, 0, {}, kNoCursor, {}},
            {Op::Release, 0, 1, 0, {}, kNoCursor, {}},
            {Op::ReleaseKey, 1, 0, kFailed, {}, kNoCursor, {}},
        }},
        {"CursorOperationsAfterWalkingOffTheEnd", true, {
            {Op::AddTailCounted, 1, 0, kOk, {1}, 1, {1}},
            {Op::GetNext, 0, 0, 0, {1}, kNoCursor, {1}},
            {Op::AddRef, 0, 0, kAny, {1}, kNoCursor, {1}},
            {Op::Release, 0, 1, 0, {1}, kNoCursor, {1}},
            {Op::RemoveCurrent, 0, 0, 0, {1}, kNoCursor, {1}},
        }},
        {"ReleaseWithoutForceKeepsAReferencedNode", true, {
            {Op::AddTailCounted, 10, 0x1FF, kOk, {10}, 10, {1}},
            {Op::AddTailCounted, 20, 0x02, kOk, {10, 20}, 20, {1, 1}},
            {Op::GetFirst, 0, 0, 10, {10, 20}, 10, {1, 1}},
            {Op::AddRef, 0, 0, kAny, {10, 20}, 10, {2, 1}},
            {Op::GetRefCount, 0, 0, 2, {10, 20}, 10, {2, 1}},
            {Op::GetValue, 0, 0, 0xFF, {10, 20}, 10, {2, 1}},
            {Op::Release, 0, 0, 20, {10, 20}, 20, {1, 1}},
            {Op::GetValue, 0, 0, 0x02, {10, 20}, 20, {1, 1}},
            {Op::GetFirst, 0, 0, 10, {10, 20}, 10, {1, 1}},
            {Op::Release, 0, 0, 20, {20}, 20, {1}},
        }},
        {"ForcedReleaseRemovesAReferencedNode", true, {
            {Op::AddHeadCounted, 10, 0, kOk, {10}, 10, {1}},
            {Op::AddHeadCounted, 20, 0, kOk, {20, 10}, 20, {1, 1}},
            {Op::AddRef, 0, 0, kAny, {20, 10}, 20, {2, 1}},
            {Op::AddRef, 0, 0, kAny, {20, 10}, 20, {3, 1}},
            {Op::Release, 0, 1, 10, {10}, 10, {1}},
        }},
        {"ReleaseKeyOfAStillReferencedNodeFails", true, {
            {Op::AddTailCounted, 30, 1, kOk, {30}, 30, {1}},
            {Op::AddTailCounted, 40, 1, kOk, {30, 40}, 40, {1, 1}},
            {Op::AddRef, 0, 0, kAny, {30, 40}, 40, {1, 2}},
            {Op::AddRef, 0, 0, kAny, {30, 40}, 40, {1, 3}},
            {Op::ReleaseKey, 40, 0, kFailed, {30, 40}, 40, {1, 2}},
            {Op::ReleaseKey, 99, 0, kFailed, {30, 40}, kNoCursor, {1, 2}},
            {Op::ReleaseKey, 40, 1, kOk, {30}, kNoCursor, {1}},
            {Op::ReleaseKey, 30, 0, kOk, {}, kNoCursor, {}},
        }},
        {"PlainAddsOnACountedListCountOne", true, {
            {Op::AddHead, 50, 0, kOk, {50}, 50, {1}},
            {Op::AddTail, 60, 0, kOk, {50, 60}, 60, {1, 1}},
            {Op::GetValue, 0, 0, 0, {50, 60}, 60, {1, 1}},
            {Op::Release, 0, 0, 0, {50}, kNoCursor, {1}},
            {Op::ReleaseKey, 50, 0, kOk, {}, kNoCursor, {}},
        }},
    };
    // clang-format on
    return sequences;
}

class PointerListSequence : public ::testing::TestWithParam<Sequence> {};

TEST_P(PointerListSequence, ContentsCursorAndResults)
{
    const Sequence& seq = GetParam();
    // Both lists are made, but a sequence drives only one. The counted operations always act on
    // the second, so a sequence marked as plain must not use them.
    auto plain = std::make_unique<Probe<CPointerList>>();
    auto counted = std::make_unique<Probe<CCountedList>>();
    // The two probes are unrelated types, so one arm is cast to the shared base to give the
    // conditional a common type.
    CPointerList& list = seq.counted ? static_cast<CPointerList&>(*counted) : *plain;
    for (size_t i = 0; i < seq.steps.size(); ++i) {
        const Step& s = seq.steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        const uint64_t result = Apply(list, counted.get(), s);
        if (s.result != kAny) {
            EXPECT_EQ(result, s.result);
        }
        const auto forward = seq.counted ? counted->Forward() : plain->Forward();
        const auto backward = seq.counted ? counted->Backward() : plain->Backward();
        EXPECT_EQ(forward, s.contents);
        EXPECT_EQ(backward, s.contents);
        EXPECT_TRUE(seq.counted ? counted->EndsConsistent() : plain->EndsConsistent());
        EXPECT_EQ(seq.counted ? counted->Cursor() : plain->Cursor(), s.cursor);
        if (seq.counted) {
            EXPECT_EQ(counted->Counts(), s.counts);
        }
    }
}

// GoogleTest builds test names from these, so a sequence name must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lists, PointerListSequence, ::testing::ValuesIn(Sequences()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PointerList, HoldsPointerSizedValues)
{
    static_assert(sizeof(uintptr_t) == sizeof(void*));
    CCountedList list;
    int object = 0;
    const auto address = reinterpret_cast<uintptr_t>(&object);
    ASSERT_EQ(list.AddTail(address), ERR_OK);
    // The value needs more than 32 bits, so a list that narrowed it would fail the comparisons.
    // Where pointers are 32 bits wide it could not be stored, and the block is skipped.
    if constexpr (sizeof(uintptr_t) >= 8) {
        const uintptr_t high = static_cast<uintptr_t>(0x123456789ABCull);
        ASSERT_EQ(list.AddTailCounted(high, 0x80000001u), ERR_OK);
        EXPECT_EQ(list.GetLast(), high);
        // Only the low byte of the counted value is kept: 0x80000001 reads back as 0x01, as 0x1FF
        // reads back as 0xFF in the sequences.
        EXPECT_EQ(list.GetValue(), 0x01u);
        EXPECT_EQ(list.ReleaseKey(high, false), ERR_OK);
    }
    EXPECT_EQ(list.GetFirst(), address);
    EXPECT_EQ(reinterpret_cast<int*>(list.GetFirst()), &object);
}

// A node that cannot be allocated leaves the list as it was.
class UnallocatableList : public CCountedList {
public:
    bool fail = false;
    // No allocator can supply PTRDIFF_MAX bytes, so with fail set, the adds that size their node
    // by this virtual call fail without exhausting memory.
    size_t GetNodeSize() const override
    {
        return fail ? static_cast<size_t>(PTRDIFF_MAX) : CCountedList::GetNodeSize();
    }
};

TEST(PointerList, AllocationFailureLeavesTheListUnchanged)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer aborts on an impossible allocation";
#else
    Probe<UnallocatableList> list;
    ASSERT_EQ(list.AddTailCounted(1, 0), ERR_OK);
    ASSERT_EQ(list.AddTailCounted(2, 0), ERR_OK);
    // The adds left the cursor on 2. Moving it to 1 lets the cursor check below catch a failed add
    // that moved it to the tail.
    list.GetFirst();
    list.fail = true;
    EXPECT_EQ(list.AddHead(3), ERR_FAILED);
    EXPECT_EQ(list.AddTail(3), ERR_FAILED);
    EXPECT_EQ(list.AddHeadCounted(3, 0), ERR_FAILED);
    EXPECT_EQ(list.AddTailCounted(3, 0), ERR_FAILED);
    EXPECT_EQ(list.Forward(), (std::vector<uintptr_t>{1, 2}));
    EXPECT_EQ(list.Backward(), (std::vector<uintptr_t>{1, 2}));
    EXPECT_EQ(list.Cursor(), 1u);
    EXPECT_EQ(list.Counts(), (std::vector<uint32_t>{1, 1}));
#endif
}

} // namespace
