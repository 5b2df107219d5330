// The demo's background music, synthesised: four bars of a pentatonic tune over a bass line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The WAV file of "sounds/music.wav". Every note starts and ends in silence, so the tune loops
// without a click.
bool BuildDemoMusic(std::vector<uint8_t>& bytes, std::string& error);
