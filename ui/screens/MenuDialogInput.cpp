// What the player types and drags in the menu dialog: the name and score-account fields with
// their commits, the two volume sliders, and the sending of the scores.
#include <algorithm>
#include <cmath>

#include "core/GameData.h"
#include "core/WideString.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/audio/Sound.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DTextContainer.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/MenuWorld.h"
#include "ui/text/VorelFont.h"

namespace {

constexpr uint32_t WHITE = 0xFFFFFFFFu;
constexpr char16_t BACKSPACE = 8, RETURN = 13, DELETE = 127;

// What each field takes.
constexpr const char16_t* NAME_CHARACTERS =
    u" +-*/=<>[](){}#.,;:!$&\"'|_@¡¿0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    u"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõöøùúûüýþÿ";
constexpr const char16_t* LOGIN_CHARACTERS = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr const char16_t* PASSWORD_CHARACTERS = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
constexpr const char16_t* EMAIL_CHARACTERS = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@+-._";
constexpr int32_t NAME_LENGTH = 12, LOGIN_LENGTH = 12, EMAIL_LENGTH = 30;

bool Contains(const char16_t* set, char16_t c)
{
    for (; *set; ++set)
        if (*set == c)
            return true;
    return false;
}

} // namespace

void CMenuDialog::TextFieldLimits(int32_t* maxLength, const char16_t** allowed) const
{
    switch (m_nDialog) {
    case DIALOG_NAME:
        *maxLength = NAME_LENGTH;
        *allowed = NAME_CHARACTERS;
        break;
    case DIALOG_LOGIN:
        *maxLength = LOGIN_LENGTH;
        *allowed = LOGIN_CHARACTERS;
        break;
    case DIALOG_PASSWORD:
        *maxLength = LOGIN_LENGTH;
        *allowed = PASSWORD_CHARACTERS;
        break;
    default:
        *maxLength = EMAIL_LENGTH;
        *allowed = EMAIL_CHARACTERS;
        break;
    }
}

void CMenuDialog::RefreshField()
{
    // The cursor is the input item's own text, at most 31 units of it.
    char16_t cursor[DIALOG_TEXT_CHARS];
    ItemString(ITEM_INPUT, cursor);
    cursor[DIALOG_CURSOR_CHARS - 1] = 0;
    if (m_nDialog == DIALOG_PASSWORD) {
        // The typed password shows as one mask per unit.
        char16_t mask[2] = {u'*', 0};
        Remap(mask);
        const size_t length = StrLenW(m_wszInput);
        std::fill_n(m_wszField, length, mask[0]);
        m_wszField[length] = 0;
    } else {
        StrCopyW(m_wszField, DIALOG_TEXT_CHARS, m_wszInput);
    }
    StrCatW(m_wszField, std::size(m_wszField), cursor);
}

bool CMenuDialog::TakeTypedChar(char16_t c, int32_t maxLength, const char16_t* allowed)
{
    const size_t length = StrLenW(m_wszInput);
    if (c == BACKSPACE || c == DELETE) {
        if (length == 0)
            return false;
        m_wszInput[length - 1] = 0;
        return true;
    }
    const auto limit = static_cast<size_t>(std::clamp<int32_t>(maxLength, 0, DIALOG_TEXT_CHARS - 1));
    if (!c || length >= limit || !allowed || !Contains(allowed, c))
        return false;
    char16_t unit[2] = {c, 0};
    Remap(unit);
    m_wszInput[length] = unit[0];
    m_wszInput[length + 1] = 0;
    return true;
}

RESULT CMenuDialog::OnTextInput(int32_t maxLength, const char16_t* allowed)
{
    const WorldData* wd = m_pWorldData;
    const int32_t count = std::min<int32_t>(wd->m_nTypedCount, TYPED_CHARS);
    bool changed = false;
    RESULT result = ERR_FAILED;
    for (int32_t i = 0; i < count; ++i) {
        // What follows Return belongs to no field: the commit closes this one.
        if (wd->m_awTyped[i] == RETURN) {
            result = 0;
            break;
        }
        changed = TakeTypedChar(wd->m_awTyped[i], maxLength, allowed) || changed;
    }
    if (changed)
        RefreshField();
    return result;
}

void CMenuDialog::MakeInputPlaceholder(char16_t* out, int32_t count, const char16_t* allowed)
{
    const GameData* gd = m_pWorldData->m_pGameData;
    CVorelFont* font = gd->m_pFont;
    char16_t widest = 0;
    float width = 0.0f;
    for (const char16_t* c = allowed; c && *c; ++c) {
        char16_t unit[2] = {*c, 0};
        Remap(unit);
        CVector3 extent(0.0f, 0.0f, 0.0f);
        if (font)
            font->MeasureText(&extent, unit, gd->m_vGameFontSize.x, gd->m_vGameFontSize.y);
        if (!widest || extent.x > width) {
            widest = unit[0];
            width = extent.x;
        }
    }
    // As many as fit between the previous and next buttons; a width or a room of nothing leaves
    // the count asked for.
    const float room = std::trunc(m_vNavNext.x - m_vNavPrev.x - 3.0f * m_fNormalHalf);
    if (width > 0.0f && room > 0.0f && static_cast<float>(count) * width > room)
        count = static_cast<int32_t>(room / width);
    count = widest ? std::clamp<int32_t>(count, 0, DIALOG_TEXT_CHARS - 1) : 0;
    std::fill_n(out, count, widest);
    out[count] = 0;
}

void CMenuDialog::CommitProfileName(const char16_t* text)
{
    GameData* gd = m_pWorldData->m_pGameData;
    const int32_t slot = gd->m_nProfile;
    char16_t name[DIALOG_TEXT_CHARS], own[DIALOG_TEXT_CHARS];
    StrCopyW(name, DIALOG_TEXT_CHARS, text);
    Unmap(name);
    ItemString(ITEM_SLOT_1 + slot, own);
    Unmap(own);
    // A name equal to the slot's own text would only show that text again.
    if (name[0] && StrCmpW(name, own) != 0 && slot >= 0 && slot < PROFILE_SLOTS)
        StrCopyW(gd->m_aProfileNames[slot], PROFILE_NAME_CHARS, name);
    ShowDialog(DIALOG_PROFILES);
}

void CMenuDialog::CommitLogin(const char16_t* text)
{
    GameData* gd = m_pWorldData->m_pGameData;
    char16_t login[DIALOG_TEXT_CHARS];
    StrCopyW(login, DIALOG_TEXT_CHARS, text);
    Unmap(login);
    if (!login[0])
        return;
    StrCopyW(gd->m_wszLogin, LOGIN_CHARS, login);
    ShowDialog(DIALOG_PASSWORD);
}

void CMenuDialog::CommitPassword(const char16_t* text)
{
    char16_t password[DIALOG_TEXT_CHARS];
    StrCopyW(password, DIALOG_TEXT_CHARS, text);
    Unmap(password);
    const bool typed = password[0] != 0;
    if (typed)
        m_pMenuWorld->SetScorePassword(password);
    WipeText(password);
    if (typed)
        ShowDialog(DIALOG_EMAIL);
}

void CMenuDialog::CommitEmail(const char16_t* text)
{
    GameData* gd = m_pWorldData->m_pGameData;
    char16_t email[DIALOG_TEXT_CHARS];
    StrCopyW(email, DIALOG_TEXT_CHARS, text);
    Unmap(email);
    if (CountChar(email, u'@') != 1 || CountChar(email, u'.') < 1 || StrLenW(email) < 5)
        return;
    StrCopyW(gd->m_wszEmail, EMAIL_CHARS, email);
    ShowDialog(DIALOG_SENDING_ACCOUNT);
    m_nWebState = 1;
}

float CMenuDialog::UpdateSlider(int32_t item)
{
    WorldData* wd = m_pWorldData;
    GameData* gd = wd->m_pGameData;
    float& volume = item == ITEM_MUSIC ? gd->m_fMusicVolume : gd->m_fSoundVolume;
    C3DContainer* row = m_pDialogContainer ? m_pDialogContainer->FindById(static_cast<uint32_t>(item)) : nullptr;
    if (!row)
        return volume;
    // The cells' own span, middle to middle, not the row's frame, which holds the label too: a
    // cell then takes the eleventh of the widened span around its middle, so a press on cell k
    // gives k.
    C3DContainer* cells[SLIDER_CELLS] = {};
    float first = INFINITY, last = -INFINITY;
    for (int32_t k = 0; k < SLIDER_CELLS; ++k)
        if ((cells[k] = row->FindById(SliderCellId(item, k)))) {
            CVector3 at(0.0f, 0.0f, 0.0f);
            cells[k]->GetPosition(&at);
            first = std::min(first, at.x);
            last = std::max(last, at.x);
        }
    const float left = first - 2.0f * m_vSliderHalf.x, right = last + 2.0f * m_vSliderHalf.x;
    const float share = (wd->m_vMouse.x - left) / (right - left);
    // A row without width has no place along it.
    if (!(right > left) || !std::isfinite(share))
        return volume;
    const auto cell = static_cast<int32_t>(std::trunc(std::clamp(share, -1.0f, 2.0f) * SLIDER_CELLS));
    for (int32_t k = 1; k < SLIDER_CELLS; ++k)
        if (cells[k])
            cells[k]->SetColor(cell >= k ? WHITE : DIALOG_GREY, false, 0);
    volume = cell <= 0 ? 0.0f : std::min(static_cast<float>(cell) * 0.1f, 1.0f);

    if (item == ITEM_MUSIC) {
        m_pMenuWorld->ApplyMusicVolume();
        return volume;
    }
    // The test sound, once the value has moved far enough.
    const bool audio = wd->m_pWorld && wd->m_pWorld->m_pAudioEngine;
    if (audio && m_nClickSound >= 0 && std::fabs(volume - m_fLastTestVolume) > 0.075f) {
        if (CSound* sound = m_pMenuWorld->GetTableSound(m_nClickSound)) {
            sound->SetVolume(volume);
            if (volume != 0.0f)
                sound->Play();
        }
        m_fLastTestVolume = volume;
    }
    return volume;
}

void CMenuDialog::SendScores()
{
    // Without its password every score would be refused: it is asked for again.
    if (!m_pWorldData->m_pGameData->m_wszPassword[0]) {
        ShowDialog(DIALOG_SET_UP_ACCOUNT);
        return;
    }
    if (m_pWorldData->m_pWorld && m_pWorldData->m_pWorld->m_pNetworkEngine) {
        m_pMenuWorld->ResetScoreState();
        m_pMenuWorld->QueueScores();
    }
    m_nWebState = 4;
    ShowDialog(DIALOG_SENDING_SCORES);
}
