/*
 * Runs a panel that slides in from the side and tracks a list of things to find. A trigger pairs
 * one of the panel's elements with two keys, a level and an element of that level; Trigger marks
 * the matching entry found, and CheckDone, once no entry is left, sets the final text, runs the
 * five actions read from the file and plays the done sound. Clicks and triggers only change the
 * fade state, while Move turns it into a position each frame. CheckReferences needs the levels to
 * be made, because it looks the keys up in them.
 */
#include "game/levels/ScreenLayeredTooltip.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/Format.h"
#include "core/GameData.h"
#include "core/StreamFields.h"
#include "core/WorldData.h"
#include "engine/audio/Sound.h"
#include "engine/render/3DObject.h"
#include "game/levels/Level.h"
#include "game/levels/ReferenceCheck.h"
#include "game/levels/SceneActionDisable.h"
#include "game/levels/SceneActionEnable.h"
#include "game/levels/SceneActionHide.h"
#include "game/levels/SceneActionSetView.h"
#include "game/levels/SceneActionShow.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"

namespace {

constexpr const char16_t* TOOLTIP_FILE = u"%s_tooltip_%d.raw";
// The size of one trigger in the file, used only to test the count against what the stream still
// holds.
constexpr uint64_t TRIGGER_BYTES = 16;
// Progress per unit of the time factor: at a factor of 1 a full slide takes about 10 frames either
// way.
constexpr double SLIDE_STEP = 0.1;
constexpr uint32_t COLLISION_COLOR = 0xFFFFFFFFu;
// What Move answers while the panel is still sliding.
constexpr int32_t BUSY = 3;

bool ReadTrigger(CStream* stream, CTooltipTrigger& trigger)
{
    return ReadField(stream, trigger.m_nElement) && ReadField(stream, trigger.m_nKey) &&
           ReadField(stream, trigger.m_nKey2) && ReadField(stream, trigger.m_nText);
}

bool IsFadeState(int32_t state) { return state >= FADE_SHOWN && state <= FADE_OUT; }

// The kinds of the completion, in file order.
using ActionLoader = std::unique_ptr<CSceneAction> (*)(WorldData*, CStream*);
// The position in this table is also the index into m_apActions, so it must agree with the
// TOOLTIP_ constants and with the names in CheckReferences. Changing the order would also misread
// existing files, because the stored actions carry no kind of their own.
constexpr ActionLoader ACTION_LOADERS[TOOLTIP_ACTIONS] = {
    &LoadSceneAction<CSceneActionSetView>, &LoadSceneAction<CSceneActionShow>,   &LoadSceneAction<CSceneActionHide>,
    &LoadSceneAction<CSceneActionDisable>, &LoadSceneAction<CSceneActionEnable>,
};

} // namespace

CScreenLayeredTooltip::CScreenLayeredTooltip(WorldData* worldData, int32_t index) : CScreenLayered(worldData, index)
{
    m_nType = SCREEN_LAYERED_TOOLTIP;
}

CScreenLayeredTooltip::~CScreenLayeredTooltip() = default;

CHiddenObjectsWorld* CScreenLayeredTooltip::World() const { return m_pWorldData->m_pGameData->m_pGameWorld; }

float CScreenLayeredTooltip::Scale() const
{
    // The larger ratio wins, so the scaled 1024 by 768 area covers the screen: 1920 by 1080 gives
    // 1.875 and 1.406, hence 1.875.
    return std::max(m_pWorldData->m_wRealWidth / 1024.0f, m_pWorldData->m_wRealHeight / 768.0f);
}

RESULT CScreenLayeredTooltip::Load()
{
    if (CScreenLayered::Load() < 0)
        return ERR_FAILED;
    const float s = Scale();
    for (C3DObject* mesh : {m_pDisplayObject, m_pCollisionObject}) {
        // Starting from the identity keeps a second load from multiplying the scale. Move later
        // repeats this for the display mesh only, so the collision mesh stays at this scale
        // without the slide.
        mesh->Identity();
        mesh->Scale(s);
    }
    return 0;
}

RESULT CScreenLayeredTooltip::Unload()
{
    m_pTriggers.reset();
    m_nTriggerCount = 0;
    for (auto& action : m_apActions)
        action.reset();
    return CScreenLayered::Unload();
}

RESULT CScreenLayeredTooltip::LoadFromRaw(CStream* stream)
{
    int32_t count = 0;
    if (CScreenLayered::LoadFromRaw(stream) < 0 || !ReadField(stream, m_bClosed) || !ReadField(stream, m_nFadeState) ||
        !ReadField(stream, m_fSlideX) || !ReadField(stream, count))
        return ERR_FAILED;
    // A state no slide knows is a hidden tooltip.
    if (!IsFadeState(m_nFadeState))
        m_nFadeState = FADE_HIDDEN;
    // Tested before the allocation and in 64 bits, so that a damaged count neither wraps nor asks
    // for more memory than the file could fill.
    if (count < 0 || static_cast<uint64_t>(count) * TRIGGER_BYTES > stream->Remaining())
        return ERR_FAILED;
    m_pTriggers.reset();
    m_nTriggerCount = 0;
    if (count > 0) {
        std::unique_ptr<CTooltipTrigger[]> triggers(new (std::nothrow) CTooltipTrigger[static_cast<uint32_t>(count)]());
        if (!triggers)
            return ERR_FAILED;
        for (int32_t i = 0; i < count; ++i)
            if (!ReadTrigger(stream, triggers[i]))
                return ERR_FAILED;
        // Handed over only when complete; a short read inside the loop leaves the tooltip without
        // triggers, not with half a list.
        m_pTriggers = std::move(triggers);
        m_nTriggerCount = count;
    }
    if (!ReadField(stream, m_nFinalText))
        return ERR_FAILED;
    // The actions have no marker between them, so each must read exactly its own bytes for the
    // next to start in the right place. A null from a loader ends the whole load.
    for (int32_t i = 0; i < TOOLTIP_ACTIONS; ++i)
        if (!(m_apActions[i] = ACTION_LOADERS[i](m_pWorldData, stream)))
            return ERR_FAILED;
    if (!ReadField(stream, m_nDoneSound) || !ReadField(stream, m_nClickSound))
        return ERR_FAILED;

    // The meshes come last, from files of their own named after the raw folder and the tooltip's
    // index; without either of them the load fails.
    const char16_t* folder = m_pWorldData->m_pGameData->m_wszRawFolder;
    char16_t name[MAX_PATH_CHARS];
    FormatString(name, u"%s_tooltip_%d.obj.3dx", folder, m_nIndex);
    if (LoadObjectFromPacker(m_pDisplayObject, name) < 0)
        return ERR_FAILED;
    FormatString(name, u"%s_tooltip_%d.col.3dx", folder, m_nIndex);
    return LoadObjectFromPacker(m_pCollisionObject, name) < 0 ? ERR_FAILED : 0;
}

RESULT CScreenLayeredTooltip::SaveState(CStream* stream)
{
    // These five fields follow the layered state in the order LoadState reads them; a change to
    // one side needs the same change on the other.
    if (CScreenLayered::SaveState(stream) < 0 || !WriteField(stream, m_bCompleted) || !WriteField(stream, m_bClosed) ||
        !WriteField(stream, m_fAnimation) || !WriteField(stream, m_nFadeState) || !WriteField(stream, m_nFinalText))
        return ERR_FAILED;
    return 0;
}

RESULT CScreenLayeredTooltip::LoadState(CStream* stream, int32_t version)
{
    if (CScreenLayered::LoadState(stream, version) < 0)
        return ERR_FAILED;
    // Read into locals, so that a short read changes none of these five fields, although the
    // layered state before them has already been taken.
    uint8_t completed = 0, closed = 0;
    float progress = 0.0f;
    int32_t state = 0, finalText = 0;
    if (!ReadField(stream, completed) || !ReadField(stream, closed) || !ReadField(stream, progress) ||
        !ReadField(stream, state) || !ReadField(stream, finalText))
        return ERR_FAILED;
    m_bCompleted = completed;
    m_bClosed = closed;
    // A progress outside 0 to 1, or not a number, is the nearest bound.
    m_fAnimation = progress > 0.0f ? std::min(progress, 1.0f) : 0.0f;
    m_nFadeState = IsFadeState(state) ? state : FADE_HIDDEN;
    m_nFinalText = finalText;
    return 0;
}

void CScreenLayeredTooltip::OnEnter()
{
    CHiddenObjectsWorld* world = World();
    if (!world)
        return;
    // A closed tooltip refuses clicks, so it asks for no click sound. The done sound is requested
    // even then, since a closed tooltip can still be completed.
    if (!m_bClosed && m_nClickSound != NO_SOUND)
        world->AddAudio(m_nClickSound, false);
    if (m_nDoneSound != NO_SOUND)
        world->AddAudio(m_nDoneSound, false);
}

bool CScreenLayeredTooltip::RestoreFound(int32_t /*type*/, int32_t exceptIndex)
{
    // The snapshot and the element array may differ in length, so only the part they share is
    // copied back.
    const uint32_t count = std::min(SnapshotEntries(), m_nElements);
    if (!m_pDisplayObject || m_pDisplayObject->m_nGroups == 0 || count == 0)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (static_cast<int64_t>(i) != exceptIndex)
            m_pElements[i].m_dwFlags = m_pSnapshot[i];
    return false;
}

RESULT CScreenLayeredTooltip::OnClick(float x, float y)
{
    if (m_bClosed || !m_pOrder)
        return ERR_FAILED;
    // Tries the elements in the sequence given by m_pOrder and stops at the first hit. Only active
    // elements not yet found act as the handle, so entries already ticked off do not move the
    // panel.
    for (uint32_t k = 0; k < m_nElements; ++k) {
        const uint16_t i = m_pOrder[k];
        const uint32_t flags = m_pElements[i].m_dwFlags;
        if (!(flags & ELEMENT_ACTIVE) || (flags & ELEMENT_FOUND) || HitTestElement(i, x, y) < 0)
            continue;
        PlayClickSound();
        // Hidden or leaving turns to coming in, anything else to leaving. The progress is kept, so
        // a click in the middle of a slide reverses it from that point.
        m_nFadeState = m_nFadeState == FADE_HIDDEN || m_nFadeState == FADE_OUT ? FADE_IN : FADE_OUT;
        return 0;
    }
    return ERR_FAILED;
}

// Handles the first matching entry only; a later entry with the same two keys is never reached.
// The answer tells whether any entry matched.
bool CScreenLayeredTooltip::Trigger(int32_t key, int32_t key2)
{
    for (int32_t t = 0; t < m_nTriggerCount; ++t) {
        const CTooltipTrigger& trigger = m_pTriggers[t];
        // An entry naming no element of the tooltip waits for nothing.
        if (trigger.m_nElement < 0 || static_cast<uint32_t>(trigger.m_nElement) >= m_nElements ||
            trigger.m_nKey != key || trigger.m_nKey2 != key2)
            continue;
        CScreenElement& e = m_pElements[trigger.m_nElement];
        // The shown bit is flipped, not set: an entry drawn at first vanishes when found, and a
        // hidden one appears. A repeated trigger flips it back, but the found bit stays set.
        e.m_dwFlags = ((e.m_dwFlags ^ ELEMENT_SHOWN) & ~(ELEMENT_FADE_IN | ELEMENT_FADE_OUT)) | ELEMENT_FOUND;
        if (trigger.m_nText != -1)
            m_nPendingText = trigger.m_nText;
        // A closed tooltip still records the find and its text, but does not slide in.
        if (!m_bClosed && m_nFadeState != FADE_SHOWN)
            m_nFadeState = FADE_IN;
        return true;
    }
    return false;
}

bool CScreenLayeredTooltip::CheckDone()
{
    // Entries naming no element are passed over, as in Trigger, so a tooltip with no valid entry
    // counts as done at once. Each call that finds nothing missing runs the effects below again,
    // as m_bCompleted is not tested here.
    for (int32_t t = 0; t < m_nTriggerCount; ++t) {
        const int32_t element = m_pTriggers[t].m_nElement;
        if (element >= 0 && static_cast<uint32_t>(element) < m_nElements &&
            !(m_pElements[element].m_dwFlags & ELEMENT_FOUND))
            return false;
    }
    if (m_nFinalText != -1)
        m_nPendingText = m_nFinalText;
    // Relies on the constants from show to enable following one another. These actions run for no
    // level, and they run in this order, so when two name the same element the later one has the
    // last word.
    for (int32_t i = TOOLTIP_SHOW; i <= TOOLTIP_ENABLE; ++i)
        if (m_apActions[i])
            m_apActions[i]->Execute(-1);
    const CHiddenObjectsWorld* world = World();
    // The view is changed after the element flags. The level passed here does not choose the
    // target: SetView takes its levels from its own pairs.
    if (m_apActions[TOOLTIP_SET_VIEW])
        m_apActions[TOOLTIP_SET_VIEW]->Execute(world ? world->m_nCurrentLevel : -1);
    PlaySound(m_nDoneSound);
    m_bCompleted = 1;
    return true;
}

int32_t CScreenLayeredTooltip::Move()
{
    const double tick = m_pWorldData->m_dTimeFactor;
    float a = 0.0f;
    switch (m_nFadeState) {
    case FADE_SHOWN:
        a = 1.0f;
        break;
    case FADE_IN:
        m_fAnimation = static_cast<float>(m_fAnimation + tick * SLIDE_STEP);
        // The state changes within the frame that reaches the end, so that frame already answers 0
        // and not BUSY.
        if (m_fAnimation > 1.0f) {
            m_fAnimation = 1.0f;
            m_nFadeState = FADE_SHOWN;
        }
        a = std::sin(m_fAnimation * MATH_HALF_PI);
        break;
    case FADE_OUT:
        m_fAnimation = static_cast<float>(m_fAnimation - tick * SLIDE_STEP);
        if (m_fAnimation < 0.0f) {
            m_fAnimation = 0.0f;
            m_nFadeState = FADE_HIDDEN;
        }
        a = std::sin(m_fAnimation * MATH_HALF_PI);
        break;
    default:
        break;
    }
    // The panel comes out beside the menubar, unless the view hides it.
    float menubar = 0.0f;
    if (const CHiddenObjectsWorld* world = World()) {
        // Before any level is entered the index may be negative, so it is tested before the cast;
        // with no level the menubar counts as visible.
        CLevel* level = world->m_ppLevels && world->m_nCurrentLevel >= 0 &&
                                static_cast<uint32_t>(world->m_nCurrentLevel) < world->m_nLevelCount
                            ? world->m_ppLevels[world->m_nCurrentLevel]
                            : nullptr;
        if (world->m_pToolbar && !(level && level->IsMenubarHidden()))
            menubar = world->m_pToolbar->m_fMenubarWidth * m_pWorldData->m_pGameData->m_fTooltipOffset;
    }
    if (C3DObject* mesh = m_pDisplayObject) {
        const float s = Scale();
        // The menubar part is divided by the scale and the file's slide distance is not: a menubar
        // of 100, a scale of 2, a slide of 30 and a = 1 give 50 + 30 = 80.
        const CVector3 offset(menubar * a / s + a * m_fSlideX, 0.0f, 0.0f);
        // The matrix is rebuilt from the identity each frame, because the offset is a whole
        // position and not a step to be added.
        mesh->Identity();
        mesh->Scale(s);
        mesh->Translate(&offset);
    }
    return m_nFadeState == FADE_IN || m_nFadeState == FADE_OUT ? BUSY : 0;
}

void CScreenLayeredTooltip::Render()
{
    C3DObject* mesh = m_pDisplayObject;
    if (m_bClosed || !mesh)
        return;
    // Group i of the mesh draws element i, so the loop ends with the shorter of the two.
    const uint32_t count = std::min(mesh->m_nGroups, m_nElements);
    for (uint32_t i = 0; i < count; ++i)
        if (m_pElements[i].m_dwFlags & ELEMENT_SHOWN)
            mesh->RenderGroup(static_cast<int32_t>(i));
    C3DObject* collision = m_pCollisionObject;
    if (!m_pWorldData->m_pGameData->m_bShowCollisions || !collision)
        return;
    // The collision shapes are drawn over the panel only when the game data asks for them.
    collision->SetColor(COLLISION_COLOR);
    for (uint32_t i = 0; i < collision->m_nGroups; ++i)
        collision->RenderGroup(static_cast<int32_t>(i));
}

void CScreenLayeredTooltip::RenderContainer()
{
    // Draws the whole mesh in one call, whatever the elements' shown bits or the closed flag say.
    if (m_pDisplayObject)
        m_pDisplayObject->Render();
}

void CScreenLayeredTooltip::Hide()
{
    // Both are reset together: a progress left above 0 would make the next slide start partway.
    // The mesh itself moves back only at the next Move.
    m_fAnimation = 0.0f;
    m_nFadeState = FADE_HIDDEN;
}

void CScreenLayeredTooltip::PlayClickSound() { PlaySound(m_nClickSound); }

void CScreenLayeredTooltip::PlaySound(uint16_t sound) const
{
    CHiddenObjectsWorld* world = World();
    // With the volume at 0 the sound is not even looked up in the world's table.
    if (!world || sound == NO_SOUND || m_pWorldData->m_pGameData->m_fSoundVolume == 0.0f)
        return;
    if (CSound* entry = world->GetTableSound(sound))
        entry->Play();
}

RESULT CScreenLayeredTooltip::CheckReferences()
{
    const CHiddenObjectsWorld* world = World();
    const auto refuse = [this](const char16_t* record, int32_t index, const char16_t* field) {
        return RefuseReference(m_pWorldData, TOOLTIP_FILE, m_nIndex, record, index, field);
    };
    for (int32_t t = 0; t < m_nTriggerCount; ++t) {
        const CTooltipTrigger& trigger = m_pTriggers[t];
        // An element of -1 marks an entry deliberately left unused, so its keys are not looked at;
        // other numbers outside the elements are refused.
        if (trigger.m_nElement == -1)
            continue;
        if (trigger.m_nElement < 0 || static_cast<uint32_t>(trigger.m_nElement) >= m_nElements)
            return refuse(u"trigger", t, u"element");
        // An entry waiting for an object no level has could never be found.
        const CLevel* level = world && world->m_ppLevels && trigger.m_nKey >= 0 &&
                                      static_cast<uint32_t>(trigger.m_nKey) < world->m_nLevelCount
                                  ? world->m_ppLevels[trigger.m_nKey]
                                  : nullptr;
        if (!level)
            return refuse(u"trigger", t, u"level");
        // The second key is an element of the level named by the first, so it can be tested only
        // once that level is known.
        if (trigger.m_nKey2 < 0 || static_cast<uint32_t>(trigger.m_nKey2) >= level->m_nElements)
            return refuse(u"trigger", t, u"level element");
    }
    static const char16_t* const ACTION_NAMES[TOOLTIP_ACTIONS] = {u"SetView", u"Show", u"Hide", u"Disable", u"Enable"};
    // Without a world the actions are not checked at all. Otherwise the first bad entry is
    // reported under its action's name, with its position in that action's list.
    for (int32_t i = 0; world && i < TOOLTIP_ACTIONS; ++i)
        if (const int32_t bad = m_apActions[i] ? m_apActions[i]->FindBadReference(*world) : -1; bad != -1)
            return refuse(ACTION_NAMES[i], bad, u"reference");
    return 0;
}
