// The resources linked into the executable, for the calls that look them up by id.
//
// Stands in for the resource section of a Windows executable. A Windows program gets its
// dialog templates from the linker; here the program registers them once at start-up as
// constant data, and the dialog calls find them by id. Only what the program uses is described:
// a template gives the dialog's caption, font, size and style and its controls in template
// order. Sizes and positions are in dialog units, as in a resource script. Names in place of
// numeric ids are not supported.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/WinTypes.h"

// Dialog styles a template can carry besides WS_CAPTION and WS_SYSMENU.
inline constexpr DWORD DS_MODALFRAME = 0x00000080;
inline constexpr DWORD DS_CENTER = 0x00000800;

// The id of a control that is never addressed (group boxes, labels).
inline constexpr int32_t IDC_STATIC = -1;

enum class DialogControlKind : uint8_t {
    DefPushButton, // the button Return presses
    PushButton,
    AutoCheckBox, // toggles itself when clicked
    GroupBox,
    DropDownList, // a combo box whose list is opened to choose; no typing
};

struct DialogControlTemplate {
    int32_t id;
    DialogControlKind kind;
    const char16_t* text; // null for none
    int16_t x, y, cx, cy; // for a drop-down list cy is the height of the opened list
    bool disabled;        // created disabled
};

struct DialogTemplate {
    const char16_t* caption;
    const char16_t* fontName;
    uint16_t fontSize; // points
    int16_t cx, cy;
    DWORD style;
    const DialogControlTemplate* controls;
    size_t controlCount;
};

// Makes the template findable under id; a later registration of the same id replaces it.
// The template must outlive every dialog made from it (it is constant data of the program).
// A null template removes the id.
void RegisterDialogTemplate(int id, const DialogTemplate* dialogTemplate);
// The template registered under id, or null.
const DialogTemplate* FindDialogTemplate(int id);
