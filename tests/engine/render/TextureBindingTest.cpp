/*
 * Checks who owns the texture references held in a mesh's table of groups and stages. Loaders take
 * one reference per entry they fill and give back the one they replace, adoption moves the
 * caller's reference into the entry, and the plain setters change what is drawn without touching
 * the counts. The tests follow this through the engine's reference count and its totals of picture
 * loads and deleted textures.
 */
#include "engine/render/3DObjectPrivate.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/render/3DTexture.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/TempFolder.h"

namespace {

class TextureBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Pictures are looked up by name among these entries, so a name not listed, such as
        // missing.png, fails to load.
        m_engine.m_bFakePictures = true;
        m_engine.m_fakePictures[u"timer.png"] = {16, 16, 32};
        m_engine.m_fakePictures[u"other.png"] = {8, 8, 32};
        m_mesh = ThreeGroups();
    }

    // Each mesh has three groups with two texture stages, so valid entries run from 0/0 to 2/1.
    // ASSERT cannot be used here because the function returns a value.
    C3DObject* ThreeGroups()
    {
        C3DObject* mesh = m_engine.CreateObject(0x28010, 0x20C29);
        EXPECT_EQ(mesh->Create(3, 12, 12), 0);
        return mesh;
    }

    C3DTexture* Entry(C3DObject* mesh, int32_t group) { return mesh->GetGroupTexture(group, 0); }
    uint32_t Count(C3DTexture* texture) { return m_engine.GetTextureRefCount(texture); }

    CRecordingWorld m_world;
    // Refers into m_world, which has to be declared first because members are initialised in
    // declaration order.
    CRecordingEngine& m_engine = m_world.Engine();
    C3DObject* m_mesh = nullptr;
};

TEST_F(TextureBindingTest, LoadersBindOneGroupOrAllAndAnEmptySourceUnbinds)
{
    EXPECT_EQ(m_mesh->LoadOneTextureFromFile(1, 0x52, u"timer.png", 2, 0), 0);
    EXPECT_EQ(Entry(m_mesh, 0), nullptr);
    EXPECT_EQ(Entry(m_mesh, 1), nullptr);
    C3DTexture* timer = Entry(m_mesh, 2);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(m_mesh->GetGroupTexture(2, 1), nullptr);

    // Group -1 addresses all three groups. Group 2 already held the texture, so the count goes 1 +
    // 3 - 1 = 3.
    EXPECT_EQ(m_mesh->LoadOneTextureFromFile(1, 0x52, u"timer.png", -1, 0), 0);
    for (int32_t g = 0; g < 3; ++g)
        EXPECT_EQ(Entry(m_mesh, g), timer);
    EXPECT_EQ(Count(timer), 3u); // one per entry; the rebound entry gave its old one back

    // An empty name drops the three references, and giving back the last one deletes the texture.
    EXPECT_EQ(m_mesh->LoadTextureFromFile(1, 0x52, u"", 0), 0);
    for (int32_t g = 0; g < 3; ++g)
        EXPECT_EQ(Entry(m_mesh, g), nullptr);
    EXPECT_EQ(m_engine.m_nTexturesDeleted, 1);
    // A null block counts as an empty source too: the call succeeds and loads nothing, although
    // timer.png is no longer bound anywhere.
    EXPECT_EQ(m_mesh->MakeTextureFromAddress(1, 0x52, nullptr, 0, 0, u"timer.png"), 0);
    EXPECT_EQ(m_engine.m_nPictureLoads, 1);
}

TEST_F(TextureBindingTest, MeshesSharingACachedTextureEachKeepTheirOwnReferences)
{
    C3DObject* other = ThreeGroups();
    ASSERT_EQ(m_mesh->LoadTextureFromFile(1, 0x52, u"timer.png", 0), 0);
    ASSERT_EQ(other->LoadOneTextureFromFile(1, 0x52, u"timer.png", 1, 0), 0);
    C3DTexture* timer = Entry(other, 1);
    EXPECT_EQ(Entry(m_mesh, 0), timer);
    EXPECT_EQ(m_engine.m_nPictureLoads, 1);
    EXPECT_EQ(Count(timer), 4u);

    EXPECT_EQ(m_mesh->ReleaseTextures(0), 0);
    EXPECT_EQ(Count(timer), 1u);
    EXPECT_TRUE(timer->IsCreated());

    ASSERT_EQ(m_mesh->LoadTextureFromFile(1, 0x52, u"timer.png", 0), 0);
    // Destroying the mesh that bound it to every group leaves the other holder's texture alive.
    EXPECT_EQ(m_engine.DestroyObject(m_mesh), 0);
    EXPECT_EQ(Count(timer), 1u);
    EXPECT_EQ(m_engine.m_nTexturesDeleted, 0);
    other->RenderGroup(1);
    EXPECT_EQ(m_engine.m_draws.back().textures[0], timer);
    EXPECT_EQ(m_engine.DestroyObject(other), 0);
    EXPECT_EQ(m_engine.m_nTexturesDeleted, 1);
}

TEST_F(TextureBindingTest, ThePlainSettersNeverTakeOrGiveBackAReference)
{
    // The engine's own loader hands this reference to the test, which returns it with
    // DestroyTexture at the end.
    C3DTexture* borrowed = m_engine.LoadTextureFromFile(1, 0x52, u"other.png");
    ASSERT_EQ(m_mesh->LoadTextureFromFile(1, 0x52, u"timer.png", 0), 0);
    C3DTexture* owned = Entry(m_mesh, 0);

    // What is drawn changes, but the loader's references stay with their entries.
    m_mesh->SetTexture(borrowed, 0);
    m_mesh->SetGroupTexture(nullptr, 1, 0);
    EXPECT_EQ(Entry(m_mesh, 0), borrowed);
    EXPECT_EQ(Entry(m_mesh, 1), nullptr);
    EXPECT_EQ(Count(owned), 3u);
    EXPECT_EQ(Count(borrowed), 1u);

    // Gives back three references to the loaded texture, although group 0 no longer draws it, and
    // none to the borrowed one.
    EXPECT_EQ(m_engine.DestroyObject(m_mesh), 0);
    EXPECT_EQ(Count(borrowed), 1u);
    EXPECT_EQ(Count(owned), 0u);
    EXPECT_EQ(m_engine.DestroyTexture(borrowed), 0);
}

TEST_F(TextureBindingTest, AnAdoptedReferenceBelongsToTheEntry)
{
    C3DTexture* made = m_engine.CreateTexture(1, 0x52);
    ASSERT_EQ(m_mesh->AdoptGroupTexture(made, 1, 0), 0);
    EXPECT_EQ(Entry(m_mesh, 1), made);
    EXPECT_EQ(Count(made), 1u);
    // Adopting what the entry holds keeps it; an entry outside the mesh takes nothing.
    m_engine.AddTextureReference(made);
    // The extra reference makes two; adopting into the same entry gives up the surplus, back to
    // one.
    ASSERT_EQ(m_mesh->AdoptGroupTexture(made, 1, 0), 0);
    EXPECT_EQ(Count(made), 1u);
    EXPECT_EQ(m_mesh->AdoptGroupTexture(made, 3, 0), ERR_FAILED);
    EXPECT_EQ(m_mesh->AdoptGroupTexture(made, 0, 2), ERR_FAILED);
    EXPECT_EQ(Count(made), 1u);
    // Rebinding gives the old reference back; destroying the mesh gives back the new one.
    ASSERT_EQ(m_mesh->LoadOneTextureFromFile(1, 0x52, u"timer.png", 1, 0), 0);
    EXPECT_EQ(m_engine.m_nTexturesDeleted, 1);
    C3DTexture* second = m_engine.CreateTexture(1, 0x52);
    ASSERT_EQ(m_mesh->AdoptGroupTexture(second, 2, 0), 0);
    EXPECT_EQ(m_engine.DestroyObject(m_mesh), 0);
    // The three are the adopted texture replaced earlier, timer.png in group 1 and the second
    // adopted one in group 2.
    EXPECT_EQ(m_engine.m_nTexturesDeleted, 3);
    EXPECT_EQ(m_engine.m_plistTextures.GetFirst(), 0u);
}

TEST_F(TextureBindingTest, AFailedLoadKeepsTheBindings)
{
    ASSERT_EQ(m_mesh->LoadTextureFromFile(1, 0x52, u"timer.png", 0), 0);
    C3DTexture* timer = Entry(m_mesh, 1);
    const char block[] = "not a picture";
    EXPECT_EQ(m_mesh->MakeTextureFromAddress(1, 0x52, block, sizeof block, 0, u"broken.png"), ERR_FAILED);
    EXPECT_EQ(m_mesh->LoadOneTextureFromFile(1, 0x52, u"missing.png", 1, 0), ERR_FAILED);
    for (int32_t g = 0; g < 3; ++g)
        EXPECT_EQ(Entry(m_mesh, g), timer);
    // Still one per entry: neither failure lost a reference or left an extra one.
    EXPECT_EQ(Count(timer), 3u);
}

TEST_F(TextureBindingTest, EntriesOutsideTheTableAreRefused)
{
    struct Case {
        int32_t group, stage;
    };
    // The group is tried with -2 because -1 means all groups; a stage has no such value, so -1 is
    // out of range there.
    for (const Case c : {Case{3, 0}, Case{-2, 0}, Case{0, 2}, Case{0, -1}}) {
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.stage));
        EXPECT_EQ(m_mesh->LoadOneTextureFromFile(1, 0x52, u"timer.png", c.group, c.stage), ERR_FAILED);
        // The mesh's address serves as a non-null pointer that is no texture; the next check shows
        // it was not stored.
        m_mesh->SetGroupTexture(reinterpret_cast<C3DTexture*>(m_mesh), c.group, c.stage);
        EXPECT_EQ(m_mesh->GetGroupTexture(c.group, c.stage), nullptr);
        EXPECT_EQ(m_mesh->ReleaseGroupTexture(c.group, c.stage), 0);
    }
    // The range is checked before a picture is loaded.
    EXPECT_EQ(m_engine.m_nPictureLoads, 0);
}

TEST_F(TextureBindingTest, SavingATextureIsRefused)
{
    TempFolder folder;
    EXPECT_EQ(m_mesh->SaveTextureToFile(folder.WindowsPath("out.png").c_str()), ERR_FAILED);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "out.png"));
}

} // namespace
