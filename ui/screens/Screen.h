// The base of every 3D screen of the game (menus, overlays, levels): the interface the game world
// drives, with defaults for everything a screen does not do, and the loader of a screen mesh
// from the main archive with per-language texture substitution.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/Stream.h"
#include "core/WorldModule.h"

class C3DObject;
class C3DObjectRaw;

// Screen type codes (m_nType); each constructor overwrites its base's.
inline constexpr int32_t SCREEN_LEVEL = 0x4000;
inline constexpr int32_t SCREEN_LEVEL_HIDDEN_OBJECTS = 0x4001;
inline constexpr int32_t SCREEN_LEVEL_TILE_PUZZLE = 0x4002;
inline constexpr int32_t SCREEN_LEVEL_CLICK_SCORE = 0x4003;
inline constexpr int32_t SCREEN_LEVEL_SLIDING_BLOCK = 0x4004;
inline constexpr int32_t SCREEN_LAYERED = 0x8000;
inline constexpr int32_t SCREEN_LAYERED_MENU = 0x8001;
inline constexpr int32_t SCREEN_LAYERED_TIMER = 0x8002;
inline constexpr int32_t SCREEN_LAYERED_LABELS = 0x8003;
inline constexpr int32_t SCREEN_LAYERED_TOOLTIP = 0x8004;

// Longest extension (with its '.') a localised name is built around.
inline constexpr size_t LOCALIZED_EXTENSION_CHARS = 31;

// name with the language's code before its extension ("sign.png" -> "sign.fr.png" in French):
// 0, or ERR_FAILED when the name has no '.', the extension is longer than 31 characters, the
// language is not one of the table or the result does not fit capacity.
RESULT BuildLocalizedFileName(const char16_t* name, int32_t language, char16_t* out, size_t capacity);

class CScreen : public CWorldModule {
public:
    CScreen(WorldData* worldData, int32_t index) : CWorldModule(worldData), m_nIndex(index) {}
    ~CScreen() override = default;
    CScreen(const CScreen&) = delete;
    CScreen& operator=(const CScreen&) = delete;

    // Pointer input, at the positions the world passes; ERR_FAILED: not handled.
    virtual RESULT OnMouseDown(float, float) { return ERR_FAILED; }
    virtual RESULT OnMouseMove(float, float, const CVector3&) { return ERR_FAILED; }
    virtual RESULT OnMouseUp(float, float) { return ERR_FAILED; }
    // 0 when the click was consumed.
    virtual RESULT OnClick(float, float) { return ERR_FAILED; }
    // The world opens a screen only when it is closed, and closes it only when open.
    virtual RESULT Open();
    virtual RESULT Close();
    // Reads a ".3dx" entry of the main archive into the mesh, localising its texture names when
    // the mesh is textured: 0, or ERR_FAILED when the entry, the file or one of its textures is
    // missing (those loaders log and set the last error).
    virtual RESULT LoadObjectFromPacker(C3DObject* mesh, const char16_t* entryName);
    // The profile records (called only when m_bSaveState is set).
    virtual RESULT SaveState(CStream*) { return 0; }
    virtual RESULT SaveCurrent(CStream*) { return 0; }
    virtual RESULT LoadState(CStream*, int32_t) { return 0; }
    virtual RESULT LoadCurrent(CStream*, int32_t) { return 0; }
    // The screen's definition, from the body of its ".raw" file.
    virtual RESULT LoadFromRaw(CStream*) { return 0; }
    // What the world asks the current level.
    virtual int32_t GetZoomMode() { return 0; } // 0 free, 1 fit to screen, 2 maximum zoom
    virtual bool IsQuiz() { return false; }
    virtual float GetMaxZoom() { return 1.0f; } // 0 or less: the world's MAX_ZOOM_REF_RATIO
    virtual float GetToolbarSpeed() { return 1.0f; }
    virtual bool IsAbuseCheckDisabled() { return false; }
    virtual bool IsDragInput() { return false; }
    virtual bool IsPanInverted() { return false; }
    virtual bool IsMenubarHidden() { return false; }
    virtual bool IsToolbarHidden() { return false; }
    virtual bool IsHintChargePaused() { return false; }
    virtual bool IsHintDisabled() { return false; }
    // Replaces each group's texture name by its localised variant for the current language when
    // the main archive holds one. A name that has none, or whose variant would not fit, stays.
    virtual void LocalizeTextureNames(C3DObjectRaw* raw);

    uint8_t m_bObjectsLoaded = 0;
    int32_t m_nIndex;    // the number in the screen's file names
    int32_t m_nType = 0; // screen type code
    uint8_t m_bSaveState = 1;
};
