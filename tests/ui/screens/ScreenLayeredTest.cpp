/*
 * Checks what a layered screen does with its data: reading a definition, saving and restoring
 * state, re-arming found elements and testing a point against elements. Definitions come from the
 * datakit writer and go through LoadFromRaw, which fills m_pElements and m_pOrder. Flag snapshots
 * depend on the number of display groups as well, and hit tests on the groups of the collision
 * mesh, so the tests build small meshes for both. The last part covers localized file names, first
 * built from a string, then looked up in an archive for texture names.
 */
#include "ui/screens/ScreenLayered.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DObjectRaw.h"
#include "tests/ui/screens/ScreenTestWorld.h"
#include "tools/datakit/SceneDescriptionWriter.h"

namespace {

std::vector<uint8_t> Definition(const LayeredDefinition& definition)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(SceneDescriptionWriter::AppendLayered(bytes, definition, error)) << error;
    return bytes;
}

// Two elements that differ in every field, given as reserved byte, type, flags, label, centre and
// radius. Later tests rely on the flags 0x43 and 0x05 and on type 8 of the second element. The
// order 1, 0 differs from the plain sequence, so an order that was not read would show.
LayeredDefinition TwoElements()
{
    LayeredDefinition d;
    d.refWidth = 2048.0f;
    d.refHeight = 1536.0f;
    d.reserved = 5;
    d.elements = {{7, 1, 0x43, 1001, {10, 20, 30}, 40}, {0, 8, 0x05, -2, {-1, -2, -3}, 0.5f}};
    d.order = {1, 0};
    return d;
}

class ScreenLayeredTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_screen.Load(), 0); }
    void TearDown() override { m_screen.Unload(); }

    RESULT Read(const std::vector<uint8_t>& bytes)
    {
        BufferStream stream(bytes);
        return m_screen.LoadFromRaw(&stream);
    }

    // Display groups, each four vertices of nothing; only their count matters here.
    void GiveDisplayGroups(uint32_t groups)
    {
        C3DObject* mesh = m_screen.m_pDisplayObject;
        ASSERT_EQ(mesh->Create(groups, 4 * groups, 4 * groups), 0);
        ASSERT_EQ(mesh->m_nGroups, groups);
    }

    ScreenTestWorld m_world;
    CScreenLayered m_screen{m_world.Data(), 0};
};

TEST_F(ScreenLayeredTest, DefinitionReadsFieldByFieldAndRefusesCountsTheEntryCannotHold)
{
    // The file order is byte, type, flags, label: a swapped label and flags show here.
    std::vector<uint8_t> bytes = Definition(TwoElements());
    // The definition takes 16 + 31 * 2 = 78 of the 80 bytes, so a reader that ran on or stopped
    // early would leave something other than 2.
    bytes.insert(bytes.end(), {0xAA, 0xBB}); // what the derived screen reads next
    BufferStream stream(bytes);
    ASSERT_EQ(m_screen.LoadFromRaw(&stream), 0);
    EXPECT_EQ(stream.Remaining(), 2u) << "16 + 31 N bytes are read";
    EXPECT_EQ(m_screen.m_fRefWidth, 2048.0f);
    EXPECT_EQ(m_screen.m_fRefHeight, 1536.0f);
    EXPECT_EQ(m_screen.m_nReserved, 5u);
    ASSERT_EQ(m_screen.m_nElements, 2u);
    const CScreenElement& a = m_screen.m_pElements[0];
    EXPECT_EQ(a.m_byReserved, 7);
    EXPECT_EQ(a.m_nType, 1);
    EXPECT_EQ(a.m_dwFlags, 0x43u);
    EXPECT_EQ(a.m_nLabel, 1001);
    EXPECT_EQ(a.m_vCenter.x, 10.0f);
    EXPECT_EQ(a.m_vCenter.z, 30.0f);
    EXPECT_EQ(a.m_fRadius, 40.0f);
    EXPECT_EQ(a.m_fAlpha, 0.0f);
    EXPECT_EQ(m_screen.m_pElements[1].m_nLabel, -2);
    EXPECT_EQ(m_screen.m_pOrder[0], 1);
    EXPECT_EQ(m_screen.m_pOrder[1], 0);
    EXPECT_EQ(m_world.Game().m_nElementCount, 2u);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        RESULT expected;
        // How much the read raises the game's element total, even where it fails: a bad order
        // entry is found only after the 2 elements have been counted, while a bad N is refused
        // before that.
        uint32_t countAdded;
    };
    LayeredDefinition badOrder = TwoElements();
    badOrder.order = {0, 2};
    std::vector<uint8_t> cut = Definition(TwoElements());
    cut.pop_back();
    std::vector<uint8_t> huge = Definition(LayeredDefinition{});
    WriteLE32(&huge[12], 0x40000000u); // 31 N wraps 32 bits; nothing may be allocated for it
    const Case cases[] = {
        {"no element", Definition(LayeredDefinition{}), 0, 0},
        {"an order entry of N", Definition(badOrder), ERR_FAILED, 2},
        {"N beyond the bytes left", cut, ERR_FAILED, 0},
        {"a huge N", huge, ERR_FAILED, 0},
        {"a short header", std::vector<uint8_t>(15), ERR_FAILED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_world.Game().m_nElementCount = 0;
        EXPECT_EQ(Read(c.bytes), c.expected);
        EXPECT_EQ(m_world.Game().m_nElementCount, c.countAdded);
    }
}

TEST_F(ScreenLayeredTest, StateRecordsRoundTripAndAWrongCountChangesNothing)
{
    ASSERT_EQ(Read(Definition(LayeredDefinition{})), 0);
    BufferStream empty;
    ASSERT_EQ(m_screen.SaveState(&empty), 0);
    EXPECT_EQ(empty.m_bytes, std::vector<uint8_t>(4, 0)) << "N = 0: a single 0";

    ASSERT_EQ(Read(Definition(TwoElements())), 0);
    m_screen.m_pElements[0].m_dwFlags = 0x11;
    m_screen.m_pElements[0].m_fAlpha = 0.25f;
    m_screen.m_pElements[1].m_dwFlags = 0x22;
    m_screen.m_pElements[1].m_fAlpha = 0.75f;
    BufferStream saved;
    ASSERT_EQ(m_screen.SaveState(&saved), 0);
    // The count comes first, then flags and alpha of each element: 4 + 8 * 2 = 20 bytes.
    EXPECT_EQ(saved.m_bytes.size(), 4u + 8 * 2);

    m_screen.m_pElements[0] = CScreenElement{};
    m_screen.m_pElements[1] = CScreenElement{};
    ASSERT_EQ(m_screen.LoadState(&saved, 63), 0);
    EXPECT_EQ(m_screen.m_pElements[0].m_dwFlags, 0x11u);
    EXPECT_EQ(m_screen.m_pElements[0].m_fAlpha, 0.25f);
    EXPECT_EQ(m_screen.m_pElements[1].m_dwFlags, 0x22u);
    EXPECT_EQ(m_screen.m_pElements[1].m_fAlpha, 0.75f);

    // A record of three elements, and one of two cut short: neither touches the screen.
    std::vector<uint8_t> three = {3, 0, 0, 0};
    three.resize(4 + 8 * 3, 0x7F);
    std::vector<uint8_t> cut = saved.m_bytes;
    cut.pop_back();
    // Element 0 is complete in the cut record, with flags 0x11, and only the last byte of element
    // 1 is lacking. That 0x33 survives shows that nothing is applied unless the whole record is
    // there.
    for (const auto& bytes : {three, cut}) {
        m_screen.m_pElements[0].m_dwFlags = 0x33;
        BufferStream stream(bytes);
        EXPECT_EQ(m_screen.LoadState(&stream, 63), ERR_FAILED);
        EXPECT_EQ(m_screen.m_pElements[0].m_dwFlags, 0x33u);
        EXPECT_EQ(m_screen.m_pElements[1].m_dwFlags, 0x22u);
    }
}

// A snapshot holds one flags value per display group, and its record is the count followed by
// those values. Without a snapshot the count is 0, and reading that back leaves the pointer null.
TEST_F(ScreenLayeredTest, TheCurrentRecordKeepsTheSnapshotReadAndItIsUsedOnlyForTheDisplayGroups)
{
    ASSERT_EQ(Read(Definition(TwoElements())), 0);
    BufferStream none;
    ASSERT_EQ(m_screen.SaveCurrent(&none), 0);
    EXPECT_EQ(none.m_bytes, std::vector<uint8_t>(4, 0)) << "no snapshot yet";
    ASSERT_EQ(m_screen.LoadCurrent(&none, 63), 0);
    EXPECT_EQ(m_screen.m_pSnapshot, nullptr);

    GiveDisplayGroups(2);
    m_screen.SnapshotFlags();
    BufferStream saved;
    ASSERT_EQ(m_screen.SaveCurrent(&saved), 0);
    const std::vector<uint8_t> record = {2, 0, 0, 0, 0x43, 0, 0, 0, 0x05, 0, 0, 0};
    EXPECT_EQ(saved.m_bytes, record);

    // Read while the screen is closed, as a continued game reads its level: kept, saved again as
    // it is, and used once the screen is open.
    m_screen.m_pDisplayObject->Release();
    ASSERT_EQ(m_screen.m_pDisplayObject->m_nGroups, 0u);
    m_screen.SnapshotFlags();
    ASSERT_EQ(m_screen.LoadCurrent(&saved, 63), 0);
    ASSERT_NE(m_screen.m_pSnapshot, nullptr);
    EXPECT_EQ(m_screen.m_pSnapshot[0], 0x43u);
    EXPECT_EQ(m_screen.m_pSnapshot[1], 0x05u);
    BufferStream closed;
    ASSERT_EQ(m_screen.SaveCurrent(&closed), 0);
    EXPECT_EQ(closed.m_bytes, record);
    // Makes element 1 a candidate: of the type asked for, found, and with flags that differ from
    // the 0x05 in the snapshot. The first call then returns false only for lack of groups.
    m_screen.m_pElements[1].m_nType = 1;
    m_screen.m_pElements[1].m_dwFlags = ELEMENT_FOUND;
    EXPECT_FALSE(m_screen.RestoreFound(1, -1)) << "no display groups to restore";
    GiveDisplayGroups(2);
    EXPECT_TRUE(m_screen.RestoreFound(1, -1));

    struct Case {
        uint32_t count;
        size_t entries; // written after the count
        RESULT expected;
        size_t left; // bytes of the 7 after the record the read leaves
    } cases[] = {
        {3, 3, 0, 7},              // another count: kept, and never used for these groups
        {1, 1, 0, 7},              // fewer than the groups: RestoreFound would read past it
        {65536, 0, ERR_FAILED, 7}, // refused before anything is read or allocated
        {5, 2, ERR_FAILED, 3},     // cut short: four entries are read, the fifth fails
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // Seven spare bytes follow the entries, so the rest tells how far the read went: with 3
        // entries it takes 4 + 12 of 23 bytes, and with a count of 65536 it stops right after the
        // count.
        std::vector<uint8_t> bytes(4 + 4 * c.entries + 7, 0x01);
        WriteLE32(bytes.data(), c.count);
        BufferStream stream(bytes);
        // Gives the screen a usable snapshot first, so a null pointer after a failed read means
        // that the old one was dropped, not kept.
        m_screen.SnapshotFlags();
        EXPECT_EQ(m_screen.LoadCurrent(&stream, 63), c.expected);
        EXPECT_EQ(stream.Remaining(), c.left);
        EXPECT_EQ(m_screen.m_pSnapshot != nullptr, c.expected == 0);
        m_screen.m_pElements[1].m_dwFlags = ELEMENT_FOUND;
        EXPECT_FALSE(m_screen.RestoreFound(1, -1));
    }
}

// RestoreFound works in two steps. Running fades are settled first: a fade in becomes shown, a
// fade out becomes hidden with alpha 0. Then a found element whose flags differ from the snapshot
// is re-armed, provided that its type fits or is OBJECT_TYPE_GO and that it is not the excepted
// index. It loses FOUND, gains ACTIVE and fades out if shown, in if hidden.
TEST_F(ScreenLayeredTest, RestoreFoundRearmsOnlyFoundElementsThatMovedAwayFromTheSnapshot)
{
    constexpr uint32_t SHOWN = ELEMENT_SHOWN, ACTIVE = ELEMENT_ACTIVE, FOUND = ELEMENT_FOUND;
    constexpr uint32_t IN = ELEMENT_FADE_IN, OUT = ELEMENT_FADE_OUT;
    struct Case {
        const char* what;
        int32_t elementType;
        uint32_t snapshot, flags;
        float alpha;
        int32_t type, except;
        // For example, SHOWN | FOUND | OUT at alpha 0.5 settles to FOUND at alpha 0. That differs
        // from a snapshot of 0, so the element ends as ACTIVE | IN and the call returns true.
        uint32_t expectedFlags;
        float expectedAlpha;
        bool started;
    } cases[] = {
        {"found, shown, of the type", 1, SHOWN | ACTIVE, SHOWN | FOUND, 1.0f, 1, -1, SHOWN | ACTIVE | OUT, 1.0f, true},
        {"found, hidden, of the type", 1, SHOWN | ACTIVE, FOUND, 0.0f, 1, -1, ACTIVE | IN, 0.0f, true},
        {"found GO of another type", OBJECT_TYPE_GO, SHOWN | ACTIVE, FOUND, 0.0f, 1, -1, ACTIVE | IN, 0.0f, true},
        {"found of another type", 2, SHOWN | ACTIVE, FOUND, 0.0f, 1, -1, FOUND, 0.0f, false},
        {"the except index", 1, SHOWN | ACTIVE, FOUND, 0.0f, 1, 0, FOUND, 0.0f, false},
        {"flags equal to the snapshot", 1, FOUND, FOUND, 0.3f, 1, -1, FOUND, 0.3f, false},
        {"a fade in settles shown", 2, 0, FOUND | IN, 0.5f, 1, -1, FOUND | SHOWN, 0.5f, false},
        {"a fade out settles hidden, then re-arms", 1, 0, SHOWN | FOUND | OUT, 0.5f, 1, -1, ACTIVE | IN, 0.0f, true},
        {"a finished fade out is left", 2, 0, SHOWN | OUT, 0.0f, 1, -1, SHOWN | OUT, 0.0f, false},
    };
    ASSERT_EQ(Read(Definition(TwoElements())), 0);
    GiveDisplayGroups(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CScreenElement& e = m_screen.m_pElements[0];
        e.m_nType = c.elementType;
        e.m_dwFlags = c.snapshot;
        // Element 1 has the same flags in the snapshot and afterwards, so it never counts as moved
        // and the result depends on element 0 alone.
        m_screen.m_pElements[1].m_dwFlags = 0x05;
        m_screen.SnapshotFlags();
        e.m_dwFlags = c.flags;
        e.m_fAlpha = c.alpha;
        EXPECT_EQ(m_screen.RestoreFound(c.type, c.except), c.started);
        EXPECT_EQ(e.m_dwFlags, c.expectedFlags);
        EXPECT_EQ(e.m_fAlpha, c.expectedAlpha);
        EXPECT_EQ(m_screen.m_pElements[1].m_dwFlags, 0x05u);
    }
}

TEST_F(ScreenLayeredTest, SnapshotsWalkNoElementBeyondTheDefinition)
{
    // More display groups than elements: the extra entries have no element to copy or restore.
    ASSERT_EQ(Read(Definition(TwoElements())), 0);
    GiveDisplayGroups(5);
    m_screen.SnapshotFlags();
    ASSERT_EQ(m_screen.m_nSnapshot, 5u);
    EXPECT_EQ(m_screen.m_pSnapshot[4], 0u);
    m_screen.m_pElements[1].m_dwFlags = ELEMENT_FOUND;
    // 8 is the type TwoElements gives to element 1, whose flags moved from 0x05 to FOUND; snapshot
    // entries 2 to 4 have no element and are passed over.
    EXPECT_TRUE(m_screen.RestoreFound(8, -1));
}

// One collision mesh for the whole table: groups of triangle lists over nine vertices.
class HitTestTest : public ScreenLayeredTest {
protected:
    void SetUp() override
    {
        ScreenLayeredTest::SetUp();
        LayeredDefinition d;
        // One element for each of the mesh's five groups, since an element is tested against the
        // group of the same index.
        d.elements.resize(5);
        ASSERT_EQ(Read(Definition(d)), 0);
        C3DObject* mesh = m_screen.m_pCollisionObject;
        const CVector3 vertices[] = {
            {0, 0, 0},     {100, 0, 0},   {0, 100, 0},   // 0-2: the triangle under (0..100, 0..100)
            {0, 50, 0},    {100, 50, 0},  {0, 50, 100},  // 3-5: edge-on, in the plane y = 50
            {500, 500, 0}, {600, 500, 0}, {500, 600, 0}, // 6-8: far away
        };
        const uint32_t indices[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2};
        ASSERT_EQ(mesh->Create(5, 9, 12), 0);
        mesh->Lock();
        for (uint32_t v = 0; v < 9; ++v)
            mesh->SetVertex(v, vertices[v].x, vertices[v].y, vertices[v].z, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
        for (uint32_t i = 0; i < 12; ++i)
            mesh->SetIndex(i, indices[i]);
        mesh->SetGroup(0, 0, 9, 0, 3, 1, PRIMITIVE_TRIANGLE_LIST, 0, -1); // the triangle
        mesh->SetGroup(1, 0, 9, 3, 3, 1, PRIMITIVE_TRIANGLE_LIST, 0, -1); // edge-on
        mesh->SetGroup(2, 0, 9, 0, 0, 0, PRIMITIVE_TRIANGLE_LIST, 0, -1); // empty
        // Four indices: the far triangle and one more, which with the next group's two would make
        // the triangle under the pointer.
        mesh->SetGroup(3, 0, 9, 6, 4, 1, PRIMITIVE_TRIANGLE_LIST, 0, -1);
        mesh->SetGroup(4, 0, 9, 10, 2, 0, PRIMITIVE_TRIANGLE_LIST, 0, -1);
        mesh->Finalize(false);
    }
};

// The pointer acts as a ray along z, so an element is hit when the point, taken back through its
// matrix, falls inside one of its triangles. With the shift of 200, 210 becomes 10 and lies in the
// triangle; 90, 90 is past the edge x + y = 100.
TEST_F(HitTestTest, TheRayMeetsOnlyTheElementsOwnWholeTrianglesUnderItsMatrix)
{
    CMathHelper& math = *m_world.Data()->m_pMathHelper;
    // The screen matrix puts elements 200 to the right.
    math.MatrixSetTranslationXYZ(&m_world.Game().m_mtxFitOffset, 200, 0, 0);
    struct Case {
        const char* what;
        uint32_t element;
        uint32_t flags;
        float x, y;
        bool hit;
    } cases[] = {
        {"inside", 0, 0, 10, 10, true},
        {"outside", 0, 0, 90, 90, false},
        {"scene matrix, scene point", 0, 0, 210, 10, false},
        {"screen matrix, shifted point", 0, ELEMENT_SCREEN, 210, 10, true},
        {"screen matrix, scene point", 0, ELEMENT_SCREEN, 10, 10, false},
        {"edge-on", 1, 0, 10, 50, false},
        {"empty group", 2, 0, 10, 10, false},
        {"a partial last triangle", 3, 0, 10, 10, false},
        {"its whole triangle still hits", 3, 0, 510, 510, true},
        {"beyond the groups", 5, 0, 10, 10, false},
        {"far beyond", 0xFFFFFFFFu, 0, 10, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last two cases name elements that do not exist. Writing their flags would run past
        // the array; only the hit test itself has to cope with such an index.
        if (c.element < m_screen.m_nElements)
            m_screen.m_pElements[c.element].m_dwFlags = c.flags;
        EXPECT_EQ(m_screen.HitTestElement(c.element, c.x, c.y), c.hit ? 0 : ERR_FAILED);
    }
}

// A tooltip's elements follow the position of the collision mesh even with ELEMENT_SCREEN set: 310
// - 300 = 10 is inside the triangle, and the bare 10, 10 is not.
TEST_F(HitTestTest, TooltipsHitWithTheCollisionMeshsOwnPlacement)
{
    m_screen.m_nType = SCREEN_LAYERED_TOOLTIP;
    m_screen.m_pElements[0].m_dwFlags = ELEMENT_SCREEN;
    const CVector3 placement(300, 300, 0);
    m_screen.m_pCollisionObject->SetPosition(&placement);
    EXPECT_EQ(m_screen.HitTestElement(0, 310, 310), 0);
    EXPECT_EQ(m_screen.HitTestElement(0, 10, 10), ERR_FAILED);
}

// The index width decides which corner a large index value names: a narrow buffer keeps its low
// 16 bits, a wide one names a vertex beyond the mesh, which reads as the origin. A base vertex
// moves every index of its group.
TEST_F(ScreenLayeredTest, HitTestsReadIndicesOfEitherWidth)
{
    struct Case {
        uint32_t width;
        int32_t group;
        float x, y;
        bool hit;
    } cases[] = {
        {OBJECT_INDEX16, 0, 100, 100, true},  {OBJECT_INDEX16, 0, 10, 10, false},  {OBJECT_INDEX32, 0, 10, 10, true},
        {OBJECT_INDEX32, 0, 100, 100, false}, {OBJECT_INDEX16, 1, 100, 100, true}, {OBJECT_INDEX32, 1, 10, 10, false},
    };
    LayeredDefinition d;
    d.elements.resize(2);
    ASSERT_EQ(Read(Definition(d)), 0);
    C3DObject* mesh = m_screen.m_pCollisionObject;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", group " << c.group << " at " << c.x);
        // The width has to be chosen before Create makes room for the indices. Both bits are
        // cleared first so that the mesh never carries two widths at once.
        mesh->m_dwCreateFlags = (mesh->m_dwCreateFlags & ~(OBJECT_INDEX16 | OBJECT_INDEX32)) | c.width;
        ASSERT_EQ(mesh->Create(2, 4, 6), 0);
        mesh->Lock();
        const CVector3 vertices[] = {{900, 900, 0}, {100, 0, 0}, {0, 100, 0}, {200, 200, 0}};
        for (uint32_t v = 0; v < 4; ++v)
            mesh->SetVertex(v, vertices[v].x, vertices[v].y, vertices[v].z, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0);
        // 0x10003 keeps 3 in its low 16 bits. Narrow, group 0 is the triangle (200, 200), (100,
        // 0), (0, 100), which holds 100, 100 but not 10, 10; wide, the first corner reads as the
        // origin and the results swap. Group 1 adds 1 to 0, 1, 2 and reaches the narrow triangle's
        // corners at either width.
        const uint32_t indices[] = {0x10003, 1, 2, 0, 1, 2};
        for (uint32_t i = 0; i < 6; ++i)
            mesh->SetIndex(i, indices[i]);
        mesh->SetGroup(0, 0, 4, 0, 3, 1, PRIMITIVE_TRIANGLE_LIST, 0, -1);
        mesh->SetGroup(1, 1, 3, 3, 3, 1, PRIMITIVE_TRIANGLE_LIST, 0, -1); // vertices 1 to 3
        mesh->Finalize(false);
        EXPECT_EQ(m_screen.HitTestElement(static_cast<uint32_t>(c.group), c.x, c.y), c.hit ? 0 : ERR_FAILED);
    }
}

// The code goes in front of the last dot, so earlier dots and dots in a folder name stay as they
// are. A name without a dot has no place for the code and fails, as do languages outside 0 to 11.
// The extension may have 31 characters counting its dot: 30 digits pass and 31 fail.
TEST(BuildLocalizedFileName, PutsTheLanguageCodeBeforeTheLastDot)
{
    struct Case {
        const char16_t* name;
        int32_t language;
        const char16_t* expected; // null: ERR_FAILED
    } cases[] = {
        {u"sign.png", 1, u"sign.fr.png"},
        {u"a.b.png", 5, u"a.b.jp.png"},
        {u"logo.1024x768.png", 1, u"logo.1024x768.fr.png"},
        {u"textures.Desktop/menu.png", 11, u"textures.Desktop/menu.sv.png"},
        {u"noext", 1, nullptr},
        {u"sign.png", 12, nullptr},
        {u"sign.png", -1, nullptr},
        {u"a.0123456789012345678901234567890", 0, nullptr}, // an extension of 32
        {u"a.012345678901234567890123456789", 0, u"a.en.012345678901234567890123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::u16string(c.name).size());
        char16_t out[64] = u"untouched";
        EXPECT_EQ(BuildLocalizedFileName(c.name, c.language, out, 64), c.expected ? 0 : ERR_FAILED);
        if (c.expected) {
            EXPECT_EQ(std::u16string(out), c.expected);
        }
    }
    // sign.fr.png has 8 + 3 = 11 characters and its terminator is the twelfth; a buffer one short
    // is an error, not a shortened name.
    char16_t exact[12];
    EXPECT_EQ(BuildLocalizedFileName(u"sign.png", 1, exact, 11), ERR_FAILED) << "needs 12 with the 0";
    EXPECT_EQ(BuildLocalizedFileName(u"sign.png", 1, exact, 12), 0);
}

class LocalizeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PakWriter pak;
        pak.Add("textures/sign.fr.png", std::string_view("x"));
        pak.Add("textures/sky.de.png", std::string_view("x"));
        pak.Add(LongName(253) + ".fr.png", std::string_view("x")); // 260 characters
        m_world.UseArchive(pak);
    }

    static std::string LongName(size_t stem) { return std::string(stem, 'n'); }

    std::vector<std::string> Localize(const std::vector<std::string>& names, int32_t language)
    {
        m_world.Game().m_nLanguage = language;
        C3DObjectRaw raw(m_world.Data());
        EXPECT_EQ(raw.Create(static_cast<uint32_t>(names.size()), 0, 0), 0);
        // The copy adds no terminator, yet the names are read back as C strings, so this relies on
        // zeros already in each entry and on names shorter than the entry.
        for (size_t g = 0; g < names.size(); ++g)
            std::copy(names[g].begin(), names[g].end(), raw.m_pData->m_aTextureNames[g].begin());
        // The counter is static and outlives a single call, so it has to be cleared for the count
        // to be this call's alone.
        ScreenGameState::s_nLookups = 0;
        m_screen.LocalizeTextureNames(&raw);
        std::vector<std::string> out;
        for (const RawName& name : raw.m_pData->m_aTextureNames)
            out.emplace_back(name.data());
        raw.Release();
        return out;
    }

    ScreenTestWorld m_world;
    CScreen m_screen{m_world.Data(), 0};
};

TEST_F(LocalizeTest, NamesTakeTheirVariantWhenTheArchiveHoldsOne)
{
    using Names = std::vector<std::string>;
    // sign.png is looked up once for both entries and sky.png once, without success; noext and the
    // empty name cannot take a language code and cost no lookup, which makes 2.
    EXPECT_EQ(Localize({"textures/sign.png", "textures/sign.png", "textures/sky.png", "noext", ""}, 1),
              (Names{"textures/sign.fr.png", "textures/sign.fr.png", "textures/sky.png", "noext", ""}));
    EXPECT_EQ(ScreenGameState::s_nLookups, 2) << "two equal names in a row are looked up once";

    // Another language, the same stored names: no answer of the French call is reused.
    EXPECT_EQ(Localize({"textures/sign.png", "textures/sky.png"}, 3),
              (Names{"textures/sign.png", "textures/sky.de.png"}));
    EXPECT_EQ(ScreenGameState::s_nLookups, 2);

    // The variant exists, but would not fit a texture name.
    const std::string longName = LongName(253) + ".png";
    // The name has 253 + 4 = 257 characters. Its French variant has 260 and needs 261 with the
    // terminator, so the name is left as it was although the archive holds the variant.
    EXPECT_EQ(Localize({longName}, 1), Names{longName});
}

} // namespace
