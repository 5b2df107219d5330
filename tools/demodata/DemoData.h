// The demo game's data folder, built from code alone and byte for byte the same on every run: the
// main archive with its fonts, strings, settings and scene descriptions, and the loose files
// beside it (the switch file and the sounds). Tests build it too, and change it before writing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tools/datakit/PakWriter.h"

class DemoData {
public:
    static constexpr const char* kAppName = "Tarvimond";
    static constexpr const char* kArchiveName = "Tarvimond_full_Win32.pak";

    // Every file, in memory; work is a scratch folder for the glyph generator, removed after.
    bool Build(const std::filesystem::path& work, std::string& error);
    // folder/Data_full_Win32/ with the archive and the loose files.
    bool Write(const std::filesystem::path& folder, std::string& error) const;

    PakWriter& Archive() { return m_archive; }
    const PakWriter& Archive() const { return m_archive; }
    // By their names under the data folder, with '/'.
    std::map<std::string, std::vector<uint8_t>>& LooseFiles() { return m_looseFiles; }

    // What the virgin profile's header counts: the elements of every layered screen and the views
    // of every level the builder wrote, and the levels and tooltips of the construction.
    struct Totals {
        uint32_t levels = 0;
        uint32_t tooltips = 0;
        uint32_t elements = 0;
        uint32_t views = 0;
        uint32_t gameElements = 0; // of the levels and tooltips, counted in elements too
    };
    const Totals& ConstructionTotals() const { return m_totals; }

private:
    void AddGameTables();
    bool AddSounds(std::string& error);
    bool AddLevelsAndTooltip(std::string& error);
    // The virgin profile from the data kit's writer, without world parts; WriteDemoWithEngineProfile
    // replaces it with the one the game writes.
    void AddVirginProfile();

    PakWriter m_archive;
    std::map<std::string, std::vector<uint8_t>> m_looseFiles;
    Totals m_totals;
};
