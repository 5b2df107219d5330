// The hidden-object level's quiz (the phase that may close a view: a question, up to four answers,
// the chosen one confirmed with the dialog's next button) and its ten-step first-time tutorial.
#include <algorithm>

#include "core/GameData.h"
#include "core/ProgressRecord.h"
#include "core/Random.h"
#include "core/WorldData.h"
#include "game/levels/HiddenObjectsLevel.h"
#include "game/levels/Hint.h"
#include "game/levels/ScreenLayeredTimer.h"
#include "game/levels/ScreenLayeredTooltip.h"
#include "game/levels/Toolbar.h"
#include "game/world/HiddenObjectsWorld.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/PopupText.h"
#include "ui/screens/TpxBackground.h"
#include "ui/screens/TpxScreenshot.h"
#include "ui/text/AutoLoad.h"
#include "ui/text/StringTable.h"
#include "ui/text/VorelFont.h"

namespace {

// Answer slots: x offset in quarters of the width and y in shares of the height, for one column
// (layout 1) and for two.
constexpr float SLOT_ONE_COLUMN_Y[QUIZ_ANSWERS] = {0.25f, 0.40625f, 0.5625f, 0.71875f};
constexpr int SLOT_TWO_COLUMNS_X[QUIZ_ANSWERS] = {-1, 1, -1, 1};
constexpr float SLOT_TWO_COLUMNS_Y[QUIZ_ANSWERS] = {0.421875f, 0.296875f, 0.671875f, 0.546875f};
constexpr float QUESTION_Y = 0.0625f;

constexpr int32_t TUTORIAL_STEPS = 10;
// The tutorial text put into the popup at steps 2 to 10.
constexpr int32_t STEP_TEXTS[TUTORIAL_STEPS + 1] = {-1, -1, 4, 8, 10, 12, 13, 14, 15, 16, 17};
constexpr int32_t TUTORIAL_FIRST_TEXT = 2;
constexpr int32_t TUTORIAL_BAR_TEXT = 3;
constexpr int32_t TUTORIAL_TIMER_SECONDS = 99;
constexpr int MENUBAR_ROWS = 4;

// Copies a string into the scratch buffer with its '|' turned into line feeds, cut to fit.
void CopyWithBreaks(char16_t* scratch, size_t capacity, const char16_t* source)
{
    size_t n = 0;
    for (; source && source[n] && n + 1 < capacity; ++n)
        scratch[n] = source[n] == u'|' ? u'\n' : source[n];
    scratch[n] = 0;
}

// The n-th line of a page (lines end at line feeds) into out.
void PageLine(const char16_t* page, int line, char16_t* out, size_t capacity)
{
    size_t o = 0;
    for (int l = 0; page && *page; ++page) {
        if (*page == u'\n') {
            if (l++ == line)
                break;
            continue;
        }
        if (l == line && o + 1 < capacity)
            out[o++] = *page;
    }
    out[o] = 0;
}

} // namespace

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
    m_nQuizChoice = QUIZ_NO_CHOICE;
    m_fAnimation = 0.0f;
    CHiddenObjectsView* view = HoView();
    WorldData* wd = m_pWorldData;
    GameData* gd = wd->m_pGameData;
    if (!view || !gd)
        return;
    CVorelFont* font = gd->m_pFont;
    const auto wrap = [&](int32_t string, char16_t* out, int32_t width) {
        CopyWithBreaks(wd->m_szScratch, std::size(wd->m_szScratch), GetStringFromTable(string, STRING_TABLE_MAIN, wd));
        if (!font) {
            CopyWithBreaks(out, QUIZ_TEXT_CHARS, wd->m_szScratch);
            return;
        }
        font->WrapText(gd->m_vGameFontSize.x, gd->m_vGameFontSize.y, wd->m_szScratch, out, QUIZ_TEXT_CHARS,
                       static_cast<float>(static_cast<uint16_t>(width)), u' ', gd->m_aNoBreakAfter,
                       gd->m_aNoBreakBefore, false);
    };
    const int32_t w = wd->m_wRealWidth;
    wrap(view->m_nQuizQuestion, gd->m_wszQuizQuestion, w - gd->m_nQuizzQuestionBorder);
    bool present[QUIZ_ANSWERS];
    for (int i = 0; i < QUIZ_ANSWERS; ++i) {
        const CQuizAnswer& answer = view->m_aAnswers[i];
        present[i] = answer.m_nAnswerText != -1;
        if (present[i])
            wrap(answer.m_nAnswerText, gd->m_awszQuizAnswers[i],
                 (view->m_nQuizLayout == 1 ? w : w / 2) - gd->m_nQuizzAnswersBorder);
    }
    ArrangeQuizOrder(m_abQuizOrder, present, [wd] { return NextRandom(wd); });
}

RESULT CHiddenObjectsLevel::RenderQuiz()
{
    CHiddenObjectsView* view = HoView();
    WorldData* wd = m_pWorldData;
    GameData* gd = wd->m_pGameData;
    CHiddenObjectsWorld* world = World();
    if (!view || !gd || !world)
        return ERR_FAILED;
    auto alpha = static_cast<uint32_t>(std::clamp(m_fAnimation, 0.0f, 1.0f) * 255.0f);
    if (alpha == 0)
        alpha = 1;
    if (world->m_pBackground)
        world->m_pBackground->RenderFade(static_cast<int32_t>(alpha));
    const float H = wd->m_wRealHeight;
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
            if (end.z != 0.0f && hitSlot == -1)
                hitSlot = slot;
        }
    }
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
    const CQuizBranch& branch = answer.m_aBranch[answer.m_bCorrect ? 0 : 1];
    if (branch.m_nMessage != -1)
        PushMessage(branch.m_nMessage);
    Run(branch.m_aActions[BRANCH_TRIGGER_TOOLTIP], m_nIndex);
    for (const BranchAction a : {BRANCH_SHOW, BRANCH_HIDE, BRANCH_DISABLE, BRANCH_ENABLE})
        Run(branch.m_aActions[a], -1);
    CHiddenObjectsWorld* world = World();
    const bool pending = world && world->IsLevelChangePending();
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
    Run(branch.m_aActions[BRANCH_SET_VIEW], -1);
    CheckTooltipsDone();
    PlaySound(branch.m_nSound, false);
    return 0;
}

// ---- the tutorial ----

void CHiddenObjectsLevel::StartTutorial()
{
    GameData* gd = m_pWorldData->m_pGameData;
    if (!gd)
        return;
    gd->m_nTutorialStep = 1;
    CHiddenObjectsWorld* world = World();
    if (CPopupText* popup = world ? world->m_pPopupTextTuto : nullptr) {
        popup->SetText(gd->m_anTutorialTexts[TUTORIAL_FIRST_TEXT], STRING_TABLE_MAIN);
        popup->OnTextNext();
    }
}

RESULT CHiddenObjectsLevel::NextTutorialStep()
{
    GameData* gd = m_pWorldData->m_pGameData;
    if (!gd)
        return ERR_FAILED;
    int32_t& step = gd->m_nTutorialStep;
    if (step == 4 && !gd->m_bTooltipTutorial)
        step = 5;
    if (step == 5 && gd->m_nMode != MODE_TIMED)
        step = 6;
    if (step == 9 && IsArrowsPhase())
        step = 10;
    if (step > TUTORIAL_STEPS || step < 0)
        return ERR_FAILED;
    CHiddenObjectsWorld* world = World();
    if (step >= 2) {
        if (CPopupText* popup = world ? world->m_pPopupTextTuto : nullptr) {
            popup->SetText(gd->m_anTutorialTexts[STEP_TEXTS[step]], STRING_TABLE_MAIN);
            popup->OnTextNext();
        }
    }
    return 0;
}

void CHiddenObjectsLevel::RenderTutorial()
{
    WorldData* wd = m_pWorldData;
    GameData* gd = wd->m_pGameData;
    CHiddenObjectsWorld* world = World();
    if (!gd || !world)
        return;
    const int32_t step = gd->m_nTutorialStep;
    const float W = wd->m_wRealWidth;
    const float H = wd->m_wRealHeight;
    CToolbar* toolbar = world->m_pToolbar;
    CHint* hint = world->m_pHint;
    switch (step) {
    case 2:
        if (toolbar) {
            toolbar->RenderBar();
            toolbar->RenderString(gd->m_anTutorialTexts[TUTORIAL_BAR_TEXT]);
        }
        break;
    case 3: {
        if (toolbar)
            toolbar->RenderMenubar();
        if (hint)
            hint->RenderTimer(0.0f);
        const float button = world->m_pMenuDialog ? 2.0f * world->m_pMenuDialog->m_fNormalHalf : 0.0f;
        CPopupText* popup = world->m_pPopupTextTuto;
        CVorelFont* font = gd->m_pFont;
        for (int row = 0; row < MENUBAR_ROWS; ++row) {
            const float x = W / 4.0f;
            const float y = H * 0.2f * static_cast<float>(row + 1);
            if (toolbar)
                toolbar->RenderButton(row, x, y);
            if (!font || !popup || !popup->m_pPage)
                continue;
            char16_t line[POPUP_TEXT_CHARS];
            PageLine(popup->m_pPage, row, line, std::size(line));
            if (gd->m_nFontType == FONT_TYPE_CHARSET)
                RemapTextSymbols(line, wd);
            const CVector3 at(x + button, y + gd->m_vGameFontSize.y / 4.0f - button / 2.0f, 0.0f);
            CVector3 end;
            font->DrawText(&end, line, &at, 0, gd->m_nTextColor | 0xFF000000u, gd->m_vGameFontSize.x,
                           gd->m_vGameFontSize.y, nullptr, nullptr, 0);
        }
        return;
    }
    case 4:
        for (uint32_t t = 0; world->m_ppTooltips && t < world->m_nTooltipCount; ++t)
            if (world->m_ppTooltips[t])
                world->m_ppTooltips[t]->RenderContainer();
        break;
    case 5:
        if (world->m_pTimer)
            world->m_pTimer->RenderAt(TUTORIAL_TIMER_SECONDS, 255);
        break;
    case 6:
        if (world->m_pScreenshot)
            world->m_pScreenshot->RenderOpaque();
        if (world->m_pBackground)
            world->m_pBackground->RenderAbuse();
        break;
    case 7:
        if (hint) {
            hint->RenderTutorialTimers(0.2f * H);
            hint->RenderTimer(0.0f);
        }
        break;
    case 8:
        if (hint)
            hint->RenderTimer(0.2f * H);
        break;
    case 9:
        RenderTutorialPage();
        return;
    default:
        break;
    }
    RenderTutorialPopup();
}
