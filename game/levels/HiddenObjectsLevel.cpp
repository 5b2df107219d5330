/*
 * Runs the search for listed objects in a level's views, phase by phase, from loading the view
 * records to drawing. StartPhase fills the toolbar with the labels to find; a click marks an
 * element found and starts its fade. Move advances the fades and, once the toolbar is empty and
 * nothing is busy, goes on to the next phase, view or level. A clicked link element blocks further
 * clicks through m_nLinkElement until Move has carried it out. StartPhase fails on a phase with
 * nothing to find, and StartPhaseChain then tries the one after it.
 */
#include "game/levels/HiddenObjectsLevel.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/Format.h"
#include "core/Log.h"
#include "core/ProgressRecord.h"
#include "core/Random.h"
#include "core/StreamFields.h"
#include "core/WorldData.h"
#include "engine/render/3DObject.h"
#include "game/levels/Hint.h"
#include "game/levels/HudDrawing.h"
#include "game/levels/SceneActionCloseTooltip.h"
#include "game/levels/SceneActionDisable.h"
#include "game/levels/SceneActionEnable.h"
#include "game/levels/SceneActionHide.h"
#include "game/levels/SceneActionLink.h"
#include "game/levels/SceneActionOpenTooltip.h"
#include "game/levels/SceneActionPin.h"
#include "game/levels/SceneActionSetView.h"
#include "game/levels/SceneActionShow.h"
#include "game/levels/SceneActionTriggerTooltip.h"
#include "game/levels/ScreenLayeredTimer.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/SoundEntry.h"
#include "ui/text/VorelFont.h"

namespace {

constexpr int32_t OBJECT_TYPE_CO = 2; // collection objects feed the tooltips
constexpr int32_t OBJECT_TYPE_FX = 5;
// Both directions together, to test for or clear a fade whichever way it runs.
constexpr uint32_t FADES = ELEMENT_FADE_IN | ELEMENT_FADE_OUT;
constexpr float QUIZ_FADE_SPEED = 0.1f;
// Draws of a name to strike before the next one not struck is taken.
constexpr int SHUFFLE_STRIKE_TRIES = 64;

constexpr uint32_t COLLISION_OTHER = 0xFF808080u;
constexpr uint32_t COLLISION_UNLISTED = 0xFFC8C800u;
constexpr uint32_t COLLISION_LINK = 0xFFFF0000u;
constexpr uint32_t COLLISION_FADING = 0xFFFF9600u;
constexpr uint32_t COLLISION_LISTED = 0xFF00FF00u;
constexpr uint32_t COLLISION_ACTIVE = 0xFF0000FFu;

// PHASE_ENTER is not accepted here; CheckReferences allows it separately, and only for a link
// phase.
bool IsPhaseValue(int32_t phase)
{
    return (phase >= 0 && phase < PHASE_RECORDS) || phase == PHASE_ARROWS || phase == PHASE_QUIZ;
}

// The nine text records a view keeps in a profile beyond the base's: link, then start and done of
// phases 0 to 3.
template <class Fn> bool ForEachProfileText(CHiddenObjectsView& view, Fn fn)
{
    // Saving and loading both walk the texts through here, which keeps their order identical. The
    // first false from fn ends the walk.
    if (!fn(view.m_LinkText))
        return false;
    for (CLevelPhase& phase : view.m_aPhases)
        if (!fn(phase.m_StartText) || !fn(phase.m_DoneText))
            return false;
    return true;
}

// One link text plus a start and a done text for each of four phases: 1 + 4 x 2 = 9. LoadState
// sizes the remaining data with it, so it has to change together with ForEachProfileText.
constexpr uint32_t PROFILE_TEXTS_PER_VIEW = 9;

} // namespace

CHiddenObjectsLevel::CHiddenObjectsLevel(WorldData* worldData, int32_t index) : CLevel(worldData, index)
{
    m_nType = SCREEN_LEVEL_HIDDEN_OBJECTS;
    m_nKindIndex = 0;
}

RESULT CHiddenObjectsLevel::CreateViews() { return CreateViewsOf<CHiddenObjectsView>(); }

CLevelView* CHiddenObjectsLevel::GetView(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_pViews.size())
        return nullptr;
    return m_pViews[static_cast<size_t>(index)].get();
}

CLevelPhase* CHiddenObjectsLevel::PhaseRecord(int32_t phase)
{
    CHiddenObjectsView* view = HoView();
    // Null for a phase outside the recorded range as well as for a missing view, so callers also
    // use the result to tell whether the phase has a record at all.
    if (!view || phase < 0 || phase >= PHASE_RECORDS)
        return nullptr;
    return &view->m_aPhases[phase];
}

// ---- the level file ----

RESULT CHiddenObjectsLevel::LoadFromRaw(CStream* stream)
{
    // The base part comes first in the stream, and the loop below needs the view count. Fields are
    // then read one after the other in file order, so moving, adding or dropping a read shifts
    // everything behind it.
    if (CLevel::LoadFromRaw(stream) < 0)
        return ERR_FAILED;
    WorldData* wd = m_pWorldData;
    for (int32_t v = 0; v < m_nViewCount; ++v) {
        // The cast holds because CreateViews builds the views as CHiddenObjectsView.
        auto* view = static_cast<CHiddenObjectsView*>(GetView(v));
        if (!view)
            return ERR_FAILED;
        if (!ReadField(stream, view->m_nToolbarMaxVisible) || !ReadField(stream, view->m_nMaxToolbarIds) ||
            !ReadField(stream, view->m_nFirstPhase) || !ReadAction<CSceneActionLink>(wd, stream, view->m_pLinkAction) ||
            !ReadField(stream, view->m_nLinkView) || !ReadField(stream, view->m_nLinkLevel) ||
            !ReadField(stream, view->m_nLinkPhase) || !ReadViewText(stream, view->m_LinkText) ||
            !ReadAction<CSceneActionPin>(wd, stream, view->m_pPinAction))
            return ERR_FAILED;
        for (CLevelPhase& phase : view->m_aPhases) {
            if (!ReadViewText(stream, phase.m_StartText) || !ReadViewText(stream, phase.m_DoneText) ||
                !ReadField(stream, phase.m_bShuffle) || !ReadField(stream, phase.m_nExtraSeconds) ||
                !ReadField(stream, phase.m_bGhosts) || !ReadField(stream, phase.m_nView) ||
                !ReadField(stream, phase.m_nLevel) || !ReadField(stream, phase.m_nNextPhase) ||
                !ReadAction<CSceneActionCloseTooltip>(wd, stream, phase.m_pCloseTooltip) ||
                !ReadAction<CSceneActionOpenTooltip>(wd, stream, phase.m_pOpenTooltip))
                return ERR_FAILED;
        }
        if (!ReadField(stream, view->m_nGhostClickSound) || !ReadField(stream, view->m_nQuizQuestion) ||
            !ReadField(stream, view->m_nQuizLayout))
            return ERR_FAILED;
        for (CQuizAnswer& answer : view->m_aAnswers) {
            // The file holds the text before the right flag.
            if (!ReadField(stream, answer.m_nAnswerText) || !ReadField(stream, answer.m_bCorrect))
                return ERR_FAILED;
            for (int b = 0; b < 2; ++b) {
                CQuizBranch& branch = answer.m_aBranch[b];
                if (!ReadField(stream, branch.m_nMessage))
                    return ERR_FAILED;
                // Branch 0 belongs to a correct answer and branch 1 to a wrong one. The file holds
                // the six actions for branch 1 in any case, but for branch 0 only if the answer is
                // correct; otherwise the message is followed directly by view, level and sound.
                // This is why m_bCorrect has to be read before the branches.
                if (b == 1 || answer.m_bCorrect) {
                    auto& a = branch.m_aActions;
                    if (!ReadAction<CSceneActionTriggerTooltip>(wd, stream, a[BRANCH_TRIGGER_TOOLTIP]) ||
                        !ReadAction<CSceneActionShow>(wd, stream, a[BRANCH_SHOW]) ||
                        !ReadAction<CSceneActionHide>(wd, stream, a[BRANCH_HIDE]) ||
                        !ReadAction<CSceneActionDisable>(wd, stream, a[BRANCH_DISABLE]) ||
                        !ReadAction<CSceneActionEnable>(wd, stream, a[BRANCH_ENABLE]) ||
                        !ReadAction<CSceneActionSetView>(wd, stream, a[BRANCH_SET_VIEW]))
                        return ERR_FAILED;
                }
                if (!ReadField(stream, branch.m_nView) || !ReadField(stream, branch.m_nLevel) ||
                    !ReadField(stream, branch.m_nSound))
                    return ERR_FAILED;
            }
        }
        for (uint16_t& sound : view->m_anClickSounds)
            if (!ReadField(stream, sound))
                return ERR_FAILED;
        for (uint16_t& sound : view->m_anAllFoundSounds)
            if (!ReadField(stream, sound))
                return ERR_FAILED;
    }
    return 0;
}

RESULT CHiddenObjectsLevel::CheckReferences()
{
    if (CLevel::CheckReferences() < 0)
        return ERR_FAILED;
    for (int32_t v = 0; v < m_nViewCount; ++v) {
        auto* view = static_cast<CHiddenObjectsView*>(GetView(v));
        if (!view)
            return ERR_FAILED;
        if (!IsPhaseValue(view->m_nFirstPhase))
            return Refuse(u"view", v, u"first phase");
        // A link may also name PHASE_ENTER, which OnLinkObjectDone takes as a restart of the
        // current phase. A first or next phase may not.
        if (!IsPhaseValue(view->m_nLinkPhase) && view->m_nLinkPhase != PHASE_ENTER)
            return Refuse(u"view", v, u"link phase");
        if (!IsViewTarget(view->m_nLinkView))
            return Refuse(u"view", v, u"link view");
        if (!IsLevelTarget(view->m_nLinkLevel))
            return Refuse(u"view", v, u"link level");
        if (CheckAction(view->m_pLinkAction.get(), v, u"link action") < 0 ||
            CheckAction(view->m_pPinAction.get(), v, u"pin action") < 0)
            return ERR_FAILED;
        for (const CLevelPhase& phase : view->m_aPhases) {
            if (!IsPhaseValue(phase.m_nNextPhase))
                return Refuse(u"view", v, u"next phase");
            if (!IsViewTarget(phase.m_nView))
                return Refuse(u"view", v, u"phase view");
            if (!IsLevelTarget(phase.m_nLevel))
                return Refuse(u"view", v, u"phase level");
            if (CheckAction(phase.m_pCloseTooltip.get(), v, u"phase CloseTooltip") < 0 ||
                CheckAction(phase.m_pOpenTooltip.get(), v, u"phase OpenTooltip") < 0)
                return ERR_FAILED;
        }
        for (const CQuizAnswer& answer : view->m_aAnswers)
            for (const CQuizBranch& branch : answer.m_aBranch) {
                if (!IsViewTarget(branch.m_nView))
                    return Refuse(u"view", v, u"quiz branch view");
                if (!IsLevelTarget(branch.m_nLevel))
                    return Refuse(u"view", v, u"quiz branch level");
                for (const auto& action : branch.m_aActions)
                    if (CheckAction(action.get(), v, u"quiz branch action") < 0)
                        return ERR_FAILED;
            }
    }
    return 0;
}

// ---- profile records ----

RESULT CHiddenObjectsLevel::SaveState(CStream* stream)
{
    if (CLevel::SaveState(stream) < 0)
        return ERR_FAILED;
    // LoadState reads these in the same order. The view count goes along so that it can refuse a
    // record made for a different number of views.
    if (!WriteField(stream, m_nLinkElement) || !WriteField(stream, m_bRestoring) || !WriteField(stream, m_bLinkShown) ||
        !WriteField(stream, m_nViewCount))
        return ERR_FAILED;
    for (int32_t v = 0; v < m_nViewCount; ++v) {
        auto* view = static_cast<CHiddenObjectsView*>(GetView(v));
        if (!view || !ForEachProfileText(*view, [&](CViewText& text) { return WriteViewText(stream, text); }))
            return ERR_FAILED;
    }
    return 0;
}

RESULT CHiddenObjectsLevel::LoadState(CStream* stream, int32_t version)
{
    // The choice is not among the fields saved by this class, so a loaded level starts without
    // one.
    m_nQuizChoice = QUIZ_NO_CHOICE;
    if (CLevel::LoadState(stream, version) < 0)
        return ERR_FAILED;
    // Read into locals first: the members are set only after the checks and the texts have
    // succeeded. The texts themselves go straight into the views.
    int32_t link = -1;
    uint8_t restoring = 0;
    uint8_t linkShown = 1;
    int32_t views = 0;
    if (!ReadField(stream, link) || !ReadField(stream, restoring) || !ReadField(stream, linkShown) ||
        !ReadField(stream, views))
        return ERR_FAILED;
    // The link element indexes the elements in Move; only this level's views can be read.
    if ((link != -1 && (link < 0 || static_cast<uint32_t>(link) >= m_nElements)) || views != m_nViewCount)
        return ERR_FAILED;
    // Tested before the loop so that a record cut short is refused before any of these texts is
    // overwritten. Two views, for example, need 2 x 9 = 18 texts of VIEW_TEXT_BYTES each.
    if (stream->Remaining() < static_cast<uint64_t>(views) * PROFILE_TEXTS_PER_VIEW * VIEW_TEXT_BYTES)
        return ERR_FAILED;
    for (int32_t v = 0; v < views; ++v) {
        auto* view = static_cast<CHiddenObjectsView*>(GetView(v));
        if (!view || !ForEachProfileText(*view, [&](CViewText& text) { return ReadViewText(stream, text); }))
            return ERR_FAILED;
    }
    m_nLinkElement = link;
    m_bRestoring = restoring;
    m_bLinkShown = linkShown;
    return 0;
}

RESULT CHiddenObjectsLevel::LoadCurrent(CStream* stream, int32_t version)
{
    if (CLevel::LoadCurrent(stream, version) < 0)
        return ERR_FAILED;
    // A level restored in the middle of the quiz sets it up again and fades it in from 0, just as
    // StartPhase does.
    if (m_nPhase == PHASE_QUIZ && HasQuiz()) {
        m_fAnimation = 0.0f;
        SetupQuiz();
    }
    return 0;
}

// ---- phases ----

bool CHiddenObjectsLevel::IsCandidate(const CScreenElement& element, int32_t phase) const
{
    // Element types and phase numbers share one numbering, so a phase picks its objects by type.
    // Link elements can be clicked but are not counted or listed, and a phase holding nothing else
    // is therefore treated as empty.
    const uint32_t f = element.m_dwFlags;
    return element.m_nType == phase && (f & ELEMENT_ACTIVE) && !(f & ELEMENT_FOUND) && !(f & ELEMENT_LINK);
}

int32_t CHiddenObjectsLevel::CountCandidates(int32_t phase) const
{
    int32_t n = 0;
    for (uint32_t i = 0; i < m_nElements; ++i)
        n += IsCandidate(m_pElements[i], phase) ? 1 : 0;
    return n;
}

void CHiddenObjectsLevel::QueueText(CViewText& text, bool stoppable)
{
    // A text is queued once, and an id of -1 means there is none. Stoppable texts are also held
    // back while m_bStopped is set, which keeps the done text of a phase quiet when a link cuts it
    // short.
    if (text.m_bShown || text.m_nText == -1 || (stoppable && m_bStopped))
        return;
    PushMessage(text.m_nText);
    text.MarkUsed();
}

void CHiddenObjectsLevel::FillToolbar(const CHiddenObjectsView& view, int32_t phase)
{
    // Works in three steps: collect the distinct labels, strike some at random if the phase
    // shuffles and there are more than the limit, then add the rest in random slot order. Without
    // shuffling the labels are added in the order they were met.
    CHiddenObjectsWorld* world = World();
    CToolbar* toolbar = world ? world->m_pToolbar : nullptr;
    // Distinct label ids in the layered order, each with the number of candidates carrying it.
    std::vector<std::pair<int32_t, int32_t>> ids;
    for (uint32_t k = 0; k < m_nElements; ++k) {
        // Without an order array the elements are taken by index. An order entry past the last
        // element is skipped.
        const uint32_t i = m_pOrder ? m_pOrder[k] : k;
        if (i >= m_nElements || !IsCandidate(m_pElements[i], phase))
            continue;
        const int32_t label = m_pElements[i].m_nLabel;
        auto it = std::find_if(ids.begin(), ids.end(), [label](const auto& id) { return id.first == label; });
        if (it == ids.end())
            ids.emplace_back(label, 1);
        else
            ++it->second;
    }
    const bool animate = !view.m_bNoToolbar;
    auto add = [&](const std::pair<int32_t, int32_t>& id) {
        // A label carried by three candidates is added three times.
        for (int32_t c = 0; toolbar && c < id.second; ++c)
            toolbar->AddItem(id.first, animate);
    };
    const CLevelPhase& record = view.m_aPhases[phase];
    if (!record.m_bShuffle) {
        for (const auto& id : ids)
            add(id);
    } else {
        const auto count = static_cast<uint32_t>(ids.size());
        const GameData* gd = m_pWorldData->m_pGameData;
        // The developer mode keeps all names. The lower bound of 1 matters: a limit of 0 would
        // strike every name and leave the toolbar empty, which Move takes as the end of the phase,
        // and a negative one would turn into a huge unsigned number.
        const uint32_t limit =
            gd && gd->m_bDeveloper ? count : static_cast<uint32_t>(std::max(view.m_nMaxToolbarIds, 1));
        std::vector<bool> struck(count, false);
        // Strikes count - limit names: with ten labels and a limit of six, left runs from 10 to 7
        // and four go. As the limit is at least 1 whenever there are labels, one not struck yet
        // remains in each round, so the inner search ends.
        for (uint32_t left = count; left > limit; --left) {
            // A generator that repeats itself must not hold the frame: after a bounded number of
            // draws the next name not struck yet goes.
            uint32_t idx = RandomIndex(m_pWorldData, count);
            for (int tries = 1; struck[idx]; ++tries)
                idx = tries < SHUFFLE_STRIKE_TRIES ? RandomIndex(m_pWorldData, count) : (idx + 1) % count;
            struck[idx] = true;
        }
        // Slots held, by slot number; the limit may exceed the ids, so only taken slots are kept.
        std::map<uint32_t, uint32_t> slots;
        for (uint32_t i = 0; i < count; ++i) {
            if (struck[i])
                continue;
            // A taken slot is swapped for the lowest free one below it, or else the next free one
            // above. With slots 0 and 2 taken, a draw of 2 gives 1; with 0, 1 and 2 taken, it
            // gives 3.
            uint32_t s = RandomIndex(m_pWorldData, limit);
            if (slots.contains(s)) {
                uint32_t below = 0;
                while (below < s && slots.contains(below))
                    ++below;
                if (below < s) {
                    s = below;
                } else {
                    while (slots.contains(s))
                        ++s;
                }
            }
            slots[s] = i;
        }
        // The map is walked by rising slot number, which is what turns the random slots into the
        // order of the names.
        for (const auto& slot : slots)
            add(ids[slot.second]);
    }
    if (toolbar) {
        toolbar->RefreshTexts();
        // Counts distinct labels, not items: one label added three times is still centred. Struck
        // labels remain in ids and are counted too.
        toolbar->m_bCentre = ids.size() == 1 || view.m_nToolbarMaxVisible == 1;
    }
}

RESULT CHiddenObjectsLevel::StartPhase(int32_t phase)
{
    // Until m_nPhase is assigned below, it still names the phase being left, whose done text and
    // tooltip actions are due first. A phase refused for lack of a quiz or of candidates has
    // already become the current one, and StartPhaseChain relies on this when it asks GetNextPhase
    // for the one after it.
    CHiddenObjectsView* view = HoView();
    if (!view || CLevel::StartPhase(phase) < 0)
        return ERR_FAILED;
    m_nLinkElement = -1;
    m_bLinkShown = 1;
    int32_t next = phase;
    // PHASE_ENTER is only a request: it runs the view's link and pin actions and is replaced by
    // the view's first phase. No phase is being left, so no done text is queued.
    if (phase == PHASE_ENTER) {
        Run(view->m_pLinkAction, -1);
        Run(view->m_pPinAction, -1);
        next = view->m_nFirstPhase;
    } else if (CLevelPhase* current = PhaseRecord(m_nPhase)) {
        QueueText(current->m_DoneText, true);
        Run(current->m_pCloseTooltip, -1);
        Run(current->m_pOpenTooltip, -1);
    }
    m_nPhase = next;
    const GameData* gd = m_pWorldData->m_pGameData;
    CLevelPhase* record = PhaseRecord(next);
    // Has to follow the change of m_nPhase, since StartTimer counts the candidates of the current
    // phase.
    if (gd && gd->m_nMode == MODE_TIMED)
        StartTimer(record ? record->m_nExtraSeconds : 0);
    if (record)
        QueueText(record->m_StartText, false);
    CHiddenObjectsWorld* world = World();
    if (CToolbar* toolbar = world ? world->m_pToolbar : nullptr) {
        // Emptied ahead of the quiz and arrows branches, which return without filling it, so that
        // no names of the last phase stay behind.
        toolbar->Clear();
        toolbar->m_nMaxVisible = view->m_nToolbarMaxVisible;
        toolbar->m_fSpeedFactor = view->m_fToolbarSpeed;
    }
    m_bStopped = 0;
    if (next == PHASE_QUIZ) {
        if (!HasQuiz())
            return ERR_FAILED;
        if (world)
            world->EaseCameraToTopLeft();
        m_fAnimation = 0.0f;
        SetupQuiz();
        return 0;
    }
    if (next == PHASE_ARROWS) {
        // The camera is moved only when the arrows follow another phase, not when the view opens
        // with them.
        if (phase != PHASE_ENTER && world)
            world->EaseCameraToBottomLeft();
        return 0;
    }
    // An empty phase must fail here: its toolbar would have no names, and the chain can move on to
    // the next phase at once.
    if (!record || CountCandidates(next) == 0)
        return ERR_FAILED;
    FillToolbar(*view, next);
    return 0;
}

int32_t CHiddenObjectsLevel::GetNextPhase()
{
    // The quiz has no record to name a successor, so the arrows phase follows it.
    if (m_nPhase == PHASE_QUIZ)
        return PHASE_ARROWS;
    const CLevelPhase* record = PhaseRecord(m_nPhase);
    return record ? record->m_nNextPhase : PHASE_ARROWS;
}

void CHiddenObjectsLevel::StartPhaseChain(int32_t phase)
{
    // Empty phases can name each other as next, say 0 leads to 1 and 1 back to 0. The limit on
    // failures breaks such a circle and settles on the arrows phase.
    for (int failed = 0; StartPhase(phase) < 0;) {
        if (++failed >= PHASE_FALL_THROUGH_LIMIT) {
            StartPhase(PHASE_ARROWS);
            return;
        }
        phase = GetNextPhase();
    }
}

void CHiddenObjectsLevel::PlayExitSoundTo(int32_t level)
{
    CHiddenObjectsView* view = HoView();
    if (!view || !view->m_pExitSounds)
        return;
    // The exit sounds run parallel to the exits, so the index of the first exit leading to the
    // level also picks the sound. If no exit leads there, nothing is played.
    for (uint32_t e = 0; e < m_nExitCount; ++e)
        if (m_pExits[e].m_nTarget == level) {
            PlaySound(view->m_pExitSounds[e], true);
            return;
        }
}

void CHiddenObjectsLevel::MarkSound(uint16_t sound)
{
    GameData* gd = m_pWorldData->m_pGameData;
    if (!gd || !gd->m_pSounds || !IsSound(sound))
        return;
    SoundEntry& entry = gd->m_pSounds[sound];
    // An unloaded sound keeps its state, because marking it would hide that it is not loaded.
    if (entry.m_nState != SOUND_STATE_UNLOADED)
        entry.m_nState = SOUND_STATE_MARKED;
}

void CHiddenObjectsLevel::GoToLevelOrEnd(int32_t level)
{
    CHiddenObjectsWorld* world = World();
    if (!world)
        return;
    // The number one past the last level stands for the end of the game: with 12 levels, a target
    // of 12 ends it, while 11 goes to GoToLevel.
    if (static_cast<uint32_t>(level) == world->m_nLevelCount)
        OnGameEnd();
    else
        world->GoToLevel(level);
}

RESULT CHiddenObjectsLevel::AdvancePhase(bool enter, const CLevelPhase* record)
{
    if (enter) {
        StartPhaseChain(PHASE_ENTER);
        return 0;
    }
    CHiddenObjectsWorld* world = World();
    // Move asks every frame while the phase is over; once a change is under way it waits.
    if (world && world->IsLevelChangePending())
        return 0;
    // A target level comes before a target view, and either comes before the next phase; -1 means
    // no target.
    if (record && record->m_nLevel != -1) {
        PlayExitSoundTo(record->m_nLevel);
        if (CLevelPhase* current = PhaseRecord(m_nPhase))
            QueueText(current->m_DoneText, true);
        const GameData* gd = m_pWorldData->m_pGameData;
        if (gd && gd->m_nMode == MODE_TIMED)
            StartTimer(0);
        GoToLevelOrEnd(record->m_nLevel);
    } else if (record && record->m_nView != -1) {
        if (world)
            world->GoToView(record->m_nView);
    } else {
        StartPhaseChain(GetNextPhase());
    }
    return 0;
}

// ---- each frame ----

void CHiddenObjectsLevel::StartFade(CScreenElement& element)
{
    // Turns the element's state round: a shown one fades out from 1, a hidden one fades in from 0.
    // The opposite flag is cleared so that the two fades do not run against each other.
    // ELEMENT_SHOWN itself changes only when UpdateObjectFades reaches the end.
    if (element.m_dwFlags & ELEMENT_SHOWN) {
        element.m_dwFlags = (element.m_dwFlags & ~ELEMENT_FADE_IN) | ELEMENT_FADE_OUT;
        element.m_fAlpha = 1.0f;
    } else {
        element.m_dwFlags = (element.m_dwFlags & ~ELEMENT_FADE_OUT) | ELEMENT_FADE_IN;
        element.m_fAlpha = 0.0f;
    }
}

RESULT CHiddenObjectsLevel::UpdateObjectFades()
{
    const GameData* gd = m_pWorldData->m_pGameData;
    // A full fade takes 1 / step frames, so a step of 0.25 needs four. Without game data the step
    // is 0 and fades stand still.
    const float step = static_cast<float>(m_pWorldData->m_dTimeFactor) * (gd ? gd->m_fObjectsFadeOutSpeed : 0.0f);
    bool faded = false;
    for (uint32_t i = 0; i < m_nElements; ++i) {
        CScreenElement& e = m_pElements[i];
        if (e.m_nType == OBJECT_TYPE_AO)
            continue;
        if ((e.m_dwFlags & ELEMENT_FADE_OUT) && e.m_fAlpha > 0.0f) {
            faded = true;
            e.m_fAlpha -= step;
            if (e.m_fAlpha <= 0.0f) {
                e.m_fAlpha = 0.0f;
                // The shown flag falls only now, at alpha 0; clearing both fade flags as well
                // leaves the element at rest.
                e.m_dwFlags &= ~(ELEMENT_SHOWN | FADES);
            }
        } else if ((e.m_dwFlags & ELEMENT_FADE_IN) && e.m_fAlpha < 1.0f) {
            faded = true;
            e.m_fAlpha += step;
            if (e.m_fAlpha >= 1.0f) {
                e.m_fAlpha = 1.0f;
                e.m_dwFlags = (e.m_dwFlags | ELEMENT_SHOWN) & ~FADES;
            }
        }
    }
    // 3 tells Move to wait before it advances the phase or carries out a link. The frame that
    // completes a fade still returns 3, so Move goes on one frame later. With the toolbar hidden,
    // fades hold nothing up.
    return faded && !IsToolbarHidden() ? 3 : 0;
}

RESULT CHiddenObjectsLevel::UpdateQuizFade()
{
    // At a time factor of 1 the animation gains 0.1 per frame and is complete after about ten. The
    // result of the object fades is dropped, so they do not hold up the quiz.
    m_fAnimation = std::min(1.0f, m_fAnimation + static_cast<float>(m_pWorldData->m_dTimeFactor) * QUIZ_FADE_SPEED);
    UpdateObjectFades();
    return 0;
}

RESULT CHiddenObjectsLevel::Move()
{
    RESULT result = 0;
    if ((m_nPhase >= 0 && m_nPhase < PHASE_RECORDS) || m_nPhase == PHASE_ARROWS)
        result = UpdateObjectFades();
    else if (m_nPhase == PHASE_QUIZ)
        result = UpdateQuizFade();

    CHiddenObjectsWorld* world = World();
    CToolbar* toolbar = world ? world->m_pToolbar : nullptr;
    const bool idle = world && world->m_nLevelBusy == 0 && world->m_nTooltipBusy == 0;
    // An empty toolbar ends the phase, not the finding of each candidate: objects whose names were
    // struck by the shuffle need not be found.
    if (idle && result == 0 && m_nPhase != PHASE_ARROWS && m_nPhase != PHASE_QUIZ && toolbar &&
        toolbar->m_listItems.empty() && !m_bTimeOut) {
        // Kept because AdvancePhase may already change m_nPhase, while the tooltip check concerns
        // the phase that has just ended.
        const int32_t ended = m_nPhase;
        AdvancePhase(false, PhaseRecord(ended));
        if (ended == OBJECT_TYPE_CO)
            CheckTooltipsDone();
    }
    // OnClick ignores clicks while this is set, so they are accepted again as soon as the fades no
    // longer hold the level.
    if (result != 3)
        m_bRestoring = 0;
    // A link first returns to the state it had when clicked. One that was shown has faded out by
    // now, so it is faded in again and the method returns; when that fade is over, neither test
    // applies and the link is carried out. A hidden one goes the other way round.
    if (result != 3 && m_nLinkElement >= 0 && static_cast<uint32_t>(m_nLinkElement) < m_nElements) {
        CScreenElement& link = m_pElements[m_nLinkElement];
        const bool shown = (link.m_dwFlags & ELEMENT_SHOWN) != 0;
        if (m_bLinkShown && !shown) {
            link.m_dwFlags = (link.m_dwFlags & ~ELEMENT_FADE_OUT) | ELEMENT_FADE_IN;
            link.m_fAlpha = 0.0f;
            return result;
        }
        if (!m_bLinkShown && shown) {
            link.m_dwFlags = (link.m_dwFlags & ~ELEMENT_FADE_IN) | ELEMENT_FADE_OUT;
            link.m_fAlpha = 1.0f;
            return result;
        }
        // Makes the link clickable again, as the click had marked it found.
        link.m_dwFlags = (link.m_dwFlags | ELEMENT_ACTIVE) & ~ELEMENT_FOUND;
        const int32_t element = m_nLinkElement;
        OnLinkObjectDone(element);
        m_nLinkElement = -1;
    }
    return result;
}

bool CHiddenObjectsLevel::IsLinkLeaving()
{
    // True only between the click on a link and its completion, and only if the link leads to a
    // level or view rather than to a phase.
    const CHiddenObjectsView* view = m_nLinkElement != -1 ? HoView() : nullptr;
    return view && (view->m_nLinkLevel != -1 || view->m_nLinkView != -1);
}

void CHiddenObjectsLevel::OnLinkObjectDone(int32_t element)
{
    CHiddenObjectsView* view = HoView();
    if (!view)
        return;
    if (view->m_LinkText.m_nText != -1) {
        PushMessage(view->m_LinkText.m_nText);
        view->m_LinkText.MarkUsed();
    }
    // Set before the phase changes, so that StartPhase and OnLeaveView hold back their stoppable
    // texts. StartPhase clears it again.
    m_bStopped = 1;
    CHiddenObjectsWorld* world = World();
    // A target level comes before a target view, and the link phase counts only if both are -1.
    if (view->m_nLinkLevel != -1) {
        if (!world || !world->IsLevelChangePending())
            GoToLevelOrEnd(view->m_nLinkLevel);
    } else if (view->m_nLinkView != -1) {
        // Compared before GoToView is called, since that call may change the current view.
        const bool same = view->m_nLinkView == m_nCurrentView;
        if (world && !world->IsLevelChangePending())
            world->GoToView(view->m_nLinkView);
        if (same)
            m_bRestoring = RestoreFound(m_nPhase, element) ? 1 : 0;
    } else if (view->m_nLinkPhase == PHASE_ENTER) {
        // RestoreFound has to run first, because StartPhase refuses a phase that has no candidates
        // left.
        m_bRestoring = RestoreFound(m_nPhase, element) ? 1 : 0;
        StartPhase(m_nPhase);
    } else {
        StartPhaseChain(view->m_nLinkPhase);
    }
}

// ---- clicks and hints ----

RESULT CHiddenObjectsLevel::OnClick(float x, float y)
{
    // Returning 0 reports the click as handled, so it is swallowed while objects are being
    // restored or a link is under way.
    if (m_bRestoring || m_nLinkElement != -1)
        return 0;
    if (m_nPhase == PHASE_QUIZ)
        return ERR_FAILED;
    if (CLevel::OnClick(x, y) == 0)
        return 0;
    CHiddenObjectsView* view = HoView();
    if (!view)
        return ERR_FAILED;
    CHiddenObjectsWorld* world = World();
    CToolbar* toolbar = world ? world->m_pToolbar : nullptr;
    const CLevelPhase* record = PhaseRecord(m_nPhase);
    const bool ghosts = record && record->m_bGhosts;
    // Runs from the last element to the first because groups are drawn in rising order, so within
    // a layer the one drawn on top gets the click. The decrement inside the test lets the unsigned
    // index reach 0 and still end, and skips the loop when there are no elements.
    for (uint32_t k = m_nElements; k-- > 0;) {
        CScreenElement& e = m_pElements[k];
        const uint32_t f = e.m_dwFlags;
        if (!(f & ELEMENT_ACTIVE) || (f & ELEMENT_FOUND))
            continue;
        const bool ghost = e.m_nType == OBJECT_TYPE_GO && record && ghosts;
        if (e.m_nType != m_nPhase && !ghost)
            continue;
        const bool link = (f & ELEMENT_LINK) != 0;
        // An object can be found only while its name shows in the toolbar. Links and ghosts have
        // no name there and are let through.
        if (!link && !ghost && !(toolbar && toolbar->IsItemShown(e.m_nLabel)))
            continue;
        if (HitTestElement(k, x, y) < 0)
            continue;
        // A ghost only fades and plays its sound: it touches neither the toolbar nor the tooltips,
        // so it does not bring the phase closer to its end.
        if (ghost) {
            PlaySound(view->m_nGhostClickSound, false);
            StartFade(e);
            e.m_dwFlags |= ELEMENT_FOUND;
            return 0;
        }
        if (m_nPhase >= 0 && m_nPhase < PHASE_RECORDS)
            PlaySound(view->m_anClickSounds[m_nPhase], false);
        if (link) {
            // Remembers the state from before the fade, which Move needs to bring the link back to
            // it.
            m_bLinkShown = (f & ELEMENT_SHOWN) ? 1 : 0;
            StartFade(e);
            e.m_dwFlags |= ELEMENT_FOUND;
            m_nLinkElement = static_cast<int32_t>(k);
            return 0;
        }
        StartFade(e);
        e.m_dwFlags |= ELEMENT_FOUND;
        if (e.m_nType == OBJECT_TYPE_CO && world)
            for (uint32_t t = 0; world->m_ppTooltips && t < world->m_nTooltipCount; ++t)
                if (world->m_ppTooltips[t])
                    world->m_ppTooltips[t]->Trigger(m_nIndex, static_cast<int32_t>(k));
        if (toolbar) {
            // With the toolbar's animation the last names may still be leaving: the phase is
            // found all the same.
            const bool emptied = toolbar->RemoveItem(e.m_nLabel, !view->m_bNoToolbar);
            if ((emptied || !toolbar->HasNamesToFind()) && m_nPhase < PHASE_RECORDS)
                PlaySound(view->m_anAllFoundSounds[m_nPhase], false);
        }
        return 0;
    }
    return ERR_FAILED;
}

void CHiddenObjectsLevel::UseHint()
{
    CLevel::UseHint();
    CHiddenObjectsWorld* world = World();
    CToolbar* toolbar = world ? world->m_pToolbar : nullptr;
    if (!toolbar)
        return;
    // Only objects whose names are showing qualify, as a click on another one would have no
    // effect. If there are none, the base's part of the hint has already run, but no effect starts
    // here.
    std::vector<uint32_t> listed;
    for (uint32_t i = 0; i < m_nElements; ++i) {
        const CScreenElement& e = m_pElements[i];
        if (e.m_nType == m_nPhase && (e.m_dwFlags & ELEMENT_ACTIVE) && !(e.m_dwFlags & ELEMENT_FOUND) &&
            toolbar->IsItemShown(e.m_nLabel))
            listed.push_back(i);
    }
    if (listed.empty())
        return;
    const CScreenElement& chosen = m_pElements[listed[RandomIndex(m_pWorldData, static_cast<uint32_t>(listed.size()))]];
    const GameData* gd = m_pWorldData->m_pGameData;
    if (gd && gd->m_bDeveloper)
        toolbar->HighlightItem(chosen.m_nLabel);
    if (world->m_pHint)
        world->m_pHint->StartEffect(chosen.m_vCenter);
    // Only the half in which the object lies decides the height: with a real height of 768 the
    // middle is 384, so a centre at 500 gives 65535 and one at 300 gives -65535, far past either
    // edge.
    const float below = chosen.m_vCenter.y > m_pWorldData->m_wRealHeight * 0.5f ? 65535.0f : -65535.0f;
    world->SetCameraTarget(CVector3{chosen.m_vCenter.x, below, 0.0f}, -1.0f);
}

bool CHiddenObjectsLevel::IsHintChargePaused()
{
    CHiddenObjectsView* view = HoView();
    CHiddenObjectsWorld* world = World();
    // With no visible names there is nothing a hint could point to, so the charge waits.
    const bool none = !world || !world->m_pToolbar || world->m_pToolbar->m_nVisibleItems == 0;
    return (view && view->m_bNoMenubar) || none;
}

// The arrows phase rules out using a hint, but does not by itself pause the charging.
bool CHiddenObjectsLevel::IsHintDisabled() { return IsHintChargePaused() || m_nPhase == PHASE_ARROWS; }

// ---- timed mode ----

void CHiddenObjectsLevel::StartTimer(int32_t extraSeconds)
{
    CLevel::StartTimer(extraSeconds);
    // Counts the candidates of the phase, including those whose names the shuffle struck. Outside
    // the recorded phases it is 0 and no countdown starts.
    const int32_t n = m_nPhase >= 0 && m_nPhase < PHASE_RECORDS ? CountCandidates(m_nPhase) : 0;
    CHiddenObjectsWorld* world = World();
    const GameData* gd = m_pWorldData->m_pGameData;
    if (n <= 0 || !world || !world->m_pTimer || !gd)
        return;
    // With 30 extra seconds and 8 objects at 15 seconds each, the total is 30 + 8 x 15 = 150. The
    // sum is built in 64 bits and capped at INT32_MAX on start, so large level values cannot wrap
    // round.
    const int64_t total =
        static_cast<int64_t>(extraSeconds) + static_cast<int64_t>(n) * gd->m_anSecondsPerObject[m_nPhase];
    if (total <= 0) {
        // A start at 0 would time out on the first frame, and the view would restart for ever.
        Log(m_pWorldData->m_szLogPath, true,
            u"# level %d, view %d, phase %d: %d extra seconds and %d objects leave no time, the timer stays stopped\n",
            m_nIndex, m_nCurrentView, m_nPhase, extraSeconds, n);
        return;
    }
    world->m_pTimer->Start(static_cast<uint32_t>(std::min<int64_t>(total, INT32_MAX)));
}

bool CHiddenObjectsLevel::OnTimeOut()
{
    CLevel::OnTimeOut();
    if (CHiddenObjectsView* view = HoView()) {
        // Unlike QueueText, this does not ask whether the text was shown before, so it appears at
        // each time-out.
        if (view->m_TimeOutText.m_nText != -1) {
            PushMessage(view->m_TimeOutText.m_nText);
            view->m_TimeOutText.MarkUsed();
        }
        PlaySound(view->m_nTimeOutSound, true);
    }
    return true;
}

// ---- entering and leaving ----

void CHiddenObjectsLevel::OnEnter()
{
    CLevel::OnEnter();
    const CHiddenObjectsView* view = HoView();
    if (!view)
        return;
    // Adds the sounds of both branches of each answer, since the player's choice is not known yet.
    for (const CQuizAnswer& answer : view->m_aAnswers)
        for (const CQuizBranch& branch : answer.m_aBranch)
            AddSound(branch.m_nSound);
    for (int t = 0; t < PHASE_RECORDS; ++t) {
        AddSound(view->m_anClickSounds[t]);
        AddSound(view->m_anAllFoundSounds[t]);
    }
    AddSound(view->m_nGhostClickSound);
}

void CHiddenObjectsLevel::OnLeaveView()
{
    CHiddenObjectsView* view = HoView();
    // Stoppable, so leaving through a link does not bring up the leave text; nor does leaving from
    // the quiz.
    if (view && m_nPhase != PHASE_QUIZ)
        QueueText(view->m_LeaveText, true);
}

void CHiddenObjectsLevel::OnLeaveLevel()
{
    CLevel::OnLeaveLevel();
    CHiddenObjectsView* view = HoView();
    if (!view)
        return;
    // The bound keeps the index inside the answers. The branch is picked as in the level file, 0
    // for a correct answer and 1 for a wrong one, and its exit sound is played only if it leads to
    // a level.
    if (m_nPhase == PHASE_QUIZ && m_nQuizChoice < QUIZ_ANSWERS) {
        const CQuizAnswer& answer = view->m_aAnswers[m_nQuizChoice];
        const CQuizBranch& branch = answer.m_aBranch[answer.m_bCorrect ? 0 : 1];
        if (branch.m_nLevel != -1)
            PlayExitSoundTo(branch.m_nLevel);
    }
    // Marked, so that they survive the next screen change.
    for (int t = 0; t < PHASE_RECORDS; ++t) {
        MarkSound(view->m_anClickSounds[t]);
        MarkSound(view->m_anAllFoundSounds[t]);
    }
}

// ---- drawing ----

void CHiddenObjectsLevel::RenderObjects()
{
    GameData* gd = m_pWorldData->m_pGameData;
    if (!m_pDisplayObject || !gd)
        return;
    auto draw = [&](bool screen) {
        // Draws one layer per call, scene or screen, each with its own matrix. Element i is group
        // i of the mesh, so the smaller of the two counts bounds the loop.
        m_pDisplayObject->SetMatrix(screen ? &gd->m_mtxFitOffset : &gd->m_mtxScene);
        const uint32_t groups = std::min<uint32_t>(m_nElements, m_pDisplayObject->m_nGroups);
        for (uint32_t i = 0; i < groups; ++i) {
            const CScreenElement& e = m_pElements[i];
            // OBJECT_TYPE_AO elements are left out of both layers, and OBJECT_TYPE_FX ones are
            // drawn only in the screen layer.
            if (((e.m_dwFlags & ELEMENT_SCREEN) != 0) != screen || e.m_nType == OBJECT_TYPE_AO ||
                (!screen && e.m_nType == OBJECT_TYPE_FX))
                continue;
            if (IsFading(e.m_dwFlags, e.m_fAlpha)) {
                // The colour goes first because SetAlpha replaces only the top byte; the other way
                // round, SetColor would overwrite the alpha just set.
                m_pDisplayObject->SetColor(WHITE);
                m_pDisplayObject->SetAlpha(AlphaByte(e.m_fAlpha));
            } else if (e.m_dwFlags & ELEMENT_SHOWN) {
                m_pDisplayObject->SetColor(WHITE);
            } else {
                continue;
            }
            m_pDisplayObject->RenderGroup(static_cast<int32_t>(i));
        }
    };
    // The order sets the depth: scene objects, then the arrows, then the screen elements over
    // both.
    draw(false);
    if (m_nPhase == PHASE_ARROWS)
        RenderArrows();
    draw(true);
}

void CHiddenObjectsLevel::RenderCollisions()
{
    GameData* gd = m_pWorldData->m_pGameData;
    if (!m_pCollisionObject || !gd)
        return;
    CHiddenObjectsWorld* world = World();
    CToolbar* toolbar = world ? world->m_pToolbar : nullptr;
    const uint32_t groups = std::min<uint32_t>(m_nElements, m_pCollisionObject->m_nGroups);
    for (uint32_t i = 0; i < groups; ++i) {
        const CScreenElement& e = m_pElements[i];
        const uint32_t f = e.m_dwFlags;
        const bool listed = toolbar && toolbar->IsItemShown(e.m_nLabel);
        // The first matching test below wins, so a found link keeps the link colour. This starting
        // value remains for an object of the current phase that is inactive, not listed, not a
        // link and neither found nor fading.
        uint32_t colour = COLLISION_ACTIVE;
        if (m_nPhase == PHASE_ARROWS && e.m_nType == OBJECT_TYPE_AO)
            colour = (f & ELEMENT_ACTIVE) ? COLLISION_UNLISTED : COLLISION_OTHER;
        else if (e.m_nType != m_nPhase)
            colour = COLLISION_OTHER;
        else if (f & ELEMENT_LINK)
            colour = COLLISION_LINK;
        else if ((f & ELEMENT_FOUND) || (f & FADES))
            colour = COLLISION_FADING;
        else if (listed)
            colour = COLLISION_LISTED;
        else if (f & ELEMENT_ACTIVE)
            colour = COLLISION_UNLISTED;
        m_pCollisionObject->SetMatrix((f & ELEMENT_SCREEN) ? &gd->m_mtxFitOffset : &gd->m_mtxScene);
        m_pCollisionObject->SetColor(colour);
        m_pCollisionObject->RenderGroup(static_cast<int32_t>(i));
    }
    if (gd->m_bShowDebugInfo && gd->m_pFont)
        RenderDebugLabels();
    if (!IsArrowsPhase())
        RenderStarDebug();
}

void CHiddenObjectsLevel::RenderDebugLabels()
{
    GameData* gd = m_pWorldData->m_pGameData;
    CMathHelper& math = *m_pWorldData->m_pMathHelper;
    for (uint32_t i = 0; i < m_nElements; ++i) {
        const CScreenElement& e = m_pElements[i];
        const bool arrow = m_nPhase == PHASE_ARROWS && e.m_nType == OBJECT_TYPE_AO;
        if (!arrow && e.m_nType != m_nPhase)
            continue;
        char16_t text[16];
        // Arrows are labelled with their element index, other objects with their label id. The
        // longest value, -2147483648, takes 11 characters and a terminator, which fits into 16.
        FormatString(text, u"%d", arrow ? static_cast<int32_t>(i) : e.m_nLabel);
        CVector3 at;
        // Uses the same matrix as the element's own drawing, so the label lands on it in either
        // layer.
        math.Vec3TransformCoord(&at, &e.m_vCenter,
                                (e.m_dwFlags & ELEMENT_SCREEN) ? &gd->m_mtxFitOffset : &gd->m_mtxScene);
        at.z = 0.0f;
        CVector3 end;
        gd->m_pFont->DrawText(&end, text, &at, FONT_CENTER_X | FONT_CENTER_Y, 0xFFFFFFFFu, gd->m_vGameFontSize.x,
                              gd->m_vGameFontSize.y, nullptr, nullptr, 0);
    }
}

void CHiddenObjectsLevel::Render()
{
    if ((m_nPhase >= 0 && m_nPhase < PHASE_RECORDS) || m_nPhase == PHASE_QUIZ || m_nPhase == PHASE_ARROWS)
        RenderObjects();
    // The collision shapes come last, so that they lie over the objects.
    const GameData* gd = m_pWorldData->m_pGameData;
    if (gd && gd->m_bShowCollisions)
        RenderCollisions();
}
