// The start-up platform choices: modules, display mode and window, which the shell fills from
// the engine text and the settings dialog may change before the modules are bound.
#pragma once

#include <cstdint>

struct WorldData;

// PlatformSettings::m_dwDisableControls: controls of the settings dialog the player may not use.
inline constexpr uint32_t PLATFORM_DISABLE_ASK_ME = 0x1;
inline constexpr uint32_t PLATFORM_DISABLE_INPUT = 0x2;
inline constexpr uint32_t PLATFORM_DISABLE_AUDIO = 0x4;
inline constexpr uint32_t PLATFORM_DISABLE_NETWORK = 0x8;
inline constexpr uint32_t PLATFORM_DISABLE_3D = 0x10;
inline constexpr uint32_t PLATFORM_DISABLE_RESOLUTION = 0x20;
inline constexpr uint32_t PLATFORM_DISABLE_DEPTH = 0x40;
inline constexpr uint32_t PLATFORM_DISABLE_FULLSCREEN = 0x80;
// Not a control: the launch button reads "SAVE AND EXIT".
inline constexpr uint32_t PLATFORM_SAVE_AND_EXIT = 0x200;

struct PlatformSettings {
    uint8_t m_bAskMeOnStart;
    uint16_t m_w3DModule; // module ids, compared with the catalogue rows
    uint16_t m_wAudioModule;
    uint16_t m_wInputModule;
    uint16_t m_wNetworkModule;
    uint16_t m_wWidth;
    uint16_t m_wHeight;
    uint8_t m_nColorDepth; // bits per pixel
    uint8_t m_bFullscreen;
    uint8_t m_bResizable;
    uint8_t m_bVSync;
    uint8_t m_bForceSettings;     // skip the [CAMERA] DEFAULT_<platform>_* keys
    uint32_t m_dwDisableControls; // PLATFORM_DISABLE_* bits, read by the dialog only
    uint32_t m_dwOrientation;
    WorldData* m_pWorldData; // whose module registry the dialog lists; may be null
};
