// One localised string shown as pages that the player steps through with the navigation buttons
// of the menu dialog. Pages are separated by the page-break symbol ('#'). A page may begin with
// markup between two delimiters ('\'), items separated by ','
//   "L=n"      the page stands at record n - 1 of the labels overlay, wrapped narrower by its width;
//   "S=path"   a sound of the data folder plays when the page is shown,
// as in "\L=1,S=sounds/tuto1.wav\First page#Second page". The world owns three (the level intro
// texts, the messages of play, the tutorial pages) and the more-games screen one.
//
// Markup that does not hold is ignored and the page is shown without it: a label outside the
// overlay's records, a sound path that would leave the data folder, a value of 260 units or more.
// Markup without its closing delimiter is no markup: the page shows as it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/Format.h"
#include "core/MathHelper.h"
#include "core/Result.h"
#include "core/WorldModule.h"

class C3DTextContainer;
class CSound;
class IMenuWorld;

inline constexpr size_t POPUP_TEXT_CHARS = 4096;
// Units of a markup value, with its terminator.
inline constexpr size_t POPUP_MARKUP_CHARS = 260;

class CPopupText : public CWorldModule {
public:
    CPopupText(WorldData* worldData, IMenuWorld* world) : CWorldModule(worldData), m_pWorld(world) {}
    ~CPopupText() override = default;
    CPopupText(const CPopupText&) = delete;
    CPopupText& operator=(const CPopupText&) = delete;

    // Keeps the text size and makes the page's text element and, with an audio module, the
    // markup's sound: 0, or ERR_FAILED when the sound cannot be made.
    virtual RESULT Init(const CVector2& size);
    // Destroys what Init made and empties the popup.
    RESULT Unload() override;

    // String index of table 0 (the string table) or 1 (the more-games table), its line-break
    // symbols turned into line feeds; cut to POPUP_TEXT_CHARS. Nothing shows until OnTextNext.
    void SetText(int32_t index, int32_t table);
    // As SetText, the string being a format for the integers. A data format goes through the
    // bounded formatter with the integers as typed arguments, so "%s" or "%n" prints a number or
    // itself and a conversion without an argument prints nothing. For the charset font each '%'
    // symbol and the unit after it take the next number, while numbers are left.
    template <class... Integers>
    requires(std::is_integral_v<Integers>&&...) void SetTextFormat(int32_t index, int32_t table, Integers... arguments)
    {
        const char16_t* format = BeginText(index, table);
        if (IsCharsetText()) {
            // One "%d$" per number, mapped to font codes: each number then ends at its '$' symbol.
            char16_t pattern[3 * sizeof...(Integers) + 1] = {};
            for (size_t i = 0; i < sizeof...(Integers); ++i) {
                pattern[3 * i] = u'%';
                pattern[3 * i + 1] = u'd';
                pattern[3 * i + 2] = u'$';
            }
            char16_t numbers[NUMBER_CHARS * sizeof...(Integers) + 1];
            FormatString(numbers, std::size(numbers), pattern, static_cast<int32_t>(arguments)...);
            FillFromNumbers(format, numbers, sizeof...(Integers));
        } else {
            FormatString(m_wszText, POPUP_TEXT_CHARS, format, static_cast<int32_t>(arguments)...);
        }
        EndText();
    }

    // Shows the next page: 1 when nothing was shown before (since Init or Clear) or no page is
    // left, 0 otherwise.
    int32_t OnTextNext();
    // Shows the page before the current one; the first page stays the first.
    void OnTextPrev();
    // Line `line` (from 0) of the page shown as it was written, before any wrapping: after the
    // page's markup, up to its page break. Empty past its last line and with no page shown.
    void GetPageLine(size_t line, char16_t* out, size_t capacity) const;
    // Idle again: no page, no next page, no text.
    void Clear();
    // Places the text and acts on the navigation input of the frame: close (24) empties the
    // popup; next (25 or 55) shows the next page (0) or, past the last, empties it (25);
    // previous (26) shows the page before (0). Each with the click sound; any other id comes
    // back as it came. y moves the text when the page stands at no label.
    int32_t Update(int32_t id, float y);
    using CWorldModule::Update;
    // What lies behind the page: the view's background (over the capture when there is none),
    // else black (over the capture when asked); then the page's label.
    void RenderBackdrop(bool screenshot, bool black, bool background);
    void RenderText();

private:
    // Blocks of their own, so that nothing before or after a text can pass for a part of it.
    std::unique_ptr<char16_t[]> m_pTextBuffer = std::make_unique<char16_t[]>(POPUP_TEXT_CHARS);
    std::unique_ptr<char16_t[]> m_pPageBuffer = std::make_unique<char16_t[]>(POPUP_TEXT_CHARS);

public:
    const char16_t* m_pPage = nullptr;               // the page shown, inside m_wszText
    const char16_t* m_pNextPage = nullptr;           // null when none is left
    int32_t m_nLabel = -1;                           // the label record of the page shown, -1 none
    int32_t m_nString = -1;                          // the string shown, -1 none
    char16_t* const m_wszText = m_pTextBuffer.get(); // POPUP_TEXT_CHARS units
    // The page shown, wrapped, POPUP_TEXT_CHARS units; the text element draws it from here.
    char16_t* const m_wszPage = m_pPageBuffer.get();
    CVector2 m_vFontSize{1.0f, 1.0f};
    CSound* m_pAudioSource = nullptr;
    C3DTextContainer* m_pTextElement = nullptr;

private:
    // A 32-bit number and its '$': "-2147483648$".
    static constexpr size_t NUMBER_CHARS = 12;

    // The string of the table that SetText and SetTextFormat start from, with m_nString set.
    const char16_t* BeginText(int32_t index, int32_t table);
    // Line breaks, and the first page next.
    void EndText();
    bool IsCharsetText() const;
    // The charset font's form: m_wszText from format, its first count '%' symbols with the unit
    // after each replaced by the numbers, each ending at its '$' symbol.
    void FillFromNumbers(const char16_t* format, char16_t* numbers, size_t count);
    // Reads the markup at the start of page: the text after it, or page when it has none.
    const char16_t* ReadMarkup(const char16_t* page, float& wrapWidth);
    void ApplyLabel(const char16_t* value, float& wrapWidth);
    void PlaySound(const char16_t* value);
    void PlayClickSound();

    IMenuWorld* m_pWorld;
    size_t m_nTextLength = 0;            // units of m_wszText before its terminator
    std::vector<uint16_t> m_aPageBreaks; // where in m_wszText the page-break symbols stand
    // The text of the page shown, without its markup: [m_nPageBody, m_nPageEnd) of m_wszText.
    size_t m_nPageBody = 0;
    size_t m_nPageEnd = 0;
};
