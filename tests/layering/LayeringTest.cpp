// The layers of the program, read from the includes of its sources. The program's folders stand
// in order, lowest first, and a folder includes only its own headers and those of the folders
// before it. tools/, tests/ and bench/ stand outside the order: they may include anything, and
// the program includes nothing of theirs. Windowing, dialog, HTTP and sealing libraries belong
// to platform/ alone, and GL to the three folders that draw with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kLayers = {"platform", "core", "engine", "ui", "game", "minigames", "app"};
const std::vector<std::string> kOutside = {"tools", "tests", "bench"};

// The modules are held through their interfaces by the world base, so it alone sees the engine.
struct Exception {
    const char* file;
    const char* folder;
};
const Exception kExceptions[] = {{"core/World.cpp", "engine"}};

struct LibraryRule {
    const char* name;
    std::vector<std::string> headers; // beginnings of the include paths
    std::vector<std::string> places;  // the folders, with all below them, that may include them
};

const LibraryRule kLibraries[] = {
    {"SDL", {"SDL.h", "SDL_", "SDL2/"}, {"platform"}},
    {"GTK", {"gtk/", "gdk/", "gdk-pixbuf/", "glib.h", "glib/", "glib-object.h", "gobject/", "gio/"}, {"platform"}},
    {"curl", {"curl/"}, {"platform"}},
    {"sodium", {"sodium.h", "sodium/"}, {"platform"}},
    {"GL", {"GL/", "GLES/", "GLES2/", "GLES3/", "EGL/", "KHR/"}, {"platform/d3d8", "platform/wgl", "engine/opengl"}},
    {"EGL and GLX", {"EGL/", "GL/glx"}, {"platform"}},
};

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// Whether the file (relative, with '/') lies in the folder or below it.
bool IsIn(std::string_view file, std::string_view folder)
{
    return StartsWith(file, folder) && file.size() > folder.size() && file[folder.size()] == '/';
}

std::string TopFolder(std::string_view path) { return std::string(path.substr(0, path.find('/'))); }

int Rank(const std::string& folder)
{
    const auto at = std::find(kLayers.begin(), kLayers.end(), folder);
    return at == kLayers.end() ? -1 : static_cast<int>(at - kLayers.begin());
}

// The text without its comments, the line breaks kept so that line numbers stay.
std::string WithoutComments(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "//") == 0) {
            while (i < text.size() && text[i] != '\n')
                ++i;
            if (i < text.size())
                out += '\n';
        } else if (text.compare(i, 2, "/*") == 0) {
            const size_t end = text.find("*/", i + 2);
            const size_t stop = end == std::string::npos ? text.size() : end + 2;
            out.append(std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
                                  text.begin() + static_cast<std::ptrdiff_t>(stop), '\n'),
                       '\n');
            i = stop - 1;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Every include of the file that breaks a rule, as "file:line: includes X: rule". The file is
// named relative to the root; a quoted include that is not found beside the file is taken from
// the root, as the build's include path does.
std::vector<std::string> Breaches(const fs::path& root, const std::string& file, const std::string& text)
{
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<std::string> found;
    const std::string folder = TopFolder(file);
    std::istringstream lines(WithoutComments(text));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        std::smatch match;
        if (!std::regex_search(line, match, kInclude))
            continue;
        const bool quoted = match[1] == "\"";
        const std::string header = match[2];
        const std::string shown = quoted ? "\"" + header + "\"" : "<" + header + ">";
        const auto breach = [&](const std::string& rule) {
            found.push_back(file + ":" + std::to_string(number) + ": includes " + shown + ": " + rule);
        };

        for (const LibraryRule& library : kLibraries) {
            const bool matches = std::any_of(library.headers.begin(), library.headers.end(),
                                             [&](const std::string& start) { return StartsWith(header, start); });
            const bool allowed = std::any_of(library.places.begin(), library.places.end(),
                                             [&](const std::string& place) { return IsIn(file, place); });
            if (matches && !allowed) {
                std::string places;
                for (const std::string& place : library.places)
                    places += (places.empty() ? "" : ", ") + place + "/";
                breach(std::string(library.name) + " headers belong only in " + places);
            }
        }

        if (!quoted || fs::exists(root / fs::path(file).parent_path() / header))
            continue; // a system header, or one of the file's own folder
        const std::string target = TopFolder(header);
        if (std::find(kOutside.begin(), kOutside.end(), target) != kOutside.end()) {
            breach("the program includes nothing of " + target + "/");
            continue;
        }
        if (Rank(target) <= Rank(folder))
            continue;
        const bool excepted = std::any_of(std::begin(kExceptions), std::end(kExceptions),
                                          [&](const Exception& e) { return file == e.file && target == e.folder; });
        if (!excepted) {
            std::string order;
            for (const std::string& layer : kLayers)
                order += (order.empty() ? "" : ", ") + layer;
            breach(folder + "/ may not include " + target + "/, which stands above it in the order " + order);
        }
    }
    return found;
}

bool IsSource(const fs::path& path)
{
    static const std::vector<std::string> kExtensions = {".h", ".hh", ".hpp", ".inl", ".c", ".cc", ".cpp", ".cxx"};
    return std::find(kExtensions.begin(), kExtensions.end(), path.extension().string()) != kExtensions.end();
}

TEST(Layering, EveryIncludeOfTheProgramKeepsTheLayers)
{
    const fs::path root = SOURCE_ROOT;
    size_t files = 0;
    for (const std::string& layer : kLayers) {
        if (!fs::is_directory(root / layer))
            continue; // a layer to come
        for (const auto& entry : fs::recursive_directory_iterator(root / layer)) {
            if (!entry.is_regular_file() || !IsSource(entry.path()))
                continue;
            ++files;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            for (const std::string& breach : Breaches(root, fs::relative(entry.path(), root).generic_string(), text))
                ADD_FAILURE() << breach;
        }
    }
    // A wrong root would find nothing and pass.
    EXPECT_GT(files, 100u);
}

TEST(Layering, FindsEveryKindOfBreach)
{
    struct Case {
        const char* file;
        const char* text;
        const char* breach; // a part of the message, or null for none
    } cases[] = {
        {"core/A.cpp", "#include <vector>\n\n#include \"engine/render/3DEngine.h\"\n",
         "core/A.cpp:3: includes \"engine/render/3DEngine.h\": core/ may not include engine/"},
        {"core/World.cpp", "#include \"engine/render/3DEngine.h\"", nullptr},
        {"core/World.cpp", "#include \"game/world/HiddenObjectsWorld.h\"", "core/ may not include game/"},
        {"platform/win32/A.cpp", "#include \"core/Result.h\"", "platform/ may not include core/"},
        {"engine/d3d8/A.cpp", "#include \"platform/d3d8/D3D8.h\"\n#include \"engine/render/X.h\"", nullptr},
        {"ui/text/Font.cpp", "#include \"game/world/HiddenObjectsWorld.h\"", "ui/ may not include game/"},
        {"game/world/W.cpp", "#include \"minigames/TilePuzzleLevel.h\"", "game/ may not include minigames/"},
        {"minigames/Tile.cpp", "#include \"app/WinMain.h\"", "minigames/ may not include app/"},
        {"minigames/Tile.cpp", "#include \"ui/screens/Screen.h\"", nullptr},
        {"app/WinMain.cpp", "#include \"minigames/TilePuzzleLevel.h\"", nullptr},
        {"engine/media/A.cpp", "#include \"tools/datakit/PakWriter.h\"", "nothing of tools/"},
        {"app/A.cpp", "#  include  \"tests/support/TempFolder.h\"", "nothing of tests/"},
        {"engine/audio/A.cpp", "#include <SDL.h>", "SDL headers belong only in platform/"},
        {"game/A.cpp", "#include <SDL2/SDL_events.h>", "SDL headers"},
        {"platform/dsound/A.cpp", "#include <SDL.h>", nullptr},
        {"ui/A.cpp", "#include <gtk/gtk.h>", "GTK headers"},
        {"core/A.cpp", "#include <curl/curl.h>", "curl headers"},
        {"core/A.cpp", "#include <sodium.h>", "sodium headers"},
        {"platform/protect/A.cpp", "#include <sodium.h>", nullptr},
        {"engine/opengl/A.cpp", "#include <GL/glew.h>\n#include <GL/glu.h>", nullptr},
        {"platform/wgl/A.cpp", "#include <GL/glew.h>", nullptr},
        {"engine/d3d8/A.cpp", "#include <GL/gl.h>", "GL headers belong only in platform/d3d8/"},
        {"platform/win32/A.cpp", "#include <GL/gl.h>", "GL headers"},
        {"engine/opengl/A.cpp", "#include <GL/glx.h>", "EGL and GLX headers"},
        {"platform/d3d8/A.cpp", "#include <EGL/egl.h>", nullptr},
        {"engine/A.cpp", "// #include <SDL.h>\nint a; /* #include \"game/x.h\" */\n/*\n#include <GL/gl.h>\n*/",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text);
        const std::vector<std::string> found = Breaches(SOURCE_ROOT, c.file, c.text);
        if (!c.breach) {
            EXPECT_TRUE(found.empty()) << found.front();
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NE(found[0].find(c.breach), std::string::npos) << found[0];
    }
}

} // namespace
