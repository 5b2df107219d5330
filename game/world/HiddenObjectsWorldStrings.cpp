// The game world's languages and strings: the language choice, the merged string table, the
// symbol table and no-break lists, the title, and the credits, legal and more-games texts, the
// last with the more-games screen that shows them.
#include <algorithm>
#include <memory>
#include <new>

#include "core/Format.h"
#include "core/Log.h"
#include "core/PakEntryStream.h"
#include "core/ParameterReader.h"
#include "core/PlatformTables.h"
#include "core/WideString.h"
#include "game/levels/ScreenLayeredLabels.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/LegalLine.h"
#include "platform/win32/WinShell.h"
#include "ui/screens/MoreGamesScreen.h"
#include "ui/screens/ScreenLayeredMenu.h"
#include "ui/text/AutoLoad.h"
#include "ui/text/LanguageDescriptor.h"
#include "ui/text/StringTable.h"
#include "ui/text/StringsFile.h"
#include "ui/text/SymbolTable.h"
#include "ui/text/VorelFont.h"
#include "ui/text/VorelFontCharset.h"

namespace {

// The world's log lines are kept but not written.
constexpr bool LOG_STRINGS = false;

constexpr const char16_t* STRINGS_FOLDER = u"strings/";
constexpr const char16_t* SYMBOLS_FILE = u"_symbols.utf8.indexed.ucs2.raw";
// Room for the title while it is converted, independent of the capacity the caller of GetString
// has.
constexpr size_t WORK_CHARS = 260;
constexpr size_t CREDITS_NAME_CHARS = 32;

// A charset font takes its strings in an indexed form, which ConvertIndexedToUnicode turns back
// into characters. Both forms have files of their own, so the font type must be settled before any
// strings are read.
const char16_t* Suffix(const GameData& gd)
{
    return gd.m_nFontType == FONT_TYPE_CHARSET ? u".utf8.indexed.ucs2.raw" : u".utf8.ucs2.raw";
}

// "strings/_strings.<code><part><suffix>".
void StringsPath(char16_t (&path)[MAX_PATH_CHARS], const GameData& gd, int32_t language, const char16_t* part)
{
    // The language is used as an index without a test, so callers check it with IsLanguage first
    // or loop within the range. For a code of "en" and the part ".commons", a plain font gives
    // "strings/_strings.en.commons.utf8.ucs2.raw".
    char16_t file[MAX_PATH_CHARS];
    FormatString(file, u"_strings.%s%s%s", g_aLanguages[language].m_pszCode, part, Suffix(gd));
    FormatString(path, u"%s%s", STRINGS_FOLDER, file);
}

bool IsLanguage(int32_t language) { return language >= 0 && language < LANGUAGE_COUNT; }

} // namespace

void CHiddenObjectsWorld::SendAppEvent(int32_t event, uintptr_t param)
{
    if (m_pfnAppCallback)
        m_pfnAppCallback(event, param);
}

// Gives false for a missing file and for one that cannot be read, but logs only the missing one,
// and only if report is set.
bool CHiddenObjectsWorld::ReadLanguageFile(int32_t language, const char16_t* part, StringsFile& out, bool report)
{
    char16_t path[MAX_PATH_CHARS];
    StringsPath(path, m_GameData, language, part);
    RawStream stream(OpenRaw(path, false, ExternalArchive()));
    if (!stream) {
        if (report)
            Log(m_pWorldData->m_szLogPath, LOG_STRINGS,
                u"# CHiddenObjectsWorld::LoadLanguage failed! \"%s\" is missing !!!\n", path);
        return false;
    }
    return ReadStringsFile(*stream, stream->m_dwEntrySize, out) >= 0;
}

// Marks a language as available only if both its main and its commons file can be read in full;
// finding them is not enough. What was read is thrown away, and LoadLanguage reads it again.
void CHiddenObjectsWorld::ProbeLanguages()
{
    GameData& gd = m_GameData;
    // A language the data does not have is no error: the probe leaves no error text behind.
    char16_t lastError[MAX_PATH_CHARS];
    StrCopyW(lastError, MAX_PATH_CHARS, m_pWorldData->m_szLastError);
    gd.m_nLanguagesAvailable = 0;
    for (int32_t language = 0; language < LANGUAGE_COUNT; ++language) {
        StringsFile main, commons;
        const bool available =
            ReadLanguageFile(language, u"", main, false) && ReadLanguageFile(language, u".commons", commons, false);
        gd.m_abLanguageAvailable[language] = available ? 1 : 0;
        if (available)
            ++gd.m_nLanguagesAvailable;
    }
    StrCopyW(m_pWorldData->m_szLastError, MAX_PATH_CHARS, lastError);
}

// Settles on a language the probe has found, so ProbeLanguages must run first. The order is the
// language already set, the system's, then the first available one. If none is available the
// system's stays set, and LoadLanguage will fail on its files.
void CHiddenObjectsWorld::ChooseLanguage()
{
    GameData& gd = m_GameData;
    auto available = [&gd](int32_t language) { return IsLanguage(language) && gd.m_abLanguageAvailable[language]; };
    if (available(gd.m_nLanguage))
        return;
    // The lock belonged to a language that cannot be used, so it is dropped along with that
    // choice.
    gd.m_bLanguageLocked = 0;
    gd.m_nLanguage = GetSystemLanguage();
    if (available(gd.m_nLanguage))
        return;
    for (int32_t language = 0; language < LANGUAGE_COUNT; ++language)
        if (available(language)) {
            gd.m_nLanguage = language;
            return;
        }
}

// The counts go to 0 with the arrays, so code that checks an index against them falls back to the
// missing-string texts.
void CHiddenObjectsWorld::FreeStrings()
{
    GameData& gd = m_GameData;
    delete[] gd.m_pStringsText;
    delete[] gd.m_pStringsOffsets;
    gd.m_pStringsText = nullptr;
    gd.m_pStringsOffsets = nullptr;
    gd.m_nStringsCount = 0;
    gd.m_nCommonsCount = 0;
}

// Reads and merges both files before the old strings are freed, so a missing or broken file leaves
// the game with the language it had. Only then are the table, the font's textures and the open
// screens brought over to the new one.
RESULT CHiddenObjectsWorld::LoadLanguage(int32_t language)
{
    GameData& gd = m_GameData;
    if (!IsLanguage(language))
        return ERR_FAILED;
    StringsFile main, commons;
    MergedStrings merged;
    if (!ReadLanguageFile(language, u"", main, true) || !ReadLanguageFile(language, u".commons", commons, true) ||
        MergeStringsFiles(main, commons, merged) < 0)
        return ERR_FAILED;

    FreeStrings();
    // Ownership passes to the game data, and FreeStrings is what deletes the arrays from now on.
    // The offsets point into this text, so the two are always replaced together.
    gd.m_pStringsText = merged.m_pText.release();
    gd.m_pStringsOffsets = merged.m_pOffsets.release();
    gd.m_nStringsCount = merged.m_nStrings;
    // The commons stand at the end of the merged table, so the total less this count is the index
    // of the first of them.
    gd.m_nCommonsCount = merged.m_nCommons;

    // The cast rests on the font type: only with FONT_TYPE_CHARSET is the main font treated as a
    // charset font, here to get the characters of the new language.
    if (gd.m_nFontType == FONT_TYPE_CHARSET &&
        UpdateFontCharsetTextures(static_cast<CVorelFontCharset*>(m_pMainFont), g_aLanguages[language].m_dwCharsetMask,
                                  m_pWorldData) < 0)
        return ERR_FAILED;

    // Set before the event and before the screens open again, so that both find the new language
    // in place.
    gd.m_nLanguage = language;
    SendAppEvent(APP_EVENT_LANGUAGE, reinterpret_cast<uintptr_t>(m_pWorldData->m_hWnd));
    // What shows the language's words and pictures takes them again: a screen reads its
    // localised textures when it opens.
    if (m_pToolbar)
        m_pToolbar->MeasureAll();
    // Only a menu that is open is closed and opened again; any other picks up the new language at
    // its next Open.
    if (m_pMenuCurrent && m_pMenuCurrent->m_bObjectsLoaded) {
        m_pMenuCurrent->Close();
        m_pMenuCurrent->Open();
    }
    if (m_pLabels && m_pLabels->m_bObjectsLoaded) {
        m_pLabels->Close();
        m_pLabels->Open();
    }
    return 0;
}

// A plain font uses the built-in symbols and needs no file. A charset font reads its table from
// the strings folder, without the external archive that the language files may come from.
RESULT CHiddenObjectsWorld::OnSymbols()
{
    GameData& gd = m_GameData;
    if (gd.m_nFontType != FONT_TYPE_CHARSET) {
        FillBuiltInSymbols(gd.m_aSymbols);
        return 0;
    }
    char16_t path[MAX_PATH_CHARS];
    FormatString(path, u"%s%s", STRINGS_FOLDER, SYMBOLS_FILE);
    RawStream stream(OpenRaw(path, false, nullptr));
    if (!stream) {
        Log(m_pWorldData->m_szLogPath, LOG_STRINGS, u"# CHiddenObjectsWorld::OnSymbols failed! \"%s\" is missing !!!\n",
            path);
        return ERR_FAILED;
    }
    return ReadSymbolsFile(*stream, stream->m_dwEntrySize, gd.m_aSymbols);
}

// A line may not end after an opening quotation mark, nor begin with closing punctuation. With a
// charset font both lists are remapped, so that WrapText can compare them with text in the font's
// own codes.
RESULT CHiddenObjectsWorld::OnIndivisibleChars()
{
    GameData& gd = m_GameData;
    StrCopyW(gd.m_aNoBreakAfter, std::size(gd.m_aNoBreakAfter), u"\u00AB");
    StrCopyW(gd.m_aNoBreakBefore, std::size(gd.m_aNoBreakBefore), u"!?:;,.\"')]}\u00BB");
    if (gd.m_nFontType == FONT_TYPE_CHARSET) {
        RemapTextSymbols(gd.m_aNoBreakAfter, m_pWorldData);
        RemapTextSymbols(gd.m_aNoBreakBefore, m_pWorldData);
    }
    return 0;
}

// The key is not used: whatever is asked for, the answer is the second string of the main part.
// Before any strings are loaded it is the caller's default, or an empty text if that is null.
RESULT CHiddenObjectsWorld::GetString(const char16_t* /*key*/, const char16_t* defText, char16_t* out, size_t capacity)
{
    const GameData& gd = m_GameData;
    if (!out || !capacity)
        return 0;
    if (!gd.m_pStringsText) {
        StrCopyW(out, capacity, defText ? defText : u"");
        return 0;
    }
    char16_t title[WORK_CHARS];
    // With fewer than two main strings, index 1 would fall among the commons or outside the table.
    const bool twoMain = gd.m_nStringsCount - gd.m_nCommonsCount >= 2;
    // Copied first, because the conversion below works in place and the table must keep its
    // indexed form.
    StrCopyW(title, WORK_CHARS, twoMain ? GetStringFromTable(1, STRING_TABLE_MAIN, m_pWorldData) : MISSING_STRING);
    if (gd.m_nFontType == FONT_TYPE_CHARSET && m_pMainFont)
        static_cast<CVorelFontCharset*>(m_pMainFont)->ConvertIndexedToUnicode(title);
    StrCopyW(out, capacity, title);
    return 0;
}

// Reads one credits file into a buffer that must hold CREDITS_TEXT_CHARS. The symbol table has to
// be filled before, since its line-break symbol is passed to the reader.
RESULT CHiddenObjectsWorld::OnWhoisTextEx(const char16_t* path, char16_t* buffer, PackerFile* archive)
{
    const char16_t* logPath = m_pWorldData->m_szLogPath;
    RawStream stream(OpenRaw(path, false, archive));
    if (!stream) {
        Log(logPath, LOG_STRINGS, u"# CHiddenObjectsWorld::OnWhoisTextEx failed! \"%s\" is missing !!!\n", path);
        return ERR_FAILED;
    }
    uint32_t count = 0;
    if (ReadStringsLines(*stream, stream->m_dwEntrySize, buffer, CREDITS_TEXT_CHARS,
                         m_GameData.m_aSymbols[SYMBOL_LINE_BREAK], &count) >= 0)
        return 0;
    // The count tells a text that does not fit from one that cannot be read; only the first gets
    // this log line.
    if (count > CREDITS_TEXT_CHARS)
        Log(logPath, LOG_STRINGS, u"# CHiddenObjectsWorld::OnWhoisTextEx failed! \"%s\" is too big !!!\n", path);
    return ERR_FAILED;
}

// Builds the credits from the main file, an optional file for the platform and three closing lines
// from the string table, then wraps and measures the whole for scrolling. The strings of the
// language should therefore be loaded first.
RESULT CHiddenObjectsWorld::OnWhoisText(int32_t language)
{
    GameData& gd = m_GameData;
    WorldData* wd = m_pWorldData;
    if (!IsLanguage(language) || !m_pMainFont)
        return ERR_FAILED;

    auto credits = std::make_unique<char16_t[]>(CREDITS_TEXT_CHARS);
    auto extra = std::make_unique<char16_t[]>(CREDITS_TEXT_CHARS);
    char16_t path[MAX_PATH_CHARS];
    StringsPath(path, gd, language, u".credits_main");
    PackerFile* external = ExternalArchive();
    // The external archive goes first, and a failure there leads to a second try without it. With
    // no external archive the first try was already that one and is not repeated.
    if (OnWhoisTextEx(path, credits.get(), external) < 0 &&
        (!external || OnWhoisTextEx(path, credits.get(), nullptr) < 0))
        return ERR_FAILED;

    const PlatformInfo* platform = GetPlatformInfo(gd.m_nPlatform);
    char16_t key[64];
    FormatString(key, u"EXTRA_CREDITS_NAME_%s", platform ? platform->m_szUpperName : u"");
    char16_t part[CREDITS_NAME_CHARS] = {};
    if (wd->m_pGameParams)
        wd->m_pGameParams->GetString(u"LOGOS_CREDITS", key, u"", part, CREDITS_NAME_CHARS);
    char16_t file[MAX_PATH_CHARS];
    FormatString(file, u"_strings.%s.%s%s", g_aLanguages[language].m_pszCode, part, Suffix(gd));
    FormatString(path, u"%s%s", STRINGS_FOLDER, file);
    // This file is optional: if it cannot be read, the credits simply go on without it.
    if (OnWhoisTextEx(path, extra.get(), external) >= 0)
        StrCatW(credits.get(), CREDITS_TEXT_CHARS, extra.get());

    const int32_t mainCount = gd.m_nStringsCount - gd.m_nCommonsCount;
    auto mainString = [&](int32_t i) {
        return i < mainCount ? GetStringFromTable(i, STRING_TABLE_MAIN, wd) : MISSING_STRING;
    };
    // The first common string follows directly after the main ones, so its index is mainCount;
    // with no commons that index would lie past the end.
    const char16_t* common =
        gd.m_nCommonsCount > 0 ? GetStringFromTable(mainCount, STRING_TABLE_MAIN, wd) : MISSING_COMMONS_STRING;
    // The extra buffer is free again once its text has been appended, and now serves for the
    // closing lines: main string 1, the first common one, then main string 0.
    FormatString(extra.get(), CREDITS_TEXT_CHARS, u"%s\n%s\n%s\n", mainString(1), common, mainString(0));
    StrCatW(credits.get(), CREDITS_TEXT_CHARS, extra.get());

    // Allocated once and written over by later calls, so changing the language needs no new
    // buffer.
    if (!m_pCreditsText)
        m_pCreditsText = new char16_t[CREDITS_TEXT_CHARS]();
    const CVector2& size = gd.m_vLegalsFontSize;
    // Wrapped only when all parts are joined, and measured after that, because the breaks decide
    // the height.
    m_pMainFont->WrapText(size.x, size.y, credits.get(), m_pCreditsText, CREDITS_TEXT_CHARS,
                          static_cast<float>(wd->m_wRealWidth - gd.m_nPopupBorder), gd.m_aSymbols[SYMBOL_BREAK],
                          gd.m_aNoBreakAfter, gd.m_aNoBreakBefore, false);
    m_pMainFont->MeasureText(&m_vScrollExtent, m_pCreditsText, size.x, size.y);
    m_bScrollIntro = 1;
    // The credits begin at the window's height, while the legal lines begin at 0.
    m_fScrollPos = wd->m_wRealHeight;
    return 0;
}

RESULT CHiddenObjectsWorld::Load_Legals(int32_t language)
{
    GameData& gd = m_GameData;
    WorldData* wd = m_pWorldData;
    Unload_Legals();
    if (!IsLanguage(language) || !m_pMainFont)
        return ERR_FAILED;
    char16_t path[MAX_PATH_CHARS];
    StringsPath(path, gd, language, u".copyrights");
    RawStream stream(OpenRaw(path, false, ExternalArchive()));
    if (!stream) {
        Log(wd->m_szLogPath, LOG_STRINGS, u"# CHiddenObjectsWorld::Load_Legals failed! \"%s\" is missing !!!\n", path);
        return ERR_FAILED;
    }
    StringsFile file;
    if (ReadStringsFile(*stream, stream->m_dwEntrySize, file) < 0)
        return ERR_FAILED;

    const CVector2& size = gd.m_vLegalsFontSize;
    const float real = wd->m_wRealWidth;
    // Leaves out the popup border and a tenth of the window: 1000 wide with a border of 100 gives
    // 800. The inner cast drops any fraction.
    const float maxWidth = static_cast<float>(static_cast<int32_t>((real - gd.m_nPopupBorder) - 0.1f * real));
    auto text = std::make_unique<char16_t[]>(LEGAL_TEXT_CHARS);
    auto address = std::make_unique<char16_t[]>(LEGAL_TEXT_CHARS);
    m_vScrollExtent = CVector3(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < file.m_nStrings; ++i) {
        auto* line = new (std::nothrow) LegalLine();
        // The list holds the pointer as a number and owns the line only once AddTail has
        // succeeded; until then it has to be deleted here.
        if (!line || m_listLegals.AddTail(reinterpret_cast<uintptr_t>(line)) < 0) {
            delete line;
            return ERR_OUT_OF_MEMORY;
        }
        const char16_t* source = file.m_pText.get() + file.m_pOffsets[i];
        // The test for 0 keeps an empty string from counting as a link if the symbol itself is 0.
        line->m_bLink = source[0] != 0 && source[0] == gd.m_aSymbols[SYMBOL_LINK];
        // The marker only tells the kind of line and is not part of the text shown.
        if (line->m_bLink)
            ++source;
        StrCopyW(text.get(), LEGAL_TEXT_CHARS, source);
        ReplaceChar(text.get(), gd.m_aSymbols[SYMBOL_LINE_BREAK], u'\n');
        if (line->m_bLink) {
            // Only web addresses are opened, whatever an archive puts on a link line.
            StrCopyW(address.get(), LEGAL_TEXT_CHARS, text.get());
            // The address is tested in plain characters, for which the copy is converted. What
            // m_wszLink keeps is the text before conversion, so its user has to convert it too.
            if (gd.m_nFontType == FONT_TYPE_CHARSET)
                static_cast<CVorelFontCharset*>(m_pMainFont)->ConvertIndexedToUnicode(address.get());
            if (IsWebAddress(address.get()))
                StrCopyW(line->m_wszLink, LEGAL_TEXT_CHARS, text.get());
        }
        m_pMainFont->WrapText(size.x, size.y, text.get(), line->m_wszText, LEGAL_TEXT_CHARS, maxWidth,
                              gd.m_aSymbols[SYMBOL_BREAK], gd.m_aNoBreakAfter, gd.m_aNoBreakBefore, false);
        m_pMainFont->MeasureText(&line->m_vExtent, line->m_wszText, size.x, size.y);
        // Adds up the height of all lines; the width of the extent stays 0.
        m_vScrollExtent.y += line->m_vExtent.y;
    }
    m_fScrollPos = 0.0f;
    m_bScrollIntro = 1;
    return 0;
}

// Each line is deleted before its node is removed, which works because the list holds only
// numbers. RemoveCurrent hands back the next value, and 0 ends the loop.
void CHiddenObjectsWorld::Unload_Legals()
{
    for (uintptr_t value = m_listLegals.GetFirst(); value; value = m_listLegals.RemoveCurrent())
        delete reinterpret_cast<LegalLine*>(value);
}

// Frees the texts of the last language before reading, so after a failure there are none and the
// count is 0.
RESULT CHiddenObjectsWorld::Load_MoreGames(int32_t language)
{
    GameData& gd = m_GameData;
    Unload_MoreGames();
    if (!IsLanguage(language))
        return ERR_FAILED;
    char16_t path[MAX_PATH_CHARS];
    StringsPath(path, gd, language, u".moregames");
    RawStream stream(OpenRaw(path, false, ExternalArchive()));
    if (!stream) {
        Log(m_pWorldData->m_szLogPath, LOG_STRINGS,
            u"# CHiddenObjectsWorld::Load_MoreGames failed! \"%s\" is missing !!!\n", path);
        return ERR_FAILED;
    }
    StringsFile file;
    if (ReadStringsFile(*stream, stream->m_dwEntrySize, file) < 0)
        return ERR_FAILED;
    // The game data takes over both arrays, and Unload_MoreGames deletes them.
    gd.m_pMoreGamesText = file.m_pText.release();
    gd.m_pMoreGamesOffsets = file.m_pOffsets.release();
    gd.m_nMoreGamesCount = static_cast<int32_t>(file.m_nStrings);
    return 0;
}

void CHiddenObjectsWorld::Unload_MoreGames()
{
    GameData& gd = m_GameData;
    delete[] gd.m_pMoreGamesText;
    delete[] gd.m_pMoreGamesOffsets;
    gd.m_pMoreGamesText = nullptr;
    gd.m_pMoreGamesOffsets = nullptr;
    gd.m_nMoreGamesCount = 0;
}

// Loads the texts first and then builds the screen that shows them.
RESULT CHiddenObjectsWorld::OpenMoreGames(int32_t language)
{
    if (Load_MoreGames(language) < 0)
        return ERR_FAILED;
    // CloseMoreGames would not do here, as it would also free the texts just loaded.
    ReleaseMoreGamesScreen();
    m_pMoreGames = new (std::nothrow) CMoreGamesScreen(m_pWorldData, this);
    if (!m_pMoreGames || m_pMoreGames->Load() < 0) {
        // Takes back both halves, so a failed opening leaves neither a screen nor texts behind.
        CloseMoreGames();
        return ERR_FAILED;
    }
    return 0;
}

// The screen goes before the texts it shows, so it never outlives them.
void CHiddenObjectsWorld::CloseMoreGames()
{
    ReleaseMoreGamesScreen();
    Unload_MoreGames();
}

// Frees only the screen and leaves the texts in place. The pointer is cleared, so a second call
// finds nothing to do.
void CHiddenObjectsWorld::ReleaseMoreGamesScreen()
{
    if (!m_pMoreGames)
        return;
    m_pMoreGames->Unload();
    delete m_pMoreGames;
    m_pMoreGames = nullptr;
}
