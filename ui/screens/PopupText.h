// Stand-in of the popup texts until they are built: a popup that holds one string and hands out
// its pages (the whole string is one), but neither wraps, reads markup, turns pages back, plays
// the click sound nor draws.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/WorldModule.h"

inline constexpr size_t POPUP_TEXT_CHARS = 4096;

class CPopupText : public CWorldModule {
public:
    explicit CPopupText(WorldData* worldData) : CWorldModule(worldData) {}

    // Keeps the text size: 0.
    virtual RESULT Init(const CVector2& size);
    RESULT Unload() override;
    // String index of table 0 (the string table) or 1 (the more-games table); nothing shows until
    // OnTextNext.
    void SetText(int32_t index, int32_t table);
    // Shows the next page: 1 when nothing was shown before or no page is left, 0 otherwise.
    int32_t OnTextNext();
    // Idle again: no page, no next page, no text.
    void Clear();
    // The navigation input of the frame: close (24) empties the popup, next (25 or 55) shows the
    // next page (0) or, past the last, empties it (25); any other id comes back as it came.
    int32_t Update(int32_t id, float y);
    using CWorldModule::Update;
    // What lies behind the page (the capture, black or the view's background), and the page.
    void RenderBackdrop(bool screenshot, bool black, bool background);
    void RenderText();

    const char16_t* m_pPage = nullptr;     // the page shown, inside m_wszText
    const char16_t* m_pNextPage = nullptr; // null when none is left
    int32_t m_nLabel = -1;
    int32_t m_nString = -1; // the string shown, -1 none
    char16_t m_wszText[POPUP_TEXT_CHARS] = {};
    char16_t m_wszPage[POPUP_TEXT_CHARS] = {};
    CVector2 m_vFontSize{1.0f, 1.0f};
};
