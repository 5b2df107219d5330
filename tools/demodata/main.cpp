// Builds the demo game's data folder from code alone, byte for byte the same on every run:
//   demodata FOLDER   writes FOLDER/Data_full_Win32/ with the main archive and the loose files,
//                     the archive's virgin profile written by the game's own routines.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/demodata/DemoData.h"
#include "tools/demodata/EngineProfile.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demodata FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    DemoData demo;
    std::string error;
    if (!demo.Build(folder / "demodata-work", error) || !WriteDemoWithEngineProfile(demo, folder, error)) {
        std::fprintf(stderr, "demodata: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
