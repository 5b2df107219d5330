// Constants shared by the renderer interface and its resources.
#pragma once

#include <cstdint>

// Bit 0 of a texture kind, of a mesh's creation flags and of a shader kind: the resource may be
// found again through the texture cache and shared.
inline constexpr uint32_t RESOURCE_SHARED = 0x1;

inline constexpr uint32_t INDEX_TYPE_16 = 1;
inline constexpr uint32_t INDEX_TYPE_32 = 2;

// Type byte of a container id.
inline constexpr uint32_t CONTAINER_PLAIN = 0x00000000;
inline constexpr uint32_t CONTAINER_OBJECT = 0x01000000;
inline constexpr uint32_t CONTAINER_TEXT = 0x02000000;
inline constexpr uint32_t CONTAINER_TYPE_MASK = 0xFF000000;
inline constexpr uint32_t CONTAINER_ID_MASK = 0x00FFFFFF;

// Enable flag of the renderer's log lines (leaks, load failures). Off in the program; a test may
// turn it on to read the lines.
extern bool g_bRenderLog;
