// Up to two fading markers where the pointer touched the scene. Both share one quad and its
// alpha, so two markers shown together are drawn with the alpha set last.
#pragma once

#include <cstdint>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/WorldModule.h"

class C3DObject;

class CTouchScreen : public CWorldModule {
public:
    struct Marker {
        uint8_t active;
        float alpha;
        CVector3 position;
    };

    explicit CTouchScreen(WorldData* worldData) : CWorldModule(worldData) {}

    // Destroys the quad (and the picture it loaded).
    RESULT Unload() override;
    // Fades the active markers; a marker whose alpha passes 0 becomes inactive.
    void Update() override;
    void Render() override;
    // The quad of half width halfWidth in the colour, its picture named by the settings key
    // (default "touch.png"): 0, or ERR_FAILED when the quad or the picture cannot be made.
    virtual RESULT Init(float halfWidth, uint32_t argb, const char16_t* section, const char16_t* key);
    // Marker 1 when second is set, else marker 0, at full alpha.
    void Show(float x, float y, bool second);

    uint8_t m_bAnyActive = 0; // a marker was active during the last Update
    C3DObject* m_pObject = nullptr;
    Marker m_aMarkers[2] = {};
};
