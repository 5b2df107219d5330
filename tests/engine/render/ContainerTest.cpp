/*
 * Checks how containers form a tree that can be updated, picked, coloured, drawn and destroyed,
 * using an engine that records draw calls. Tests build small trees with Node and AttachChild, call
 * Update where world positions matter, and then compare the outcome with numbers worked out by
 * hand. Parent reference counts decide whether a destroyed node really goes, and the engine's
 * m_listContainer shows which nodes are left. Positions read back come from the last Update, so
 * moving a node without calling it again leaves old values in place.
 */
#include "engine/render/3DContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/3DObjectContainer.h"
#include "engine/render/3DTextContainer.h"
#include "tests/support/RecordingEngine.h"

namespace {

class ContainerTest : public ::testing::Test {
protected:
    // A plain node at (x, y) with a hit rectangle of `half` on every side.
    C3DContainer* Node(uint32_t id, float x, float y, float half, bool owner = false)
    {
        // The engine keeps the node in its own list, so tests hold plain pointers and give nodes
        // back through DestroyContainer, not delete.
        C3DContainer* node = m_engine.CreateContainer(id, owner);
        const CVector3 position(x, y, 0.0f);
        node->SetPosition(&position);
        // With a half of 0 the rectangle is empty: the node itself cannot be picked, but its
        // children still can.
        const float extents[4] = {half, half, half, half};
        node->SetExtents(extents);
        return node;
    }

    // Walks the engine's list by its built-in cursor and compares addresses without reading the
    // node, so it can be asked about a node that has already been destroyed. A zero entry ends the
    // walk.
    bool Listed(C3DContainer* node)
    {
        for (uintptr_t v = m_engine.m_listContainer.GetFirst(); v; v = m_engine.m_listContainer.GetNext())
            if (v == reinterpret_cast<uintptr_t>(node))
                return true;
        return false;
    }

    CRecordingWorld m_world;
    // Refers into m_world, which must therefore stay declared before it.
    CRecordingEngine& m_engine = m_world.Engine();
};

TEST_F(ContainerTest, FactoriesPutTheKindInTheId)
{
    // The id has bits in its top byte on purpose. The factory replaces that byte with the kind,
    // which is 0 for a plain container, so 0x12345678 is stored as 0x00345678.
    C3DContainer* plain = m_engine.CreateContainer(0x12345678, false);
    C3DContainer* object = m_engine.CreateObjectContainer(7, true);
    C3DContainer* text = m_engine.CreateTextContainer(7, false);
    EXPECT_EQ(plain->m_nId, 0x00345678u);
    EXPECT_EQ(object->GetType(), CONTAINER_OBJECT);
    EXPECT_EQ(text->GetType(), CONTAINER_TEXT);
    EXPECT_EQ(text->GetId(), 7u);
    // A node without a parent is its own root, and one created as an owner is its own owner.
    EXPECT_EQ(plain->m_pRoot, plain);
    EXPECT_EQ(object->m_pOwner, object);
}

TEST_F(ContainerTest, PickReturnsTheTopmostDeepestVisibleNode)
{
    // The root has no extents, so a point that misses the children gives null and not the root.
    C3DContainer* root = Node(1, 0, 0, 0);
    C3DContainer* below = Node(2, 10, 10, 5);
    C3DContainer* above = Node(3, 12, 10, 5);
    C3DContainer* inner = Node(4, 0, 0, 1); // positions are relative to the parent
    C3DContainer* empty = Node(5, 30, 30, 0);
    ASSERT_EQ(root->AttachChild(below, true), 0);
    ASSERT_EQ(root->AttachChild(above, true), 0);
    ASSERT_EQ(below->AttachChild(inner, true), 0);
    ASSERT_EQ(root->AttachChild(empty, true), 0);
    // Pick needs world positions, and inner only gets its place at (10, 10) here, from its
    // parent's position plus its own (0, 0).
    root->Update();

    struct Case {
        float x, y;
        C3DContainer* hit;
    };
    // Below spans x 5 to 15 and above spans 7 to 17. So 11 lies in both, 6 lies in below alone,
    // and 5 is exactly on the border, which does not count as inside.
    const Case cases[] = {
        {11, 10, above},   // both siblings: the one attached last is on top
        {6, 10, below},    // only the first sibling
        {5, 10, nullptr},  // on its edge
        {30, 30, nullptr}, // empty extents never hit
        {100, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const float point[2] = {c.x, c.y};
        EXPECT_EQ(root->Pick(point), c.hit);
    }
    // This point is inside above, below and inner, which spans y 9 to 11. Sibling order is settled
    // before depth, so above wins although inner is deeper; inner is found once above is detached.
    const float onInner[2] = {10, 10.5f};
    EXPECT_EQ(root->Pick(onInner), above);
    root->DetachChild(above);
    EXPECT_EQ(root->Pick(onInner), inner);

    inner->SetVisible(false);
    EXPECT_EQ(root->Pick(onInner), below);
    // Searching by id ignores visibility and the top byte, so the hidden inner is found and
    // 0x7F000001 matches the root's id 1.
    EXPECT_EQ(root->FindById(0x04), inner);
    EXPECT_EQ(root->FindById(0x7F000001), root);
    EXPECT_EQ(root->FindById(9), nullptr);
}

TEST_F(ContainerTest, ColourAndAlphaReachOnlyVisibleChildrenThatStillMatch)
{
    C3DContainer* root = Node(1, 0, 0, 0);
    C3DContainer* white = Node(2, 0, 0, 0);
    C3DContainer* red = Node(3, 0, 0, 0);
    C3DContainer* hidden = Node(4, 0, 0, 0);
    C3DContainer* grandchild = Node(5, 0, 0, 0);
    root->AttachChild(white, true);
    root->AttachChild(red, true);
    root->AttachChild(hidden, false);
    white->AttachChild(grandchild, true);
    // Gives red a colour of its own before the root changes, so that it no longer matches the
    // root.
    red->SetColor(0xFFFF0000u, false, 0);

    // The new alpha travels from the root through white to grandchild. It passes by red, whose
    // colour differs, and hidden, which was attached as not visible.
    root->SetAlpha(0x80);
    EXPECT_EQ(root->GetColor(), 0x80FFFFFFu);
    EXPECT_EQ(white->GetColor(), 0x80FFFFFFu);
    EXPECT_EQ(grandchild->GetColor(), 0x80FFFFFFu);
    EXPECT_EQ(red->GetColor(), 0xFFFF0000u);
    EXPECT_EQ(hidden->GetColor(), 0xFFFFFFFFu);

    // A second change sets the root but leaves white at 0x80, so callers cannot rely on repeated
    // changes reaching the children.
    root->SetAlpha(0x40);
    EXPECT_EQ(root->GetAlpha(), 0x40u);
    EXPECT_EQ(white->GetColor(), 0x80FFFFFFu);
}

TEST_F(ContainerTest, WorldMatricesFollowTheParentsAndHiddenSubtreesStayStale)
{
    C3DContainer* root = Node(1, 100, 0, 0);
    C3DContainer* child = Node(2, 10, 0, 0);
    C3DContainer* grandchild = Node(3, 1, 2, 0);
    root->AttachChild(child, true);
    child->AttachChild(grandchild, true);
    root->Update();
    CVector3 p;
    grandchild->GetPosition(&p);
    // World x is the sum along the path: 100 + 10 + 1.
    EXPECT_EQ(p.x, 111.0f);
    EXPECT_EQ(p.y, 2.0f);

    child->SetVisible(false);
    const CVector3 step(50, 0, 0);
    root->Translate(&step);
    // Update does not go below the hidden child, so grandchild keeps 111 although the root is now
    // at 150. After the child is shown again, the next Update gives 150 + 10 + 1 = 161.
    root->Update();
    grandchild->GetPosition(&p);
    EXPECT_EQ(p.x, 111.0f);
    child->SetVisible(true);
    root->Update();
    grandchild->GetPosition(&p);
    EXPECT_EQ(p.x, 161.0f);

    float bounds[4];
    // With zero extents the x range runs from the root's own 150 to the child's 160. The
    // grandchild at 161 does not widen it.
    root->GetChildrenBounds(bounds, CONTAINER_PLAIN);
    EXPECT_EQ(bounds[0], 150.0f);
    EXPECT_EQ(bounds[2], 160.0f);
}

TEST_F(ContainerTest, OwnersCountTheOwnersAttachedBelowThem)
{
    C3DContainer* owner = Node(1, 0, 0, 0, true);
    C3DContainer* plain = Node(2, 0, 0, 0);
    C3DContainer* subOwner = Node(3, 0, 0, 0, true);
    owner->AttachChild(plain, true);
    EXPECT_EQ(plain->m_pOwner, owner);
    plain->AttachChild(subOwner, true);
    // Plain is no owner, so the count goes to the owner above it. The attached owner still remains
    // its own owner, while its root becomes the top of the tree.
    EXPECT_EQ(owner->GetOwnedCount(), 1);
    EXPECT_EQ(subOwner->m_pOwner, subOwner);
    EXPECT_EQ(subOwner->m_pRoot, owner);
    plain->DetachChild(subOwner);
    EXPECT_EQ(owner->GetOwnedCount(), 0);
    EXPECT_EQ(subOwner->m_pRoot, subOwner);
    EXPECT_EQ(subOwner->GetParentRefCount(), 0);
    // A node that is no longer a child, or never was one, is refused.
    EXPECT_EQ(plain->DetachChild(subOwner), ERR_FAILED);
    EXPECT_EQ(plain->DetachChild(plain), ERR_FAILED);
}

TEST_F(ContainerTest, ANodeCannotBecomeItsOwnAncestor)
{
    C3DContainer* a = Node(1, 0, 0, 0);
    C3DContainer* b = Node(2, 0, 0, 0);
    C3DContainer* c = Node(3, 0, 0, 0);
    ASSERT_EQ(a->AttachChild(b, true), 0);
    ASSERT_EQ(b->AttachChild(c, true), 0);
    // Tries the node itself, its parent and its grandparent as a child: a loop of any of these
    // lengths would keep a walk down the tree from ending.
    EXPECT_EQ(a->AttachChild(a, true), ERR_FAILED);
    EXPECT_EQ(b->AttachChild(a, true), ERR_FAILED);
    EXPECT_EQ(c->AttachChild(a, true), ERR_FAILED);
    EXPECT_EQ(c->GetParentRefCount(), 1);
    EXPECT_EQ(a->AttachChild(c, true), 0); // a second parent is no cycle
    // Has to come back even though c is now reached by two paths, through b and directly from a.
    a->Update();
}

TEST_F(ContainerTest, ANodeHeldByAnotherParentSurvivesWithItsSubtree)
{
    C3DContainer* first = Node(1, 0, 0, 0);
    C3DContainer* second = Node(2, 0, 0, 0);
    C3DContainer* shared = Node(3, 5, 5, 2);
    C3DContainer* leaf = Node(4, 0, 0, 1);
    ASSERT_EQ(first->AttachChild(shared, true), 0);
    ASSERT_EQ(second->AttachChild(shared, true), 0);
    ASSERT_EQ(shared->AttachChild(leaf, true), 0);
    // The latest attachment sets the root, so shared belongs to second's tree, and leaf takes over
    // that root when it is attached.
    EXPECT_EQ(leaf->m_pRoot, second);

    // Destroying second takes away one of the two parents of shared. It survives, and the root of
    // its whole subtree must move to first, since a pointer to second would be left dangling.
    ASSERT_EQ(m_engine.DestroyContainer(second), 0);
    EXPECT_FALSE(Listed(second));
    EXPECT_TRUE(Listed(shared));
    EXPECT_TRUE(Listed(leaf));
    EXPECT_EQ(shared->GetParentRefCount(), 1);
    EXPECT_EQ(shared->m_pRoot, first);
    EXPECT_EQ(leaf->m_pRoot, first);
    first->Update();
    const float point[2] = {5, 5};
    EXPECT_EQ(first->Pick(point), leaf);

    // Asked directly while a parent still holds it: it is detached, then goes with its subtree.
    ASSERT_EQ(m_engine.DestroyContainer(shared), 0);
    EXPECT_FALSE(Listed(leaf));
    EXPECT_EQ(first->m_listChildren.GetFirst(), 0u);
    EXPECT_EQ(first->Pick(point), nullptr);
    // Drawing the emptied parent must not reach the nodes just freed.
    first->Render(0);
}

TEST_F(ContainerTest, AnExtraHolderKeepsTheNodeUntouched)
{
    C3DContainer* parent = Node(1, 0, 0, 0);
    C3DContainer* node = Node(2, 0, 0, 0);
    C3DContainer* child = Node(3, 0, 0, 0);
    parent->AttachChild(node, true);
    node->AttachChild(child, true);
    // Adds a reference that belongs to no parent, so being held by parent is no longer the only
    // claim on node.
    node->AddParentRef();
    // The refused call uses up the extra reference but leaves both links of the tree in place.
    // That is why the same call succeeds the second time.
    EXPECT_EQ(m_engine.DestroyContainer(node), ERR_FAILED);
    EXPECT_EQ(node->m_listChildren.GetFirst(), reinterpret_cast<uintptr_t>(child));
    EXPECT_EQ(parent->m_listChildren.GetFirst(), reinterpret_cast<uintptr_t>(node));
    EXPECT_EQ(m_engine.DestroyContainer(node), 0);
    EXPECT_EQ(parent->m_listChildren.GetFirst(), 0u);
}

TEST_F(ContainerTest, DestroyChildrenEmptiesTheNodeAndKeepsIt)
{
    C3DContainer* root = Node(1, 0, 0, 0, true);
    C3DContainer* other = Node(2, 0, 0, 0);
    C3DContainer* a = Node(3, 0, 0, 0);
    C3DContainer* shared = Node(4, 0, 0, 0, true);
    root->AttachChild(a, true);
    root->AttachChild(shared, true);
    other->AttachChild(shared, true);
    // Shared was created as an owner and counts for root; a was not.
    EXPECT_EQ(root->GetOwnedCount(), 1);
    EXPECT_EQ(m_engine.DestroyContainerChildren(root), 0);
    EXPECT_EQ(root->m_listChildren.GetFirst(), 0u);
    EXPECT_EQ(root->GetOwnedCount(), 0);
    EXPECT_FALSE(Listed(a));
    EXPECT_TRUE(Listed(root));
    EXPECT_TRUE(Listed(shared));
    // Shared is still held by other, so it is only detached from root and its root pointer moves
    // to other.
    EXPECT_EQ(shared->m_pRoot, other);
    EXPECT_EQ(m_engine.DestroyContainerChildren(nullptr), ERR_FAILED);
}

// Receives what the text containers hand over.
struct TextCall {
    CVector3 position;
    uint32_t color;
    float scale[2];
    uint16_t flags;
    std::u16string text;
    uintptr_t user;
};
// Global because the callback is a plain function that cannot capture a test's variables. Clear it
// before a render whose calls are to be counted.
std::vector<TextCall> g_texts;

RESULT RecordText(const CVector3* position, uint32_t argb, const float scale[2], uint16_t flags, const char16_t* text,
                  uintptr_t userValue)
{
    // Copies everything behind the pointers, so the record stays valid after the call. A null text
    // is stored as an empty string.
    g_texts.push_back({*position, argb, {scale[0], scale[1]}, flags, text ? text : u"", userValue});
    return 0;
}

TEST_F(ContainerTest, ObjectAndTextNodesDrawAtTheirWorldPlaceInTheirColour)
{
    C3DObject* quad = m_engine.CreateObject(0x28010, 0x20C29);
    ASSERT_EQ(quad->Create(2, 8, 8), 0);
    C3DTexture* picture = m_engine.CreateTexture(1, 0x52);

    C3DContainer* root = Node(1, 100, 50, 0);
    C3DObjectContainer* button = m_engine.CreateObjectContainer(2, false);
    C3DTextContainer* label = m_engine.CreateTextContainer(3, false);
    root->AttachChild(button, true);
    button->AttachChild(label, true);
    button->SetObject(quad);
    button->SetTexture(picture);
    button->SetGroup(1);
    button->ScaleXYZ(2.0f, 3.0f, 1.0f);
    label->SetCallback(&RecordText);
    label->SetUserValue(reinterpret_cast<uintptr_t>(m_world.Data()));
    label->SetScale(0.5f, 0.25f);
    label->SetFlags(0x30);
    label->SetTextCopy(u"Play");
    // Set after both children are attached, so the colour reaches the button and the label too.
    root->SetColor(0x80112233u, false, 0);
    root->Update();

    g_texts.clear();
    root->Render(0);
    ASSERT_EQ(m_engine.m_draws.size(), 1u);
    const RecordedDraw& draw = m_engine.m_draws[0];
    EXPECT_EQ(draw.group, 1);
    EXPECT_EQ(draw.textures[0], picture);
    EXPECT_EQ(draw.color, 0x80112233u);
    EXPECT_EQ(draw.matrix.m[12], 100.0f);
    EXPECT_EQ(draw.matrix.m[0], 2.0f);
    // The mesh must point at its own matrix again after the draw; a pointer left on the node's
    // matrix would outlive the node.
    EXPECT_EQ(quad->m_pMatrix, &quad->m_matrix);
    ASSERT_EQ(g_texts.size(), 1u);
    EXPECT_EQ(g_texts[0].position.x, 100.0f);
    // World scale is the label's scale times the button's: 0.5 * 2 = 1 and 0.25 * 3 = 0.75.
    EXPECT_EQ(g_texts[0].scale[0], 1.0f);
    EXPECT_EQ(g_texts[0].scale[1], 0.75f);
    EXPECT_EQ(g_texts[0].flags, 0x30);
    EXPECT_EQ(g_texts[0].text, u"Play");
    EXPECT_EQ(g_texts[0].user, reinterpret_cast<uintptr_t>(m_world.Data()));

    // Another matrix in place of the world matrices.
    CMatrix4 elsewhere;
    m_world.Data()->m_pMathHelper->MatrixIdentity(&elsewhere);
    elsewhere.m[12] = 7.0f;
    root->RenderWithMatrix(&elsewhere);
    // The given matrix replaces the root's position instead of adding to it, so x is 7 and not
    // 107.
    EXPECT_EQ(m_engine.m_draws.back().matrix.m[12], 7.0f);
    EXPECT_EQ(g_texts.back().position.x, 7.0f);

    // Hidden nodes draw nothing.
    button->SetVisible(false);
    root->Render(0);
    // The two draws are those of Render and RenderWithMatrix; the last Render added none.
    EXPECT_EQ(m_engine.m_draws.size(), 2u);
    // Success means that the button held no reference to the mesh, so the button must not be drawn
    // from here on.
    EXPECT_EQ(m_engine.DestroyObject(quad), 0);
    EXPECT_EQ(m_engine.DestroyTexture(picture), 0);
}

TEST_F(ContainerTest, ATextNodeFreesOnlyTheTextItCopied)
{
    C3DTextContainer* label = m_engine.CreateTextContainer(1, false);
    std::u16string callers = u"kept by the caller";
    label->SetText(callers.c_str());
    label->SetTextCopy(u"copy");
    EXPECT_EQ(std::u16string(label->GetText()), u"copy");
    // The source is the node's own buffer, so the new copy has to be made before the old one is
    // freed.
    label->SetTextCopy(label->GetText());
    EXPECT_EQ(std::u16string(label->GetText()), u"copy");
    // SetText keeps the caller's pointer itself, so the caller must keep the string alive. The
    // node's earlier copy is no longer needed, but the borrowed text must not be freed when it is
    // replaced.
    label->SetText(callers.c_str());
    EXPECT_EQ(label->GetText(), callers.c_str());
    label->SetText(callers.c_str());
    EXPECT_EQ(callers, u"kept by the caller");
    // Leaves the node with a copy of its own, so that destroying it covers the case where it has
    // text to free.
    label->SetTextCopy(u"freed by the node");
    EXPECT_EQ(m_engine.DestroyContainer(label), 0);
}

} // namespace
