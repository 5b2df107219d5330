// The engine and game settings texts compiled into the program, read through
// CMemoryParameterFile. Keys that a settings file of the archives does not give come from here.
#pragma once

#include <cstddef>

struct SettingsText {
    const char* m_pData; // 8-bit text, CR LF line ends; a 0 byte follows the last line end
    size_t m_nSize;      // bytes up to and including the last CR LF, without that 0
};

// [WORLD], [CAMERA], [LIGHT], [POINT_SPRITE], [TEXT], [FOG], [WIREFRAME], [GAMMA_CORRECTION],
// [STENCIL_SHADOW]: window, renderer and scene defaults.
SettingsText GetEngineDefaultsText();
// [PATH] to [MORE_GAMES]: paths, layout, textures and timings of the game.
SettingsText GetGameDefaultsText();
