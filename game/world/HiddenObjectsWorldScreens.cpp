// The game world's full-screen companions and its two layered menus: the intro logos' names, the
// background with the logos and loading sprites, the capture of the cross-fades, the touch markers,
// the drag inertia of the credits and the intro and outro menus, made at load and released at
// unload.
#include <new>

#include "core/Format.h"
#include "core/Log.h"
#include "core/PakEntryStream.h"
#include "core/ParameterReader.h"
#include "core/PlatformTables.h"
#include "game/world/HiddenObjectsWorld.h"
#include "ui/screens/InertiaPosition.h"
#include "ui/screens/ScreenLayeredMenu.h"
#include "ui/screens/TouchScreen.h"
#include "ui/screens/TpxBackground.h"
#include "ui/screens/TpxScreenshot.h"

namespace {

// The loader's log lines are kept but not written.
constexpr bool LOG_LOAD = false;

// Room for the settings key built in LoadScreens from the logo number and the platform's name.
constexpr size_t KEY_CHARS = 64;

uint32_t ColorByte(const CParameterReader* params, const char16_t* key, int32_t def)
{
    // Keeps the low eight bits, so that a channel cannot spill into its neighbours when
    // LoadScreens packs the colour: 256 becomes 0 and -1 becomes 255. The result is unsigned
    // because 255 shifted left by 24 does not fit a signed 32-bit int.
    return static_cast<uint32_t>(params->GetInt(u"TOUCH_SCREEN", key, def)) & 0xFFu;
}

// Unloads and deletes a module when there is one.
template <class Module> void Release(std::unique_ptr<Module>& module)
{
    // Unload runs while the module is still alive; the reset then deletes it and leaves the
    // pointer null, so releasing twice does nothing the second time.
    if (module)
        module->Unload();
    module.reset();
}

} // namespace

// Makes the modules one after another and stops at the first failure. Those already made stay in
// their members, and ReleaseScreens and ReleaseMenus take down whichever exist.
RESULT CHiddenObjectsWorld::LoadScreens()
{
    WorldData* wd = m_pWorldData;
    GameData& gd = m_GameData;
    const CParameterReader* params = wd->m_pGameParams;
    const char16_t* logPath = wd->m_szLogPath;
    const auto fail = [&](const char16_t* line) {
        Log(logPath, LOG_LOAD, line);
        return ERR_FAILED;
    };
    if (!params)
        return ERR_FAILED;

    const PlatformInfo* platform = GetPlatformInfo(gd.m_nPlatform);
    // The keys count from 1 while the array counts from 0, so logo 0 is read from a key beginning
    // with "LOGO_TEXTURE_001_". An unknown platform leaves the end of the key blank, and a missing
    // key gives an empty name.
    for (int32_t logo = 0; logo < INTRO_LOGOS; ++logo) {
        char16_t key[KEY_CHARS];
        FormatString(key, u"LOGO_TEXTURE_%03d_%s", logo + 1, platform ? platform->m_szUpperName : u"");
        params->GetString(u"LOGOS_INTRO", key, u"", gd.m_awszIntroLogos[logo], APP_NAME_CHARS);
    }

    m_pBackground.reset(new (std::nothrow) CTpxBackground(wd));
    if (!m_pBackground || m_pBackground->Load() < 0)
        return fail(u"# CHiddenObjectsWorld::Load failed! CTpxBackground error\n");
    // The intro starts with the logos only when one was put in, a logo or a splash screen.
    if (m_pBackground->IsLogoLoaded())
        m_nState = STATE_LOGO_1 + m_pBackground->m_nLogo;

    m_pScreenshot.reset(new (std::nothrow) CTpxScreenshot(wd));
    if (!m_pScreenshot || m_pScreenshot->Load() < 0)
        return fail(u"# CHiddenObjectsWorld::Load failed! CTpxScreenshot error\n");

    m_pTouchScreen.reset(new (std::nothrow) CTouchScreen(wd));
    // The setting is a full width but Init takes half: the default of 32 gives 16.
    const float halfWidth = params->GetFloat(u"TOUCH_SCREEN", u"TOUCH_WIDTH", 32.0f) * 0.5f;
    // Packed with alpha in the top byte, then red, green and blue. The defaults of 255 give
    // 0xFFFFFFFF, opaque white.
    const uint32_t color = ColorByte(params, u"TOUCH_COLOR_A", 255) << 24 |
                           ColorByte(params, u"TOUCH_COLOR_R", 255) << 16 |
                           ColorByte(params, u"TOUCH_COLOR_G", 255) << 8 | ColorByte(params, u"TOUCH_COLOR_B", 255);
    // Init counts any value other than 0 as a failure, unlike the Load calls here, where only a
    // negative result is one.
    if (!m_pTouchScreen || m_pTouchScreen->Init(halfWidth, color, u"TOUCH_SCREEN", u"TOUCH_TEXTURE_FILE_NAME") != 0)
        return fail(u"# CHiddenObjectsWorld::Load failed! m_pTouchScreen error\n");

    m_pInertiaCredits.reset(new (std::nothrow) CInertiaPosition(wd));
    if (!m_pInertiaCredits || m_pInertiaCredits->Load() < 0)
        return fail(u"# CHiddenObjectsWorld::Load failed! CInertiaPosition credits error\n");

    if (LoadMenu(m_pMenuIntro, 0, u"# CHiddenObjectsWorld::Load failed! CScreenLayeredMenu intro error\n",
                 u"# CHiddenObjectsWorld::Load failed! m_pMenuIntro error\n") < 0 ||
        LoadMenu(m_pMenuConclu, 1, u"# CHiddenObjectsWorld::Load failed! CScreenLayeredMenu outro error\n",
                 u"# CHiddenObjectsWorld::Load failed! m_pMenuConclu error\n") < 0)
        return ERR_FAILED;
    return 0;
}

// Creates the menu, then fills it from its raw file; index 0 reads the raw folder's name followed
// by "_menu_0.raw". The two lines passed in tell a failed Load from a failed read. After either
// failure the menu object stays in its pointer until ReleaseMenus.
RESULT CHiddenObjectsWorld::LoadMenu(std::unique_ptr<CScreenLayeredMenu>& menu, int32_t index, const char16_t* loadLine,
                                     const char16_t* readLine)
{
    WorldData* wd = m_pWorldData;
    const char16_t* logPath = wd->m_szLogPath;
    menu.reset(new (std::nothrow) CScreenLayeredMenu(wd, index));
    if (!menu || menu->Load() < 0) {
        Log(logPath, LOG_LOAD, loadLine);
        return ERR_FAILED;
    }
    char16_t name[MAX_PATH_CHARS];
    FormatString(name, u"%s_menu_%d.raw", m_GameData.m_wszRawFolder, index);
    CPakEntryStream* stream = OpenRaw(name, true, nullptr);
    if (!stream) {
        Log(logPath, LOG_LOAD, u"# CHiddenObjectsWorld::Load failed! \"%s\" is missing !!!\n", name);
        return ERR_FAILED;
    }
    const RESULT result = menu->LoadFromRaw(stream);
    // The stream is owned here as a plain pointer, so it is closed and deleted before the result
    // is tested; that way the failure path frees it as well.
    stream->Close();
    delete stream;
    if (result < 0) {
        Log(logPath, LOG_LOAD, readLine);
        return ERR_FAILED;
    }
    return 0;
}

void CHiddenObjectsWorld::ReleaseScreens()
{
    Release(m_pBackground);
    Release(m_pScreenshot);
    Release(m_pTouchScreen);
}

void CHiddenObjectsWorld::ReleaseMenus()
{
    // Cleared ahead of the releases, so it cannot be left pointing at a menu deleted below.
    m_pMenuCurrent = nullptr;
    Release(m_pInertiaCredits);
    Release(m_pMenuIntro);
    Release(m_pMenuConclu);
}
