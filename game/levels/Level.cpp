/*
 * Runs one playable level: its views and exits read from a raw stream, its phase, its stars, its
 * ambient sounds and its queue of texts. Load sizes the star array, LoadFromRaw fills the views,
 * Open loads the meshes and places the stars, StartPhase runs the entry actions and OnLeaveLevel
 * the leave actions. A click becomes either a found star, which earns time or a hint, or an exit,
 * which asks the world for another level. Timer, hint, stars and fonts are reached through
 * World(), which may be null and is tested before use. SaveState and SaveCurrent write two profile
 * records that LoadState and LoadCurrent read back in the same field order.
 */
#include "game/levels/Level.h"

#include <algorithm>
#include <cmath>

#include "core/GameData.h"
#include "core/Log.h"
#include "core/ParameterReader.h"
#include "core/PlatformTables.h"
#include "core/ProgressRecord.h"
#include "core/Random.h"
#include "core/StreamFields.h"
#include "core/WideString.h"
#include "core/WorldData.h"
#include "engine/audio/Sound.h"
#include "engine/render/3DObject.h"
#include "game/levels/Hint.h"
#include "game/levels/HudDrawing.h"
#include "game/levels/ReferenceCheck.h"
#include "game/levels/SceneActionCloseTooltip.h"
#include "game/levels/SceneActionDisable.h"
#include "game/levels/SceneActionEnable.h"
#include "game/levels/SceneActionHide.h"
#include "game/levels/SceneActionOpenTooltip.h"
#include "game/levels/SceneActionSetView.h"
#include "game/levels/SceneActionShow.h"
#include "game/levels/ScreenLayeredTimer.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Stars.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/RawHeader.h"
#include "game/world/SaveFolder.h"
#include "game/world/SoundEntry.h"
#include "ui/screens/PopupText.h"
#include "ui/text/SymbolTable.h"
#include "ui/text/VorelFont.h"

namespace {

// The span of a 32-bit draw, with which PickNextStar turns a draw into an angle: a draw of
// 2147483648, half the span, gives pi.
constexpr float TWO_POW_32 = 4294967296.0f;
// The scene area over which PlaceStars spreads the stars, before it takes off the edges and what
// the bars cover.
constexpr float REFERENCE_WIDTH = 1024.0f, REFERENCE_HEIGHT = 768.0f;
constexpr uint32_t STAR_DEBUG_COLOR = 0xFF0000FFu;
// Bytes of a view's common record with no exits and every action empty.
constexpr uint64_t VIEW_COMMON_BYTES = 356;
// An exit is its element and its target. LoadFromRaw multiplies this by the count to refuse a file
// that is too short before it allocates.
constexpr uint64_t EXIT_BYTES = 8;
// A star in a profile record is five fields of four bytes: three coordinates, the flags and the
// alpha.
constexpr uint64_t STAR_BYTES = 20;

// A uniform draw in [low, high) of a fresh 32-bit draw, scaled in double.
float DrawBetween(WorldData* wd, float low, float high)
{
    // A double holds all 32 bits of the draw, where a float would round them. With low 10, high 20
    // and a draw of 2147483648 the result is 15; equal bounds give that bound whatever the draw.
    const double r = NextRandom(wd);
    return static_cast<float>(low + r * (static_cast<double>(high) - low) / 4294967296.0);
}

// Where the star is drawn and clicked: its scene point through the scene matrix at the zoom.
CVector3 StarPoint(const GameData& gd, float zoom, const CLevelStar& star)
{
    // Only the translation of the matrix, elements 12 to 14, is used here, so the zoom has to be
    // passed in apart. With a translation of 100, a zoom of 2 and a star at 50, the result is 200.
    const CMatrix4& scene = gd.m_mtxScene;
    return CVector3(scene.m[12] + star.m_fX * zoom, scene.m[13] + star.m_fY * zoom, scene.m[14] + star.m_fZ * zoom);
}

} // namespace

// Stops at the first field that fails, so the text may be left partly filled; the callers give up
// the whole load on false. The order must stay that of WriteViewText, because LoadState reads with
// this what SaveState wrote with the other.
bool ReadViewText(CStream* stream, CViewText& text)
{
    return ReadField(stream, text.m_nText) && ReadField(stream, text.m_bRepeat) &&
           ReadField(stream, text.m_nTextReserved) && ReadField(stream, text.m_bShown);
}

bool WriteViewText(CStream* stream, const CViewText& text)
{
    return WriteField(stream, text.m_nText) && WriteField(stream, text.m_bRepeat) &&
           WriteField(stream, text.m_nTextReserved) && WriteField(stream, text.m_bShown);
}

CLevel::CLevel(WorldData* worldData, int32_t index) : CScreenLayered(worldData, index) { m_nType = SCREEN_LEVEL; }

CHiddenObjectsWorld* CLevel::World() const
{
    // Null as long as the game data or the world in it is absent, so each caller must be ready to
    // go without a world.
    return m_pWorldData && m_pWorldData->m_pGameData ? m_pWorldData->m_pGameData->m_pGameWorld : nullptr;
}

RESULT CLevel::Load()
{
    if (CScreenLayered::Load() < 0)
        return ERR_FAILED;
    const CParameterReader* params = m_pWorldData->m_pGameParams;
    const int32_t count = params ? params->GetInt(u"STARS", u"STARS_COUNT_PER_LEVEL", 0) : 0;
    // Only the low 16 bits are kept, the width the count also has in the profile record. Zero, or
    // no parameters at all, leaves the list null, for which PlaceStars and PickNextStar test.
    m_nStarCount = static_cast<uint16_t>(count & 0xFFFF);
    m_pStarList.reset(m_nStarCount ? new (std::nothrow) CLevelStar[m_nStarCount]() : nullptr);
    if (m_nStarCount && !m_pStarList) {
        // The count returns to zero so that the loops bounded by it cannot index an array that was
        // not made.
        m_nStarCount = 0;
        return ERR_FAILED;
    }
    m_nCurrentStar = NO_STAR;
    return 0;
}

RESULT CLevel::Unload()
{
    // Each count is cleared together with its array, since several loops test only the count
    // before they index.
    m_pViews.clear();
    m_pExits.reset();
    m_nExitCount = 0;
    m_pMessages.reset();
    m_nMessageCount = 0;
    m_pStarList.reset();
    m_nStarCount = 0;
    m_nCurrentStar = NO_STAR;
    return CScreenLayered::Unload();
}

RESULT CLevel::Open()
{
    const GameData* gd = m_pWorldData->m_pGameData;
    char16_t name[MAX_PATH_CHARS];
    // Both mesh names are built from the raw folder and the level's index: level 7 loads
    // _level_7.obj.3dx for drawing and _level_7.col.3dx for collision. Either one failing makes
    // the opening fail.
    if (!FormatPath(name, MAX_PATH_CHARS, u"%s_level_%d.obj.3dx", gd->m_wszRawFolder, m_nIndex) ||
        LoadObjectFromPacker(m_pDisplayObject, name) < 0)
        return ERR_FAILED;
    if (!FormatPath(name, MAX_PATH_CHARS, u"%s_level_%d.col.3dx", gd->m_wszRawFolder, m_nIndex) ||
        LoadObjectFromPacker(m_pCollisionObject, name) < 0)
        return ERR_FAILED;
    // Stars are placed only while none is current, so a level opened with a star already picked,
    // or one restored by LoadCurrent, keeps its positions.
    if (!IsArrowsPhase() && m_nCurrentStar == NO_STAR)
        PlaceStars();
    return CScreen::Open();
}

RESULT CLevel::Close() { return CloseMeshes(); }

// ---------------------------------------------------------------------------------------------
// The level file's common part

RESULT CLevel::LoadFromRaw(CStream* stream)
{
    // The base part comes first in the stream. The order of the reads from here on is the file
    // format itself: view count, start view, exit count, the exits, then one record for each view.
    if (CScreenLayered::LoadFromRaw(stream) < 0)
        return ERR_FAILED;
    WorldData* wd = m_pWorldData;
    int32_t views = 0, start = 0;
    uint32_t exits = 0;
    if (!ReadField(stream, views) || !ReadField(stream, start))
        return ERR_FAILED;
    // Every view-based operation needs a view record, and the start view must be one of them.
    if (views < 1 || views > MAX_LEVEL_VIEWS)
        return Refuse(u"level", m_nIndex, u"view count");
    if (start < 0 || start >= views)
        return Refuse(u"level", m_nIndex, u"start view");
    // The product is taken in 64 bits and held against the bytes left before anything is
    // allocated. In 32 bits, 536870912 exits of 8 bytes would wrap to 0 and pass.
    if (!ReadField(stream, exits) || uint64_t{exits} * EXIT_BYTES > stream->Remaining())
        return ERR_FAILED;
    m_nViewCount = views;
    m_nReserved = static_cast<uint32_t>(views);
    m_nCurrentView = start;
    // This is a running total in the shared game data to which each level read adds its views, not
    // a count of this level alone.
    wd->m_pGameData->m_nParamCount += static_cast<uint32_t>(views);

    m_pExits.reset(exits ? new (std::nothrow) CLevelExit[exits]() : nullptr);
    // The count stays zero until the array exists, so a failed allocation leaves no count without
    // an array behind it.
    m_nExitCount = 0;
    if (exits && !m_pExits)
        return ERR_FAILED;
    m_nExitCount = exits;
    for (uint32_t i = 0; i < exits; ++i)
        if (!ReadField(stream, m_pExits[i].m_nElement) || !ReadField(stream, m_pExits[i].m_nTarget))
            return ERR_FAILED;
    // The least that the view records can take: the fixed part and two bytes of sound for each
    // exit. Three views with four exits need 3 * (356 + 8) = 1092 bytes, and a shorter file is
    // refused before the views are made.
    if (uint64_t{static_cast<uint32_t>(views)} * (VIEW_COMMON_BYTES + 2 * uint64_t{exits}) > stream->Remaining())
        return ERR_FAILED;
    if (CreateViews() < 0)
        return ERR_FAILED;

    for (int32_t v = 0; v < views; ++v) {
        CLevelView* view = GetView(v);
        if (!view)
            return ERR_FAILED;
        if (!ReadField(stream, view->m_bNoAbuseCheck) || !ReadField(stream, view->m_nZoomMode) ||
            !ReadField(stream, view->m_bDragInput) || !ReadField(stream, view->m_bPanInverted) ||
            !ReadField(stream, view->m_bNoMenubar) || !ReadField(stream, view->m_bNoToolbar) ||
            !ReadField(stream, view->m_fExtraZoom) || !ReadField(stream, view->m_fToolbarSpeed) ||
            !ReadField(stream, view->m_nIntroSound) || !ReadViewText(stream, view->m_IntroText) ||
            !stream->Read(view->m_szBackground, 1, VIEW_BACKGROUND_CHARS) || !ReadViewText(stream, view->m_EntryText))
            return ERR_FAILED;
        // The name is read as a fixed block that may be filled to the end, so its last character
        // is forced to zero and a reader of the string stops inside the field.
        view->m_szBackground[VIEW_BACKGROUND_CHARS - 1] = 0;
        auto& entry = view->m_aEntryActions;
        // The actions are read in file order, each slot with its fixed type, while StartPhase runs
        // them in another order. Swapping two reads here would put every later field out of step.
        if (!ReadAction<CSceneActionShow>(wd, stream, entry[ENTRY_SHOW]) ||
            !ReadAction<CSceneActionHide>(wd, stream, entry[ENTRY_HIDE]) ||
            !ReadAction<CSceneActionDisable>(wd, stream, entry[ENTRY_DISABLE]) ||
            !ReadAction<CSceneActionEnable>(wd, stream, entry[ENTRY_ENABLE]) ||
            !ReadAction<CSceneActionCloseTooltip>(wd, stream, entry[ENTRY_CLOSE_TOOLTIP]) ||
            !ReadAction<CSceneActionOpenTooltip>(wd, stream, entry[ENTRY_OPEN_TOOLTIP]))
            return ERR_FAILED;
        if (!ReadViewText(stream, view->m_TimeOutText) || !ReadField(stream, view->m_nTimeOutSound) ||
            !ReadViewText(stream, view->m_LeaveText))
            return ERR_FAILED;
        auto& leave = view->m_aLeaveActions;
        // File order again: the change of view is read third, although OnLeaveLevel runs it last.
        if (!ReadAction<CSceneActionCloseTooltip>(wd, stream, leave[LEAVE_CLOSE_TOOLTIP]) ||
            !ReadAction<CSceneActionOpenTooltip>(wd, stream, leave[LEAVE_OPEN_TOOLTIP]) ||
            !ReadAction<CSceneActionSetView>(wd, stream, leave[LEAVE_SET_VIEW]) ||
            !ReadAction<CSceneActionShow>(wd, stream, leave[LEAVE_SHOW]) ||
            !ReadAction<CSceneActionHide>(wd, stream, leave[LEAVE_HIDE]) ||
            !ReadAction<CSceneActionDisable>(wd, stream, leave[LEAVE_DISABLE]) ||
            !ReadAction<CSceneActionEnable>(wd, stream, leave[LEAVE_ENABLE]))
            return ERR_FAILED;
        for (CLevelAmbient& ambient : view->m_aAmbient)
            if (!ReadField(stream, ambient.m_fMinDelay) || !ReadField(stream, ambient.m_fMaxDelay) ||
                !ReadField(stream, ambient.m_nSound) || !ReadField(stream, ambient.m_bLoop))
                return ERR_FAILED;
        if (exits) {
            // One sound for each exit, matched with m_pExits by position. A level without exits
            // allocates nothing, which is why OnEnter and OnClick test the pointer.
            view->m_pExitSounds.reset(new (std::nothrow) uint16_t[exits]());
            if (!view->m_pExitSounds)
                return ERR_FAILED;
            for (uint32_t i = 0; i < exits; ++i)
                if (!ReadField(stream, view->m_pExitSounds[i]))
                    return ERR_FAILED;
        }
    }
    return 0;
}

RESULT CLevel::Refuse(const char16_t* record, int32_t index, const char16_t* field) const
{
    // Adds the level's own file name to the record, index and field, and passes on the failure, so
    // that a caller can return it directly.
    return RefuseReference(m_pWorldData, u"%s_level_%d.raw", m_nIndex, record, index, field);
}

bool CLevel::IsLevelTarget(int32_t level) const
{
    const CHiddenObjectsWorld* world = World();
    // Besides the levels themselves, -1 passes as no level given, and the level count passes as
    // the end of the game. With 12 levels, -1 and 0 to 12 are accepted and 13 is not; without a
    // world only -1 is.
    return level == -1 || (level >= 0 && world && static_cast<uint32_t>(level) <= world->m_nLevelCount);
}

RESULT CLevel::CheckAction(const CSceneAction* action, int32_t view, const char16_t* field) const
{
    const CHiddenObjectsWorld* world = World();
    // An empty action refers to nothing, and without a world there is nothing to compare with, so
    // both count as good.
    if (!action || !world)
        return 0;
    if (action->FindBadReference(*world) != -1)
        return Refuse(u"view", view, field);
    return 0;
}

RESULT CLevel::CheckReferences()
{
    const CHiddenObjectsWorld* world = World();
    // The targets and actions point outside this level, so they are checked here against the world
    // and not while the file is read.
    if (!world)
        return 0;
    for (uint32_t i = 0; i < m_nExitCount; ++i) {
        const CLevelExit& exit = m_pExits[i];
        // OnClick compares this index with the element that was hit, so it must lie inside the
        // level's own elements.
        if (exit.m_nElement < 0 || static_cast<uint32_t>(exit.m_nElement) >= m_nElements)
            return Refuse(u"exit", static_cast<int32_t>(i), u"element");
        // The level count itself is allowed and stands for the end of the game. Unlike in
        // IsLevelTarget, -1 is refused, because OnClick hands the target to GoToLevel without a
        // further test.
        if (exit.m_nTarget < 0 || static_cast<uint32_t>(exit.m_nTarget) > world->m_nLevelCount)
            return Refuse(u"exit", static_cast<int32_t>(i), u"target");
    }
    // The names stand in the order of the action indices, since the loops below use one index for
    // both the action and its name. A new action needs its name at the same place.
    static const char16_t* const ENTRY_NAMES[ENTRY_ACTIONS] = {
        u"entry Show", u"entry Hide", u"entry Disable", u"entry Enable", u"entry CloseTooltip", u"entry OpenTooltip"};
    static const char16_t* const LEAVE_NAMES[LEAVE_ACTIONS] = {
        u"leave CloseTooltip", u"leave OpenTooltip", u"leave SetView", u"leave Show",
        u"leave Hide",         u"leave Disable",     u"leave Enable"};
    for (int32_t v = 0; v < m_nViewCount; ++v) {
        const CLevelView* view = GetView(v);
        if (!view)
            continue;
        for (int a = 0; a < ENTRY_ACTIONS; ++a)
            if (CheckAction(view->m_aEntryActions[a].get(), v, ENTRY_NAMES[a]) < 0)
                return ERR_FAILED;
        for (int a = 0; a < LEAVE_ACTIONS; ++a)
            if (CheckAction(view->m_aLeaveActions[a].get(), v, LEAVE_NAMES[a]) < 0)
                return ERR_FAILED;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Profile records

RESULT CLevel::SaveState(CStream* stream)
{
    // LoadState reads exactly this sequence, so a field added here must be added there at the same
    // place. The count goes before the message ids because the reader sizes its array by it.
    if (CScreenLayered::SaveState(stream) < 0 || !WriteField(stream, m_nPhase) || !WriteField(stream, m_nCurrentView) ||
        !WriteField(stream, m_nIntroText) || !WriteField(stream, m_nMessageCount))
        return ERR_FAILED;
    for (uint32_t i = 0; i < m_nMessageCount; ++i)
        if (!WriteField(stream, m_pMessages[i]))
            return ERR_FAILED;
    if (!WriteField(stream, m_bStopped) || !WriteField(stream, m_bTimeOut) || !WriteField(stream, m_nViewCount))
        return ERR_FAILED;
    for (int32_t v = 0; v < m_nViewCount; ++v) {
        const CLevelView* view = GetView(v);
        // A view without a record still writes three blank texts. LoadState reads three for each
        // view, and a gap would shift all that follows.
        const CViewText none;
        if (!WriteViewText(stream, view ? view->m_IntroText : none) ||
            !WriteViewText(stream, view ? view->m_EntryText : none) ||
            !WriteViewText(stream, view ? view->m_LeaveText : none))
            return ERR_FAILED;
    }
    return 0;
}

RESULT CLevel::LoadState(CStream* stream, int32_t version)
{
    if (CScreenLayered::LoadState(stream, version) < 0)
        return ERR_FAILED;
    // Phase, view and message count are read into locals, and the level takes them over only after
    // the checks below have passed.
    int32_t phase = 0, view = 0, views = 0;
    uint32_t count = 0;
    if (!ReadField(stream, phase) || !ReadField(stream, view) || !ReadField(stream, m_nIntroText) ||
        !ReadField(stream, count))
        return ERR_FAILED;
    // A phase or view the level cannot be in, or more ids than the record holds, is refused.
    const bool knownPhase =
        (phase >= 0 && phase <= 3) || phase == PHASE_ARROWS || phase == PHASE_QUIZ || phase == PHASE_ENTER;
    if (!knownPhase || view < 0 || view >= m_nViewCount || uint64_t{count} * 4 > stream->Remaining())
        return ERR_FAILED;
    m_nPhase = phase;
    m_nCurrentView = view;
    m_pMessages.reset(count ? new (std::nothrow) int32_t[count]() : nullptr);
    m_nMessageCount = 0;
    if (count && !m_pMessages)
        return ERR_FAILED;
    m_nMessageCount = count;
    for (uint32_t i = 0; i < count; ++i)
        if (!ReadField(stream, m_pMessages[i]))
            return ERR_FAILED;
    // The current star is not in this record; LoadCurrent brings it back from its own.
    m_nCurrentStar = NO_STAR;
    if (!ReadField(stream, m_bStopped) || !ReadField(stream, m_bTimeOut) || !ReadField(stream, views))
        return ERR_FAILED;
    // The texts are stored by position alone, so a record made for a different number of views
    // cannot be matched to this level and is refused.
    if (views != m_nViewCount)
        return ERR_FAILED;
    for (int32_t v = 0; v < views; ++v) {
        CLevelView* record = GetView(v);
        CViewText intro, entry, leave;
        if (!ReadViewText(stream, intro) || !ReadViewText(stream, entry) || !ReadViewText(stream, leave))
            return ERR_FAILED;
        // The three texts were read before this test, so a view without a record still uses up its
        // bytes and the next view starts at the right place.
        if (record) {
            record->m_IntroText = intro;
            record->m_EntryText = entry;
            record->m_LeaveText = leave;
        }
    }
    return 0;
}

RESULT CLevel::SaveCurrent(CStream* stream)
{
    if (CScreenLayered::SaveCurrent(stream) < 0)
        return ERR_FAILED;
    const CLevelView* view = CurrentView();
    for (int a = 0; a < 2; ++a) {
        // Only the view now shown has its ambient state saved. Without a view the marks are
        // written as 0, which keeps the record the same length.
        const uint8_t finished = view ? view->m_aAmbient[a].m_bFinished : 0;
        if (!WriteField(stream, m_aAmbientTimers[a].m_fElapsed) || !WriteField(stream, m_aAmbientTimers[a].m_fDelay) ||
            !WriteField(stream, finished))
            return ERR_FAILED;
    }
    if (!WriteField(stream, m_nStarCount) || !WriteField(stream, m_nCurrentStar))
        return ERR_FAILED;
    for (uint32_t i = 0; i < m_nStarCount; ++i) {
        const CLevelStar& s = m_pStarList[i];
        if (!WriteField(stream, s.m_fX) || !WriteField(stream, s.m_fY) || !WriteField(stream, s.m_fZ) ||
            !WriteField(stream, s.m_dwFlags) || !WriteField(stream, s.m_fAlpha))
            return ERR_FAILED;
    }
    return 0;
}

RESULT CLevel::LoadCurrent(CStream* stream, int32_t version)
{
    if (CScreenLayered::LoadCurrent(stream, version) < 0)
        return ERR_FAILED;
    CLevelView* view = CurrentView();
    for (int a = 0; a < 2; ++a) {
        uint8_t finished = 0;
        if (!ReadField(stream, m_aAmbientTimers[a].m_fElapsed) || !ReadField(stream, m_aAmbientTimers[a].m_fDelay) ||
            !ReadField(stream, finished))
            return ERR_FAILED;
        // The mark goes to the view that is current at this moment, so LoadState, which sets the
        // current view, has to come before this call.
        if (view)
            view->m_aAmbient[a].m_bFinished = finished;
    }
    uint16_t count = 0, current = NO_STAR;
    if (!ReadField(stream, count) || !ReadField(stream, current) || uint64_t{count} * STAR_BYTES > stream->Remaining())
        return ERR_FAILED;
    // The array is made anew only when the record's count differs from the present one. The record
    // then wins over the count that Load took from the parameters, and a failed allocation leaves
    // no stars.
    if (count != m_nStarCount) {
        m_pStarList.reset(count ? new (std::nothrow) CLevelStar[count]() : nullptr);
        m_nStarCount = m_pStarList ? count : 0;
        if (count && !m_pStarList)
            return ERR_FAILED;
    }
    // A current star the array does not hold counts as none.
    m_nCurrentStar = current < m_nStarCount ? current : NO_STAR;
    for (uint32_t i = 0; i < m_nStarCount; ++i) {
        CLevelStar& s = m_pStarList[i];
        if (!ReadField(stream, s.m_fX) || !ReadField(stream, s.m_fY) || !ReadField(stream, s.m_fZ) ||
            !ReadField(stream, s.m_dwFlags) || !ReadField(stream, s.m_fAlpha))
            return ERR_FAILED;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The current view's rules

CLevelView* CLevel::GetView(int32_t index)
{
    // Out of range gives null, and a slot may hold null as well, so callers test the result and
    // use defaults of their own.
    if (index < 0 || static_cast<size_t>(index) >= m_pViews.size())
        return nullptr;
    return m_pViews[static_cast<size_t>(index)].get();
}

int32_t CLevel::GetZoomMode()
{
    const CLevelView* view = CurrentView();
    return view ? view->m_nZoomMode : 0;
}

float CLevel::GetToolbarSpeed()
{
    const CLevelView* view = CurrentView();
    return view ? view->m_fToolbarSpeed : 1.0f;
}

bool CLevel::IsAbuseCheckDisabled()
{
    const CLevelView* view = CurrentView();
    // Without a view none of its restrictions hold: this rule and the four after it answer false.
    return view && view->m_bNoAbuseCheck;
}

bool CLevel::IsDragInput()
{
    const CLevelView* view = CurrentView();
    return view && view->m_bDragInput;
}

bool CLevel::IsPanInverted()
{
    const CLevelView* view = CurrentView();
    return view && view->m_bPanInverted;
}

bool CLevel::IsMenubarHidden()
{
    const CLevelView* view = CurrentView();
    return view && view->m_bNoMenubar;
}

bool CLevel::IsToolbarHidden()
{
    const CLevelView* view = CurrentView();
    return view && view->m_bNoToolbar;
}

bool CLevel::IsHintChargePaused() { return IsMenubarHidden(); }

// The hint is out of use in the arrows phase, when the stars are out of play too, and in a view
// that hides the menubar.
bool CLevel::IsHintDisabled() { return IsMenubarHidden() || m_nPhase == PHASE_ARROWS; }

// ---------------------------------------------------------------------------------------------
// Sounds

bool CLevel::IsSound(uint16_t sound) const
{
    const GameData* gd = m_pWorldData->m_pGameData;
    // The index comes from the level file, so it is held against the table before use, and the
    // table itself may be absent. With 40 sounds, 39 passes and 40 does not.
    return sound != NO_SOUND && gd->m_pSounds && sound < gd->m_nSoundCount;
}

void CLevel::PlaySound(uint16_t sound, bool mark)
{
    const CHiddenObjectsWorld* world = World();
    GameData* gd = m_pWorldData->m_pGameData;
    if (!world || !world->m_pAudioEngine || !IsSound(sound))
        return;
    SoundEntry& entry = gd->m_pSounds[sound];
    // The mark is set even when the volume is zero, because it concerns the table entry and not
    // whether the sound is heard. An unloaded entry keeps its state.
    if (mark && entry.m_nState != SOUND_STATE_UNLOADED)
        entry.m_nState = SOUND_STATE_MARKED;
    // At zero volume the sound is not started at all, so raising the volume later does not reveal
    // one already under way.
    if (gd->m_fSoundVolume != 0.0f && entry.m_pSound)
        entry.m_pSound->Play();
}

void CLevel::AddSound(uint16_t sound, bool loop)
{
    // Indices outside the table, NO_SOUND among them, are dropped here, so OnEnter can pass on
    // every field of the view without a test.
    if (CHiddenObjectsWorld* world = World(); world && IsSound(sound))
        world->AddAudio(sound, loop);
}

void CLevel::OnEnter()
{
    const CLevelView* view = CurrentView();
    if (!World() || !view)
        return;
    // Registers ahead of time what the view may play later: the time-out sound, both ambient
    // sounds with their loop mark, and the sounds of the exits.
    AddSound(view->m_nTimeOutSound);
    for (const CLevelAmbient& ambient : view->m_aAmbient)
        AddSound(ambient.m_nSound, ambient.m_bLoop != 0);
    for (uint32_t i = 0; view->m_pExitSounds && i < m_nExitCount; ++i)
        AddSound(view->m_pExitSounds[i]);
}

void CLevel::RestartAmbientTimers()
{
    CLevelView* view = CurrentView();
    for (int a = 0; a < 2; ++a) {
        const CLevelAmbient none;
        const CLevelAmbient& ambient = view ? view->m_aAmbient[a] : none;
        m_aAmbientTimers[a].m_fElapsed = 0.0f;
        // The delay is drawn afresh at each restart, so the sounds keep no fixed beat: bounds of 5
        // and 9 give a delay from 5 up to 9. Without a view the blank record supplies the bounds.
        m_aAmbientTimers[a].m_fDelay = DrawBetween(m_pWorldData, ambient.m_fMinDelay, ambient.m_fMaxDelay);
        if (view)
            view->m_aAmbient[a].m_bFinished = 0;
    }
}

void CLevel::UpdateAmbientSounds()
{
    const CHiddenObjectsWorld* world = World();
    CLevelView* view = CurrentView();
    if (!world || !world->m_pAudioEngine || !view)
        return;
    GameData* gd = m_pWorldData->m_pGameData;
    const auto tick = static_cast<float>(m_pWorldData->m_dTimeFactor);
    for (int a = 0; a < 2; ++a) {
        CLevelAmbient& ambient = view->m_aAmbient[a];
        AmbientTimer& timer = m_aAmbientTimers[a];
        // A finished sound rests until RestartAmbientTimers or ResetAmbientSounds clears its mark.
        if (ambient.m_bFinished || ambient.m_nSound == NO_SOUND)
            continue;
        timer.m_fElapsed += tick;
        // The delay must be passed, not just reached. With a delay of 5 and ticks of 0.5, the
        // tenth tick still waits and the eleventh plays.
        if (timer.m_fElapsed <= timer.m_fDelay)
            continue;
        // With the volume at zero, or the sound still playing from its last turn, nothing is
        // started, yet the steps below go on and draw the next delay.
        if (IsSound(ambient.m_nSound) && gd->m_fSoundVolume != 0.0f) {
            CSound* sound = gd->m_pSounds[ambient.m_nSound].m_pSound;
            if (sound && !sound->IsPlaying())
                sound->Play();
        }
        // A loop needs one start only, and equal bounds ask for a single play after a fixed delay.
        // Bounds of 3 and 3 play once; 3 and 8 without the loop mark play again and again.
        if (ambient.m_bLoop || ambient.m_fMinDelay == ambient.m_fMaxDelay)
            ambient.m_bFinished = 1;
        timer.m_fDelay = DrawBetween(m_pWorldData, ambient.m_fMinDelay, ambient.m_fMaxDelay);
        timer.m_fElapsed = 0.0f;
    }
}

void CLevel::ResetAmbientSounds()
{
    CLevelView* view = CurrentView();
    if (!view)
        return;
    for (int a = 0; a < 2; ++a) {
        CLevelAmbient& ambient = view->m_aAmbient[a];
        // Only loops are brought back. Their delay of zero lets UpdateAmbientSounds start them at
        // its next tick above zero, while a sound meant to play once stays finished.
        if (ambient.m_bFinished && ambient.m_bLoop) {
            m_aAmbientTimers[a].m_fElapsed = 0.0f;
            m_aAmbientTimers[a].m_fDelay = 0.0f;
            ambient.m_bFinished = 0;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Phases, leaving, the end of the game

void CLevel::Run(const std::unique_ptr<CSceneAction>& action, int32_t param)
{
    if (action)
        action->Execute(param);
}

void CLevel::CheckTooltipsDone()
{
    const CHiddenObjectsWorld* world = World();
    // StartPhase and OnLeaveLevel call this after their whole group of actions, so the tooltips
    // are judged by the final state and not by one between two actions.
    for (uint32_t i = 0; world && world->m_ppTooltips && i < world->m_nTooltipCount; ++i)
        if (CScreenLayeredTooltip* tooltip = world->m_ppTooltips[i]; tooltip && !tooltip->m_bCompleted)
            tooltip->CheckDone();
}

RESULT CLevel::StartPhase(int32_t phase)
{
    CHiddenObjectsWorld* world = World();
    GameData* gd = m_pWorldData->m_pGameData;
    const bool timed = gd->m_nMode == MODE_TIMED;
    // The timed mode begins by stopping the old timer and clearing the time-out. The call names
    // the class, so an override in a derived class is not run here.
    if (timed)
        CLevel::StartTimer(0);
    CLevelView* view = CurrentView();
    if (phase == PHASE_ENTER && view) {
        // A text of -1 means none. The shown mark is part of the record written by SaveState, so a
        // text already given is still known after a profile is loaded.
        if (!view->m_EntryText.m_bShown && view->m_EntryText.m_nText != -1) {
            PushMessage(view->m_EntryText.m_nText);
            view->m_EntryText.MarkUsed();
        }
        const auto& entry = view->m_aEntryActions;
        // Tooltips are closed before new ones are opened, and both happen before the elements are
        // shown, hidden, disabled or enabled.
        for (int a : {ENTRY_CLOSE_TOOLTIP, ENTRY_OPEN_TOOLTIP, ENTRY_SHOW, ENTRY_HIDE, ENTRY_DISABLE, ENTRY_ENABLE})
            Run(entry[a], -1);
        CheckTooltipsDone();
    }
    // This runs for every phase, not just on entering, so starting any phase draws new delays and
    // lets finished ambient sounds play again.
    RestartAmbientTimers();
    if (phase == PHASE_ENTER) {
        const uint16_t hints = world && world->m_pHint ? world->m_pHint->m_nHintCount : 0;
        // In timed mode a star is out from the start, except in a mini game, and a player without
        // hints is given one. In the other modes a star appears only when no hints are left, as
        // OnStarFound then pays with a hint.
        if (timed) {
            if (!IsMiniGame()) {
                PickNextStar();
                if (hints == 0 && world && world->m_pHint)
                    world->m_pHint->AddHints(1);
            }
        } else if (hints == 0) {
            PickNextStar();
        }
    }
    return 0;
}

void CLevel::OnLeaveLevel()
{
    CLevelView* view = CurrentView();
    // A level stopped by the time-out skips its leave actions, but the clean-up below is done all
    // the same.
    if (!m_bStopped && view) {
        const auto& leave = view->m_aLeaveActions;
        // The change of view runs last, after the other actions of the view being left.
        for (int a : {LEAVE_CLOSE_TOOLTIP, LEAVE_OPEN_TOOLTIP, LEAVE_SHOW, LEAVE_HIDE, LEAVE_DISABLE, LEAVE_ENABLE,
                      LEAVE_SET_VIEW})
            Run(leave[a], -1);
        CheckTooltipsDone();
    }
    RestartAmbientTimers();
    for (uint32_t i = 0; i < m_nElements; ++i) {
        CScreenElement& e = m_pElements[i];
        // A fade cut short is taken to its end: an element fading in counts as shown, one fading
        // out as hidden. Both fade flags are then cleared, so no element is left half way.
        if ((e.m_dwFlags & ELEMENT_FADE_IN) && e.m_fAlpha < 1.0f)
            e.m_dwFlags |= ELEMENT_SHOWN;
        else if ((e.m_dwFlags & ELEMENT_FADE_OUT) && e.m_fAlpha > 0.0f)
            e.m_dwFlags &= ~ELEMENT_SHOWN;
        e.m_dwFlags &= ~(ELEMENT_FADE_IN | ELEMENT_FADE_OUT);
        if ((e.m_dwFlags & ELEMENT_FOUND) && e.m_nType == OBJECT_TYPE_HO) {
            // A found element becomes active again and its shown flag is flipped, so one that
            // vanished when it was found comes back. The fades must be settled before this,
            // because the flip works on the final shown flag.
            e.m_dwFlags = ((e.m_dwFlags | ELEMENT_ACTIVE) & ~ELEMENT_FOUND) ^ ELEMENT_SHOWN;
        }
        e.m_dwFlags &= ~(ELEMENT_LINK | ELEMENT_SCREEN);
    }
    // With no current star, the next Open places the stars anew.
    m_nCurrentStar = NO_STAR;
}

void CLevel::OnLeaveView()
{
    CLevelView* view = CurrentView();
    // Leaving a view only queues its text; the leave actions belong to OnLeaveLevel. Nothing is
    // queued after a time-out, without a text, or for one already marked as shown.
    if (m_bStopped || !view || view->m_LeaveText.m_nText == -1 || view->m_LeaveText.m_bShown)
        return;
    PushMessage(view->m_LeaveText.m_nText);
    view->m_LeaveText.MarkUsed();
}

bool CLevel::LeaveFinishedView(int32_t nextView, int32_t nextLevel)
{
    CHiddenObjectsWorld* world = World();
    // While the level or a tooltip is busy, after a time-out, or in or on the way to the preview,
    // the view stays; false lets the caller ask again.
    if (!world || world->m_nLevelBusy != 0 || world->m_nTooltipBusy != 0 || m_bTimeOut ||
        world->m_nState == STATE_PREVIEW || world->m_nNextState == STATE_PREVIEW)
        return false;
    // Asked every frame while the view is finished: a change already on its way is not asked again.
    if (world->IsLevelChangePending())
        return true;
    // Two values of -1 leave the choice to the player's arrows. A view counts only when no level
    // is given. With 12 levels, a next level of 5 goes there and 12 ends the game.
    if (nextLevel == -1 && nextView == -1)
        m_nPhase = PHASE_ARROWS;
    else if (nextLevel == -1)
        world->GoToView(nextView);
    else if (nextLevel >= 0 && static_cast<uint32_t>(nextLevel) == world->m_nLevelCount)
        OnGameEnd();
    else
        world->GoToLevel(nextLevel);
    return true;
}

void CLevel::StartTimer(int32_t /*extraSeconds*/)
{
    const CHiddenObjectsWorld* world = World();
    // The level itself runs no clock: it stops the world's timer, clears the time-out and leaves
    // the argument unused.
    if (world && world->m_pTimer)
        world->m_pTimer->Stop();
    m_bTimeOut = 0;
}

bool CLevel::OnTimeOut()
{
    // The two marks do different work: m_bStopped keeps the leave actions and the leave text from
    // running, and m_bTimeOut keeps LeaveFinishedView from moving on.
    m_bStopped = 1;
    m_bTimeOut = 1;
    return true;
}

void CLevel::OnGameEnd()
{
    CHiddenObjectsWorld* world = World();
    if (!world)
        return;
    GameData* gd = m_pWorldData->m_pGameData;
    const CLevelView* view = CurrentView();
    if (world->m_pAudioEngine && view) {
        // The ambient sounds are stopped and marked before the world ends the game, so that a loop
        // does not play on into the ending.
        for (const CLevelAmbient& ambient : view->m_aAmbient) {
            if (!IsSound(ambient.m_nSound))
                continue;
            SoundEntry& entry = gd->m_pSounds[ambient.m_nSound];
            if (entry.m_nState != SOUND_STATE_UNLOADED) {
                entry.m_nState = SOUND_STATE_MARKED;
                if (entry.m_pSound)
                    entry.m_pSound->Stop();
            }
        }
    }
    world->GameEnd(false);
}

// ---------------------------------------------------------------------------------------------
// Clicks: the star, then the exits

RESULT CLevel::OnClick(float x, float y)
{
    CHiddenObjectsWorld* world = World();
    const GameData* gd = m_pWorldData->m_pGameData;
    CStars* stars = world ? world->m_pStars : nullptr;
    // The star is tried before the exits, so it takes the click even where it lies over something
    // else.
    if (!IsArrowsPhase() && stars && m_nCurrentStar < m_nStarCount) {
        CLevelStar& star = m_pStarList[m_nCurrentStar];
        if ((star.m_dwFlags & ELEMENT_ACTIVE) && !(star.m_dwFlags & ELEMENT_FOUND)) {
            const CVector3 point = StarPoint(*gd, world->m_fZoom, star);
            // The click has depth 0, so a star with a depth of its own counts as farther away. The
            // distance must be below the radius: with a radius of 20, an offset of 12 and 16 is
            // exactly 20 and misses.
            const CVector3 offset(x - point.x, y - point.y, -point.z);
            CVector3 d = offset;
            if (m_pWorldData->m_pMathHelper->Vec3Length(&d) < stars->m_fPickRadius) {
                // The found flag keeps a second click from counting the same star again. Alpha
                // goes to 1 so that the fade-out starts from full even when the star was still
                // fading in.
                star.m_dwFlags |= ELEMENT_FADE_OUT | ELEMENT_FOUND;
                star.m_fAlpha = 1.0f;
                stars->PlaySound();
                OnStarFound();
                return 0;
            }
        }
    }
    // Exits answer only in the arrows phase. Otherwise the failure tells the caller that the click
    // was not used here.
    if (m_nPhase != PHASE_ARROWS)
        return ERR_FAILED;
    int64_t hit = -1;
    // The search runs backwards because RenderArrows draws in rising order within a pass, so of
    // two arrows that overlap there the one on top is hit. The signed index lets the loop end at
    // -1, also when there are no elements.
    for (int64_t i = static_cast<int64_t>(m_nElements) - 1; i >= 0; --i) {
        const CScreenElement& e = m_pElements[i];
        if (e.m_nType == OBJECT_TYPE_AO && (e.m_dwFlags & ELEMENT_ACTIVE) && !(e.m_dwFlags & ELEMENT_FOUND) &&
            HitTestElement(static_cast<uint32_t>(i), x, y) >= 0) {
            hit = i;
            break;
        }
    }
    if (hit < 0)
        return ERR_FAILED;
    for (uint32_t i = 0; i < m_nExitCount; ++i) {
        const CLevelExit& exit = m_pExits[i];
        if (exit.m_nElement != hit)
            continue;
        // The exit is taken once: a level change already on its way is not asked again.
        if (!world || world->IsLevelChangePending())
            return 0;
        const CLevelView* view = CurrentView();
        if (view && view->m_pExitSounds)
            PlaySound(view->m_pExitSounds[i], true);
        if (exit.m_nTarget >= 0 && static_cast<uint32_t>(exit.m_nTarget) == world->m_nLevelCount)
            OnGameEnd();
        else
            world->GoToLevel(exit.m_nTarget);
        return 0;
    }
    // An arrow was hit but no exit names it: the click counts as used and nothing happens.
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Stars

void CLevel::PlaceStars()
{
    CHiddenObjectsWorld* world = World();
    if (!world || !world->m_pStars || !m_pStarList)
        return;
    WorldData* wd = m_pWorldData;
    const CStars* stars = world->m_pStars;
    const float s = stars->m_fHalfWidth;
    // A star keeps half its width from the edges. With a half width of 32, x runs from 32 to 992
    // and y from 32 to 736.
    float right = REFERENCE_WIDTH - s, bottom = REFERENCE_HEIGHT - s;
    // A level whose own maximum zoom is 0 uses the common one from the game data.
    const float maxZoom = GetMaxZoom() == 0.0f ? wd->m_pGameData->m_fMaxZoomRatio : GetMaxZoom();
    // With a zoom mode set, or with a maximum of 1, which allows no zooming in, the strips lost to
    // the bars are taken off the right and bottom of the area.
    if (GetZoomMode() != 0 || maxZoom == 1.0f) {
        const float w = m_fRefWidth, h = m_fRefHeight;
        const CVector2 bars = world->GetBarSizes();
        // The menubar takes its size from the width and the toolbar from the height; a hidden bar
        // takes nothing.
        const float t = IsToolbarHidden() ? 0.0f : bars.y, m = IsMenubarHidden() ? 0.0f : bars.x;
        const float realW = wd->m_wRealWidth, realH = wd->m_wRealHeight;
        // The ratio of the room between the bars to the level's reference size, for each axis. A
        // reference size of zero would divide by zero and counts as a ratio of 1.
        float fx = w > 0.0f ? (realW - m) / w : 1.0f, fy = h > 0.0f ? (realH - t) / h : 1.0f;
        // Both ratios are divided by the larger one, so only the tighter axis loses room. From 0.8
        // and 0.9, fx becomes about 0.89 and fy becomes 1, and only the right edge moves in.
        if (fx != 1.0f && fy != 1.0f) {
            if (fx > fy) {
                fy /= fx;
                fx = 1.0f;
            } else {
                fx /= fy;
                fy = 1.0f;
            }
        }
        const float f = world->GetFitZoom(w, h, true, true);
        // Dividing by the fit zoom turns screen pixels into scene units: 1280 pixels with fx at
        // 0.9 and a zoom of 1.25 take 128 / 1.25 = 102.4 off the right. Without a positive zoom
        // the area stays whole.
        if (f > 0.0f) {
            right -= realW * (1.0f - fx) / f;
            bottom -= realH * (1.0f - fy) / f;
        }
    }
    // Twice the pick radius keeps the pick circles of two stars apart.
    const float minDistance = 2.0f * stars->m_fPickRadius;
    for (uint32_t i = 0; i < m_nStarCount; ++i) {
        CLevelStar& star = m_pStarList[i];
        // A bounded number of draws: an area too small for the stars keeps the last one.
        for (int tries = 0; tries < STAR_PLACE_TRIES; ++tries) {
            star.m_fX = DrawBetween(wd, s, right);
            star.m_fY = DrawBetween(wd, s, bottom);
            bool close = false;
            // Only stars already placed in this pass are compared, so the first one is accepted at
            // its first draw.
            for (uint32_t k = 0; k < i && !close; ++k) {
                const float dx = m_pStarList[k].m_fX - star.m_fX, dy = m_pStarList[k].m_fY - star.m_fY;
                close = std::sqrt(dx * dx + dy * dy) < minDistance;
            }
            if (!close)
                break;
        }
        star.m_fZ = 0.0f;
        // All stars carry the shown flag from here, but RenderStar draws just the current one, and
        // PickNextStar sets its flags anew.
        star.m_dwFlags = ELEMENT_ACTIVE | ELEMENT_SHOWN;
        star.m_fAlpha = 0.0f;
    }
}

void CLevel::PickNextStar()
{
    if (m_nStarCount == 0 || !m_pStarList) {
        m_nCurrentStar = NO_STAR;
        return;
    }
    WorldData* wd = m_pWorldData;
    // With one star that star comes again; with more, a different one, after a bounded number of
    // draws the next one (a generator that repeats itself must not hold the frame).
    uint32_t index = RandomIndex(wd, m_nStarCount);
    // With five stars, the current one being 4, and draws that keep giving 4, the last resort is
    // (4 + 1) % 5 = 0, which differs and ends the loop.
    for (int tries = 1; m_nStarCount > 1 && index == m_nCurrentStar; ++tries)
        index = tries < STAR_PICK_TRIES ? RandomIndex(wd, m_nStarCount) : (index + 1) % m_nStarCount;
    m_nCurrentStar = static_cast<uint16_t>(index);
    CLevelStar& star = m_pStarList[index];
    // Clearing the found flag lets a star that was used before be clicked again. It is active at
    // once, so it can be clicked during the fade-in, while the shown flag waits for UpdateStarFade
    // to finish that fade.
    star.m_dwFlags =
        (star.m_dwFlags & ~(ELEMENT_SHOWN | ELEMENT_FADE_OUT | ELEMENT_FOUND)) | ELEMENT_ACTIVE | ELEMENT_FADE_IN;
    star.m_fAlpha = 0.0f;
    m_fStarAngle = static_cast<float>(NextRandom(wd)) * TWO_PI / TWO_POW_32;
}

bool CLevel::UpdateStarFade()
{
    if (IsArrowsPhase() || m_nCurrentStar == NO_STAR)
        return false;
    const GameData* gd = m_pWorldData->m_pGameData;
    const auto tick = static_cast<float>(m_pWorldData->m_dTimeFactor);
    // Every star is advanced, not just the current one, because OnStarFound may have moved on to
    // the next while the found one is still fading out.
    for (uint32_t i = 0; i < m_nStarCount; ++i) {
        CLevelStar& s = m_pStarList[i];
        // Fading out is tested first: OnClick adds that flag without clearing the fade-in, and a
        // star caught while appearing must vanish.
        if ((s.m_dwFlags & ELEMENT_FADE_OUT) && s.m_fAlpha > 0.0f) {
            s.m_fAlpha -= tick * gd->m_fObjectsFadeOutSpeed;
            if (s.m_fAlpha < 0.0f) {
                s.m_fAlpha = 0.0f;
                s.m_dwFlags &= ~(ELEMENT_SHOWN | ELEMENT_FADE_IN | ELEMENT_FADE_OUT);
            }
        } else if ((s.m_dwFlags & ELEMENT_FADE_IN) && s.m_fAlpha < 1.0f) {
            s.m_fAlpha += tick * gd->m_fStarsFadeInSpeed;
            if (s.m_fAlpha > 1.0f) {
                s.m_fAlpha = 1.0f;
                s.m_dwFlags = (s.m_dwFlags | ELEMENT_SHOWN) & ~(ELEMENT_FADE_IN | ELEMENT_FADE_OUT);
            }
        }
    }
    return false;
}

void CLevel::RenderStar()
{
    const CHiddenObjectsWorld* world = World();
    C3DObject* quad = world && world->m_pStars ? world->m_pStars->m_pStarObject : nullptr;
    if (!quad || IsArrowsPhase() || m_nCurrentStar >= m_nStarCount)
        return;
    const GameData* gd = m_pWorldData->m_pGameData;
    const CLevelStar& star = m_pStarList[m_nCurrentStar];
    // The same quad serves RenderStarDebug and RenderTutorialIcon, so matrix, position and turn
    // are set afresh before each drawing.
    quad->ResetMatrixPointer();
    quad->SetMatrix(&gd->m_mtxScene);
    const CVector3 point = StarPoint(*gd, world->m_fZoom, star);
    quad->SetPosition(&point);
    quad->RotateZ(m_fStarAngle);
    // A fading star is drawn with its own alpha, 0.5 giving the byte 127; one at rest needs the
    // shown flag. After a finished fade-out neither holds and nothing is drawn.
    if (IsFading(star.m_dwFlags, star.m_fAlpha)) {
        quad->SetColor(WHITE);
        quad->SetAlpha(AlphaByte(star.m_fAlpha));
        quad->RenderGroup(0);
    } else if (star.m_dwFlags & ELEMENT_SHOWN) {
        quad->SetColor(WHITE);
        quad->RenderGroup(0);
    }
}

void CLevel::RenderStarDebug()
{
    const CHiddenObjectsWorld* world = World();
    C3DObject* quad = world && world->m_pStars ? world->m_pStars->m_pStarObject : nullptr;
    // Until it is found, the current star is outlined whatever its alpha, its shown flag or the
    // level's phase.
    if (!quad || m_nCurrentStar >= m_nStarCount || (m_pStarList[m_nCurrentStar].m_dwFlags & ELEMENT_FOUND))
        return;
    const GameData* gd = m_pWorldData->m_pGameData;
    const CLevelStar& star = m_pStarList[m_nCurrentStar];
    quad->ResetMatrixPointer();
    quad->SetMatrix(&gd->m_mtxScene);
    const CVector3 point = StarPoint(*gd, world->m_fZoom, star);
    quad->SetPosition(&point);
    quad->RotateZ(m_fStarAngle);
    // The flags are kept and put back because the quad is shared. Without that, the star and the
    // tutorial icon would also come out as wire frames without their texture.
    const uint32_t flags = quad->m_dwRenderFlags;
    quad->m_dwRenderFlags = (flags | RENDER_WIREFRAME) & ~RENDER_TEXTURE0;
    quad->SetColor(STAR_DEBUG_COLOR);
    quad->RenderGroup(0);
    quad->m_dwRenderFlags = flags;
}

void CLevel::OnStarFound()
{
    CHiddenObjectsWorld* world = World();
    if (!world)
        return;
    const GameData* gd = m_pWorldData->m_pGameData;
    // In timed mode a star buys seconds and the next one appears at once. Otherwise, a timed mini
    // game included, it pays one hint and no new star is picked here.
    if (gd->m_nMode == MODE_TIMED && !IsMiniGame()) {
        if (world->m_pTimer && gd->m_nSecondsPerStar > 0)
            world->m_pTimer->AddSeconds(static_cast<uint32_t>(gd->m_nSecondsPerStar));
        PickNextStar();
    } else if (world->m_pHint) {
        world->m_pHint->AddHints(1);
    }
}

void CLevel::UseHint()
{
    const CHiddenObjectsWorld* world = World();
    const GameData* gd = m_pWorldData->m_pGameData;
    // The count is taken as it stands, so a spent hint must be off it before this call; only then
    // does using the last one bring out a star. Timed levels other than mini games are left out,
    // since OnStarFound keeps them supplied.
    const uint16_t hints = world && world->m_pHint ? world->m_pHint->m_nHintCount : 0;
    if ((IsMiniGame() || gd->m_nMode == MODE_NORMAL) && hints == 0 && !IsArrowsPhase())
        PickNextStar();
}

// ---------------------------------------------------------------------------------------------
// Arrows and the tutorial

void CLevel::RenderArrows()
{
    C3DObject* mesh = m_pDisplayObject;
    if (!mesh)
        return;
    const GameData* gd = m_pWorldData->m_pGameData;
    // Element i is drawn by mesh group i, so the smaller of the two counts bounds the loop and
    // neither side is indexed past its end.
    const uint32_t count = std::min(m_nElements, mesh->m_nGroups);
    // A pinned arrow stands on the screen, where the click's hit test looks for it.
    for (const bool screen : {false, true}) {
        // Arrows in the scene are drawn first with the scene matrix, then the pinned ones with the
        // fit offset, which puts the pinned ones on top. The flag test below gives each arrow to
        // exactly one of the two passes.
        mesh->SetMatrix(screen ? &gd->m_mtxFitOffset : &gd->m_mtxScene);
        for (uint32_t i = 0; i < count; ++i) {
            const CScreenElement& e = m_pElements[i];
            if (e.m_nType != OBJECT_TYPE_AO || ((e.m_dwFlags & ELEMENT_SCREEN) != 0) != screen)
                continue;
            if (IsFading(e.m_dwFlags, e.m_fAlpha)) {
                mesh->SetColor(WHITE);
                mesh->SetAlpha(AlphaByte(e.m_fAlpha));
                mesh->RenderGroup(static_cast<int32_t>(i));
            } else if (e.m_dwFlags & ELEMENT_SHOWN) {
                mesh->SetColor(WHITE);
                mesh->RenderGroup(static_cast<int32_t>(i));
            }
        }
    }
}

void CLevel::RenderTutorialIcon(float y)
{
    const CHiddenObjectsWorld* world = World();
    C3DObject* quad = world && world->m_pStars ? world->m_pStars->m_pStarObject : nullptr;
    if (!quad)
        return;
    const WorldData* wd = m_pWorldData;
    quad->ResetMatrixPointer();
    // The identity takes the place of the scene matrix, because the icon is placed in screen
    // pixels and must not follow the level's pan and zoom.
    quad->Identity();
    const CVector3 point(wd->m_wRealWidth / 2.0f, y, 0.0f);
    quad->SetPosition(&point);
    const PlatformInfo* platform = GetPlatformInfo(wd->m_pGameData->m_nPlatform);
    // A platform that is not known is treated like one outside the embedded group and gets the
    // icon at double size.
    if (!platform || platform->m_nGroup != PLATFORM_GROUP_EMBEDDED)
        quad->Scale(2.0f);
    quad->SetColor(WHITE);
    quad->RenderGroup(0);
}

void CLevel::RenderTutorialPage()
{
    const WorldData* wd = m_pWorldData;
    const GameData* gd = wd->m_pGameData;
    RenderTutorialIcon(0.4f * wd->m_wRealHeight);
    const CHiddenObjectsWorld* world = World();
    CVorelFont* font = world ? world->m_pMainFont : nullptr;
    if (!font || !world->m_pPopupTextTuto)
        return;
    // The page holds its two parts split by '$': the first above the icon, the second below.
    const char16_t* page = world->m_pPopupTextTuto->m_wszPage;
    const char16_t dollar = gd->m_aSymbols[SYMBOL_FORMAT];
    char16_t part[POPUP_TEXT_CHARS];
    // The top byte is replaced by 255, so the text is opaque whatever alpha the colour setting
    // holds.
    const uint32_t color = (gd->m_nTextColor & 0x00FFFFFFu) | 0xFF000000u;
    // On a screen 768 high the parts are placed at 115.2 and 384, around the icon at 307.2.
    const float ys[2] = {0.15f * wd->m_wRealHeight, 0.5f * wd->m_wRealHeight};
    const char16_t* at = page;
    for (int k = 0; k < 2; ++k) {
        size_t n = 0;
        // One place is kept for the closing zero, so a part longer than the buffer is cut.
        while (at[n] && at[n] != dollar && n + 1 < POPUP_TEXT_CHARS)
            ++n;
        std::copy(at, at + n, part);
        part[n] = 0;
        const CVector3 position(0.0f, ys[k], 0.0f);
        CVector3 end;
        font->DrawText(&end, part, &position, FONT_CENTER_SCREEN_X, color, gd->m_vGameFontSize.x, gd->m_vGameFontSize.y,
                       nullptr, nullptr, 0);
        // Without the sign there is no second part, and stepping on would read past the end of the
        // page.
        if (at[n] != dollar)
            break;
        at += n + 1;
    }
}

void CLevel::RenderTutorialPopup()
{
    const CHiddenObjectsWorld* world = World();
    if (world && world->m_pPopupTextTuto)
        world->m_pPopupTextTuto->RenderText();
}

void CLevel::RenderTutorialReward(bool reward)
{
    const CHiddenObjectsWorld* world = World();
    CVorelFont* font = world ? world->m_pMainFont : nullptr;
    if (!font || !world->m_pPopupTextTuto)
        return;
    const GameData* gd = m_pWorldData->m_pGameData;
    const char16_t symbol = gd->m_aSymbols[SYMBOL_FORMAT];
    // The reward's line shows only when the view gives hints.
    char16_t text[POPUP_TEXT_CHARS];
    size_t n = 0;
    // With the reward each sign becomes a line break and the page is drawn whole; without it the
    // text ends at the first sign. One place is kept for the closing zero.
    for (const char16_t* at = world->m_pPopupTextTuto->m_wszPage; *at && n + 1 < POPUP_TEXT_CHARS; ++at) {
        if (*at != symbol)
            text[n++] = *at;
        else if (reward)
            text[n++] = u'\n';
        else
            break;
    }
    text[n] = 0;
    const CVector3 origin(0.0f, 0.0f, 0.0f);
    CVector3 end;
    font->DrawText(&end, text, &origin, FONT_DEFAULT_FLAGS, gd->m_nTextColor | 0xFF000000u, gd->m_vGameFontSize.x,
                   gd->m_vGameFontSize.y, nullptr, nullptr, 0);
}

// ---------------------------------------------------------------------------------------------
// The text queue and the intro text

int32_t CLevel::FrontMessage() const { return m_nMessageCount ? m_pMessages[0] : -1; }

void CLevel::PopMessage()
{
    // An empty queue may have no array, and lowering a count of zero would wrap it to a huge
    // number.
    if (m_nMessageCount == 0)
        return;
    // The front is at index 0, so the rest moves down by one: 5, 8, 9 becomes 8, 9. The ranges
    // overlap, which this copy allows because the target begins before the source.
    std::copy(m_pMessages.get() + 1, m_pMessages.get() + m_nMessageCount, m_pMessages.get());
    --m_nMessageCount;
}

void CLevel::PushMessage(int32_t text)
{
    // Each push makes a new array one longer. When memory runs out the text is dropped and the
    // queue stays as it was.
    std::unique_ptr<int32_t[]> grown(new (std::nothrow) int32_t[m_nMessageCount + 1]);
    if (!grown)
        return;
    std::copy(m_pMessages.get(), m_pMessages.get() + m_nMessageCount, grown.get());
    grown[m_nMessageCount++] = text;
    m_pMessages = std::move(grown);
}

int32_t CLevel::GetIntroText(int32_t view)
{
    // A view of -1 means the current one. A text not yet shown becomes the remembered intro text;
    // a view without one, or with its text marked as shown, gives back the text remembered last,
    // which SaveState also stores.
    CLevelView* record = GetView(view == -1 ? m_nCurrentView : view);
    if (record && !record->m_IntroText.m_bShown && record->m_IntroText.m_nText != -1) {
        m_nIntroText = record->m_IntroText.m_nText;
        record->m_IntroText.MarkUsed();
    }
    return m_nIntroText;
}
