// The four states every overlay fade runs through: shown, hidden, coming in and going out.
#pragma once

#include <cstdint>

inline constexpr int32_t FADE_SHOWN = 0;
inline constexpr int32_t FADE_HIDDEN = 1;
inline constexpr int32_t FADE_IN = 2;
inline constexpr int32_t FADE_OUT = 3;
