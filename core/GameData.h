// The game's state block: one inside the game world, reached by every game object through
// WorldData m_pGameData. The world zero-fills it and then sets its construction values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "core/MathHelper.h"
#include "core/PackerFile.h"
#include "core/ProgressRecord.h"

class CHiddenObjectsWorld;
class CPackedParameterFile;
class CVorelFont;
struct SoundEntry;

inline constexpr int LANGUAGE_SLOTS = 12;
inline constexpr int SYMBOL_COUNT = 257; // font codes of the characters 0 to 256
inline constexpr int TUTORIAL_TEXTS = 50;
inline constexpr int QUIZ_ANSWERS = 4;
inline constexpr size_t QUIZ_TEXT_CHARS = 4096;
inline constexpr size_t URL_CHARS = 260;
inline constexpr size_t PROFILE_NAME_CHARS = 33; // 32 stored units and a terminator
inline constexpr size_t LOGIN_CHARS = 13;
inline constexpr size_t EMAIL_CHARS = 31;
inline constexpr size_t APP_NAME_CHARS = 32;
inline constexpr int INTRO_LOGOS = 4;

// Kinds of the main font (m_nFontType).
inline constexpr int32_t FONT_TYPE_TTF = 0;
inline constexpr int32_t FONT_TYPE_GLYPH = 1;
inline constexpr int32_t FONT_TYPE_CHARSET = 2;

struct GameData {
    CHiddenObjectsWorld* m_pGameWorld;

    // switches
    uint8_t m_bForceCharset; // the main font is a charset font whatever LOAD_FONT_TYPE says
    uint8_t m_bDeveloper;
    uint8_t m_bShowDebugInfo;
    uint8_t m_bShowCollisions;
    uint8_t m_bShowLevelInfo;
    uint8_t m_bWebScoring;
    uint8_t m_bWebLinks; // credits and legal links may open web pages

    // platform
    int32_t m_nPlatform; // row of the platform table (0 = WIN32)
    uint8_t m_bMoreGames;
    char16_t m_wszRawFolder[MAX_PATH_CHARS]; // prefix of every binary scene description name

    // settings files
    CPackedParameterFile* m_pMoreGamesParams; // may be null
    CPackedParameterFile* m_pExternalParams;

    // construction
    uint32_t m_nElementCount;
    uint32_t m_nParamCount;
    uint32_t m_nConstructNumber;

    // text style
    CVorelFont* m_pFont; // the world's main font
    CVector2 m_vMenuFontSize;
    CVector2 m_vGameFontSize;
    CVector2 m_vTimerFontSize;
    CVector2 m_vToolbarFontSize;
    CVector2 m_vMoreGamesFontSize;
    uint32_t m_nTextColor; // ARGB; callers replace the alpha byte
    uint32_t m_nTextHighlightColor;
    CVector2 m_vLegalsFontSize;
    uint32_t m_nLegalsTextColor;
    uint32_t m_nLegalsHighlightColor;
    uint16_t m_nTextFlags;
    uint16_t m_nPopupBorder; // width taken off the screen width for wrapped texts
    char16_t m_aSymbols[SYMBOL_COUNT];
    char16_t m_aNoBreakAfter[2];
    char16_t m_aNoBreakBefore[13];

    // view
    CMatrix4 m_mtxScene;
    CMatrix4 m_mtxFit;
    CMatrix4 m_mtxFitOffset;
    CVector3 m_vPointerOffset; // -1..1 from the screen centre
    float m_fMaxZoomRatio;

    // tutorial
    int32_t m_nTutorialStep;
    uint8_t m_bTooltipTutorial;
    float m_fTooltipOffset;
    int32_t m_anTutorialTexts[TUTORIAL_TEXTS];

    // play settings
    float m_fAbuseSecondsShowed;
    float m_fAbuseUnderSeconds;
    uint8_t m_nAbuseOverClick;
    float m_fObjectsFadeOutSpeed;
    float m_fStarsFadeInSpeed;
    int32_t m_nSecondsPerStar;
    int16_t m_nQuizzQuestionBorder;
    int16_t m_nQuizzAnswersBorder;

    // quiz work area
    char16_t m_wszQuizQuestion[QUIZ_TEXT_CHARS];
    char16_t m_awszQuizAnswers[QUIZ_ANSWERS][QUIZ_TEXT_CHARS];

    // strings: the more-games table, then the string table (main strings, then commons)
    char16_t* m_pMoreGamesText;
    uint16_t* m_pMoreGamesOffsets;
    int32_t m_nMoreGamesCount;
    char16_t* m_pStringsText;
    uint32_t* m_pStringsOffsets; // 32-bit, so that a merged text may pass 65536 units
    int32_t m_nStringsCount;
    int32_t m_nCommonsCount;
    int32_t m_nFontType; // 0 TrueType, 1 glyph, 2 charset
    int32_t m_nLanguage;
    uint8_t m_bLanguageLocked;
    uint8_t m_abLanguageAvailable[LANGUAGE_SLOTS];
    uint8_t m_nLanguagesAvailable;
    PackerFile m_ExternalPak; // open when its file is not null
    // The archive the charset font's page pictures came from (null: the main archive), so that a
    // page released for one language is read again from there for another.
    PackerFile* m_pCharsetPagesPacker;

    // progress
    ProgressRecord m_aProfiles[MODE_COUNT][PROFILE_SLOTS];
    char16_t m_aProfileNames[PROFILE_SLOTS][PROFILE_NAME_CHARS];
    uint8_t m_nProfile; // 0..2, 3 = none
    int32_t m_nMode;

    // sound
    SoundEntry* m_pSounds;
    char16_t* m_pSoundNames; // NUL-separated
    uint16_t* m_pSoundNameOffsets;
    uint16_t m_nSoundCount;
    float m_fMusicVolume; // 0..1
    float m_fSoundVolume;
    uint16_t m_nBrightness; // 0..255; 0xFFFF = not set

    // options of the game
    uint8_t m_bLegals;
    uint8_t m_bTimeAttack;
    int32_t m_anSecondsPerObject[4]; // by phase

    // web
    char16_t m_wszMainWebSiteUrl[URL_CHARS];
    char16_t m_wszWebScoringServerUrl[URL_CHARS];
    uint8_t m_bFacebook;
    char16_t m_wszFacebookUrl[URL_CHARS];
    uint8_t m_bTwitter;
    char16_t m_wszTwitterUrl[URL_CHARS];
    uint8_t m_bAccountRegistered;
    char16_t m_wszLogin[LOGIN_CHARS];
    char16_t m_wszPassword[LOGIN_CHARS];
    char16_t m_wszEmail[EMAIL_CHARS];

    // application
    char m_szAppName[APP_NAME_CHARS]; // the RawHeader signature
    char16_t m_wszAppName[APP_NAME_CHARS];
    int32_t m_anModeVersion[MODE_COUNT];
    char16_t m_wszPendingUrl[URL_CHARS]; // web link waiting for the player's confirmation
    char16_t m_awszIntroLogos[INTRO_LOGOS][APP_NAME_CHARS];
};

// The game's code reads the block by these names, in this order and with these sizes.
namespace game_data_layout {

constexpr bool Ascending(std::initializer_list<size_t> offsets)
{
    for (const size_t* at = offsets.begin(); at + 1 < offsets.end(); ++at)
        if (at[1] <= at[0])
            return false;
    return true;
}

static_assert(std::is_standard_layout_v<GameData> && std::is_trivially_copyable_v<GameData>);
// clang-format off
static_assert(Ascending({
    offsetof(GameData, m_pGameWorld),         offsetof(GameData, m_bForceCharset),
    offsetof(GameData, m_bDeveloper),         offsetof(GameData, m_bShowDebugInfo),
    offsetof(GameData, m_bShowCollisions),    offsetof(GameData, m_bShowLevelInfo),
    offsetof(GameData, m_bWebScoring),        offsetof(GameData, m_bWebLinks),
    offsetof(GameData, m_nPlatform),          offsetof(GameData, m_bMoreGames),
    offsetof(GameData, m_wszRawFolder),       offsetof(GameData, m_pMoreGamesParams),
    offsetof(GameData, m_pExternalParams),    offsetof(GameData, m_nElementCount),
    offsetof(GameData, m_nParamCount),        offsetof(GameData, m_nConstructNumber),
    offsetof(GameData, m_pFont),              offsetof(GameData, m_vMenuFontSize),
    offsetof(GameData, m_vGameFontSize),      offsetof(GameData, m_vTimerFontSize),
    offsetof(GameData, m_vToolbarFontSize),   offsetof(GameData, m_vMoreGamesFontSize),
    offsetof(GameData, m_nTextColor),         offsetof(GameData, m_nTextHighlightColor),
    offsetof(GameData, m_vLegalsFontSize),    offsetof(GameData, m_nLegalsTextColor),
    offsetof(GameData, m_nLegalsHighlightColor), offsetof(GameData, m_nTextFlags),
    offsetof(GameData, m_nPopupBorder),       offsetof(GameData, m_aSymbols),
    offsetof(GameData, m_aNoBreakAfter),      offsetof(GameData, m_aNoBreakBefore),
    offsetof(GameData, m_mtxScene),           offsetof(GameData, m_mtxFit),
    offsetof(GameData, m_mtxFitOffset),       offsetof(GameData, m_vPointerOffset),
    offsetof(GameData, m_fMaxZoomRatio),      offsetof(GameData, m_nTutorialStep),
    offsetof(GameData, m_bTooltipTutorial),   offsetof(GameData, m_fTooltipOffset),
    offsetof(GameData, m_anTutorialTexts),    offsetof(GameData, m_fAbuseSecondsShowed),
    offsetof(GameData, m_fAbuseUnderSeconds), offsetof(GameData, m_nAbuseOverClick),
    offsetof(GameData, m_fObjectsFadeOutSpeed), offsetof(GameData, m_fStarsFadeInSpeed),
    offsetof(GameData, m_nSecondsPerStar),    offsetof(GameData, m_nQuizzQuestionBorder),
    offsetof(GameData, m_nQuizzAnswersBorder), offsetof(GameData, m_wszQuizQuestion),
    offsetof(GameData, m_awszQuizAnswers),    offsetof(GameData, m_pMoreGamesText),
    offsetof(GameData, m_pMoreGamesOffsets),  offsetof(GameData, m_nMoreGamesCount),
    offsetof(GameData, m_pStringsText),       offsetof(GameData, m_pStringsOffsets),
    offsetof(GameData, m_nStringsCount),      offsetof(GameData, m_nCommonsCount),
    offsetof(GameData, m_nFontType),          offsetof(GameData, m_nLanguage),
    offsetof(GameData, m_bLanguageLocked),    offsetof(GameData, m_abLanguageAvailable),
    offsetof(GameData, m_nLanguagesAvailable), offsetof(GameData, m_ExternalPak),
    offsetof(GameData, m_aProfiles),          offsetof(GameData, m_aProfileNames),
    offsetof(GameData, m_nProfile),           offsetof(GameData, m_nMode),
    offsetof(GameData, m_pSounds),            offsetof(GameData, m_pSoundNames),
    offsetof(GameData, m_pSoundNameOffsets),  offsetof(GameData, m_nSoundCount),
    offsetof(GameData, m_fMusicVolume),       offsetof(GameData, m_fSoundVolume),
    offsetof(GameData, m_nBrightness),        offsetof(GameData, m_bLegals),
    offsetof(GameData, m_bTimeAttack),        offsetof(GameData, m_anSecondsPerObject),
    offsetof(GameData, m_wszMainWebSiteUrl),  offsetof(GameData, m_wszWebScoringServerUrl),
    offsetof(GameData, m_bFacebook),          offsetof(GameData, m_wszFacebookUrl),
    offsetof(GameData, m_bTwitter),           offsetof(GameData, m_wszTwitterUrl),
    offsetof(GameData, m_bAccountRegistered), offsetof(GameData, m_wszLogin),
    offsetof(GameData, m_wszPassword),        offsetof(GameData, m_wszEmail),
    offsetof(GameData, m_szAppName),          offsetof(GameData, m_wszAppName),
    offsetof(GameData, m_anModeVersion),      offsetof(GameData, m_wszPendingUrl),
    offsetof(GameData, m_awszIntroLogos),
}));
// clang-format on

template <class Field> constexpr size_t Units = std::extent_v<Field>;
static_assert(Units<decltype(GameData::m_wszRawFolder)> == 260 && Units<decltype(GameData::m_aSymbols)> == 257 &&
              Units<decltype(GameData::m_aNoBreakAfter)> == 2 && Units<decltype(GameData::m_aNoBreakBefore)> == 13 &&
              Units<decltype(GameData::m_anTutorialTexts)> == 50 &&
              Units<decltype(GameData::m_wszQuizQuestion)> == 4096 &&
              Units<decltype(GameData::m_awszQuizAnswers)> == 4 &&
              std::extent_v<decltype(GameData::m_awszQuizAnswers), 1> == 4096 &&
              Units<decltype(GameData::m_abLanguageAvailable)> == 12 && Units<decltype(GameData::m_aProfiles)> == 2 &&
              std::extent_v<decltype(GameData::m_aProfiles), 1> == 3 &&
              Units<decltype(GameData::m_aProfileNames)> == 3 && Units<decltype(GameData::m_anSecondsPerObject)> == 4 &&
              Units<decltype(GameData::m_wszMainWebSiteUrl)> == 260 &&
              Units<decltype(GameData::m_wszWebScoringServerUrl)> == 260 &&
              Units<decltype(GameData::m_wszFacebookUrl)> == 260 && Units<decltype(GameData::m_wszTwitterUrl)> == 260 &&
              Units<decltype(GameData::m_wszLogin)> == 13 && Units<decltype(GameData::m_wszPassword)> == 13 &&
              Units<decltype(GameData::m_wszEmail)> == 31 && Units<decltype(GameData::m_szAppName)> == 32 &&
              Units<decltype(GameData::m_wszAppName)> == 32 && Units<decltype(GameData::m_anModeVersion)> == 2 &&
              Units<decltype(GameData::m_wszPendingUrl)> == 260 && Units<decltype(GameData::m_awszIntroLogos)> == 4 &&
              std::extent_v<decltype(GameData::m_awszIntroLogos), 1> == 32);

} // namespace game_data_layout
