// The rows the menu dialog is built from: 107 fixed templates, one per item, whose text is a
// string of the current language. A dialog of the catalogue is a list of copies of them, some
// fields changed for the state of the game.
#pragma once

#include <cstdint>

// The number of templates; as a click id, "the item's own id"; as a result, none.
inline constexpr int32_t DIALOG_ITEM_COUNT = 107;

// Kinds of row.
inline constexpr int32_t DIALOG_KIND_TEXT = 0;
inline constexpr int32_t DIALOG_KIND_BUTTON = 1;
inline constexpr int32_t DIALOG_KIND_VALUE = 2; // a time or an account behind the label

// States of a row.
inline constexpr int32_t DIALOG_STATE_NORMAL = 0;
inline constexpr int32_t DIALOG_STATE_GREY = 1;        // still clickable
inline constexpr int32_t DIALOG_STATE_TRANSLUCENT = 2; // not clickable

// Left icons.
inline constexpr int32_t ICON_STORY = 1;
inline constexpr int32_t ICON_TIMED = 2;
inline constexpr int32_t ICON_CURRENT_SLOT = 3;
inline constexpr int32_t ICON_SLOT_1 = 4; // 5 and 6 for the other two slots
inline constexpr int32_t ICON_FLAG = 7;
// Right icons.
inline constexpr int32_t ICON_RENAME = 1;
inline constexpr int32_t ICON_RIGHT_FLAG = 2;

// Small row buttons: the element id is row index + kind x 1000 + 107.
inline constexpr int32_t SMALL_DELETE_PROFILE = 1;
inline constexpr int32_t SMALL_RESTART = 2;
inline constexpr int32_t SMALL_LOG_OUT = 3;

// A volume slider's cells, numbered 0 to 10, and the element id of each.
inline constexpr int32_t SLIDER_CELLS = 11;
constexpr uint32_t SliderCellId(int32_t item, int32_t cell)
{
    return static_cast<uint32_t>(item * 1000 + DIALOG_ITEM_COUNT + cell);
}

// The items the dialogs show.
inline constexpr int32_t ITEM_PLAY = 2;
inline constexpr int32_t ITEM_ACCOUNT = 3;
inline constexpr int32_t ITEM_PROFILES = 6;
inline constexpr int32_t ITEM_OPTIONS = 7;
inline constexpr int32_t ITEM_MORE_GAMES = 8;
inline constexpr int32_t ITEM_QUIT = 9;
inline constexpr int32_t ITEM_NEW_STORY = 12;
inline constexpr int32_t ITEM_CONTINUE_STORY = 13;
inline constexpr int32_t ITEM_NEW_TIMED = 14;
inline constexpr int32_t ITEM_CONTINUE_TIMED = 15;
inline constexpr int32_t ITEM_ENDING = 16;
inline constexpr int32_t ITEM_ACCOUNT_TEXT = 20;
inline constexpr int32_t ITEM_WEB_SITE = 21;
inline constexpr int32_t ITEM_SEND_SCORES = 22;
inline constexpr int32_t ITEM_SENDING = 23;
inline constexpr int32_t ITEM_SCORES_SENT = 24;
inline constexpr int32_t ITEM_ACCOUNT_ACCEPTED = 25; // and 26
inline constexpr int32_t ITEM_LOGIN_REFUSED = 27;
inline constexpr int32_t ITEM_EMAIL_REFUSED = 28;
inline constexpr int32_t ITEM_SCORES_REFUSED = 29;
inline constexpr int32_t ITEM_CONNECTION_ERROR = 30;
inline constexpr int32_t ITEM_LOGIN = 31;
inline constexpr int32_t ITEM_PASSWORD = 32;
inline constexpr int32_t ITEM_EMAIL = 33;
inline constexpr int32_t ITEM_INPUT = 38; // its text is also the cursor
inline constexpr int32_t ITEM_MUSIC = 39;
inline constexpr int32_t ITEM_SOUND = 40;
inline constexpr int32_t ITEM_LANGUAGES = 42;
inline constexpr int32_t ITEM_CREDITS = 43;
inline constexpr int32_t ITEM_LEGALS = 44;
inline constexpr int32_t ITEM_WINDOWED = 45;
inline constexpr int32_t ITEM_FULLSCREEN = 46;
inline constexpr int32_t ITEM_SLOT_1 = 47; // 48 and 49 for the other two slots
inline constexpr int32_t ITEM_NAME = 51;   // also the rename button
inline constexpr int32_t ITEM_LEAVE_GAME = 52;
inline constexpr int32_t ITEM_DELETE_PROFILE = 53;
inline constexpr int32_t ITEM_RESTART_STORY = 54;
inline constexpr int32_t ITEM_RESTART_TIMED = 55;
inline constexpr int32_t ITEM_REPLAY_STORY = 56;
inline constexpr int32_t ITEM_REPLAY_TIMED = 57;
inline constexpr int32_t ITEM_ASK_ACCOUNT = 60;
inline constexpr int32_t ITEM_ASK_SEND = 61;
inline constexpr int32_t ITEM_ASK_LOG_OUT = 62;
inline constexpr int32_t ITEM_YES = 64;
inline constexpr int32_t ITEM_NO = 65; // also the close button
inline constexpr int32_t ITEM_ACCOUNT_YES = 66;
inline constexpr int32_t ITEM_ACCOUNT_NO = 67;
inline constexpr int32_t ITEM_LANGUAGE_1 = 68; // to 79 for languages 0 to 11

struct CDialogItem {
    int32_t m_nItem;    // the index of its text; the row's element id unless m_nClickId says otherwise
    int32_t m_nClickId; // the id the row reports when clicked; DIALOG_ITEM_COUNT: m_nItem
    int32_t m_nKind;
    int32_t m_nState;
    int32_t m_nLeftIcon;
    int32_t m_nRightIcon;
    int32_t m_nBadge;      // a small mark in the top-left corner
    int32_t m_nExtraKind;  // a small button in the top-right corner
    int32_t m_bTwoColumns; // laid out in pairs side by side

    // The id the row's element carries.
    int32_t ElementId() const { return m_nClickId == DIALOG_ITEM_COUNT ? m_nItem : m_nClickId; }
};

// The template of an item, 0 to DIALOG_ITEM_COUNT - 1.
const CDialogItem& DialogItemTemplate(int32_t item);
