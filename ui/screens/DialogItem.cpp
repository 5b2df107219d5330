/*
 * Builds one row template per item at compile time and hands them out by reference. MakeTemplates
 * derives the row kind and left icon from the item number through KindOf and LeftIconOf, then
 * fills in the special cases for save slots and languages. The table is constant, so a caller that
 * needs a different state or click id has to change its own copy.
 */
#include "ui/screens/DialogItem.h"

#include <array>
#include <cstddef>

namespace {

constexpr bool In(int32_t item, int32_t first, int32_t last) { return item >= first && item <= last; }

// Values are tested first; a number outside both the value and button ranges is text. Item 20 lies
// between 16-19 and 21, so it is text, while 47 lies in 42-51 and is a button.
constexpr int32_t KindOf(int32_t item)
{
    if (In(item, 10, 15))
        return DIALOG_KIND_VALUE;
    const bool button = In(item, 0, 9) || In(item, 16, 19) || item == 21 || item == 22 || In(item, 31, 33) ||
                        item == 35 || item == 38 || In(item, 42, 51) || In(item, 64, 80) || In(item, 84, 106);
    return button ? DIALOG_KIND_BUTTON : DIALOG_KIND_TEXT;
}

constexpr int32_t LeftIconOf(int32_t item)
{
    switch (item) {
    case ITEM_PLAY:
    case ITEM_DELETE_PROFILE:
        return ICON_CURRENT_SLOT;
    case ITEM_NEW_STORY:
    case ITEM_CONTINUE_STORY:
    case ITEM_RESTART_STORY:
    case ITEM_REPLAY_STORY:
        return ICON_STORY;
    case ITEM_NEW_TIMED:
    case ITEM_CONTINUE_TIMED:
    case ITEM_RESTART_TIMED:
    case ITEM_REPLAY_TIMED:
        return ICON_TIMED;
    default:
        // Item 48 gives 4 + (48 - 47) = 5, the second slot's icon.
        return In(item, ITEM_SLOT_1, ITEM_SLOT_1 + 2) ? ICON_SLOT_1 + (item - ITEM_SLOT_1) : 0;
    }
}

constexpr std::array<CDialogItem, DIALOG_ITEM_COUNT> MakeTemplates()
{
    std::array<CDialogItem, DIALOG_ITEM_COUNT> items{};
    for (int32_t i = 0; i < DIALOG_ITEM_COUNT; ++i) {
        const bool slot = In(i, ITEM_SLOT_1, ITEM_SLOT_1 + 2);
        items[static_cast<size_t>(i)] = {
            .m_nItem = i,
            .m_nClickId = DIALOG_ITEM_COUNT,
            .m_nKind = KindOf(i),
            .m_nState = slot ? DIALOG_STATE_GREY : DIALOG_STATE_NORMAL,
            .m_nLeftIcon = LeftIconOf(i),
            .m_nRightIcon = slot ? ICON_RENAME : 0,
            .m_nBadge = 0,
            .m_nExtraKind = 0,
            .m_bTwoColumns = In(i, ITEM_LANGUAGE_1, ITEM_LANGUAGE_1 + 11) ? 1 : 0,
        };
    }
    return items;
}

constexpr std::array<CDialogItem, DIALOG_ITEM_COUNT> TEMPLATES = MakeTemplates();

} // namespace

const CDialogItem& DialogItemTemplate(int32_t item)
{
    // An item out of range, such as -1 or 107, gets the template of item 0 rather than reading
    // outside the table.
    return TEMPLATES[item >= 0 && item < DIALOG_ITEM_COUNT ? static_cast<size_t>(item) : 0];
}
