// Builds the demo game's data folder from code alone, byte for byte the same on every run:
//   demodata FOLDER   writes FOLDER/Data_full_Win32/ with the main archive in it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/WorldData.h"
#include "platform/win32/WideChar.h"
#include "tools/datakit/ArchiveCheck.h"
#include "tools/datakit/CharsetBuilder.h"
#include "tools/datakit/PakWriter.h"
#include "tools/datakit/SettingsTextWriter.h"
#include "tools/datakit/StringsFileWriter.h"
#include "tools/demodata/DemoLanguage.h"
#include "tools/demodata/DemoScreens.h"
#include "ui/text/VorelFont.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* FONT_FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* TITLE_FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr uint8_t FONT_PIXELS = 30;
constexpr uint8_t FONT_SPACING = 3;

// The external settings file the game world requires in its main archive.
std::string ExternalSettings()
{
    SettingsTextWriter w;
    w.Section("WEB_SCORING");
    w.Key("NORMAL_MODE_VERSION", "1");
    w.Key("TIMED_MODE_VERSION", "1");
    w.Key("MAIN_WEB_SITE_URL", "https://example.org/");
    w.Key("WEB_SCORING_SERVER_URL", "http://127.0.0.1:8080/score.php");
    w.Section("FACEBOOK");
    w.Key("ENABLE_FACEBOOK", "0");
    w.Key("FACEBOOK_URL", "https://example.org/social");
    w.Section("TWITTER");
    w.Key("ENABLE_TWITTER", "0");
    w.Key("TWITTER_URL", "https://example.org/social");
    return w.Text();
}

bool IsDrawableLatin1(char16_t c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF); }

// The charset font's pages: Latin-1 as identity on page 0 (shared by every language), Cyrillic
// on page 1 (Russian only).
std::vector<CharsetPageCodes> CharsetPages()
{
    std::vector<CharsetPageCodes> pages(2);
    pages[0].mask = 0x1F;
    for (char16_t c = 0; c < 256; ++c) {
        pages[0].codes.push_back(c);
        if (!IsDrawableLatin1(c))
            pages[0].blank.push_back(c);
    }
    pages[1].mask = 2;
    for (char16_t c = 0x400; c < 0x460; ++c)
        pages[1].codes.push_back(c);
    return pages;
}

// Unicode -> charset code of every drawable character of the pages.
FontCodeMap CharsetCodes(const std::vector<CharsetPageCodes>& pages)
{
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
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return static_cast<bool>(in) || in.eof();
}

// The glyph font through the font's own generator, which writes its pair beside a copy of the
// face; stored under the names the settings give, whatever the picture's height.
bool AddGlyphFont(PakWriter& pak, const fs::path& work, std::string& error)
{
    std::error_code ec;
    fs::create_directories(work, ec);
    const fs::path face = work / "times.ttf";
    if (ec || !fs::copy_file(FONT_FACE, face, fs::copy_options::overwrite_existing, ec)) {
        error = std::string("cannot copy ") + FONT_FACE;
        return false;
    }
    WorldData worldData{};
    CVorelFont generator(&worldData);
    if (generator.MakeGlyphFileFromTTF(Utf8ToUtf16(face.string()).c_str(), FONT_PIXELS, FONT_SPACING) < 0) {
        error = "the glyph generator failed";
        return false;
    }
    for (const auto& entry : fs::directory_iterator(work)) {
        const std::string name = entry.path().filename().string();
        const std::string extension = entry.path().extension().string();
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
    for (size_t p = 0; p < built.pages.size(); ++p)
        pak.Add("fonts/times.desktop." + std::to_string(p) + ".png", std::move(built.pages[p]));
    return true;
}

// Every language's main, commons and credits strings: indexed for the charset font, and plain as
// well for the languages the other fonts can draw.
bool AddStrings(PakWriter& pak, const FontCodeMap& codes, std::string& error)
{
    for (const DemoLanguage& language : DemoLanguages()) {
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
            if (!StringsFileWriter::Build(*strings, bytes, error))
                return false;
            pak.Add(name + ".utf8.ucs2.raw", std::move(bytes));
        }
    }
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

// What the game would refuse at run time is not shipped.
bool CheckArchive(const PakWriter& pak, std::string& error)
{
    std::vector<std::string> problems;
    if (ArchiveCheck::Check(pak.Entries(), problems))
        return true;
    error = "the archive does not hold together:";
    for (const std::string& problem : problems)
        error += "\n  " + problem;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demodata FOLDER\n");
        return 2;
    }
    const fs::path data = fs::path(argv[1]) / "Data_full_Win32";
    const fs::path work = fs::path(argv[1]) / "demodata-work";
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec) {
        std::fprintf(stderr, "demodata: cannot create %s: %s\n", data.c_str(), ec.message().c_str());
        return 1;
    }

    PakWriter pak;
    pak.Add("HiddenObjects.External.Desktop.ini", ExternalSettings());
    const std::vector<CharsetPageCodes> pages = CharsetPages();
    std::string error;
    const bool built = AddCharsetFont(pak, pages, error) && AddGlyphFont(pak, work, error) &&
                       AddStrings(pak, CharsetCodes(pages), error) && AddScreens(pak, TITLE_FACE, error) &&
                       CheckArchive(pak, error) &&
                       pak.WriteFile(Utf8ToUtf16((data / "Tarvimond_full_Win32.pak").string()), error);
    fs::remove_all(work, ec);
    if (!built) {
        std::fprintf(stderr, "demodata: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
