// The hidden-object level's quiz: the phase that may close a view, a question and up to four
// answers, the chosen one confirmed with the dialog's next button.
#include <algorithm>

#include "core/GameData.h"
#include "core/Random.h"
#include "core/WideString.h"
#include "core/WorldData.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/world/HiddenObjectsWorld.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/TpxBackground.h"
#include "ui/text/StringTable.h"
#include "ui/text/SymbolTable.h"
#include "ui/text/VorelFont.h"

namespace {

// Answer slots: x offset in quarters of the width and y in shares of the height, for one column
// (layout 1) and for two.
constexpr float SLOT_ONE_COLUMN_Y[QUIZ_ANSWERS] = {0.25f, 0.40625f, 0.5625f, 0.71875f};
// RenderQuiz multiplies these by a quarter of the width, so at width 1024 slots 0 and 2 get x =
// -256 and slots 1 and 3 get x = 256.
constexpr int SLOT_TWO_COLUMNS_X[QUIZ_ANSWERS] = {-1, 1, -1, 1};
// The columns are staggered: at height 768 slot 0 lies at y = 324 and slot 1 at y = 228, an eighth
// of the height higher.
constexpr float SLOT_TWO_COLUMNS_Y[QUIZ_ANSWERS] = {0.421875f, 0.296875f, 0.671875f, 0.546875f};
constexpr float QUESTION_Y = 0.0625f;

// Copies a string into the scratch buffer with its line-break symbols turned into line feeds, cut
// to fit.
void CopyWithBreaks(char16_t* scratch, size_t capacity, const char16_t* source, char16_t lineBreak)
{
    size_t n = 0;
    // A null source gives an empty string. The test on n + 1 keeps room for the terminator, which
    // is written in any case, so the capacity must be at least 1.
    for (; source && source[n] && n + 1 < capacity; ++n)
        scratch[n] = source[n] == lineBreak ? u'\n' : source[n];
    scratch[n] = 0;
}

} // namespace

// A question alone does not make a quiz: at least one answer needs a text, or the player would
// have nothing to choose.
bool CHiddenObjectsLevel::HasQuiz()
{
    CHiddenObjectsView* view = HoView();
    if (!view || view->m_nQuizQuestion == -1)
        return false;
    return std::any_of(std::begin(view->m_aAnswers), std::end(view->m_aAnswers),
                       [](const CQuizAnswer& a) { return a.m_nAnswerText != -1; });
}

void CHiddenObjectsLevel::SetupQuiz()
{
    // Both resets come before the early return, so no choice or fade of an earlier quiz survives
    // even when there is no view.
    m_nQuizChoice = QUIZ_NO_CHOICE;
    m_fAnimation = 0.0f;
    CHiddenObjectsView* view = HoView();
    WorldData* wd = m_pWorldData;
    GameData* gd = wd->m_pGameData;
    if (!view || !gd)
        return;
    CVorelFont* font = gd->m_pFont;
    // The symbol table's entries: with the charset font the strings hold font codes.
    const char16_t lineBreak = gd->m_aSymbols[SYMBOL_LINE_BREAK];
    // Every text goes through the one shared scratch buffer, so each result must reach its own
    // output before the next call overwrites it.
    const auto wrap = [&](int32_t string, char16_t* out, int32_t width) {
        CopyWithBreaks(wd->m_szScratch, std::size(wd->m_szScratch), GetStringFromTable(string, STRING_TABLE_MAIN, wd),
                       lineBreak);
        if (!font) {
            StrCopyW(out, QUIZ_TEXT_CHARS, wd->m_szScratch);
            return;
        }
        // The width passes through 16 unsigned bits, so the border has to stay smaller than the
        // space it is taken from: -20 would become 65516.
        font->WrapText(gd->m_vGameFontSize.x, gd->m_vGameFontSize.y, wd->m_szScratch, out, QUIZ_TEXT_CHARS,
                       static_cast<float>(static_cast<uint16_t>(width)), gd->m_aSymbols[SYMBOL_BREAK],
                       gd->m_aNoBreakAfter, gd->m_aNoBreakBefore, false);
    };
    const int32_t w = wd->m_wRealWidth;
    wrap(view->m_nQuizQuestion, gd->m_wszQuizQuestion, w - gd->m_nQuizzQuestionBorder);
    bool present[QUIZ_ANSWERS];
    for (int i = 0; i < QUIZ_ANSWERS; ++i) {
        const CQuizAnswer& answer = view->m_aAnswers[i];
        present[i] = answer.m_nAnswerText != -1;
        // The wrapped texts stay indexed by answer, not by slot. Layout 1 gives an answer the full
        // width less the border, other layouts half of it: 512 less the border at width 1024.
        if (present[i])
            wrap(answer.m_nAnswerText, gd->m_awszQuizAnswers[i],
                 (view->m_nQuizLayout == 1 ? w : w / 2) - gd->m_nQuizzAnswersBorder);
    }
    // Chooses which answer each slot shows. RenderQuiz reads this order each frame, so it is drawn
    // at random once here and not while rendering.
    ArrangeQuizOrder(m_abQuizOrder, present, [wd] { return NextRandom(wd); });
}

// Returns 0 only in a frame that used a click, for the next button or for an answer; a frame that
// merely drew the quiz returns ERR_FAILED.
RESULT CHiddenObjectsLevel::RenderQuiz()
{
    CHiddenObjectsView* view = HoView();
    WorldData* wd = m_pWorldData;
    GameData* gd = wd->m_pGameData;
    CHiddenObjectsWorld* world = World();
    if (!view || !gd || !world)
        return ERR_FAILED;
    // The fade is held to 0 to 1 before scaling, so 0.5 gives 127, and the result is at least 1
    // even in the first frame, when m_fAnimation is 0.
    auto alpha = static_cast<uint32_t>(std::clamp(m_fAnimation, 0.0f, 1.0f) * 255.0f);
    if (alpha == 0)
        alpha = 1;
    if (world->m_pBackground)
        world->m_pBackground->RenderFade(static_cast<int32_t>(alpha));
    const float H = wd->m_wRealHeight;
    // The fade replaces the top byte of the configured colour: with alpha 127, white becomes
    // 0x7FFFFFFF.
    const uint32_t text = (gd->m_nTextColor & 0x00FFFFFFu) | (alpha << 24);
    const uint32_t highlight = (gd->m_nTextHighlightColor & 0x00FFFFFFu) | (alpha << 24);
    CVorelFont* font = gd->m_pFont;
    const CVector3 pointer(wd->m_vMouse.x, wd->m_vMouse.y, 0.0f);
    int hitSlot = -1;
    if (font) {
        CVector3 end;
        const CVector3 at(0.0f, H * QUESTION_Y, 0.0f);
        font->DrawText(&end, gd->m_wszQuizQuestion, &at, FONT_CENTER_SCREEN_X, text, gd->m_vGameFontSize.x,
                       gd->m_vGameFontSize.y, nullptr, nullptr, 0);
        for (int slot = 0; slot < QUIZ_ANSWERS; ++slot) {
            // The order entry is checked before it is used as an index, and slots without an
            // answer text are skipped.
            const uint8_t answer = m_abQuizOrder[slot];
            if (answer >= QUIZ_ANSWERS || view->m_aAnswers[answer].m_nAnswerText == -1)
                continue;
            const bool oneColumn = view->m_nQuizLayout == 1;
            const float x = oneColumn ? 0.0f : static_cast<float>(SLOT_TWO_COLUMNS_X[slot] * (wd->m_wRealWidth / 4));
            const float y = H * (oneColumn ? SLOT_ONE_COLUMN_Y[slot] : SLOT_TWO_COLUMNS_Y[slot]);
            const CVector3 position(x, y, 0.0f);
            font->DrawText(&end, gd->m_awszQuizAnswers[answer], &position, FONT_HIT_TALL | FONT_CENTER_SCREEN_X,
                           answer == m_nQuizChoice ? highlight : text, gd->m_vGameFontSize.x, gd->m_vGameFontSize.y,
                           &pointer, nullptr, 0);
            // The pointer was passed to DrawText, which reports a hit through end.z. If texts
            // overlap, the lowest slot wins.
            if (end.z != 0.0f && hitSlot == -1)
                hitSlot = slot;
        }
    }
    // The next button is handled only once an answer is chosen. A confirming click returns at
    // once, so it cannot also pick another answer below.
    if (m_nQuizChoice < QUIZ_ANSWERS && world->m_pMenuDialog) {
        CMenuDialog* dialog = world->m_pMenuDialog;
        dialog->HideNavButtons();
        dialog->ShowNavButtons(false, true, false);
        dialog->UpdateNavButtons();
        const int32_t nav = dialog->GetNavInput();
        dialog->RenderNavButtons();
        if (nav == NAV_NEXT || nav == NAV_NEXT_WITH_CLOSE) {
            dialog->PlayClickSound();
            OnQuizAnswer();
            return 0;
        }
    }
    if (wd->m_abMouseReleased[0] && hitSlot != -1) {
        // Stores the answer's index and not the slot, so OnQuizAnswer needs no knowledge of the
        // shuffle. The choice can be changed until it is confirmed.
        m_nQuizChoice = m_abQuizOrder[hitSlot];
        if (world->m_pMenuDialog)
            world->m_pMenuDialog->PlayClickSound();
        return 0;
    }
    return ERR_FAILED;
}

RESULT CHiddenObjectsLevel::OnQuizAnswer()
{
    CHiddenObjectsView* view = HoView();
    if (!view || m_nQuizChoice >= QUIZ_ANSWERS)
        return ERR_FAILED;
    const CQuizAnswer& answer = view->m_aAnswers[m_nQuizChoice];
    // Branch 0 is for a correct answer, 1 for a wrong one. The reference points into the view's
    // data and is read until the sound at the end, so the calls between must leave that data
    // alive.
    const CQuizBranch& branch = answer.m_aBranch[answer.m_bCorrect ? 0 : 1];
    if (branch.m_nMessage != -1)
        PushMessage(branch.m_nMessage);
    Run(branch.m_aActions[BRANCH_TRIGGER_TOOLTIP], m_nIndex);
    for (const BranchAction a : {BRANCH_SHOW, BRANCH_HIDE, BRANCH_DISABLE, BRANCH_ENABLE})
        Run(branch.m_aActions[a], -1);
    CHiddenObjectsWorld* world = World();
    // Read after the actions have run, so that a level change already pending by now is not
    // overridden by the branch's own target.
    const bool pending = world && world->IsLevelChangePending();
    // A level takes precedence over a view: with both set, the view is ignored. While a change is
    // pending neither is followed, and the arrows phase is not started either.
    if (branch.m_nLevel != -1) {
        if (!pending)
            GoToLevelOrEnd(branch.m_nLevel);
    } else if (branch.m_nView != -1) {
        if (world && !pending)
            world->GoToView(branch.m_nView);
    } else {
        // Without a target the quiz would stay with its answer chosen: the arrows take over.
        StartPhase(PHASE_ARROWS);
    }
    // This action waits until the branch's target has been handled, unlike the other five, which
    // run before it.
    Run(branch.m_aActions[BRANCH_SET_VIEW], -1);
    CheckTooltipsDone();
    PlaySound(branch.m_nSound, false);
    return 0;
}
