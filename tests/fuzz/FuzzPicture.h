// Shared by the picture fuzz targets: a world whose device takes at most 64 x 64, so that
// power-of-two inputs also go through the shrinking, and a pass over every pixel byte the
// decoder claims, so that a buffer shorter than its picture shows under AddressSanitizer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/WorldData.h"
#include "engine/media/3DTextureRaw.h"

inline WorldData* FuzzWorld()
{
    static const std::unique_ptr<WorldData> world = [] {
        auto data = std::make_unique<WorldData>();
        data->m_dwMaxTextureWidth = 64;
        data->m_dwMaxTextureHeight = 64;
        return data;
    }();
    return world.get();
}

inline void TouchPixels(const C3DTextureRaw& picture)
{
    if (!picture.m_pPixels)
        return;
    const size_t bytes = static_cast<size_t>(picture.m_wWidth) * picture.m_wHeight * (picture.m_nBpp / 8);
    volatile uint8_t sink = 0;
    for (size_t i = 0; i < bytes; ++i)
        sink = sink ^ picture.m_pPixels[i];
}

inline int FuzzDecodeFromMemory(const uint8_t* data, size_t size, const char16_t* name)
{
    if (size > UINT32_MAX)
        return 0;
    C3DTextureRaw picture(FuzzWorld());
    const RESULT result = picture.MakeTextureFromAddress(data, static_cast<uint32_t>(size), name);
    if (Succeeded(result) != (picture.m_pPixels != nullptr))
        __builtin_trap(); // success and pixels go together
    TouchPixels(picture);
    picture.Release();
    return 0;
}
