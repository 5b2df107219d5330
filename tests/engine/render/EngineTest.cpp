/*
 * Checks how the engine creates, shares, counts and releases textures, meshes and containers, and
 * how it sets lights and the viewport. Resources sit in per-engine lists with reference counts:
 * loading can hand back an existing texture, and a destroy call gives up one reference before
 * anything is freed. The tests read those lists, the counters and the calls noted by the recording
 * engine. The last test leaks resources on purpose and compares the log written by Unload with the
 * expected lines.
 */
#include "engine/render/3DEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/WideString.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "tests/support/RecordingEngine.h"
#include "tests/support/TempFolder.h"

namespace {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Picture loads are answered from the map below, so no image files are needed. A path that
        // is not in the map fails to load.
        m_engine.m_bFakePictures = true;
        m_engine.m_fakePictures[u"data\\a.png"] = {4, 4, 32};
        m_engine.m_fakePictures[u"other/a.png"] = {4, 4, 32};
        m_engine.m_fakePictures[u"data\\b.png"] = {8, 8, 24};
    }

    CRecordingWorld m_world;
    CRecordingEngine& m_engine = m_world.Engine();
};

// Two loads in a row, and whether the second must return the texture of the first.
struct CacheCase {
    const char* name;
    int32_t nameSkip;
    uint32_t kind1, flags1;
    const char16_t* path1;
    uint32_t kind2, flags2;
    const char16_t* path2;
    bool shared;
};

TEST_F(EngineTest, TheCacheSharesOnlySharedTexturesOfTheSameKindFlagsAndName)
{
    // Each case after the first changes one thing that matters to the match. With a skip of -1
    // both paths are reduced to a.png, across either kind of slash; with 0 the folders count as
    // well.
    const CacheCase cases[] = {
        {"same file, shared kind", 0, 1, 0x52, u"data\\a.png", 1, 0x52, u"data\\a.png", true},
        {"texture flags differ", 0, 1, 0x52, u"data\\a.png", 1, 0x64, u"data\\a.png", false},
        {"kind differs", 0, 1, 0x52, u"data\\a.png", 3, 0x52, u"data\\a.png", false},
        {"kind without the shared bit", 0, 0, 0x52, u"data\\a.png", 0, 0x52, u"data\\a.png", false},
        {"other file", 0, 1, 0x52, u"data\\a.png", 1, 0x52, u"data\\b.png", false},
        {"file names compared when the skip is -1", -1, 1, 0x52, u"data\\a.png", 1, 0x52, u"other/a.png", true},
        {"whole paths compared when the skip is 0", 0, 1, 0x52, u"data\\a.png", 1, 0x52, u"other/a.png", false},
    };
    for (const CacheCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_world.Data()->m_nResourceNameSkip = c.nameSkip;
        // The counter runs on through all cases, so only the difference is compared: one load if
        // the texture is shared, two if not.
        const int loadsBefore = m_engine.m_nPictureLoads;
        C3DTexture* first = m_engine.LoadTextureFromFile(c.kind1, c.flags1, c.path1);
        C3DTexture* second = m_engine.LoadTextureFromFile(c.kind2, c.flags2, c.path2);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first == second, c.shared);
        EXPECT_EQ(m_engine.m_nPictureLoads - loadsBefore, c.shared ? 1 : 2);
        EXPECT_EQ(m_engine.GetTextureRefCount(first), c.shared ? 2u : 1u);
        // Both loads need their own destroy, even when they returned the same pointer. The list
        // must then be empty, or a leftover texture could be found by the next case.
        m_engine.DestroyTexture(first);
        m_engine.DestroyTexture(second);
        EXPECT_EQ(m_engine.m_plistTextures.GetFirst(), 0u);
    }
}

TEST_F(EngineTest, TheLastReferenceOfASharedTextureFreesIt)
{
    C3DTexture* texture = m_engine.LoadTextureFromFile(RESOURCE_SHARED, 0x52, u"data\\a.png");
    ASSERT_EQ(m_engine.LoadTextureFromFile(RESOURCE_SHARED, 0x52, u"data\\a.png"), texture);
    // Third reference, after the two loads.
    EXPECT_EQ(m_engine.AddRefTexture(texture), texture);

    // Giving up a reference that is not the last also returns 0, so the result does not tell
    // whether the texture was freed. The deletion counter does.
    EXPECT_EQ(m_engine.DestroyTexture(texture), 0);
    EXPECT_EQ(m_engine.DestroyTexture(texture), 0);
    EXPECT_EQ(m_engine.m_nTexturesDeleted, 0);
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(m_engine.DestroyTexture(texture), 0);
    EXPECT_EQ(m_engine.m_nTexturesDeleted, 1);
    // The texture is already gone, so the count has to be answered without reading it.
    EXPECT_EQ(m_engine.GetTextureRefCount(texture), 0u);
}

TEST_F(EngineTest, AnUnsharedTextureTakesNoExtraReference)
{
    C3DTexture* texture = m_engine.LoadTextureFromFile(0, 0x52, u"data\\a.png");
    ASSERT_NE(texture, nullptr);
    // Refused with null and the count stays at 1, so the single destroy below is enough to free
    // it.
    EXPECT_EQ(m_engine.AddRefTexture(texture), nullptr);
    EXPECT_EQ(m_engine.GetTextureRefCount(texture), 1u);
    EXPECT_EQ(m_engine.DestroyTexture(texture), 0);
    EXPECT_EQ(m_engine.m_nTexturesDeleted, 1);
}

TEST_F(EngineTest, AFailedLoadLeavesNoTextureBehind)
{
    EXPECT_EQ(m_engine.LoadTextureFromFile(1, 0x52, u"data\\missing.png"), nullptr);
    EXPECT_EQ(m_engine.m_plistTextures.GetFirst(), 0u);
    // The texture is created before its picture is loaded. On failure it has to be deleted and
    // taken off the list again.
    EXPECT_EQ(m_engine.m_nTexturesDeleted, 1);
}

TEST_F(EngineTest, FactoriesAndDestroysRefuseWhatTheyCannotHandle)
{
    CRecordingWorld otherWorld;
    C3DObject* otherMesh = otherWorld.Engine().CreateObject(OBJECT_FORMAT_SCREEN, 0);
    // Gives the foreign mesh an index buffer with 6 indices, which a later case uses to see that
    // it was left alone.
    ASSERT_EQ(otherMesh->Create(1, 4, 6), 0);

    struct Case {
        const char* name;
        std::function<void()> run;
    };
    WorldData* wd = m_world.Data();
    const Case cases[] = {
        {"a mesh without a format bit",
         [&] {
             // Cleared first, so that an error left from earlier cannot satisfy the check.
             wd->m_nLastError = 0;
             EXPECT_EQ(m_engine.CreateObject(0x20000, 0), nullptr);
             EXPECT_EQ(wd->m_nLastError, ERR_INVALID_OBJECT);
         }},
        {"an unknown index type", [&] { EXPECT_EQ(m_engine.CreateIndexBuffer(6, 3), nullptr); }},
        {"another engine's index buffer",
         [&] {
             // Unlike a foreign mesh, a foreign index buffer gives 0 and not an error, yet it must
             // keep its contents.
             EXPECT_EQ(m_engine.DestroyIndexBuffer(otherMesh->m_pObjectIndex), 0);
             EXPECT_EQ(otherMesh->m_pObjectIndex->m_nIndices, 6u);
         }},
        {"a null mesh", [&] { EXPECT_EQ(m_engine.DestroyObject(nullptr), ERR_FAILED); }},
        {"another engine's mesh", [&] { EXPECT_EQ(m_engine.DestroyObject(otherMesh), ERR_FAILED); }},
        {"a null texture", [&] { EXPECT_EQ(m_engine.DestroyTexture(nullptr), ERR_FAILED); }},
        {"a null container", [&] { EXPECT_EQ(m_engine.DestroyContainer(nullptr), ERR_FAILED); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
    }
    // Its own engine can still destroy the mesh, so none of the refused calls damaged it.
    EXPECT_EQ(otherWorld.Engine().DestroyObject(otherMesh), 0);
}

TEST_F(EngineTest, CreateObjectPicksTheFirstFormatBitAndInitialisesTheMesh)
{
    struct Case {
        uint32_t createFlags;
        uint32_t format;
    };
    // Going from 0x1E to 0x1C to 0x18 clears the lowest format bit each time, and the result moves
    // on to the next format. Bits outside the formats are ignored, so 0x20001 gives 0.
    const Case cases[] = {{0x1E, OBJECT_FORMAT_LIT},
                          {0x1C, OBJECT_FORMAT_LIT_TEX2},
                          {0x18, OBJECT_FORMAT_POINT},
                          {0x28010, OBJECT_FORMAT_SCREEN},
                          {0x20001, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.createFlags);
        EXPECT_EQ(ObjectFormat(c.createFlags), c.format);
    }

    C3DObject* mesh = m_engine.CreateObject(0x8011, 0x20C29);
    ASSERT_NE(mesh, nullptr);
    // The colour flag is added by the factory, whatever the caller passed.
    EXPECT_EQ(mesh->m_dwCreateFlags, 0x8011u | OBJECT_COLOR);
    EXPECT_EQ(mesh->m_dwRenderFlags, 0x20C29u);
    EXPECT_EQ(mesh->m_pMatrix, &mesh->m_matrix);
    EXPECT_EQ(mesh->m_matrix.m[0], 1.0f);
    EXPECT_EQ(mesh->m_fPointSize, 63.0f);
    EXPECT_EQ(mesh->m_color, 0xFFFFFFFFu);
    // GetFirst is called for its side effect: it puts the list's cursor on the mesh, and GetValue
    // reads the entry at the cursor.
    m_engine.m_plistObjects.GetFirst();
    EXPECT_EQ(m_engine.m_plistObjects.GetValue(), RESOURCE_SHARED);
    EXPECT_EQ(m_engine.DestroyObject(mesh), 0);
}

TEST_F(EngineTest, AMeshStillReferencedElsewhereSurvivesItsDestroy)
{
    C3DObject* mesh = m_engine.CreateObject(OBJECT_FORMAT_SCREEN, 0);
    ASSERT_EQ(mesh->Create(1, 4, 4), 0);
    m_engine.m_plistObjects.GetFirst();
    // Adds a second reference to the entry under the cursor, so the GetFirst before it is
    // required.
    m_engine.m_plistObjects.AddRef();

    // The call fails but still gives up one reference, which is why the same call succeeds below.
    // Until then the mesh keeps its groups and can be drawn.
    EXPECT_EQ(m_engine.DestroyObject(mesh), ERR_FAILED);
    EXPECT_EQ(mesh->m_nGroups, 1u);
    mesh->Render();
    EXPECT_EQ(m_engine.m_draws.size(), 1u);
    EXPECT_EQ(m_engine.DestroyObject(mesh), 0);
    EXPECT_EQ(m_engine.m_plistObjects.GetFirst(), 0u);
    // The index buffer goes together with its mesh.
    EXPECT_EQ(m_engine.m_plistObjectsIndex.GetFirst(), 0u);
}

TEST_F(EngineTest, LightingInitSetsEachLightAndMinusOneMeansBoth)
{
    // Drops the calls recorded so far, so that the list holds just those made below.
    m_engine.m_calls.clear();
    m_engine.LightingInit(-1);
    m_engine.LightingInit(0);
    m_engine.LightingInit(3);
    // The first two entries come from -1, none come from 0, and the last three come from 3.
    EXPECT_EQ(m_engine.m_calls,
              (std::vector<std::string>{"SetLight 0", "SetLight 1", "SetLight 0", "SetLight 1", "SetLight 2"}));
}

TEST_F(EngineTest, SetVideoModeKeepsTheModeAndSetsTheScaledViewport)
{
    WorldData* wd = m_world.Data();
    wd->m_vScale = CVector3(1.5f, 1.25f, 1.0f);
    m_engine.m_calls.clear();
    EXPECT_EQ(m_engine.SetVideoMode(nullptr, 800, 601, true, 32, true), 0);
    EXPECT_EQ(wd->m_wVirtualWidth, 800);
    EXPECT_EQ(wd->m_wVirtualHeight, 601);
    EXPECT_EQ(wd->m_bFullscreen, 1);
    EXPECT_EQ(wd->m_nColorDepth, 32);
    // The viewport is the mode times the scale: 800 * 1.5 = 1200, and 601 * 1.25 = 751.25, which
    // loses its fraction. The world data keeps the unscaled 800 and 601.
    EXPECT_EQ(m_engine.m_calls, std::vector<std::string>{"SetViewport 0 0 1200 751"});
}

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps line ends as written. A file that does not exist reads as an empty string,
    // so the case without leaks passes whether or not a log was created.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(EngineUnloadTest, EachListThatStillHoldsSomethingIsReportedOnce)
{
    struct Case {
        const char* name;
        std::function<void(CRecordingEngine&)> leak;
        std::string lines;
    };
    // A list gives one line however many entries it holds, as the two leaked containers show. The
    // mesh case expects no texture line, so meshes must be released before the texture list is
    // checked.
    const Case cases[] = {
        {"nothing leaked", [](CRecordingEngine&) {}, ""},
        {"a texture", [](CRecordingEngine& e) { e.CreateTexture(RESOURCE_SHARED, 0x52); },
         "# C3DEngine::m_plistTextures detected memory leaks !\n"},
        // A leaked mesh gives back its own index buffer and textures.
        {"a mesh with a texture",
         [](CRecordingEngine& e) {
             C3DObject* mesh = e.CreateObject(OBJECT_FORMAT_SCREEN, 0);
             mesh->Create(2, 4, 4);
             e.m_bFakePictures = true;
             e.m_fakePictures[u"t.png"] = {2, 2, 32};
             mesh->LoadTextureFromFile(RESOURCE_SHARED, 0x52, u"t.png", 0);
         },
         "# C3DEngine::m_plistObjects detected memory leaks !\n"},
        {"a container and a shader",
         [](CRecordingEngine& e) {
             e.CreateShader(0, 0);
             C3DContainer* root = e.CreateContainer(1, true);
             root->AttachChild(e.CreateContainer(2, false), true);
         },
         "# C3DEngine::m_plistShaders detected memory leaks !\n# C3DEngine::m_listContainer detected memory leaks !\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps logs apart. It is declared before the world so that it
        // is removed after the world is gone.
        TempFolder folder;
        CRecordingWorld world;
        StrCopyW(world.Data()->m_szLogPath, MAX_PATH_CHARS, folder.WindowsPath("game.log").c_str());
        c.leak(world.Engine());
        // A global switch, so it is turned off again below to keep it from affecting other tests.
        g_bRenderLog = true;
        ::testing::internal::CaptureStderr();
        world.Engine().Unload();
        ::testing::internal::GetCapturedStderr();
        g_bRenderLog = false;
        EXPECT_EQ(ReadFile(folder.Path() / "game.log"), c.lines);
        // Reporting is not enough: Unload must also empty the lists.
        EXPECT_EQ(world.Engine().m_plistTextures.GetFirst(), 0u);
        EXPECT_EQ(world.Engine().m_listContainer.GetFirst(), 0u);
    }
}

} // namespace
