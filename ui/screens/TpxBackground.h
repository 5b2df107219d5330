// Everything that fills the whole screen behind or instead of the game's screens: the intro
// logos (or a splash screen made for the exact screen size), the click-abuse tint, the current
// view's background picture, black fades and the two loading sprites.
//
// It makes its three textures itself and destroys each once at Unload; the meshes only borrow
// them, and their entries are cleared before the textures go.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Result.h"
#include "core/WorldModule.h"

class C3DObject;
class C3DTexture;

class CTpxBackground : public CWorldModule {
public:
    // Parts of the full-screen mesh.
    static constexpr int32_t PART_LOGO = 0;
    static constexpr int32_t PART_ABUSE = 1;
    static constexpr int32_t PART_VIEW = 2;
    static constexpr int32_t PART_BLACK = 3;
    // Groups of the loading mesh.
    static constexpr int32_t SPRITE_SMALL = 0;
    static constexpr int32_t SPRITE_BIG = 1;

    explicit CTpxBackground(WorldData* worldData) : CWorldModule(worldData) {}

    // Builds the meshes and textures and puts the first logo found (or a splash screen) into the
    // logo texture. ERR_FAILED on any missing mesh, texture or sprite picture, on a named logo
    // without its picture, and on an unreadable splash screen.
    RESULT Load() override;
    RESULT Unload() override;

    // Logo k - 1 (splash screen k, when present, for k = 1 and 2) into the logo texture.
    // ERR_FAILED, loading nothing, when it is already there or has neither a name nor a splash
    // screen; a picture that fails to load is not reported and the previous one stays.
    RESULT ShowLogo1() { return ShowLogo(0); }
    RESULT ShowLogo2() { return ShowLogo(1); }
    RESULT ShowLogo3() { return ShowLogo(2); }
    RESULT ShowLogo4() { return ShowLogo(3); }
    // After the intro: the logo texture goes, and part 0 draws nothing from then on.
    void ReleaseLogo();
    // Whether the logo texture holds a picture (a logo or a splash screen): the world starts
    // with the logo states only then.
    bool IsLogoLoaded();
    // Mirrors each loading sprite whose random switch is set, at random.
    void RandomizeLoading();
    // The current view's background picture; the name already loaded loads nothing.
    RESULT SetBackground(const char16_t* name);
    // Whether a view's background picture is named.
    bool HasViewBackground() const;
    // The logo time grows by the time factor; true once above the duration (the restart form
    // then starts again at 0).
    bool AdvanceLogoTime();
    bool AdvanceLogoTimeRestart();
    // The current logo ends at the next advance.
    void SkipLogo() { m_fLogoTime = m_fLogoDuration; }

    void RenderLogo();
    void RenderAbuse();
    void RenderFade(int32_t alpha);
    void RenderLoading();
    void RenderBackground(bool small, bool big, bool black, bool background);

    float m_fLogoTime = 0.0f;        // in 1/30 s
    C3DObject* m_pObject = nullptr;  // the four parts over the real screen
    C3DObject* m_pLoading = nullptr; // the two sprites
    uint8_t m_bSmallRandom = 1;
    uint8_t m_bBigRandom = 1;
    uint32_t m_dwAbuseColor = 0;
    C3DTexture* m_pBackgroundTexture = nullptr;
    C3DTexture* m_pViewTexture = nullptr;
    int32_t m_nLogo = 2; // the logo whose picture is in the logo texture
    C3DTexture* m_pLogoTexture = nullptr;
    float m_fLogoDuration = 0.0f;
    uint8_t m_bSplash1 = 0;
    uint8_t m_bSplash2 = 0;

private:
    RESULT ShowLogo(int32_t logo);
    // Splash screen 1 or 2 for the real screen size; the name under the data folder.
    void SplashName(int32_t splash, char16_t* name, size_t capacity) const;
    RESULT LoadSplash(int32_t splash);
    RESULT LoadLogoPicture(int32_t logo);
    void DrawPart(int32_t part, uint32_t argb);
};
