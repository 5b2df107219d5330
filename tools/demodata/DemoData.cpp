/*
 * Gathers the demo's archive entries and loose files in memory, then writes them to a folder.
 * Build makes one character map and hands it to both the string and the more-games steps, so that
 * text codes agree with the charset pages. SOUNDS does the same for sounds: its order becomes the
 * sound table, and SoundIndex gives the menu, HUD and levels their positions in it. The steps also
 * fill m_totals, which the virgin profile copies, so that profile is added last. Write only reads
 * what Build left, so a caller can change the archive or the loose files in between.
 */
#include "tools/demodata/DemoData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/DefaultSettingsTexts.h"
#include "core/MemoryParameterFile.h"
#include "core/WorldData.h"
#include "platform/win32/WideChar.h"
#include "tools/datakit/ArchiveCheck.h"
#include "tools/datakit/CharsetBuilder.h"
#include "tools/datakit/ConstructionWriter.h"
#include "tools/datakit/HudFileWriter.h"
#include "tools/datakit/ProfileFileWriter.h"
#include "tools/datakit/SettingsTextWriter.h"
#include "tools/datakit/StringsFileWriter.h"
#include "tools/datakit/SwitchFileWriter.h"
#include "tools/datakit/TutorialTableWriter.h"
#include "tools/datakit/WavWriter.h"
#include "tools/demodata/DemoClickScore.h"
#include "tools/demodata/DemoHud.h"
#include "tools/demodata/DemoLanguage.h"
#include "tools/demodata/DemoLevels.h"
#include "tools/demodata/DemoMenuDialog.h"
#include "tools/demodata/DemoMoreGames.h"
#include "tools/demodata/DemoMusic.h"
#include "tools/demodata/DemoOverlays.h"
#include "tools/demodata/DemoScreens.h"
#include "tools/demodata/DemoSlidingBlock.h"
#include "tools/demodata/DemoTilePuzzle.h"
#include "tools/scoreserver/ScoreService.h"
#include "ui/text/VorelFont.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* RAW_FOLDER = "_raw.full.Win32/";

// FONT_FACE is read from this path while the data is built, so the machine must have it: without
// it the copy in AddGlyphFont fails, and Build with it.
constexpr const char* FONT_FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* TITLE_FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Both fonts are made with this size and spacing. The glyph font's stored name spells them out by
// hand as 30.3, so a change here needs one in AddGlyphFont too.
constexpr uint8_t FONT_PIXELS = 30;
constexpr uint8_t FONT_SPACING = 3;

// The external settings file the game world requires in its main archive.
std::string ExternalSettings()
{
    SettingsTextWriter w;
    w.Section("BRIGHTNESS");
    w.Key("DEFAULT_BRIGHTNESS", "127");
    w.Section("WEB_SCORING");
    w.Key("NORMAL_MODE_VERSION", "1");
    w.Key("TIMED_MODE_VERSION", "1");
    w.Key("MAIN_WEB_SITE_URL", "https://example.org/");
    // The fake score service of tools/scoreserver, on its default port, with its prefix.
    w.Key("WEB_SCORING_SERVER_URL", "http://127.0.0.1:18080/score.php");
    w.Key("WEB_SCORING_CRC_PREFIX", DEMO_CRC_PREFIX);
    w.Section("FACEBOOK");
    w.Key("ENABLE_FACEBOOK", "0");
    w.Key("FACEBOOK_URL", "https://example.org/social");
    w.Section("TWITTER");
    w.Key("ENABLE_TWITTER", "0");
    w.Key("TWITTER_URL", "https://example.org/social");
    w.Section("TIME_ATTACK");
    w.Key("ENABLE_TIME_ATTACK", "1");
    // Time for someone new to the rooms: a minute or more a phase.
    w.Key("SECONDS_PER_EXTRA_OBJECT", "25");
    w.Key("SECONDS_PER_HIDDEN_OBJECT", "20");
    w.Key("SECONDS_PER_COLLECTION_OBJECT", "25");
    w.Key("SECONDS_PER_BONUS_OBJECT", "40");
    // Beyond the objects' own: the study's four phases, then the garden's.
    w.Key("LEVEL_1_PARAM_1_EXTRA_SECONDS_ON_EXTRA_OBJECTS", "20");
    w.Key("LEVEL_1_PARAM_1_EXTRA_SECONDS_ON_HIDDEN_OBJECTS", "20");
    w.Key("LEVEL_1_PARAM_1_EXTRA_SECONDS_ON_COLLECTION_OBJECTS", "15");
    w.Key("LEVEL_1_PARAM_1_EXTRA_SECONDS_ON_BONUS_OBJECTS", "20");
    w.Key("LEVEL_5_PARAM_1_EXTRA_SECONDS_ON_HIDDEN_OBJECTS", "20");
    // No hint at the start, so that a level's first star is in play at once.
    w.Section("HINT");
    w.Key("HINT_MAX_COUNT", "9");
    // The virgin profile passes the same 0 to AppendNewGameStates; change the two together, or a
    // new profile starts with another count than the settings give.
    w.Key("HINT_START_COUNT", "0");
    w.Section("ZOOM_RATIO");
    w.Key("LEVEL_1_PARAM_1_EXTRA_ZOOM", "0.25");
    return w.Text();
}

// 95 characters of ASCII and 96 of the upper half of Latin-1; the control codes have no picture,
// which leaves 191 of the 256 drawable.
bool IsDrawableLatin1(char16_t c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF); }

// The charset font's pages: Latin-1 as identity on page 0, Cyrillic on page 1, both kept for the
// Latin languages and Russian (the languages list each other under their own names).
std::vector<CharsetPageCodes> CharsetPages()
{
    std::vector<CharsetPageCodes> pages(2);
    pages[0].mask = 0x1F;
    for (char16_t c = 0; c < 256; ++c) {
        // Undrawable codes are pushed too, so that a character's place in the page equals its
        // code; leaving them out would move the space from place 32 to place 0. The blank list
        // holds places in the page, which on this page are the codes themselves.
        pages[0].codes.push_back(c);
        if (!IsDrawableLatin1(c))
            pages[0].blank.push_back(c);
    }
    pages[1].mask = 1 | 2;
    for (char16_t c = 0x400; c < 0x460; ++c)
        pages[1].codes.push_back(c);
    return pages;
}

// Unicode -> charset code of every drawable character of the pages.
FontCodeMap CharsetCodes(const std::vector<CharsetPageCodes>& pages)
{
    // A charset code is the page number times 256 plus the place in the page. The é of page 0
    // (U+00E9, place 233) stays 233, while the Cyrillic А (U+0410) has place 16 on page 1 and gets
    // 256 + 16 = 272. A page may hold at most 256 places, or its codes would run into those of the
    // next.
    FontCodeMap codes;
    for (size_t p = 0; p < pages.size(); ++p)
        for (size_t i = 0; i < pages[p].codes.size(); ++i) {
            const bool blank = std::find(pages[p].blank.begin(), pages[p].blank.end(), i) != pages[p].blank.end();
            if (!blank)
                codes.emplace(pages[p].codes[i], static_cast<char16_t>(p * 256 + i));
        }
    return codes;
}

bool ReadFile(const fs::path& path, std::vector<uint8_t>& bytes)
{
    // A file that cannot be opened leaves the stream failed without reaching an end, so the result
    // is false; an empty file gives true and no bytes.
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<bool>(in) || in.eof();
}

// The glyph font through the font's own generator, which writes its pair beside a copy of the
// face; stored under the names the settings give, whatever the picture's height.
bool AddGlyphFont(PakWriter& pak, const fs::path& work, std::string& error)
{
    // The folder may exist already, and so may a face from an earlier run: create_directories
    // accepts the one and overwrite_existing the other.
    std::error_code ec;
    fs::create_directories(work, ec);
    const fs::path face = work / "times.ttf";
    if (ec || !fs::copy_file(FONT_FACE, face, fs::copy_options::overwrite_existing, ec)) {
        error = std::string("cannot copy ") + FONT_FACE;
        return false;
    }
    // The generator gets the address of worldData, so worldData is declared first and thereby
    // destroyed last.
    WorldData worldData{};
    CVorelFont generator(&worldData);
    if (generator.MakeGlyphFileFromTTF(Utf8ToUtf16(face.string()).c_str(), FONT_PIXELS, FONT_SPACING) < 0) {
        error = "the glyph generator failed";
        return false;
    }
    for (const auto& entry : fs::directory_iterator(work)) {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
        // rfind from position 0 tests only the start of the name. The copied face, times.ttf,
        // fails that test and is not packed; a file that passes keeps its extension under the
        // fixed name.
        if (name.rfind("times.ttf.1024x", 0) != 0 || (extension != ".glyph" && extension != ".png"))
            continue;
        std::vector<uint8_t> bytes;
        if (!ReadFile(entry.path(), bytes)) {
            error = "cannot read " + entry.path().string();
            return false;
        }
        pak.Add("fonts/times.ttf.1024x256.30.3" + extension, std::move(bytes));
    }
    return true;
}

bool AddCharsetFont(PakWriter& pak, const std::vector<CharsetPageCodes>& pages, std::string& error)
{
    CharsetBuild built;
    if (!CharsetBuilder::Build(FONT_FACE, FONT_PIXELS, FONT_SPACING, pages, built, error))
        return false;
    pak.Add("fonts/times.desktop.charset", std::move(built.charset));
    // The number in the name must stay the page's place in the vector, since CharsetCodes puts
    // that same p into the upper byte of a character's code.
    for (size_t p = 0; p < built.pages.size(); ++p)
        pak.Add("fonts/times.desktop." + std::to_string(p) + ".png", std::move(built.pages[p]));
    return true;
}

// Every language's main, commons and credits strings: indexed for the charset font, and plain as
// well for the languages the other fonts can draw.
// What the game would refuse at run time is not shipped.
bool CheckArchive(const PakWriter& pak, std::string& error)
{
    std::vector<std::string> problems;
    if (ArchiveCheck::Check(pak.Entries(), problems))
        return true;
    // The problems are joined into one message, a line for each, so that one run shows whatever
    // the check reported.
    error = "the archive does not hold together:";
    for (const std::string& problem : problems)
        error += "\n  " + problem;
    return false;
}

bool AddStrings(PakWriter& pak, const FontCodeMap& codes, std::string& error)
{
    for (const DemoLanguage& language : DemoLanguages()) {
        // Each list gives one indexed file and, unless charsetOnly is set, a plain one. English so
        // gets six files, such as strings/_strings.en.commons.utf8.indexed.ucs2.raw, and Russian
        // three.
        const std::pair<const char*, const std::vector<std::string>*> parts[] = {
            {"", &language.main}, {".commons", &language.commons}, {".credits_main", &language.credits}};
        for (const auto& [part, strings] : parts) {
            const std::string name = std::string("strings/_strings.") + language.code + part;
            std::vector<uint8_t> bytes;
            if (!StringsFileWriter::BuildIndexed(*strings, codes, bytes, error))
                return false;
            pak.Add(name + ".utf8.indexed.ucs2.raw", std::move(bytes));
            if (language.charsetOnly)
                continue;
            // The replacements of plainMain go into a copy, as the language's own list is constant
            // and shared. They apply to the main list alone, because their indices count in it;
            // at() throws for an index past its end.
            std::vector<std::string> plain = *strings;
            if (strings == &language.main)
                for (const auto& [index, text] : language.plainMain)
                    plain.at(index) = text;
            if (!StringsFileWriter::Build(plain, bytes, error))
                return false;
            pak.Add(name + ".utf8.ucs2.raw", std::move(bytes));
        }
    }
    // The symbol table takes page 0 alone, the 191 drawable characters that map to themselves;
    // Cyrillic starts at 0x400 and drops out.
    FontCodeMap symbols;
    for (const auto& [c, code] : codes)
        if (c < 256)
            symbols.emplace(c, code);
    std::vector<uint8_t> bytes;
    if (!StringsFileWriter::BuildSymbols(symbols, bytes, error))
        return false;
    pak.Add("strings/_symbols.utf8.indexed.ucs2.raw", std::move(bytes));
    return true;
}

// A short tone of the sound table: a sine from one pitch to another, fading out.
std::vector<int16_t> Tone(double fromHz, double toHz, double seconds)
{
    // Must equal the rate that AddSounds gives its WavFormat, or the tones change in pitch and
    // length.
    constexpr double kRate = 22050.0;
    constexpr double kPi = 3.14159265358979323846;
    const auto count = static_cast<size_t>(seconds * kRate);
    std::vector<int16_t> samples(count);
    // The phase is summed sample by sample because the pitch moves: multiplying the current pitch
    // by the elapsed time would sweep too far. For sounds/ambient.wav, 2.0 seconds make 44100
    // samples; at sample 22050 t is 0.5, the pitch 185 Hz and the amplitude 9000 * 0.5 = 4500. The
    // peak of 9000 fits 16 bits with room to spare.
    double phase = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(count);
        phase += 2.0 * kPi * (fromHz + (toHz - fromHz) * t) / kRate;
        samples[i] = static_cast<int16_t>(std::lround(9000.0 * (1.0 - t) * std::sin(phase)));
    }
    return samples;
}

struct DemoSound {
    const char* name; // under the data folder
    double fromHz, toHz, seconds;
};
// A sound's place here is its index in the game's sound table, click 0, found 1 and so on. Places
// are worked out anew at each build, so an entry can be inserted anywhere as long as sounds are
// asked for by name.
constexpr DemoSound SOUNDS[] = {
    {"sounds/click.wav", 1200.0, 900.0, 0.06},        {"sounds/found.wav", 660.0, 990.0, 0.25},
    {"sounds/hint.wav", 440.0, 1320.0, 0.4},          {"sounds/star.wav", 1760.0, 2093.0, 0.3},
    {"sounds/all_found.wav", 523.0, 1047.0, 0.5},     {"sounds/ghost.wav", 300.0, 200.0, 0.35},
    {"sounds/ambient.wav", 180.0, 190.0, 2.0},        {"sounds/exit.wav", 392.0, 784.0, 0.4},
    {"sounds/time_out.wav", 440.0, 220.0, 0.6},       {"sounds/tooltip_click.wav", 900.0, 1100.0, 0.08},
    {"sounds/tooltip_done.wav", 587.0, 1175.0, 0.45}, {"sounds/quiz_right.wav", 659.0, 1319.0, 0.35},
    {"sounds/quiz_wrong.wav", 330.0, 165.0, 0.35},    {"sounds/tile_move.wav", 520.0, 600.0, 0.08},
    {"sounds/tile_solved.wav", 523.0, 1568.0, 0.7},   {"sounds/block_move.wav", 520.0, 480.0, 0.08},
    {"sounds/block_solved.wav", 523.0, 1568.0, 0.6},  {"sounds/pop.wav", 880.0, 1320.0, 0.12},
    {"sounds/miss.wav", 220.0, 140.0, 0.15},
};

// A sound's index in the sound table, -1 for none.
int16_t SoundIndex(const char* name)
{
    // The string_view makes == compare characters, not pointers. The name needs its folder:
    // sounds/found.wav gives 1, found.wav gives -1.
    for (size_t i = 0; i < std::size(SOUNDS); ++i)
        if (std::string_view(SOUNDS[i].name) == name)
            return static_cast<int16_t>(i);
    return -1;
}

} // namespace

// Call it once on a fresh object: the element and view totals are added to and not reset, so a
// second run would count them twice. After a failure the archive still holds the entries added up
// to then.
bool DemoData::Build(const fs::path& work, std::string& error)
{
    m_archive.Add("HiddenObjects.External.Desktop.ini", ExternalSettings());
    // The charset font stays forced, so that the three languages show; the glyph font is there for
    // a switch file that lets it be chosen. Web scoring is on.
    m_looseFiles["prefetch.params"] = SwitchFileWriter::Build(SwitchFile{2, 0, 1, 1, 0, 1});
    AddGameTables();
    const std::vector<CharsetPageCodes> pages = CharsetPages();
    const FontCodeMap codes = CharsetCodes(pages);
    // The && chain stops at the first step that fails, so error keeps that step's message. The
    // check stands at the end because it judges what the steps before it added.
    const bool built =
        AddCharsetFont(m_archive, pages, error) && AddGlyphFont(m_archive, work, error) &&
        AddStrings(m_archive, codes, error) && AddSounds(error) && AddScreens(m_archive, TITLE_FACE, error) &&
        AddMenuDialog(m_archive, TITLE_FACE, SoundIndex("sounds/click.wav"), error) &&
        AddMoreGames(m_archive, codes, TITLE_FACE, error) && AddHud(m_archive, TITLE_FACE, &SoundIndex, error) &&
        AddOverlays(m_archive, error) && AddLevelsAndTooltip(error) && CheckArchive(m_archive, error);
    // The scratch folder goes on failure as well, so this comes before the result is looked at; an
    // error in removing it is ignored.
    std::error_code ec;
    fs::remove_all(work, ec);
    if (!built)
        return false;
    // The levels and the tooltip were counted in AddLevelsAndTooltip; the menu and overlays join
    // them here, before AddVirginProfile copies the sum.
    m_totals.elements += DEMO_MENU_ELEMENTS + DEMO_OVERLAY_ELEMENTS;
    // Last: its header counts what the others wrote.
    AddVirginProfile();
    return true;
}

void DemoData::AddGameTables()
{
    // The levels in play order, and the study's tooltip.
    ConstructionFile construction;
    construction.constructNumber = 1;
    construction.levelKinds.assign(DEMO_LEVEL_KINDS.begin(), DEMO_LEVEL_KINDS.end());
    construction.tooltipCount = 1;
    construction.tooltipTutorial = 1;
    construction.tooltipOffset = 1.0f;
    // The profile's number of level times comes from this total, so it follows DEMO_LEVEL_KINDS by
    // itself.
    m_totals.levels = static_cast<uint32_t>(construction.levelKinds.size());
    m_totals.tooltips = construction.tooltipCount;
    m_archive.Add(std::string(RAW_FOLDER) + "_construct.raw", ConstructionWriter::Build(construction, kAppName));

    std::array<int32_t, TutorialTableWriter::kTexts> tutorial;
    // Filled before the four setters run, since they write into it; an entry that none of them
    // sets stays -1.
    tutorial.fill(-1);
    SetHiddenObjectsTutorial(tutorial);
    SetSlidingBlockTutorial(tutorial);
    SetTilePuzzleTutorial(tutorial);
    SetClickScoreTutorialTexts(tutorial);
    m_archive.Add(std::string(RAW_FOLDER) + "_menu_tuto.raw", TutorialTableWriter::Build(tutorial, kAppName));
}

bool DemoData::AddSounds(std::string& error)
{
    std::vector<std::string> names;
    for (const DemoSound& sound : SOUNDS) {
        WavWriter wav(WavFormat::Pcm(1, 22050, 16));
        wav.SetSamples16(Tone(sound.fromHz, sound.toHz, sound.seconds));
        std::vector<uint8_t> bytes;
        if (!wav.Build(bytes, error))
            return false;
        m_looseFiles[sound.name] = std::move(bytes);
        names.emplace_back(sound.name);
    }
    std::vector<uint8_t> table;
    if (!StringsFileWriter::Build(names, table, error))
        return false;
    m_archive.Add("strings/_sounds.ascii.ucs2.raw", std::move(table));
    // The music is a loose file only: its name is not in the table written above, and SoundIndex
    // gives -1 for it.
    return BuildDemoMusic(m_looseFiles["sounds/music.wav"], error);
}

bool DemoData::AddLevelsAndTooltip(std::string& error)
{
    DemoLevelTotals levels;
    std::vector<uint8_t> tooltipState; // the engine writes the virgin profile's
    // The cast would turn a -1 into 65535, so a name passed here has to be in SOUNDS, as the two
    // below are.
    const auto sound = [](const char* name) { return static_cast<uint16_t>(SoundIndex(name)); };
    // One set of totals goes through the four level builders and is read only once they and the
    // tooltip have succeeded; on failure this method leaves m_totals as it was.
    if (!AddDemoLevels(m_archive, &SoundIndex, levels, error) ||
        !AddDemoSlidingBlock(m_archive, &SoundIndex, levels, error) ||
        !AddDemoTilePuzzle(m_archive, &SoundIndex, levels, error) ||
        !AddDemoClickScore(m_archive, &SoundIndex, levels, error) ||
        !AddDemoTooltip(m_archive, StudyTooltipTexts(), sound("sounds/tooltip_click.wav"),
                        sound("sounds/tooltip_done.wav"), tooltipState, error))
        return false;
    m_totals.gameElements = levels.elements + DEMO_TOOLTIP_ELEMENTS;
    m_totals.elements += m_totals.gameElements;
    m_totals.views += levels.views;
    return true;
}

void DemoData::AddVirginProfile()
{
    // The abuse window is read from the game's defaults, not from ExternalSettings. Part seconds
    // are dropped before scaling: a window of 2.7 seconds gives 2 * 30 = 60.
    const SettingsText text = GetGameDefaultsText();
    const CMemoryParameterFile game(text.m_pData, text.m_nSize);
    ProfileFile virgin;
    virgin.tooltipCount = m_totals.tooltips;
    virgin.elementTotal = m_totals.elements;
    virgin.viewTotal = m_totals.views;
    virgin.levelTimes.assign(m_totals.levels, ProfileFileTime{});
    // As Load sets it: whole seconds of the abuse window, in frame units.
    virgin.abuseTimer = std::floor(game.GetFloat(u"ABUSE", u"IS_ABUSING_UNDER_SECONDS", 2.0f)) * 30.0f;
    virgin.abuseClicks = 1;
    // The hint with no charge and the start count of the external settings, and an empty toolbar.
    HudFileWriter::AppendNewGameStates(virgin.worldParts, 0);
    AppendDemoTimerStartState(virgin.worldParts);
    m_archive.Add(std::string(RAW_FOLDER) + "_profile.full.raw", ProfileFileWriter::BuildVirgin(virgin, kAppName));
}

// Stops at the first failure and leaves on disk what was written before it; loose files of the
// same name are replaced.
bool DemoData::Write(const fs::path& folder, std::string& error) const
{
    const fs::path data = folder / "Data_full_Win32";
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec) {
        error = "cannot create " + data.string() + ": " + ec.message();
        return false;
    }
    if (!m_archive.WriteFile(Utf8ToUtf16((data / kArchiveName).string()), error))
        return false;
    for (const auto& [name, bytes] : m_looseFiles) {
        const fs::path path = data / name;
        // A name can carry a folder: sounds/click.wav needs one made under the data folder, while
        // prefetch.params lies directly in it. The error code is looked at after the write,
        // together with the stream, so both failures share one message.
        fs::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (ec || !out) {
            error = "cannot write " + path.string();
            return false;
        }
    }
    return true;
}
