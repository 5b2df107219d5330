// The animated background of the main menu and of the ending screen: flat layers, the groups of
// one mesh, each drawn at its own scale and with its own share of a common offset, so that the
// layers zoom in, zoom out, slide or follow the pointer. The game world owns two (index 0 the
// intro, 1 the outro) and drives them from its screen states.
#pragma once

#include <cstdint>
#include <memory>

#include "core/MathHelper.h"
#include "ui/screens/ScreenLayered.h"

// One layer: 20 bytes in the menu file.
struct CMenuLayer {
    int32_t m_nPart;       // the display group drawn
    uint8_t m_abHidden[2]; // hidden when the caller's first, second skip flag is set
    uint16_t m_wReserved;
    float m_fScale;   // k: the layer rests at scale k + 1
    float m_fFactorX; // share of the offset along x
    float m_fFactorY;
};

class CScreenLayeredMenu : public CScreenLayered {
public:
    CScreenLayeredMenu(WorldData* worldData, int32_t index);
    ~CScreenLayeredMenu() override = default;

    RESULT Unload() override;
    // Loads "%s_menu_%d.obj.3dx" into the display mesh.
    RESULT Open() override;
    // Drops the geometry; the meshes stay until Unload.
    RESULT Close() override;
    // The definition, then the layer count, the layers, the offsets and the reserved word. A layer
    // count that is negative or beyond what the stream still holds fails.
    RESULT LoadFromRaw(CStream* stream) override;

    // The time t runs from 0 to 1; above 1 it goes back to 0 and the call answers true.
    void ResetTime();
    bool AdvanceTime();                                   // by 0.01 per 1/30 s: about 3.3 s
    bool AdvanceTimeFast();                               // by 0.5 per 1/30 s
    void RenderZoomIn();                                  // from scale 1 up to rest
    void RenderZoomOut();                                 // from scale 2k + 1 down to rest
    void RenderSlide();                                   // from rest along t x the slide vector
    void RenderParallax(bool skipFirst, bool skipSecond); // moved by the pointer offset
    // Each layer not skipped, in table order, at scale s x k + 1 moved by v, over the scene
    // matrix. A layer whose group the mesh does not have is not drawn. Always 0.
    RESULT RenderLayers(const CVector3& v, float s, bool skipFirst, bool skipSecond);

    std::unique_ptr<CMenuLayer[]> m_pLayers;
    int32_t m_nLayers = 0;
    CVector3 m_vSlide{0.0f, 0.0f, 0.0f}; // set by the world before a slide
    float m_fOffsetX = 0.0f;
    float m_fOffsetY = 0.0f;
    int32_t m_nMenuReserved = 0;

private:
    bool Advance(double step);
};
