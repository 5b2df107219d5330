// Builds the demo game's data folder from code alone, byte for byte the same on every run:
//   demodata FOLDER   writes FOLDER/Data_full_Win32/ with the main archive in it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/win32/WideChar.h"
#include "tools/datakit/PakWriter.h"
#include "tools/datakit/SettingsTextWriter.h"

namespace {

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

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demodata FOLDER\n");
        return 2;
    }
    const std::filesystem::path data = std::filesystem::path(argv[1]) / "Data_full_Win32";
    std::error_code ec;
    std::filesystem::create_directories(data, ec);
    if (ec) {
        std::fprintf(stderr, "demodata: cannot create %s: %s\n", data.c_str(), ec.message().c_str());
        return 1;
    }

    PakWriter pak;
    pak.Add("HiddenObjects.External.Desktop.ini", ExternalSettings());

    std::string error;
    if (!pak.WriteFile(Utf8ToUtf16((data / "Tarvimond_full_Win32.pak").string()), error)) {
        std::fprintf(stderr, "demodata: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
