/*
 * Shows a long text page by page. The whole text stays in m_wszText, where EndText notes the page
 * breaks; OnTextNext cuts out one page, obeys the markup at its head and wraps the rest into
 * m_wszPage for the text element. The current and next page are pointers into m_wszText, so a new
 * text must go through EndText before a page is turned. Update turns a frame's navigation id into
 * a page turn or the end of the text, and RenderBackdrop goes before RenderText.
 */
#include "ui/screens/PopupText.h"

#include <algorithm>
#include <cmath>

#include "core/GameData.h"
#include "core/Log.h"
#include "core/MemoryParameterFile.h"
#include "core/WideString.h"
#include "core/World.h"
#include "engine/audio/AudioEngine.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DTextContainer.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/MenuWorld.h"
#include "ui/screens/PopupLabels.h"
#include "ui/screens/TpxBackground.h"
#include "ui/screens/TpxScreenshot.h"
#include "ui/screens/WorldRenderer.h"
#include "ui/text/AutoLoad.h"
#include "ui/text/StringTable.h"
#include "ui/text/SymbolTable.h"
#include "ui/text/VorelFont.h"

namespace {

// The popup's log lines are kept but not written.
constexpr bool LOG_POPUP = false;

constexpr const char16_t* SOUND_FAILED = u"# CPopupText::OnTextNext::LoadAudioFromFile failed! (\"%s\")\n";

// Null when any link of the chain is missing, so callers need a single test and the popup then
// works without sound.
CAudioEngine* WorldAudio(const WorldData* worldData)
{
    return worldData && worldData->m_pWorld ? worldData->m_pWorld->m_pAudioEngine : nullptr;
}

// A whole positive number of decimal digits, at most limit; 0 for anything else.
int32_t ReadPositive(const char16_t* text, int32_t limit)
{
    // Wider than the limit, so that the step past the limit is still held exactly and refused
    // before another digit can overflow it. An empty text ends as 0 too.
    int64_t value = 0;
    for (const char16_t* c = text; *c; ++c) {
        if (*c < u'0' || *c > u'9')
            return 0;
        value = value * 10 + (*c - u'0');
        if (value > limit)
            return 0;
    }
    return static_cast<int32_t>(value);
}

// A sound named by a page stays inside the data folder: relative, without a ".." part or a drive.
bool IsDataSoundPath(char16_t* value)
{
    // Rewrites the caller's buffer, so the path built from it afterwards has forward slashes as
    // well.
    ReplaceChar(value, u'\\', u'/');
    return value[0] && IsSafeRelativePath(value);
}

} // namespace

// May run again: a sound source or text element that exists is kept and only set up anew. A sound
// that cannot be created is an error, but a missing audio engine or text element is not.
RESULT CPopupText::Init(const CVector2& size)
{
    WorldData* wd = m_pWorldData;
    m_vFontSize = size;
    if (CAudioEngine* audio = WorldAudio(wd); audio && !m_pAudioSource) {
        m_pAudioSource = audio->CreateSound(0, 0);
        if (!m_pAudioSource)
            return ERR_FAILED;
    }
    Clear();
    C3DEngine* engine = WorldRenderer(wd);
    if (engine && !m_pTextElement)
        m_pTextElement = engine->CreateTextContainer(0, false);
    if (m_pTextElement) {
        const GameData* gd = wd->m_pGameData;
        m_pTextElement->SetCallback(&DrawTextCallback);
        m_pTextElement->SetUserValue(reinterpret_cast<uintptr_t>(wd));
        m_pTextElement->SetScale(size.x, size.y);
        m_pTextElement->SetFlags(gd ? gd->m_nTextFlags : static_cast<uint16_t>(FONT_DEFAULT_FLAGS));
        m_pTextElement->SetText(m_wszPage);
    }
    return 0;
}

// The pointers are dropped even when their engine is gone, so a second call finds nothing to
// destroy and a later Init creates both again.
RESULT CPopupText::Unload()
{
    if (m_pTextElement) {
        if (C3DEngine* engine = WorldRenderer(m_pWorldData))
            engine->DestroyContainer(m_pTextElement);
        m_pTextElement = nullptr;
    }
    if (m_pAudioSource) {
        if (CAudioEngine* audio = WorldAudio(m_pWorldData))
            audio->DestroySound(m_pAudioSource);
        m_pAudioSource = nullptr;
    }
    Clear();
    return 0;
}

bool CPopupText::IsCharsetText() const
{
    const GameData* gd = m_pWorldData ? m_pWorldData->m_pGameData : nullptr;
    return gd && gd->m_nFontType == FONT_TYPE_CHARSET;
}

// First half of setting a text: the caller copies or formats the returned string into m_wszText
// and then calls EndText. A string that is not found counts as empty.
const char16_t* CPopupText::BeginText(int32_t index, int32_t table)
{
    m_nString = index;
    const char16_t* text = GetStringFromTable(index, table, m_pWorldData);
    return text ? text : u"";
}

void CPopupText::EndText()
{
    const GameData* gd = m_pWorldData ? m_pWorldData->m_pGameData : nullptr;
    const char16_t lineBreak = gd ? gd->m_aSymbols[SYMBOL_LINE_BREAK] : u'|';
    const char16_t pageBreak = gd ? gd->m_aSymbols[SYMBOL_PAGE_BREAK] : u'#';
    // Where the pages end is found once for all the turns to come.
    m_aPageBreaks.clear();
    size_t length = 0;
    for (; m_wszText[length]; ++length) {
        if (m_wszText[length] == lineBreak)
            m_wszText[length] = u'\n';
        else if (m_wszText[length] == pageBreak)
            m_aPageBreaks.push_back(static_cast<uint16_t>(length));
    }
    m_nTextLength = length;
    m_pNextPage = m_wszText;
    m_pPage = nullptr;
}

void CPopupText::SetText(int32_t index, int32_t table)
{
    StrCopyW(m_wszText, POPUP_TEXT_CHARS, BeginText(index, table));
    EndText();
}

// Puts the fields of numbers, parted by the format symbol, in place of the format's placeholders.
// With % and $ as symbols, "%d of %d" and "3$12" with a count of 2 give "3 of 12". Placeholders
// beyond count are copied as they stand, and text that does not fit is dropped. It needs the game
// data, and EndText must follow.
void CPopupText::FillFromNumbers(const char16_t* format, char16_t* numbers, size_t count)
{
    const GameData& gd = *m_pWorldData->m_pGameData;
    // Done first, because the fields are split by comparing with the game's own symbol codes.
    RemapTextSymbols(numbers, m_pWorldData);
    const char16_t percent = gd.m_aSymbols[SYMBOL_PERCENT];
    const char16_t dollar = gd.m_aSymbols[SYMBOL_FORMAT];
    size_t length = 0;
    const auto put = [&](char16_t c) {
        if (length + 1 < POPUP_TEXT_CHARS)
            m_wszText[length++] = c;
    };
    const char16_t* number = numbers;
    size_t used = 0;
    for (const char16_t* c = format; *c;) {
        if (*c != percent || used == count) {
            put(*c++);
            continue;
        }
        ++used;
        for (; *number && *number != dollar; ++number)
            put(*number);
        if (*number)
            ++number;
        // The '%' symbol and the unit after it, which a string may not have.
        ++c;
        if (*c)
            ++c;
    }
    m_wszText[length] = 0;
}

// Makes the next page current. Returns 1 when m_wszPage was empty before the call, as for the
// first page, or when no page is left; otherwise 0.
int32_t CPopupText::OnTextNext()
{
    if (!m_pNextPage)
        return 1;
    const int32_t first = m_wszPage[0] ? 0 : 1;
    const WorldData* wd = m_pWorldData;
    const GameData* gd = wd ? wd->m_pGameData : nullptr;

    char16_t* const textEnd = m_wszText + m_nTextLength;
    char16_t* page = std::clamp<char16_t*>(m_wszText + (m_pNextPage - m_wszText), m_wszText, textEnd);
    // With # as the break, "ab#cd" has one break at 2: the first page ends there and the next
    // starts at 3. From 3 no break is found, so the page runs to the end of the text.
    const auto next =
        std::lower_bound(m_aPageBreaks.begin(), m_aPageBreaks.end(), static_cast<uint16_t>(page - m_wszText));
    char16_t* end = next == m_aPageBreaks.end() ? textEnd : m_wszText + *next;
    // The page is closed with a 0 for the time of the call, so that markup and wrapping stop at
    // its end. The unit must be put back below, or the text would stay cut here.
    const char16_t cut = *end;
    *end = 0;

    float wrapWidth = wd ? static_cast<float>(wd->m_wRealWidth) - (gd ? gd->m_nPopupBorder : 0) : 0.0f;
    // A label holds for one page only; the markup read next may set it again.
    m_nLabel = -1;
    const char16_t* body = ReadMarkup(page, wrapWidth);
    // A width below one glyph would leave nothing to wrap by.
    const float narrowest = std::max(m_vFontSize.x, 1.0f);
    // Written as a negation so that a width that is not a number is replaced too.
    if (!(wrapWidth >= narrowest))
        wrapWidth = narrowest;

    m_wszPage[0] = 0;
    if (CVorelFont* font = gd ? gd->m_pFont : nullptr)
        font->WrapText(m_vFontSize.x, m_vFontSize.y, body, m_wszPage, POPUP_TEXT_CHARS, wrapWidth,
                       gd->m_aSymbols[SYMBOL_BREAK], gd->m_aNoBreakAfter, gd->m_aNoBreakBefore, false);
    else
        StrCopyW(m_wszPage, POPUP_TEXT_CHARS, body);

    *end = cut;
    m_nPageBody = static_cast<size_t>(body - m_wszText);
    m_nPageEnd = static_cast<size_t>(end - m_wszText);
    m_pPage = page;
    // A cut unit of 0 means the page ended with the text, so there is no next page.
    m_pNextPage = cut ? end + 1 : nullptr;
    if (m_pTextElement)
        m_pTextElement->SetText(m_wszPage);
    return first;
}

// Obeys the items between two markup symbols at the head of the page and returns the text behind
// them. With * and ; as symbols, "*L=3;S=hit.wav*Hello" applies label 3, plays the sound and
// returns "Hello". A head that is never closed is shown as ordinary text.
const char16_t* CPopupText::ReadMarkup(const char16_t* page, float& wrapWidth)
{
    const GameData* gd = m_pWorldData ? m_pWorldData->m_pGameData : nullptr;
    if (!gd)
        return page;
    const char16_t delimiter = gd->m_aSymbols[SYMBOL_MARKUP];
    const char16_t separator = gd->m_aSymbols[SYMBOL_SEPARATOR];
    if (!page[0] || page[0] != delimiter)
        return page;
    const char16_t* close = page + 1;
    while (*close && *close != delimiter)
        ++close;
    if (!*close)
        return page;

    const bool charset = IsCharsetText();
    // In a charset text the letters are stored as the font's codes, so the keys are translated
    // before they are compared.
    const auto code = [&](char16_t c) { return charset ? gd->m_aSymbols[c] : c; };
    const char16_t label[2] = {code(u'L'), code(u'=')};
    const char16_t sound[2] = {code(u'S'), code(u'=')};
    for (const char16_t* item = page + 1; item <= close;) {
        const char16_t* end = item;
        while (end < close && *end != separator)
            ++end;
        const auto length = static_cast<size_t>(end - item);
        const bool isLabel = length >= 2 && item[0] == label[0] && item[1] == label[1];
        const bool isSound = !isLabel && length >= 2 && item[0] == sound[0] && item[1] == sound[1];
        if (isLabel || isSound) {
            char16_t value[POPUP_MARKUP_CHARS];
            const size_t units = std::min(length - 2, POPUP_MARKUP_CHARS - 1);
            std::copy(item + 2, item + 2 + units, value);
            value[units] = 0;
            if (charset)
                UnmapSymbols(value, m_pWorldData);
            // A value too long for the buffer is not used in its shortened form, as it could name
            // another label or file.
            const bool whole = length - 2 < POPUP_MARKUP_CHARS;
            if (isLabel && whole)
                ApplyLabel(value, wrapWidth);
            else if (isSound && whole)
                PlaySound(value);
            else if (isSound)
                Log(m_pWorldData->m_szLogPath, LOG_POPUP, SOUND_FAILED, value);
        }
        item = end + 1;
    }
    return close + 1;
}

void CPopupText::ApplyLabel(const char16_t* value, float& wrapWidth)
{
    IPopupLabels* labels = m_pWorld ? m_pWorld->GetPopupLabels() : nullptr;
    const int32_t count = labels ? labels->GetLabelCount() : 0;
    // Without labels the count is 0, which refuses every number, so labels is not null below.
    // Pages count from 1, records from 0.
    const int32_t number = ReadPositive(value, count);
    if (number < 1)
        return;
    m_nLabel = number - 1;
    wrapWidth -= labels->GetLabelWidth(m_nLabel);
    if (labels->GetLabelKind(m_nLabel) == LABEL_KIND_DIALOG_WIDTH)
        if (const CMenuDialog* dialog = m_pWorld->GetMenuDialog())
            wrapWidth = std::trunc(dialog->m_vNavNext.x - dialog->m_vNavPrev.x - 3.0f * dialog->m_fNormalHalf);
}

// A failure here only leaves the page silent. The sound of an earlier page plays on until a page
// names another usable one.
void CPopupText::PlaySound(const char16_t* value)
{
    WorldData* wd = m_pWorldData;
    char16_t name[POPUP_MARKUP_CHARS];
    // A copy, because the path check changes its argument and the log wants the value as written.
    StrCopyW(name, POPUP_MARKUP_CHARS, value);
    char16_t path[MAX_PATH_CHARS];
    if (!IsDataSoundPath(name) || FormatString(path, u"%s%s", wd->m_szDataPath, name) + 1 >= MAX_PATH_CHARS) {
        Log(wd->m_szLogPath, LOG_POPUP, SOUND_FAILED, value);
        return;
    }
    if (!m_pAudioSource)
        return;
    m_pAudioSource->Stop();
    if (m_pAudioSource->LoadAudioFromFile(path, false) < 0) {
        if (wd->m_nLastError == ERR_OUT_OF_MEMORY)
            Log(wd->m_szLogPath, LOG_POPUP,
                u"# CPopupText::OnTextNext::LoadAudioFromFile failed with OUT OF MEMORY! (\"%s\")\n", name);
        Log(wd->m_szLogPath, LOG_POPUP, SOUND_FAILED, name);
        return;
    }
    if (const GameData* gd = wd->m_pGameData)
        m_pAudioSource->SetVolume(gd->m_fSoundVolume);
    m_pAudioSource->Play();
}

// Finds the start of the page before and lets OnTextNext show it, so its markup is obeyed again
// and its sound replayed. On the first page that page is simply shown anew.
void CPopupText::OnTextPrev()
{
    if (!m_pPage || m_pPage <= m_wszText) {
        m_pPage = nullptr;
        m_pNextPage = m_wszText;
        OnTextNext();
        return;
    }
    const GameData* gd = m_pWorldData ? m_pWorldData->m_pGameData : nullptr;
    const char16_t pageBreak = gd ? gd->m_aSymbols[SYMBOL_PAGE_BREAK] : u'#';
    // The break just before the current page is skipped; a page one unit into the text starts
    // the search at the text itself.
    const char16_t* c = std::max<const char16_t*>(m_pPage - 2, m_wszText);
    while (c > m_wszText && *c != pageBreak)
        --c;
    if (c > m_wszText)
        m_pNextPage = c + 1;
    else
        m_pNextPage = m_wszText[0] && m_wszText[0] == pageBreak ? m_wszText + 1 : m_wszText;
    OnTextNext();
}

// Copies a line, counted from 0, of the current page without its markup. Lines are those of the
// string, not of the wrapped text. The result is empty when no page is current or the line does
// not exist, and is shortened to fit capacity.
void CPopupText::GetPageLine(size_t line, char16_t* out, size_t capacity) const
{
    if (capacity == 0)
        return;
    out[0] = 0;
    if (!m_pPage)
        return;
    const char16_t* c = m_wszText + m_nPageBody;
    const char16_t* const end = m_wszText + m_nPageEnd;
    for (; line > 0 && c < end; ++c)
        if (*c == u'\n')
            --line;
    if (line > 0)
        return;
    size_t n = 0;
    for (; c < end && *c != u'\n' && n + 1 < capacity; ++c)
        out[n++] = *c;
    out[n] = 0;
}

// With no next page set, OnTextNext does nothing until EndText has run for a new text.
void CPopupText::Clear()
{
    m_pPage = nullptr;
    m_pNextPage = nullptr;
    m_nString = -1;
    m_nTextLength = 0;
    m_nPageBody = 0;
    m_nPageEnd = 0;
    m_aPageBreaks.clear();
    std::fill(m_wszText, m_wszText + POPUP_TEXT_CHARS, u'\0');
    std::fill(m_wszPage, m_wszPage + POPUP_TEXT_CHARS, u'\0');
}

void CPopupText::PlayClickSound()
{
    if (CMenuDialog* dialog = m_pWorld ? m_pWorld->GetMenuDialog() : nullptr)
        dialog->PlayClickSound();
}

// Returns 0 after a page turn, NAV_CLOSE when closed and NAV_NEXT when the last page is left, also
// for NAV_NEXT_WITH_CLOSE; the last two clear the text. Other ids are handed back for the caller
// to deal with.
int32_t CPopupText::Update(int32_t id, float y)
{
    if (m_pTextElement) {
        CVector3 position(0.0f, y, 0.0f);
        IPopupLabels* labels = m_pWorld ? m_pWorld->GetPopupLabels() : nullptr;
        // The count is asked again, as the record was chosen when the page was turned. The
        // position is set before the turn below, so a new page takes its place at the next call.
        if (m_nLabel != -1 && labels && m_nLabel < labels->GetLabelCount())
            position = labels->GetLabelPosition(m_nLabel);
        m_pTextElement->SetPosition(&position);
        m_pTextElement->Update();
    }
    switch (id) {
    case NAV_CLOSE:
        PlayClickSound();
        Clear();
        return NAV_CLOSE;
    case NAV_NEXT:
    case NAV_NEXT_WITH_CLOSE:
        PlayClickSound();
        if (m_pNextPage) {
            OnTextNext();
            return 0;
        }
        Clear();
        return NAV_NEXT;
    case NAV_PREVIOUS:
        PlayClickSound();
        OnTextPrev();
        return 0;
    default:
        return id;
    }
}

void CPopupText::RenderBackdrop(bool screenshot, bool black, bool background)
{
    CTpxBackground* back = m_pWorld ? m_pWorld->GetBackground() : nullptr;
    CTpxScreenshot* capture = screenshot && m_pWorld ? m_pWorld->GetScreenshot() : nullptr;
    // The background wins when black is asked for as well. A background with a view of its own
    // makes the screenshot needless.
    if (background) {
        if (capture && !(back && back->HasViewBackground()))
            capture->RenderOpaque();
        if (back)
            back->RenderBackground(false, false, false, true);
    } else if (black) {
        if (capture)
            capture->RenderOpaque();
        if (back)
            back->RenderFade(255);
    }
    // Last, so that the label's picture lies over the backdrop and under the text.
    IPopupLabels* labels = m_pWorld ? m_pWorld->GetPopupLabels() : nullptr;
    if (m_nLabel != -1 && labels && m_nLabel < labels->GetLabelCount())
        labels->ShowLabel(m_nLabel);
}

void CPopupText::RenderText()
{
    if (m_pTextElement)
        m_pTextElement->Render(0);
}
