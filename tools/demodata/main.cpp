// Builds the demo game's data folder from code alone, byte for byte the same on every run:
//   demodata FOLDER   writes FOLDER/Data_full_Win32/ with the main archive and the loose files.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/demodata/DemoData.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demodata FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    DemoData demo;
    std::string error;
    if (!demo.Build(folder / "demodata-work", error) || !demo.Write(folder, error)) {
        std::fprintf(stderr, "demodata: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
