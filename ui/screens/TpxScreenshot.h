// The cross-fade of screen changes: the last frame is copied into a texture and drawn over the
// new screen with an alpha that falls to 0. The world reads the alpha as the clock of its
// transitions.
//
// The texture is sized for the renderer's copy: the Direct3D renderers copy the frame scaled into
// the whole texture, so it is made at the real screen size; the OpenGL renderer copies a corner
// of the frame buffer at the texture's own size, rounded up to powers of two, so it is made at
// P(W) x P(H) and only the window's part of it is drawn.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/Result.h"
#include "core/WorldModule.h"

class C3DObject;
class C3DTexture;

class CTpxScreenshot : public CWorldModule {
public:
    // How a renderer copies the frame, from its module descriptor flags.
    enum CaptureKind { eCaptureScaled, eCaptureCorner, eCaptureBlank };
    static CaptureKind KindOf(uint32_t moduleFlags);
    // The [TEXTURES] key naming the picture of the capture texture, and the size the texture
    // must have: "SCREENSHOT_WxH_TEXTURE" (powers of two for the corner copy), or
    // "BLANK_TEXTURE_FILE_NAME" for a renderer of neither kind.
    static void CaptureKey(uint32_t moduleFlags, uint16_t width, uint16_t height, char16_t* key, size_t capacity,
                           uint16_t* textureWidth, uint16_t* textureHeight);

    explicit CTpxScreenshot(WorldData* worldData) : CWorldModule(worldData) {}

    // Reads the fade speed, makes the capture texture and the four-part quad. When the key is not
    // in the settings, or its picture is missing or not of the needed size, the texture is made
    // blank at that size. ERR_FAILED when a picture that is there cannot be read, or without a mesh.
    RESULT Load() override;
    // Clears the quad's texture, destroys the quad, then the texture.
    RESULT Unload() override;
    void Update() override;
    // The copy at the fading alpha; nothing once it reached 0.
    void Render() override;
    // Copies the current frame, restarts the frame timer (the copy is not frame time) and the
    // fade at 1.
    void Capture(bool subImage, bool screenSize, bool luminance, int32_t stage);
    // The copy fully opaque, whatever the fade.
    void RenderOpaque();

    float m_fAlpha = 0.0f;
    float m_fFadeSpeed = 0.0f;
    C3DObject* m_pObject = nullptr;
    C3DTexture* m_pTexture = nullptr; // made here and destroyed here

private:
    // The group of the view's orientation; -1 for none.
    int32_t Part() const;
    C3DTexture* MakeTexture(uint16_t width, uint16_t height);
};
