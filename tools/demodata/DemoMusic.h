// The demo's background music, synthesised: four bars of a pentatonic tune over a bass line.
#pragma once

#include <filesystem>
#include <string>

// Writes "sounds/music.wav" under the data folder. Every note starts and ends in silence, so the
// tune loops without a click.
bool WriteDemoMusic(const std::filesystem::path& dataFolder, std::string& error);
