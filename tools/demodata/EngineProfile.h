// The virgin profile as the game itself writes it: the builder loads the data folder it wrote
// in-process, on headless windows with the Direct3D 8 module on its null back end and no audio,
// and keeps what SaveProfile writes of an empty record after the RawHeader. Its totals and its
// world parts (the HUD modules, the timer, each saved tooltip and level, in their start state) so
// match the data by construction.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class DemoData;

// root holds Data_full_Win32/ as DemoData::Write leaves it; the world's save folder is a scratch
// folder of its own under root, removed after.
bool BuildEngineProfile(const std::filesystem::path& root, std::vector<uint8_t>& profile, std::string& error);

// Writes the demo under root, then the virgin profile made from it into the archive, which is
// written again atomically.
bool WriteDemoWithEngineProfile(DemoData& demo, const std::filesystem::path& root, std::string& error);

// The world parts of the virgin profile in the demo's archive (after WriteDemoWithEngineProfile):
// the start state of the HUD modules, the timer, each saved tooltip and each saved level.
bool VirginWorldParts(const DemoData& demo, std::vector<uint8_t>& parts, std::string& error);
