// The user32 modal dialog made from a template: DialogBoxParamW and the calls a dialog procedure
// makes on its dialog and controls.
//
// A dialog is a model (its controls with their texts, enabled states, check states, list items,
// item data and selections) on which every call operates, and a backend that shows the model
// to the person in front of it and turns what they do into the messages Windows would send.
// The default backend is GTK 3; tests set a scripted one. Where this differs from Windows:
// - templates come from the resource registry of WinResource.h, by numeric id only; the
//   instance and the owner window are ignored (a dialog has no owner here);
// - only the template controls of WinResource.h exist; drop-down lists never sort, and only
//   the combo-box messages below are understood (any other message gives 0);
// - under GTK the layout is GTK's own, placed from the template's dialog units;
// - when the backend cannot show a dialog (no display), DialogBoxParamW returns -1 before the
//   procedure sees any message, as it does when Windows cannot create the dialog;
// - a dialog must be run and ended on the thread that owns the program's windows.
// The close box, Escape and Return follow the dialog manager: the close box sends WM_CLOSE, and
// a procedure that leaves it unhandled gets WM_COMMAND IDCANCEL (unless that control is
// disabled); Escape sends IDCANCEL; Return sends the default push button's id. Under GTK,
// SIGTERM and SIGINT press the template's last push button (then the close box, should it
// refuse), and after one every later dialog is ended that way before it shows (see WinGtk.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/WinResource.h"
#include "platform/win32/WinTypes.h"

using INT_PTR = intptr_t;

// Notifications in the high word of WM_COMMAND's wParam.
inline constexpr UINT BN_CLICKED = 0;
inline constexpr UINT CBN_SELCHANGE = 1;

inline constexpr UINT CB_ADDSTRING = 0x0143;
inline constexpr UINT CB_GETCURSEL = 0x0147;
inline constexpr UINT CB_SETCURSEL = 0x014E;
inline constexpr UINT CB_GETITEMDATA = 0x0150;
inline constexpr UINT CB_SETITEMDATA = 0x0151;
inline constexpr LRESULT CB_ERR = -1;

inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;

using DLGPROC = INT_PTR (*)(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

// The procedure's EndDialog result; -1 when no template is registered under the id made with
// MAKEINTRESOURCEW, or when the backend cannot show the dialog.
INT_PTR DialogBoxParamW(HINSTANCE hInstance, const char16_t* templateName, HWND hWndParent, DLGPROC dialogProc,
                        LPARAM initParam);
BOOL EndDialog(HWND hDlg, INT_PTR result);
HWND GetDlgItem(HWND hDlg, int id);
LRESULT SendDlgItemMessageW(HWND hDlg, int id, UINT message, WPARAM wParam, LPARAM lParam);
// Any nonzero state checks the box.
BOOL CheckDlgButton(HWND hDlg, int id, UINT check);
// BST_CHECKED or BST_UNCHECKED; 0 for what is not a check box.
UINT IsDlgButtonChecked(HWND hDlg, int id);
// For a dialog or one of its controls; nonzero when it was disabled before.
BOOL EnableWindow(HWND hWnd, BOOL enable);
BOOL SetDlgItemTextW(HWND hDlg, int id, const char16_t* text);

// ---- The dialog model ----

struct DialogListItem {
    std::u16string text;
    LPARAM data = 0;
};

struct DialogControl {
    HWND hWnd = nullptr;
    int32_t id = IDC_STATIC;
    DialogControlKind kind = DialogControlKind::GroupBox;
    std::u16string text;
    bool enabled = true;
    bool checked = false;
    std::vector<DialogListItem> items;
    int selection = -1; // -1: none

    bool IsButton() const;
    bool IsCheckBox() const { return kind == DialogControlKind::AutoCheckBox; }
    bool IsList() const { return kind == DialogControlKind::DropDownList; }
    // The selected item's text; empty without a selection.
    std::u16string SelectedText() const;
};

class DialogModel {
public:
    DialogModel(const DialogTemplate& dialogTemplate, DLGPROC dialogProc);
    DialogModel(const DialogModel&) = delete;
    DialogModel& operator=(const DialogModel&) = delete;

    const DialogTemplate& Template() const { return m_template; }
    HWND Handle() const;
    HWND ControlHandle(const DialogControl& control) const;
    // Controls in template order; the set never changes while the dialog lives.
    const std::vector<DialogControl>& Controls() const { return m_controls; }
    DialogControl* FindControl(int id);
    DialogControl* FindControl(HWND hWnd);
    const DialogControl* FindControl(int id) const;

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool HasEnded() const { return m_ended; }
    INT_PTR Result() const { return m_result; }
    void End(INT_PTR result);

    INT_PTR Send(UINT message, WPARAM wParam, LPARAM lParam);

    // What the person does, as the backend reports it. Each returns false and does nothing
    // when the dialog or the control is disabled, or the control cannot do it.
    bool UserSelect(int id, int index); // picks an item of a drop-down list
    bool UserClick(int id);             // a push button, or toggles a check box
    void UserClose();                   // the close box
    void UserCancel();                  // Escape
    void UserDefault();                 // Return

private:
    void Command(const DialogControl* control, int id, UINT notification);

    const DialogTemplate& m_template;
    DLGPROC m_pfnProc;
    HWND m_hWnd;
    std::vector<DialogControl> m_controls;
    bool m_enabled = true;
    bool m_ended = false;
    INT_PTR m_result = 0;
};

// Shows a model until it ends. Open is called before the procedure gets WM_INITDIALOG and
// refuses when nothing can be shown; Run returns false when the dialog could not be run to
// its end (its window vanished, or a script ran out).
class DialogBackend {
public:
    virtual ~DialogBackend() = default;
    virtual bool Open(const DialogTemplate& dialogTemplate) = 0;
    virtual bool Run(DialogModel& model) = 0;
};

// Replaces the backend of the next dialogs; null restores GTK.
void SetDialogBackend(DialogBackend* backend);
DialogBackend& GetGtkDialogBackend();

// What a person does in a dialog, for scripted runs.
struct DialogAction {
    enum class Kind : uint8_t { Select, Check, Click, Close, Cancel, Default };
    Kind kind;
    int id = 0;
    int value = 0; // Select: the item index; Check: 1 checked, 0 unchecked

    static DialogAction Select(int id, int index) { return {Kind::Select, id, index}; }
    static DialogAction Check(int id, bool checked) { return {Kind::Check, id, checked ? 1 : 0}; }
    static DialogAction Click(int id) { return {Kind::Click, id, 0}; }
    static DialogAction Close() { return {Kind::Close, 0, 0}; }
    static DialogAction Cancel() { return {Kind::Cancel, 0, 0}; }
    static DialogAction Default() { return {Kind::Default, 0, 0}; }
};

// Plays a script of actions; keeps the controls as the dialog first showed them and as they
// were at its end. An action the dialog refuses (a disabled control, an item out of range) is
// recorded as not done and the script goes on. A dialog still open when the script runs out
// is abandoned: Run fails and DialogBoxParamW gives -1.
class ScriptedDialogBackend : public DialogBackend {
public:
    explicit ScriptedDialogBackend(std::vector<DialogAction> script = {}) : m_script(std::move(script)) {}

    bool Open(const DialogTemplate& dialogTemplate) override;
    bool Run(DialogModel& model) override;

    std::vector<DialogAction> m_script;
    bool m_bRefuseOpen = false; // as a backend without a display

    // Filled by the last run.
    bool m_bShown = false;
    std::u16string m_caption;
    std::vector<DialogControl> m_shown; // after WM_INITDIALOG
    std::vector<DialogControl> m_final;
    std::vector<bool> m_done; // per action of the script

    const DialogControl* Shown(int id) const;
    const DialogControl* Final(int id) const;
};

// Plays one action on a model as a person would; false when the dialog refuses it.
bool PlayDialogAction(DialogModel& model, const DialogAction& action);

// Test seam of the GTK backend. While set, each dialog plays the script through its widgets once
// it is shown (a widget that is not sensitive refuses, as it would refuse a person), then raises
// the signal, when one is given, to the process; it keeps the window title and the widgets, read
// back from GTK, as they were first shown.
struct GtkDialogProbe {
    std::vector<DialogAction> script;
    int signal = 0;
    bool shown = false;
    std::u16string title;
    std::vector<DialogControl> widgets;
    std::vector<bool> done;
};
void SetGtkDialogProbe(GtkDialogProbe* probe);
