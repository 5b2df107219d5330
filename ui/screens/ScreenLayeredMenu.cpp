/*
 * Reads a table of menu layers, loads the mesh whose groups they name, and draws each layer at its
 * own scale and offset. LoadFromRaw fills the table and Open loads the mesh; RenderLayers draws
 * nothing while either is missing. The two advance calls move m_fAnimation, which the zoom and
 * slide calls turn into a common scale or offset, while the parallax call takes its offset from
 * the game data. All four end in RenderLayers.
 */
#include "ui/screens/ScreenLayeredMenu.h"

#include <cmath>
#include <new>

#include "core/Format.h"
#include "core/GameData.h"
#include "core/StreamFields.h"
#include "core/WorldData.h"
#include "engine/render/3DObject.h"

namespace {

// What ReadLayer takes from the stream for one layer: 4 + 1 + 1 + 2 + 3 x 4 bytes.
constexpr uint64_t LAYER_BYTES = 20;
// The offsets and the reserved word after the layers.
constexpr uint64_t MENU_TAIL_BYTES = 12;

bool ReadLayer(CStream* stream, CMenuLayer& layer)
{
    return ReadField(stream, layer.m_nPart) && ReadField(stream, layer.m_abHidden[0]) &&
           ReadField(stream, layer.m_abHidden[1]) && ReadField(stream, layer.m_wReserved) &&
           ReadField(stream, layer.m_fScale) && ReadField(stream, layer.m_fFactorX) &&
           ReadField(stream, layer.m_fFactorY);
}

} // namespace

CScreenLayeredMenu::CScreenLayeredMenu(WorldData* worldData, int32_t index) : CScreenLayered(worldData, index)
{
    m_nType = SCREEN_LAYERED_MENU;
}

RESULT CScreenLayeredMenu::Unload()
{
    m_pLayers.reset();
    m_nLayers = 0;
    return CScreenLayered::Unload();
}

RESULT CScreenLayeredMenu::Open()
{
    char16_t name[MAX_PATH_CHARS];
    FormatString(name, u"%s_menu_%d.obj.3dx", m_pWorldData->m_pGameData->m_wszRawFolder, m_nIndex);
    if (LoadObjectFromPacker(m_pDisplayObject, name) < 0 || CScreen::Open() < 0)
        return ERR_FAILED;
    return 0;
}

RESULT CScreenLayeredMenu::Close()
{
    const RESULT result = CScreen::Close();
    if (m_pDisplayObject)
        m_pDisplayObject->Release();
    return result;
}

RESULT CScreenLayeredMenu::LoadFromRaw(CStream* stream)
{
    int32_t count = 0;
    if (CScreenLayered::LoadFromRaw(stream) < 0 || !ReadField(stream, count))
        return ERR_FAILED;
    // The count is widened to 64 bits before the product, so a huge count cannot wrap past the
    // test, and the allocation below stays bounded by the stream's size. Three layers need 3 x 20
    // + 12 = 72 remaining bytes.
    if (count < 0 || static_cast<uint64_t>(count) * LAYER_BYTES + MENU_TAIL_BYTES > stream->Remaining())
        return ERR_FAILED;
    // The trailing parentheses zero the array, so a read that fails midway leaves zeroed layers
    // rather than random ones.
    m_pLayers.reset(new (std::nothrow) CMenuLayer[static_cast<uint32_t>(count)]());
    m_nLayers = m_pLayers ? count : 0;
    if (!m_pLayers)
        return ERR_FAILED;
    for (int32_t i = 0; i < count; ++i)
        if (!ReadLayer(stream, m_pLayers[i]))
            return ERR_FAILED;
    if (!ReadField(stream, m_fOffsetX) || !ReadField(stream, m_fOffsetY) || !ReadField(stream, m_nMenuReserved))
        return ERR_FAILED;
    return 0;
}

void CScreenLayeredMenu::ResetTime()
{
    m_fAnimation = 0.0f;
    m_fAnimation2 = 0.0f;
}

bool CScreenLayeredMenu::Advance(double step)
{
    // A value of exactly 1 still belongs to the cycle. From 0 with a time factor of 1, steps of
    // 0.5 give 0.5, 1.0 and then 1.5, so the third call answers true.
    m_fAnimation += static_cast<float>(m_pWorldData->m_dTimeFactor * step);
    if (m_fAnimation <= 1.0f)
        return false;
    // What passed 1 is dropped, not carried into the next cycle.
    m_fAnimation = 0.0f;
    return true;
}

bool CScreenLayeredMenu::AdvanceTime() { return Advance(0.01); }

bool CScreenLayeredMenu::AdvanceTimeFast() { return Advance(0.5); }

void CScreenLayeredMenu::RenderZoomIn()
{
    // The sine starts fast and eases into the rest position: a layer with k = 0.2 goes from scale
    // 1 through about 1.14 at t = 0.5 to 1.2.
    RenderLayers(CVector3(0.0f, 0.0f, 0.0f), std::sin(m_fAnimation * MATH_HALF_PI), true, false);
}

void CScreenLayeredMenu::RenderZoomOut()
{
    // Here s falls from 2 to 1, so the same layer with k = 0.2 shrinks from 1.4 to 1.2.
    RenderLayers(CVector3(0.0f, 0.0f, 0.0f), 2.0f - std::sin(m_fAnimation * MATH_HALF_PI), true, false);
}

void CScreenLayeredMenu::RenderSlide()
{
    const float t = m_fAnimation;
    RenderLayers(CVector3(t * m_vSlide.x, t * m_vSlide.y, t * m_vSlide.z), 1.0f, true, false);
}

void CScreenLayeredMenu::RenderParallax(bool skipFirst, bool skipSecond)
{
    RenderLayers(m_pWorldData->m_pGameData->m_vPointerOffset, 1.0f, skipFirst, skipSecond);
}

RESULT CScreenLayeredMenu::RenderLayers(const CVector3& v, float s, bool skipFirst, bool skipSecond)
{
    C3DObject* mesh = m_pDisplayObject;
    if (!mesh || !m_pLayers)
        return 0;
    const GameData* gd = m_pWorldData->m_pGameData;
    for (int32_t i = 0; i < m_nLayers; ++i) {
        const CMenuLayer& layer = m_pLayers[i];
        if ((skipFirst && layer.m_abHidden[0]) || (skipSecond && layer.m_abHidden[1]))
            continue;
        if (layer.m_nPart < 0 || static_cast<uint32_t>(layer.m_nPart) >= mesh->m_nGroups)
            continue;
        // Each layer starts again from the scene matrix, so the move and scale of the layer before
        // do not carry over.
        mesh->SetMatrix(&gd->m_mtxScene);
        // Only v is weighted by the layer's factors; the file's offset applies in full. With an
        // offset of 10, v.x = 4 and a factor of 0.5, x is 12. The z of v is not used.
        const CVector3 offset(m_fOffsetX + v.x * layer.m_fFactorX, v.y * layer.m_fFactorY + m_fOffsetY, 0.0f);
        mesh->Translate(&offset);
        mesh->Scale(s * layer.m_fScale + 1.0f);
        mesh->RenderGroup(layer.m_nPart);
    }
    return 0;
}
