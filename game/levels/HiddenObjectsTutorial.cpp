// The hidden-object level's ten-step first-time tutorial: each step puts its text into the
// tutorial popup and draws the part of the play screen it tells about.
#include <algorithm>
#include <iterator>

#include "core/GameData.h"
#include "core/ProgressRecord.h"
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
#include "ui/text/StringTable.h"
#include "ui/text/SymbolTable.h"
#include "ui/text/VorelFont.h"

namespace {

constexpr int32_t TUTORIAL_STEPS = 10;
// The tutorial text put into the popup at steps 2 to 10.
constexpr int32_t STEP_TEXTS[TUTORIAL_STEPS + 1] = {-1, -1, 4, 8, 10, 12, 13, 14, 15, 16, 17};
// Step 1 has no entry in STEP_TEXTS, so StartTutorial sets this text itself.
constexpr int32_t TUTORIAL_FIRST_TEXT = 2;
constexpr int32_t TUTORIAL_BAR_TEXT = 3;
// A fixed sample value for the timer of step 5; the level's real time is not consulted.
constexpr int32_t TUTORIAL_TIMER_SECONDS = 99;
// Row n pairs toolbar button n with line n of the popup's current page, so the text of step 3 must
// keep its lines in button order.
constexpr int MENUBAR_ROWS = 4;

} // namespace

void CHiddenObjectsLevel::StartTutorial()
{
    GameData* gd = m_pWorldData->m_pGameData;
    if (!gd)
        return;
    // The step is set even when there is no popup to show its text.
    gd->m_nTutorialStep = 1;
    CHiddenObjectsWorld* world = World();
    if (CPopupText* popup = world ? world->m_pPopupTextTuto : nullptr) {
        popup->SetText(gd->m_anTutorialTexts[TUTORIAL_FIRST_TEXT], STRING_TABLE_MAIN);
        popup->OnTextNext();
    }
}

// Does not advance the step: it takes the value already in m_nTutorialStep, moves it past steps
// that do not apply, and loads the matching text.
RESULT CHiddenObjectsLevel::NextTutorialStep()
{
    GameData* gd = m_pWorldData->m_pGameData;
    if (!gd)
        return ERR_FAILED;
    // A reference, so the skips below also change the step that RenderTutorial draws.
    int32_t& step = gd->m_nTutorialStep;
    // The tests run in ascending order so that skips can chain: step 4 without the tooltip
    // tutorial becomes 5, and outside timed mode 6, which loads text 13.
    if (step == 4 && !gd->m_bTooltipTutorial)
        step = 5;
    if (step == 5 && gd->m_nMode != MODE_TIMED)
        step = 6;
    if (step == 9 && IsArrowsPhase())
        step = 10;
    // Bounds the index into STEP_TEXTS. Step 11 fails here, while 0 and 1 succeed and leave the
    // popup as it is.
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

// Uses the game data and the world without checking them; RenderTutorial has done so before it
// calls this.
void CHiddenObjectsLevel::RenderMenubarRows()
{
    WorldData* wd = m_pWorldData;
    GameData* gd = wd->m_pGameData;
    CHiddenObjectsWorld* world = World();
    CToolbar* toolbar = world->m_pToolbar;
    CPopupText* popup = world->m_pPopupTextTuto;
    CVorelFont* font = gd->m_pFont;
    const float W = wd->m_wRealWidth;
    const float H = wd->m_wRealHeight;
    // The full button size, or 0 without a menu dialog, in which case the text starts right at x.
    const float button = world->m_pMenuDialog ? 2.0f * world->m_pMenuDialog->m_fNormalHalf : 0.0f;
    const float x = W / 4.0f;
    // Each row wraps beside its own button, so that a long line does not push the next ones
    // beside the wrong button; the right margin is the one the centred popup text keeps.
    const float room = std::max(W - static_cast<float>(gd->m_nPopupBorder) / 2.0f - (x + button),
                                std::max(gd->m_vGameFontSize.x, 1.0f));
    for (int row = 0; row < MENUBAR_ROWS; ++row) {
        // Rows sit at 0.2, 0.4, 0.6 and 0.8 of the height. The button is drawn before the text
        // checks, so it shows even without a font, a popup or a line.
        const float y = H * 0.2f * static_cast<float>(row + 1);
        if (toolbar)
            toolbar->RenderButton(row, x, y);
        if (!font || !popup)
            continue;
        // The page's own lines: strings-file text, already in the font's codes.
        char16_t line[POPUP_TEXT_CHARS];
        popup->GetPageLine(static_cast<size_t>(row), line, std::size(line));
        if (!line[0])
            continue;
        char16_t wrapped[POPUP_TEXT_CHARS];
        // At width 1024 with a popup border of 100 and a button of 64, the room is 1024 - 50 - 320
        // = 654.
        font->WrapText(gd->m_vGameFontSize.x, gd->m_vGameFontSize.y, line, wrapped, std::size(wrapped), room,
                       gd->m_aSymbols[SYMBOL_BREAK], gd->m_aNoBreakAfter, gd->m_aNoBreakBefore, false);
        // Text starts at x plus the button's size. With y = 200, a font height of 32 and a button
        // of 64 it is drawn at 200 + 8 - 32 = 176.
        const CVector3 at(x + button, y + gd->m_vGameFontSize.y / 4.0f - button / 2.0f, 0.0f);
        CVector3 end;
        font->DrawText(&end, wrapped, &at, 0, gd->m_nTextColor | 0xFF000000u, gd->m_vGameFontSize.x,
                       gd->m_vGameFontSize.y, nullptr, nullptr, 0);
    }
}

// Draws one step's part of the screen and then the popup. Steps 1 and 10 have no part of their own
// and show the popup alone.
void CHiddenObjectsLevel::RenderTutorial()
{
    WorldData* wd = m_pWorldData;
    GameData* gd = wd->m_pGameData;
    CHiddenObjectsWorld* world = World();
    if (!gd || !world)
        return;
    const float H = wd->m_wRealHeight;
    CToolbar* toolbar = world->m_pToolbar;
    CHint* hint = world->m_pHint;
    switch (gd->m_nTutorialStep) {
    case 2:
        if (toolbar) {
            toolbar->RenderBar();
            toolbar->RenderString(gd->m_anTutorialTexts[TUTORIAL_BAR_TEXT]);
        }
        break;
    case 3:
        if (toolbar)
            toolbar->RenderMenubar();
        if (hint)
            hint->RenderTimer(0.0f);
        // Draws the popup's lines itself, beside the buttons, which is why this step returns
        // before RenderTutorialPopup.
        RenderMenubarRows();
        return;
    case 4:
        // Both the array and its entries may be null, so each is tested before use.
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
            // Three sample timers in a row near the top, followed by the real one at its own
            // place, which the argument 0 selects.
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
