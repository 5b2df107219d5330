/*
 * Checks the intro and loading backdrop through its recorded draws, its picture loads and its
 * texture counts. Load picks a logo, or a splash screen from the data folder, and reads the
 * background and the two loading sprites; the Show, Advance and Render calls then work on those
 * textures until Unload gives them up. The fixture names three of the four logos and puts their
 * pictures in the archive, and after each test it checks that no texture is left in the renderer's
 * list.
 */
#include "ui/screens/TpxBackground.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/Random.h"
#include "core/WideString.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "tests/ui/screens/ScreenTestWorld.h"

namespace {

const char16_t* const VESTRA = u"textures.Desktop/logo_editeur.vestra.1024x768.jpg";
const char16_t* const ZIRAK = u"textures.Desktop/logo_developpeurs.zirak_pervano.1024x768.jpg";
const char16_t* const ZAVADEZ = u"textures.Desktop/logo_collection.zavadez.1024x768.jpg";

class TpxBackgroundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PakWriter pak;
        for (const char16_t* name : {u"textures/background.png", u"textures/loading_small.png",
                                     u"textures/loading_big.png", u"textures/menu.png", VESTRA, ZIRAK, ZAVADEZ}) {
            const std::u16string wide(name);
            pak.Add(std::string(wide.begin(), wide.end()), std::string_view("p"));
            m_world.Engine().m_fakePictures[name] = {64, 64, 32};
        }
        m_world.UseArchive(pak);
        // The data folder holds the splash screens.
        std::u16string folder = m_world.Folder().WindowsPath("");
        // Ensures a trailing separator whether or not WindowsPath("") ends with one, so that a
        // file name can be appended directly.
        if (folder.back() != u'\\')
            folder += u'\\';
        StrCopyW(m_world.Data()->m_szDataPath, MAX_PATH_CHARS, folder.c_str());
        // Slot 0 stays empty and no splash screen exists yet, so a plain Load settles on slot 1.
        Names({u"", u"VESTRA", u"ZIRAK_PERVANO", u"ZAVADEZ"});
    }
    void TearDown() override
    {
        // Covers tests that end on a failed Load or leave the background loaded. For a test that
        // has already unloaded it, this is a second Unload and must do no harm.
        m_background.Unload();
        EXPECT_EQ(m_world.Engine().m_plistTextures.GetFirst(), 0u) << "every texture is given up once";
    }

    // Sets all four logo slots, an empty text meaning no logo. The loop reads four entries, so
    // names must hold at least four.
    void Names(const std::vector<const char16_t*>& names)
    {
        for (size_t i = 0; i < 4; ++i)
            StrCopyW(m_world.Game().m_awszIntroLogos[i], 32, names[i]);
    }

    // Makes splash screen n findable in both places: a file in the data folder, and a fake picture
    // under that file's full path. The file's text is no JPEG; the size and depth stand in the
    // fake picture.
    void Splash(int n)
    {
        const std::string name = "splashscreen_" + std::to_string(n) + "_1024x768.jpg";
        std::ofstream(m_world.Folder().Path() / name) << "jpeg";
        const std::u16string path = m_world.Folder().WindowsPath(name);
        m_world.Engine().m_fakePictures[path] = {1024, 768, 24};
    }

    std::u16string LogoName() const
    {
        const C3DTexture* logo = m_background.m_pLogoTexture;
        return logo && logo->m_pName ? std::u16string(logo->m_pName) : std::u16string();
    }

    ScreenTestWorld m_world;
    CTpxBackground m_background{m_world.Data()};
};

TEST_F(TpxBackgroundTest, LoadPutsTheFirstNamedLogoOrASplashScreenIntoTheLogoTexture)
{
    ASSERT_EQ(m_background.Load(), 0);
    // The slot number counts from 0 while the method and splash screen names count from 1: slot 1
    // is the logo of ShowLogo2.
    EXPECT_EQ(m_background.m_nLogo, 1);
    EXPECT_EQ(LogoName(), VESTRA);
    EXPECT_TRUE(m_background.IsLogoLoaded());
    EXPECT_EQ(m_background.m_dwAbuseColor, 0xFF100000u) << "the compiled-in colour";
    EXPECT_EQ(m_background.m_bSmallRandom, 1);
    EXPECT_EQ(m_background.m_bBigRandom, 0);
    EXPECT_EQ(m_background.m_fLogoDuration, 90.0f);
    auto* sprites = static_cast<CRecordingObject*>(m_background.m_pLoading);
    // Each sprite has four vertices, so vertex 0 is the small sprite's first corner and vertex 7 =
    // 4 + 3 the big sprite's last, at y = 640.
    EXPECT_EQ(sprites->m_aVertices[0].position.x, 938.0f - 64.0f);
    EXPECT_EQ(sprites->m_aVertices[7].position.y, 384.0f + 256.0f);

    Splash(1);
    struct Case {
        const char* what;
        int32_t platform;
        std::vector<const char16_t*> names;
        int32_t logo;
        std::u16string picture; // empty: none
    } cases[] = {
        {"logo 1 has no name, its splash screen stands in",
         0,
         {u"", u"VESTRA", u"", u""},
         0,
         m_world.Folder().WindowsPath("splashscreen_1_1024x768.jpg")},
        {"Mac OS looks for splash screens too",
         1,
         {u"", u"", u"", u""},
         0,
         m_world.Folder().WindowsPath("splashscreen_1_1024x768.jpg")},
        {"other platforms do not", 2, {u"", u"VESTRA", u"", u""}, 1, VESTRA},
        {"no logo: unchanged, nothing loaded", 2, {u"", u"", u"", u""}, 2, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_world.Game().m_nPlatform = c.platform;
        Names(c.names);
        // A background of its own for each case, so that m_nLogo cannot carry over; the 2 of the
        // last case is not left from an earlier Load.
        CTpxBackground background(m_world.Data());
        const int loads = m_world.Engine().m_nPictureLoads;
        ASSERT_EQ(background.Load(), 0);
        EXPECT_EQ(background.m_nLogo, c.logo);
        EXPECT_EQ(background.IsLogoLoaded(), !c.picture.empty());
        if (!c.picture.empty()) {
            EXPECT_EQ(std::u16string(background.m_pLogoTexture->m_pName), c.picture);
        }
        // The sprites come from the renderer's cache, which the first background filled.
        EXPECT_EQ(m_world.Engine().m_nPictureLoads - loads, c.picture.empty() ? 1 : 2)
            << "the background's picture and the logo's";
        background.Unload();
    }
}

TEST_F(TpxBackgroundTest, AMissingPictureFailsLoadWithItsName)
{
    struct Case {
        const char* what;
        std::vector<const char16_t*> names;
        const char16_t* missing;
    } cases[] = {
        {"a logo name without its key", {u"", u"NOPE", u"", u""}, u"LOGO_TEXTURE_NOPE"},
        {"a later logo's picture", {u"VESTRA", u"", u"", u"EDITOR"}, u"LOGO_TEXTURE_EDITOR"},
    };
    // The second case has a usable logo in slot 0 and still fails: Load also checks the slots
    // after the one it shows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Names(c.names);
        EXPECT_EQ(m_background.Load(), ERR_FAILED);
        EXPECT_EQ(std::u16string(m_world.Data()->m_szLastError), std::u16string(u"Missing file: ") + c.missing);
        m_background.Unload();
    }
    // The key is there, its archive entry is not.
    m_world.Engine().m_fakePictures.erase(ZIRAK);
    Names({u"", u"", u"ZIRAK_PERVANO", u""});
    // The new archive leaves out the logos, so the key leads to a name that is found neither here
    // nor among the fake pictures, and the message gives that name instead of the key.
    PakWriter pak;
    for (const char* name : {"textures/background.png", "textures/loading_small.png", "textures/loading_big.png"})
        pak.Add(name, std::string_view("p"));
    m_world.UseArchive(pak);
    EXPECT_EQ(m_background.Load(), ERR_FAILED);
    EXPECT_EQ(std::u16string(m_world.Data()->m_szLastError), std::u16string(u"Missing file: ") + ZIRAK);
    m_background.Unload();
    EXPECT_EQ(m_background.Load(), ERR_FAILED) << "the missing logo is found before the sprites";
    m_background.Unload();
    Names({u"", u"", u"", u""});
    // The archive still has this entry, so the failure comes from the picture alone.
    m_world.Engine().m_fakePictures.erase(u"textures/loading_big.png");
    EXPECT_EQ(m_background.Load(), ERR_FAILED);
    EXPECT_EQ(std::u16string(m_world.Data()->m_szLastError), u"Missing file: textures/loading_big.png");
}

TEST_F(TpxBackgroundTest, LogosFollowEachOtherOncePerDuration)
{
    ASSERT_EQ(m_background.Load(), 0);
    const int loads = m_world.Engine().m_nPictureLoads;
    // Slot 1 is already loaded and slot 0 is empty; both calls fail without loading a picture,
    // which the unchanged count shows.
    EXPECT_EQ(m_background.ShowLogo2(), ERR_FAILED) << "already in the texture";
    EXPECT_EQ(m_background.ShowLogo1(), ERR_FAILED) << "neither a name nor a splash screen";
    EXPECT_EQ(m_world.Engine().m_nPictureLoads, loads);
    EXPECT_EQ(m_background.ShowLogo3(), 0);
    EXPECT_EQ(m_background.m_nLogo, 2);
    EXPECT_EQ(LogoName(), ZIRAK);
    EXPECT_EQ(m_background.ShowLogo4(), 0);
    EXPECT_EQ(LogoName(), ZAVADEZ);

    // Each frame adds 10. After nine frames the time is 90, which is not yet over the duration of
    // 90; the tenth makes 100 and ends the logo, so 30 frames give 3 ends.
    m_world.Data()->m_dTimeFactor = 10.0;
    int ends = 0;
    for (int frame = 0; frame < 30; ++frame)
        ends += m_background.AdvanceLogoTimeRestart() ? 1 : 0;
    EXPECT_EQ(ends, 3) << "300 units over a duration of 90: 100 units per logo";
    m_background.m_fLogoTime = 0.0f;
    for (int frame = 0; frame < 9; ++frame)
        EXPECT_FALSE(m_background.AdvanceLogoTime());
    // Without the restart the time is not set back, so once it has passed 90 the answer stays
    // true.
    EXPECT_TRUE(m_background.AdvanceLogoTime());
    EXPECT_TRUE(m_background.AdvanceLogoTime()) << "stays over";
    m_background.m_fLogoTime = 0.0f;
    m_background.SkipLogo();
    // With a step of 0.001 the logo can end at once only if SkipLogo has already moved the time up
    // to the duration or beyond.
    m_world.Data()->m_dTimeFactor = 0.001;
    EXPECT_TRUE(m_background.AdvanceLogoTimeRestart());

    // After the intro the logo texture goes and part 0 shows nothing.
    m_background.ReleaseLogo();
    EXPECT_EQ(m_background.m_pObject->GetGroupTexture(CTpxBackground::PART_LOGO, 0), nullptr);
    EXPECT_FALSE(m_background.IsLogoLoaded());
    m_world.Engine().m_draws.clear();
    m_background.RenderLogo();
    EXPECT_TRUE(m_world.Engine().m_draws.empty());
}

TEST_F(TpxBackgroundTest, LoadingSpritesMirrorAtRandomUnderTheirSwitches)
{
    ASSERT_EQ(m_background.Load(), 0);
    auto* sprites = static_cast<CRecordingObject*>(m_background.m_pLoading);
    auto uvs = [&](uint32_t sprite) {
        std::vector<float> out;
        for (uint32_t k = 0; k < 4; ++k) {
            out.push_back(sprites->m_aVertices[4 * sprite + k].uv0[0]);
            out.push_back(sprites->m_aVertices[4 * sprite + k].uv0[1]);
        }
        return out;
    };
    // Corners run top left, top right, bottom left, bottom right. Mirroring swaps u between 0 and
    // 1 and leaves v alone.
    const std::vector<float> upright = {0, 0, 1, 0, 0, 1, 1, 1}, mirrored = {1, 0, 0, 0, 1, 1, 0, 1};
    // MT19937 from 5489 draws 0xD091BB5C, then 0x22AE9EF6: the small sprite mirrors, then not.
    SeedRandom(m_world.Data(), 5489);
    m_background.RandomizeLoading();
    EXPECT_EQ(uvs(0), mirrored);
    EXPECT_EQ(uvs(1), upright) << "the big sprite's switch is off";
    // Both numbers are even, so the lowest bit cannot decide; the first has its top bit set and
    // the second does not.
    m_background.RandomizeLoading();
    EXPECT_EQ(uvs(0), upright);

    m_background.m_bSmallRandom = 0;
    // The same seed again: if a switched-off sprite still drew a number, NextRandom below would
    // give 0x22AE9EF6.
    SeedRandom(m_world.Data(), 5489);
    m_background.RandomizeLoading();
    EXPECT_EQ(uvs(0), upright);
    EXPECT_EQ(NextRandom(m_world.Data()), 0xD091BB5Cu) << "no draw without a switch";
}

TEST_F(TpxBackgroundTest, PartsDrawInTheirColoursAndTheViewOnlyOnceNamed)
{
    ASSERT_EQ(m_background.Load(), 0);
    auto& draws = m_world.Engine().m_draws;
    m_background.RenderBackground(true, true, true, true);
    ASSERT_EQ(draws.size(), 3u) << "no view picture yet";
    EXPECT_EQ(draws[0].group, CTpxBackground::PART_BLACK);
    EXPECT_EQ(draws[0].color, 0xFF000000u);
    EXPECT_EQ(draws[0].textures[0], m_background.m_pBackgroundTexture);
    EXPECT_EQ(draws[1].object, m_background.m_pLoading);
    EXPECT_EQ(draws[1].group, CTpxBackground::SPRITE_SMALL);
    EXPECT_EQ(draws[2].group, CTpxBackground::SPRITE_BIG);

    ASSERT_EQ(m_background.SetBackground(u"textures/menu.png"), 0);
    const int loads = m_world.Engine().m_nPictureLoads;
    EXPECT_EQ(m_background.SetBackground(u"textures/menu.png"), 0);
    EXPECT_EQ(m_world.Engine().m_nPictureLoads, loads) << "the name already loaded loads nothing";
    EXPECT_EQ(m_background.SetBackground(u"textures/none.png"), ERR_FAILED);
    EXPECT_EQ(std::u16string(m_world.Data()->m_szLastError), u"Missing file: textures/none.png");
    ASSERT_EQ(m_background.SetBackground(u"textures/menu.png"), 0);
    draws.clear();
    m_background.RenderBackground(false, false, false, true);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].group, CTpxBackground::PART_VIEW);
    EXPECT_EQ(draws[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(std::u16string(draws[0].textures[0]->m_pName), u"textures/menu.png");

    draws.clear();
    m_background.RenderAbuse();
    m_background.RenderFade(0x80);
    m_background.RenderLoading();
    m_background.RenderLogo();
    // RenderAbuse, RenderFade and RenderLogo give one draw each and RenderLoading two, a black one
    // and the big sprite.
    ASSERT_EQ(draws.size(), 5u);
    EXPECT_EQ(draws[0].color, 0xFF100000u);
    EXPECT_EQ(draws[0].group, CTpxBackground::PART_ABUSE);
    // The fade argument becomes the alpha byte over black: 0x80 gives 0x80000000.
    EXPECT_EQ(draws[1].color, 0x80000000u);
    EXPECT_EQ(draws[2].color, 0xFF000000u);
    EXPECT_EQ(draws[3].group, CTpxBackground::SPRITE_BIG);
    EXPECT_EQ(draws[4].group, CTpxBackground::PART_LOGO);
    EXPECT_EQ(draws[4].textures[0], m_background.m_pLogoTexture);
}

TEST_F(TpxBackgroundTest, EachTextureHasOneHolderAndIsGivenUpOnce)
{
    ASSERT_EQ(m_background.Load(), 0);
    CRecordingEngine& engine = m_world.Engine();
    // The maker holds its three; the sprite mesh holds the pictures it loaded; the parts borrow.
    for (C3DTexture* texture :
         {m_background.m_pBackgroundTexture, m_background.m_pViewTexture, m_background.m_pLogoTexture,
          m_background.m_pLoading->GetGroupTexture(0, 0), m_background.m_pLoading->GetGroupTexture(1, 0)})
        EXPECT_EQ(engine.GetTextureRefCount(texture), 1u);
    const int deleted = engine.m_nTexturesDeleted;
    m_background.ReleaseLogo();
    EXPECT_EQ(engine.m_nTexturesDeleted, deleted + 1);
    // A second release finds nothing to delete, so the logo counts once; Unload then deletes the
    // other four, 1 + 4 = 5.
    m_background.ReleaseLogo();
    ASSERT_EQ(m_background.Unload(), 0);
    EXPECT_EQ(engine.m_nTexturesDeleted, deleted + 5);
    EXPECT_EQ(m_background.m_pObject, nullptr);
    EXPECT_EQ(m_background.m_pBackgroundTexture, nullptr);
}

} // namespace
