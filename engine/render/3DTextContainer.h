// A container whose drawing is a text: it hands its position, colour, scale, flags and text to a
// callback (the interface installs the font's).
#pragma once

#include <cstdint>

#include "engine/render/3DContainer.h"

using ContainerDrawTextFn = RESULT (*)(const CVector3* position, uint32_t argb, const float scale[2], uint16_t flags,
                                       const char16_t* text, uintptr_t userValue);

class C3DTextContainer : public C3DContainer {
public:
    C3DTextContainer(WorldData* worldData, uint32_t id, bool isOwner);
    ~C3DTextContainer() override;

    void Render(int32_t pass) override;
    void RenderWithMatrix(CMatrix4* matrix) override;
    virtual void SetCallback(ContainerDrawTextFn drawText);
    virtual void SetUserValue(uintptr_t userValue);
    virtual void SetScale(float x, float y);
    virtual void SetFlags(uint16_t flags);
    virtual void SetTag(int16_t tag);
    // Keeps the caller's text without copying.
    virtual void SetText(const char16_t* text);
    // Keeps a private copy.
    virtual void SetTextCopy(const char16_t* text);
    virtual int16_t GetTag();
    virtual const char16_t* GetText();

    ContainerDrawTextFn m_pfnDrawText = nullptr;
    uintptr_t m_pUserValue = 0; // handed to the callback; callers pass the world data
    float m_vScale[2] = {0.0f, 0.0f};
    uint16_t m_wFlags = 0;
    int16_t m_nTag = 0;
    uint8_t m_bOwnsText = 0;
    const char16_t* m_pszText = nullptr;

private:
    void FreeOwnedText();
    void DrawText(const CVector3* position);
};
