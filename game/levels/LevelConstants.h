// Values that the level kinds, their overlays and the heads-up modules all draw or test with.
#pragma once

#include <cstdint>

#include "engine/render/3DTexture.h"

// The object type of the hidden objects, whose finds a leave puts back, and of the arrows that
// lead to other levels.
inline constexpr int32_t OBJECT_TYPE_HO = 1;
inline constexpr int32_t OBJECT_TYPE_AO = 6;
// The mini-games' element types: buttons, the background drawn under the board, the foreground
// left out of it, and the objects drawn with the background.
inline constexpr int32_t OBJECT_TYPE_BT = 4;
inline constexpr int32_t OBJECT_TYPE_BG = 11;
inline constexpr int32_t OBJECT_TYPE_FG = 12;
inline constexpr int32_t OBJECT_TYPE_IO = 13;

// Opaque white: a mesh drawn in its texture's own colours.
inline constexpr uint32_t WHITE = 0xFFFFFFFFu;
// The flags of every level and overlay picture.
inline constexpr uint32_t TEXTURE_FLAGS = TEXTURE_LINEAR_ALPHA;

// Times are kept in frame units of a 30th of a second.
inline constexpr float FRAMES_PER_SECOND = 30.0f;
// A whole turn, for the star's and the hint sprite's angles.
inline constexpr float TWO_PI = 6.28318530717958647692f;
