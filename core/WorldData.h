// The shared block of a world: every framework object reaches the settings, the archive, the
// input state, the screen, the time factor and the random generator through it.
#pragma once

#include <cstdint>

#include "core/MathHelper.h"
#include "core/ModuleRegistry.h"
#include "core/PackerFile.h"
#include "core/Result.h"
#include "platform/win32/WinTypes.h"

class CParameterReader;
class CMathHelper;
class CTimerFactor;
class CWorld;
struct GameData;

inline constexpr int KEY_COUNT = 101;
// Characters a frame keeps; a frame rarely sees more than a few, even at a fast typist's pace.
inline constexpr int TYPED_CHARS = 64;
inline constexpr int RANDOM_STATE_WORDS = 624;

struct AddressEntry {
    uint32_t m_dwSize;
    const void* m_pAddress;
};

using AddressLookupFunc = RESULT (*)(const char16_t* name, AddressEntry* entry);

struct LightInfo {
    uint8_t m_bEnabled;
    uint8_t m_bEnabledAsRead;
    int32_t m_nType; // 0 directional, 1 point
    float m_afPosition[3];
    float m_afDirection[3];
    float m_fDiffuse, m_fSpecular, m_fAmbient;
    float m_fMaterialDiffuse, m_fMaterialSpecular, m_fMaterialAmbient;
};

struct FogInfo {
    uint8_t m_bEnabled;
    uint8_t m_bEnabledAsRead;
    uint32_t m_dwColor;
    float m_fStart, m_fEnd, m_fDensity;
    uint8_t m_bTableFog;
    int32_t m_nFogMode;
    uint8_t m_bFogFlag;
};

struct WorldData {
    // matrices
    CMatrix4 m_matProjection3D;
    CMatrix4 m_matProjection2D;
    CVector3 m_vScale;
    CMatrix4 m_matCamera;
    CMatrix4 m_matView3D;
    CMatrix4 m_matView2D;

    // shared objects
    CMathHelper* m_pMathHelper;
    CTimerFactor* m_pTimerFactor;
    CParameterReader* m_pEngineParams;
    CParameterReader* m_pGameParams;
    CWorld* m_pWorld;
    uint32_t m_dwVersion;

    // last error
    int32_t m_nLastError;
    char16_t m_szLastError[MAX_PATH_CHARS];

    // paths
    char16_t m_szLogPath[MAX_PATH_CHARS];
    int32_t m_nResourceNameSkip;
    char16_t m_szDataPath[MAX_PATH_CHARS];
    char16_t m_szScratch[4096];

    // resource sources
    AddressEntry m_AddressEntry;
    AddressLookupFunc m_pfnAddressLookup;
    PackerFile m_Packer;
    PackerLookupFunc m_pfnPackerLookup;

    // keyboard, by key index
    uint8_t m_abKeyDown[KEY_COUNT];
    uint8_t m_abKeyReleased[KEY_COUNT];
    uint8_t m_nKeyUpCount;
    uint8_t m_abKeyPressed[KEY_COUNT];
    uint8_t m_nKeyDownCount;
    // WM_CHAR characters of this frame, in order; past TYPED_CHARS, later ones are dropped.
    char16_t m_awTyped[TYPED_CHARS];
    uint8_t m_nTypedCount;

    // mouse: left, middle, right
    uint8_t m_abMouseDown[3];
    uint8_t m_abMouseReleased[3];
    uint8_t m_abMousePressed[3];
    CVector2 m_vMouseDown;
    CVector2 m_vMouse;

    // screen
    uint16_t m_wVirtualWidth, m_wVirtualHeight;
    uint8_t m_nColorDepth;
    uint16_t m_wRealWidth, m_wRealHeight;
    uint16_t m_wDesktopWidth, m_wDesktopHeight;
    int32_t m_nOrientation;
    uint8_t m_bVSync, m_bResizable, m_bFullscreen, m_bSwitchingDisplay, m_bIconic, m_bFocused;
    int32_t m_nRenderState;
    HWND m_hWnd;

    // render settings
    int32_t m_anGamma[4];
    float m_fPointSpriteMinSize, m_fPointSpriteMaxSize;
    float m_fPointSpriteAttenuation[3];
    uint8_t m_nTextureShift;
    uint32_t m_dwMaxTextureWidth, m_dwMaxTextureHeight;
    uint32_t m_dwMaxTextureWidth2, m_dwMaxTextureHeight2;
    uint8_t m_bPow2Textures;
    uint8_t m_bLighting[2], m_bSpecular[2], m_bAlpha[2], m_bStencilShadow[2], m_bDepthWrite[2];
    uint8_t m_bWireframe, m_bText;
    uint32_t m_dwTextColor, m_dwClearColor, m_dwAmbientColor, m_dwWireframeColor;
    float m_fViewNear, m_fViewFar, m_fViewNearScreen, m_fViewFarScreen, m_fViewFieldDeg, m_fViewAspect;
    LightInfo m_aLights[4]; // two in use, then the two as read at Load
    FogInfo m_Fog[2];       // in use, then as read at Load

    // time
    double m_dFramesPerSecond;
    double m_dTimeFactor;

    // modules
    ModuleEntry m_aModules[MODULE_TYPE_COUNT];     // the selection, by module type
    ModuleEntry** m_apRegistry[MODULE_TYPE_COUNT]; // per type a null-terminated array, until validated
    void* m_p3DDevice; // private device blocks that each module publishes for its own objects
    void* m_pAudioDevice;
    void* m_pInputDevice;
    void* m_pNetworkDevice;

    // random
    uint32_t m_anRandomState[RANDOM_STATE_WORDS];
    uint16_t m_nRandomIndex;

    // game
    GameData* m_pGameData;
};
