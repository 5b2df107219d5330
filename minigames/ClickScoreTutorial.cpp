// The click-and-score level's tutorial, shown at every entry: the hints it rewards (step 21), the
// bonus (22), the page (23), then one step per kind with a text, whose pop-up is drawn above it.
#include <algorithm>
#include <cstdlib>

#include "core/GameData.h"
#include "core/WorldData.h"
#include "engine/render/3DObject.h"
#include "game/levels/Hint.h"
#include "game/world/HiddenObjectsWorld.h"
#include "minigames/ClickScoreLevel.h"
#include "ui/screens/PopupText.h"
#include "ui/text/StringTable.h"
#include "ui/text/SymbolTable.h"
#include "ui/text/VorelFont.h"

namespace {

constexpr int32_t STEP_FIRST = 21, STEP_BONUS = 22, STEP_PAGE = 23, STEP_KINDS = 24;
// Tutorial table entries of the steps, and the one of the steps past the kinds.
constexpr int32_t TEXT_REWARD = 28, TEXT_BONUS = 29, TEXT_PAGE = 30, TEXT_OTHER = 1;

int32_t TutorialText(const GameData* gd, int32_t entry) { return gd->m_anTutorialTexts[entry]; }

// The units of text before the format symbol (or all of it), into out.
size_t CopyUntil(const char16_t* text, char16_t symbol, char16_t* out, size_t capacity)
{
    // Copying stops at the symbol, at the end of the text or when out is full; n + 1 < capacity
    // keeps room for the closing zero, so capacity must be at least 1. The returned index is where
    // it stopped, so the caller can test text[n] to learn whether the symbol ended the copy.
    size_t n = 0;
    while (text[n] && text[n] != symbol && n + 1 < capacity) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
    return n;
}

} // namespace

void CClickScoreLevel::StartTutorial()
{
    GameData* gd = m_pWorldData->m_pGameData;
    CHiddenObjectsWorld* world = World();
    // The step is set before the popup is looked up, so the tutorial stands at its first step even
    // when there is no popup to fill.
    gd->m_nTutorialStep = STEP_FIRST;
    const CClickScoreView* view = ScoreView();
    CPopupText* popup = world ? world->m_pPopupTextTuto : nullptr;
    if (!popup)
        return;
    const uint16_t reward = view ? view->m_nHintReward : 0;
    const uint16_t most = world->m_pHint ? world->m_pHint->m_nHintMax : 0;
    popup->SetTextFormat(TutorialText(gd, TEXT_REWARD), STRING_TABLE_MAIN, reward, most);
    popup->OnTextNext();
}

// Fills the popup for the step already in the game data, which this method reads but does not
// advance. A step out of range fails and changes nothing; without a popup the call still succeeds,
// with no kind chosen.
RESULT CClickScoreLevel::NextTutorialStep()
{
    GameData* gd = m_pWorldData->m_pGameData;
    const CClickScoreView* view = ScoreView();
    if (!view)
        return ERR_FAILED;
    int32_t withText = 0;
    for (uint32_t k = 0; k < view->m_nKindCount; ++k)
        withText += view->m_pKinds[k].m_TutorialText.m_nText != -1 ? 1 : 0;
    const int32_t step = gd->m_nTutorialStep;
    // With two kinds that have a text, steps 21 to 29 are accepted: 24 and 25 show the kinds, 26
    // to 29 the text past them.
    if (step > STEP_KINDS + 3 + withText || step < STEP_FIRST)
        return ERR_FAILED;
    // Cleared for every accepted step, so RenderTutorial does not go on drawing the kind of the
    // step before.
    m_nTutorialKind = -1;
    CHiddenObjectsWorld* world = World();
    CPopupText* popup = world ? world->m_pPopupTextTuto : nullptr;
    if (!popup)
        return 0;
    if (step == STEP_BONUS) {
        popup->SetTextFormat(TutorialText(gd, TEXT_BONUS), STRING_TABLE_MAIN, view->m_nBonusPoints);
    } else if (step == STEP_PAGE) {
        popup->SetText(TutorialText(gd, TEXT_PAGE), STRING_TABLE_MAIN);
    } else if (step >= STEP_KINDS) {
        int32_t wanted = step - STEP_KINDS;
        for (uint32_t k = 0; k < view->m_nKindCount; ++k) {
            const CPopupKind& kind = view->m_pKinds[k];
            // The id is tested first, so a kind without a text does not use up the count. At step
            // 25 wanted is 1; if only kinds 0 and 2 have texts, kind 0 lowers it to 0, kind 1 is
            // passed over and kind 2 is taken.
            if (kind.m_TutorialText.m_nText == -1 || wanted-- > 0)
                continue;
            // The points may be negative, and the text is given their size without the sign.
            popup->SetTextFormat(kind.m_TutorialText.m_nText, STRING_TABLE_MAIN, std::abs(kind.m_nHitPoints),
                                 std::abs(kind.m_nMissPoints));
            m_nTutorialKind = static_cast<int32_t>(k);
            break;
        }
        if (m_nTutorialKind == -1)
            popup->SetText(TutorialText(gd, TEXT_OTHER), STRING_TABLE_MAIN);
    }
    popup->OnTextNext();
    return 0;
}

void CClickScoreLevel::RenderTutorial()
{
    WorldData* wd = m_pWorldData;
    GameData* gd = wd->m_pGameData;
    CHiddenObjectsWorld* world = World();
    CClickScoreView* view = ScoreView();
    if (!world || !view)
        return;
    const int32_t step = gd->m_nTutorialStep;
    if (step == STEP_FIRST) {
        RenderTutorialReward(view->m_nHintReward != 0);
        return;
    }
    if (step == STEP_BONUS) {
        if (world->m_pHint)
            world->m_pHint->RenderTimer(0.0f);
        RenderTutorialPopup();
        return;
    }
    if (step == STEP_PAGE) {
        RenderTutorialPage();
        return;
    }
    // The index was chosen in NextTutorialStep, so it is checked against the current view's count
    // before it is used; -1 falls through to the plain popup.
    if (m_nTutorialKind >= 0 && m_nTutorialKind < view->m_nKindCount) {
        RenderTutorialKind(*view);
        return;
    }
    RenderTutorialPopup();
}

void CClickScoreLevel::RenderTutorialKind(const CClickScoreView& view)
{
    WorldData* wd = m_pWorldData;
    GameData* gd = wd->m_pGameData;
    const CPopupKind& kind = view.m_pKinds[m_nTutorialKind];
    const float W = wd->m_wRealWidth, H = wd->m_wRealHeight;
    const int32_t e = CellElement(kind.m_nTutorialCell);
    if (C3DObject* mesh = m_pDisplayObject; mesh && e >= 0) {
        const CVector3 c = m_pCellCenters[kind.m_nTutorialCell];
        mesh->ResetMatrixPointer();
        mesh->SetMatrix(&gd->m_mtxScene);
        // The offset is the wanted place, half the width and a quarter of the height, less the
        // cell's modelled centre. With a 1024 by 768 screen and a centre of (300, 500) it is (212,
        // -308).
        const CVector3 at(0.5f * W - c.x, 0.25f * H - c.y, -c.z);
        mesh->SetPosition(&at);
        mesh->SetColor(WHITE);
        mesh->RenderGroup(e);
    }
    const CHiddenObjectsWorld* world = World();
    CVorelFont* font = world ? world->m_pMainFont : nullptr;
    const CPopupText* popup = world ? world->m_pPopupTextTuto : nullptr;
    if (!font || !popup)
        return;
    const char16_t symbol = gd->m_aSymbols[SYMBOL_FORMAT];
    // The alpha byte is forced to full, whatever the text colour holds there.
    const uint32_t colour = gd->m_nTextColor | 0xFF000000u;
    char16_t part[POPUP_TEXT_CHARS];
    const char16_t* text = popup->m_wszPage;
    // The popup's page holds up to two lines parted by the format symbol: the first is copied
    // here, and the second is drawn only for a kind with miss points.
    const size_t n = CopyUntil(text, symbol, part, POPUP_TEXT_CHARS);
    const bool misses = kind.m_nMissPoints != 0;
    const auto draw = [&](const char16_t* line, float y) {
        const CVector3 at(0.0f, y, 0.0f);
        CVector3 end;
        font->DrawText(&end, line, &at, FONT_CENTER_SCREEN_X, colour, gd->m_vGameFontSize.x, gd->m_vGameFontSize.y,
                       nullptr, nullptr, 0);
    };
    // A lone line stands at 0.15 of the height; two stand at 0.075 and 0.225, evenly around that
    // place. At a height of 768 that is 115.2, or 57.6 and 172.8.
    draw(part, (misses ? 0.075f : 0.15f) * H);
    if (misses && text[n] == symbol) {
        // Symbol 0 makes the copy run to the end of the text. The buffer is used again, which
        // works because the first line has already been drawn.
        CopyUntil(text + n + 1, 0, part, POPUP_TEXT_CHARS);
        draw(part, 0.225f * H);
    }
}
