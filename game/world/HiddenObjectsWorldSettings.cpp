// The game world's settings at Load: the layout size, the external archive and settings files,
// the web addresses and the play values of the game settings.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "core/Log.h"
#include "core/MemoryParameterFile.h"
#include "core/PackedParameterFile.h"
#include "core/ParameterReader.h"
#include "core/PlatformTables.h"
#include "core/WideString.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/SaveFolder.h"
#include "platform/win32/WinFile.h"

namespace {

// The world's log lines are kept but not written.
constexpr bool LOG_SETTINGS = false;

// The layout the game is drawn for, whatever a broken setting says.
constexpr uint16_t REAL_WIDTH = 1024;
constexpr uint16_t REAL_HEIGHT = 768;
constexpr uint16_t MAX_BRIGHTNESS = 255;
constexpr uint8_t MIN_ABUSE_OVER_CLICK = 2;
constexpr int32_t DEFAULT_SECONDS_PER_OBJECT = 10;

// Indexed by the phase number in LoadPlaySettings, which stores the values under the same index.
// Reordering the keys would give each phase the time of another.
const char16_t* const SECONDS_PER_OBJECT_KEYS[] = {u"SECONDS_PER_EXTRA_OBJECT", u"SECONDS_PER_HIDDEN_OBJECT",
                                                   u"SECONDS_PER_COLLECTION_OBJECT", u"SECONDS_PER_BONUS_OBJECT"};

// Settings that are missing answer every getter with its default.
const CParameterReader& OrDefaults(const CParameterReader* params)
{
    // Static, so the reference returned stays valid for as long as the program needs it.
    static const CMemoryParameterFile none(nullptr, 0);
    return params ? *params : none;
}

// A setting of whole seconds, as the 16-bit count the game keeps.
float WholeSeconds(float seconds)
{
    // Written as a negated comparison so that NaN is caught too and gives 0. Otherwise 2.9 becomes
    // 2 and 70000 becomes 65535.
    if (!(seconds >= 0.0f))
        return 0.0f;
    return std::floor(std::min(seconds, 65535.0f));
}

int16_t TruncatedShort(float value)
{
    // NaN fails the comparison as well and ends up as 0, while values at or below the lower limit
    // give -32768. The limits are applied before the cast because converting a float outside the
    // range of the type is undefined. So 12.9 gives 12 and 40000 gives 32767.
    if (!(value > -32768.0f))
        return value < 0.0f ? int16_t{-32768} : int16_t{0};
    return static_cast<int16_t>(std::min(value, 32767.0f));
}

// A layout side from the settings: a value that is no size falls back to the real one.
uint16_t LayoutSide(int32_t side, uint16_t real)
{
    // Tested as 32 bits before narrowing: 65537 would otherwise turn into 1. Since 0 is refused
    // too, SetVirtualSize can divide by the result.
    return side >= 1 && side <= 0xFFFF ? static_cast<uint16_t>(side) : real;
}

} // namespace

// Sets the size of the layout and the scale from it to the window. Each side comes from the
// platform's own key in the settings, then from its default resolution, then from the fixed 1024
// by 768.
void CHiddenObjectsWorld::SetVirtualSize(uint16_t windowWidth, uint16_t windowHeight)
{
    WorldData* wd = m_pWorldData;
    const CParameterReader& game = OrDefaults(wd->m_pGameParams);
    const PlatformInfo* platform = GetPlatformInfo(m_GameData.m_nPlatform);
    // An unknown platform is treated as Windows, so there is a name to build the keys from.
    if (!platform)
        platform = &g_aPlatforms[PLATFORM_WIN32];
    const ResolutionInfo* row = GetResolutionInfo(platform->m_nDefaultResolution);
    char16_t key[64];
    FormatString(key, u"DEFAULT_%s_WIDTH", platform->m_szUpperName);
    const uint16_t width = LayoutSide(game.GetInt(u"CAMERA", key, row ? row->m_wWidth : REAL_WIDTH), REAL_WIDTH);
    FormatString(key, u"DEFAULT_%s_HEIGHT", platform->m_szUpperName);
    const uint16_t height = LayoutSide(game.GetInt(u"CAMERA", key, row ? row->m_wHeight : REAL_HEIGHT), REAL_HEIGHT);
    // A 2048 by 1536 window over a 1024 by 768 layout gives a scale of 2 on both axes. The axes
    // are independent, so a window of another shape stretches the picture.
    wd->m_vScale = CVector3(static_cast<float>(windowWidth) / width, static_cast<float>(windowHeight) / height, 1.0f);
    wd->m_wVirtualWidth = width;
    wd->m_wVirtualHeight = height;
}

// The order matters: the external archive is opened first because the external settings may lie in
// it, and those settings must exist before the brightness, web and play values are read from them.
RESULT CHiddenObjectsWorld::LoadGameSettings()
{
    WorldData* wd = m_pWorldData;
    GameData& gd = m_GameData;
    m_fSpeedFactor = OrDefaults(wd->m_pGameParams).GetFloat(u"CAMERA", u"SPEED_FACTOR", 1.0f);

    // A missing external archive is no error.
    char16_t path[MAX_PATH_CHARS];
    const PlatformInfo* platform = GetPlatformInfo(gd.m_nPlatform);
    if (platform && FormatPath(path, MAX_PATH_CHARS, u"%s%s_external_%s.pak", wd->m_szDataPath, gd.m_wszAppName,
                               platform->m_szMixedName)) {
        gd.m_ExternalPak.m_pFile = _wfopen(path, u"rb");
        // The path is kept whether or not the file could be opened; the file pointer tells which.
        StrCopyW(gd.m_ExternalPak.m_szPath, MAX_PATH_CHARS, path);
    }
    // On success m_pExternalParams is set, and the code after this relies on it without testing
    // for null.
    if (Failed(LoadExternalSettings()))
        return ERR_FAILED;
    const CParameterReader& external = *gd.m_pExternalParams;
    // 0xFFFF marks a brightness that has not been set yet, so one chosen earlier is kept. A
    // setting of 300 is taken as 255 and a negative one as 0.
    if (gd.m_nBrightness == 0xFFFF)
        gd.m_nBrightness = static_cast<uint16_t>(
            std::clamp<int32_t>(external.GetInt(u"BRIGHTNESS", u"DEFAULT_BRIGHTNESS", 127), 0, MAX_BRIGHTNESS));

    if (LoadWebScoring() < 0)
        return ERR_FAILED;

    LoadWebSettings();
    gd.m_nMode = MODE_NONE;
    // The tables must be freed before the records are overwritten, since blank records would lose
    // the only pointers to them.
    FreeProfileTables();
    for (auto& mode : gd.m_aProfiles)
        for (ProgressRecord& record : mode)
            record = ProgressRecord{};
    gd.m_nElementCount = 0;
    gd.m_nParamCount = 0;
    LoadPlaySettings();
    LoadMoreGamesSettings();
    return 0;
}

// Picks the settings file by platform group and opens it from the archive that holds it. Unlike
// the external archive itself, this file is required: an unknown group or a missing file makes the
// whole load fail.
RESULT CHiddenObjectsWorld::LoadExternalSettings()
{
    WorldData* wd = m_pWorldData;
    GameData& gd = m_GameData;
    const PlatformInfo* platform = GetPlatformInfo(gd.m_nPlatform);
    const char16_t* name = nullptr;
    if (platform && platform->m_nGroup == PLATFORM_GROUP_DESKTOP)
        name = u"HiddenObjects.External.Desktop.ini";
    else if (platform && platform->m_nGroup == PLATFORM_GROUP_EMBEDDED)
        name = u"HiddenObjects.External.Embedded.ini";
    if (!name) {
        Log(wd->m_szLogPath, LOG_SETTINGS, u"# CHiddenObjectsWorld::Load failed! invalid platform type (%d)\n",
            gd.m_nPlatform);
        return ERR_FAILED;
    }
    // A lookup result below zero means the name is not in the archive. A missing archive or lookup
    // function counts as not found.
    const auto holds = [wd, name](PackerFile* archive) {
        return archive && wd->m_pfnPackerLookup && wd->m_pfnPackerLookup(name, archive) >= 0;
    };
    // The external archive is asked first, so its copy of the file overrides the one in the main
    // archive.
    PackerFile* archive = holds(ExternalArchive()) ? ExternalArchive() : holds(&wd->m_Packer) ? &wd->m_Packer : nullptr;
    if (archive)
        gd.m_pExternalParams = new (std::nothrow) CPackedParameterFile(name, wd->m_pfnPackerLookup, archive);
    // Covers both a file found in neither archive and a failed allocation.
    if (!gd.m_pExternalParams) {
        Log(wd->m_szLogPath, LOG_SETTINGS, u"# CHiddenObjectsWorld::Load failed! \"%s\" is missing !!!\n", name);
        return ERR_FAILED;
    }
    return 0;
}

// Needs LoadExternalSettings to have succeeded, because the settings are dereferenced unchecked.
void CHiddenObjectsWorld::LoadWebSettings()
{
    GameData& gd = m_GameData;
    const CParameterReader& external = *gd.m_pExternalParams;
    gd.m_anModeVersion[MODE_NORMAL] = external.GetInt(u"WEB_SCORING", u"NORMAL_MODE_VERSION", 0);
    gd.m_anModeVersion[MODE_TIMED] = external.GetInt(u"WEB_SCORING", u"TIMED_MODE_VERSION", 0);
    // No address of our own: a page or service that the settings do not name is not there.
    external.GetString(u"WEB_SCORING", u"MAIN_WEB_SITE_URL", u"", gd.m_wszMainWebSiteUrl, URL_CHARS);
    external.GetString(u"WEB_SCORING", u"WEB_SCORING_SERVER_URL", u"", gd.m_wszWebScoringServerUrl, URL_CHARS);
    gd.m_bFacebook = external.GetBool(u"FACEBOOK", u"ENABLE_FACEBOOK", false);
    external.GetString(u"FACEBOOK", u"FACEBOOK_URL", u"", gd.m_wszFacebookUrl, URL_CHARS);
    gd.m_bTwitter = external.GetBool(u"TWITTER", u"ENABLE_TWITTER", false);
    external.GetString(u"TWITTER", u"TWITTER_URL", u"", gd.m_wszTwitterUrl, URL_CHARS);
}

void CHiddenObjectsWorld::LoadPlaySettings()
{
    GameData& gd = m_GameData;
    const CParameterReader& game = OrDefaults(m_pWorldData->m_pGameParams);
    m_fAutoCenterSpeed = game.GetFloat(u"CAMERA", u"AUTO_CENTER_SPEED", 0.005f);
    gd.m_bLegals = game.GetBool(u"LEGALS", u"ENABLE_LEGALS", false);
    const float maxZoom = game.GetFloat(u"CAMERA", u"MAX_ZOOM_REF_RATIO", 1.0f);
    // A ratio below 1 is raised to 1, and so is NaN, which fails the comparison.
    gd.m_fMaxZoomRatio = maxZoom >= 1.0f ? maxZoom : 1.0f;
    gd.m_nQuizzQuestionBorder = TruncatedShort(game.GetFloat(u"QUIZZ", u"QUIZZ_QUESTION_TEXT_BORDER", 50.0f));
    gd.m_nQuizzAnswersBorder = TruncatedShort(game.GetFloat(u"QUIZZ", u"QUIZZ_ANSWERS_TEXT_BORDER", 25.0f));
    gd.m_fObjectsFadeOutSpeed = game.GetFloat(u"TOOLBAR", u"OBJECTS_FADE_OUT_SPEED", 0.05f);
    gd.m_fStarsFadeInSpeed = game.GetFloat(u"STARS", u"STARS_FADE_IN_SPEED", 0.01f);
    // Only the low byte is kept: the default 5 stays 5, while 256 becomes 0.
    gd.m_nSecondsPerStar = game.GetInt(u"STARS", u"ADD_SECONDS_PER_STAR_IN_TIMED_MODE", 5) & 0xFF;
    gd.m_fAbuseSecondsShowed = WholeSeconds(game.GetFloat(u"ABUSE", u"ABUSE_SECONDS_SHOWED", 2.0f));
    gd.m_fAbuseUnderSeconds = WholeSeconds(game.GetFloat(u"ABUSE", u"IS_ABUSING_UNDER_SECONDS", 2.0f));
    // Clamped before narrowing to a byte, so 1 becomes 2 and 300 becomes 255 instead of wrapping
    // to 44.
    gd.m_nAbuseOverClick = static_cast<uint8_t>(
        std::clamp<int32_t>(game.GetInt(u"ABUSE", u"ABUSE_OVER_CLICK", 2), MIN_ABUSE_OVER_CLICK, 0xFF));
    // Starts from the value already cut to whole seconds: the default 2.0 gives 60, and a setting
    // of 2.9 gives 60 as well.
    m_fAbuseTimer = gd.m_fAbuseUnderSeconds * 30.0f;

    const CParameterReader& external = *gd.m_pExternalParams;
    gd.m_bTimeAttack = external.GetBool(u"TIME_ATTACK", u"ENABLE_TIME_ATTACK", false);
    for (int phase = 0; phase < 4; ++phase) {
        const char16_t* key = SECONDS_PER_OBJECT_KEYS[phase];
        int32_t seconds = external.GetInt(u"TIME_ATTACK", key, DEFAULT_SECONDS_PER_OBJECT);
        // Under a second an object would leave a phase no time, or less than none.
        if (seconds < 1) {
            // Passes true rather than LOG_SETTINGS, so this correction is logged even though the
            // world's other lines here are not.
            Log(m_pWorldData->m_szLogPath, true, u"# [TIME_ATTACK] %s = %d is below 1, %d taken\n", key, seconds,
                DEFAULT_SECONDS_PER_OBJECT);
            seconds = DEFAULT_SECONDS_PER_OBJECT;
        }
        gd.m_anSecondsPerObject[phase] = seconds;
    }
}

// These settings are optional: each way out is silent and leaves m_bMoreGames as it was.
void CHiddenObjectsWorld::LoadMoreGamesSettings()
{
    WorldData* wd = m_pWorldData;
    GameData& gd = m_GameData;
    const PlatformInfo* platform = GetPlatformInfo(gd.m_nPlatform);
    char16_t name[MAX_PATH_CHARS];
    if (!platform || !FormatPath(name, MAX_PATH_CHARS, u"HiddenObjects.MoreGames.%s.ini", platform->m_szMixedName))
        return;
    // Looked for in the external archive alone when it is open.
    PackerFile* archive = ExternalArchive() ? ExternalArchive() : &wd->m_Packer;
    // Checked before the reader is made, so m_pMoreGamesParams is only set for a file the archive
    // contains.
    if (!wd->m_pfnPackerLookup || wd->m_pfnPackerLookup(name, archive) < 0)
        return;
    gd.m_pMoreGamesParams = new (std::nothrow) CPackedParameterFile(name, wd->m_pfnPackerLookup, archive);
    if (gd.m_pMoreGamesParams)
        gd.m_bMoreGames = gd.m_pMoreGamesParams->GetBool(u"MORE_GAMES", u"ENABLE_MORE_GAMES", false);
}

// Releases what LoadGameSettings opened: the external archive and both settings readers, which
// m_GameData owns as plain pointers. Each pointer is nulled, so a second call does nothing.
// References to the external settings must not be used after this.
void CHiddenObjectsWorld::CloseExternalSettings()
{
    GameData& gd = m_GameData;
    if (gd.m_ExternalPak.m_pFile) {
        std::fclose(gd.m_ExternalPak.m_pFile);
        gd.m_ExternalPak.m_pFile = nullptr;
    }
    delete gd.m_pExternalParams;
    gd.m_pExternalParams = nullptr;
    delete gd.m_pMoreGamesParams;
    gd.m_pMoreGamesParams = nullptr;
}
