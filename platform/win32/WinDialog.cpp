/*
 * Runs modal dialogs on an in-memory model of their controls. DialogBoxParamW opens the backend,
 * registers a model, sends WM_INITDIALOG and lets the backend run until the model is marked as
 * ended. The backend reports input through the User methods, which change the model first and then
 * call the dialog procedure. The procedure reaches back through handle-based calls that search the
 * list of running dialogs, so they work only while DialogBoxParamW is on the stack. The scripted
 * backend at the end drives the same User methods from a list of actions.
 */
#include "platform/win32/WinDialog.h"

#include <algorithm>

namespace {

// The dialogs now running, innermost last. Handles are tokens of their own, never addresses and
// never reused, so a stale handle finds nothing.
std::vector<DialogModel*>& RunningDialogs()
{
    static std::vector<DialogModel*> dialogs;
    return dialogs;
}

// Not owned. While null, DialogBoxParamW takes the GTK backend.
DialogBackend* g_pBackend = nullptr;

// Far above the window layer's tokens.
uintptr_t g_nextHandle = uintptr_t{0x7D000000};

// Dialogs and controls draw from one counter, so a handle names one or the other; EnableWindow
// relies on this.
HWND NewHandle() { return reinterpret_cast<HWND>(g_nextHandle++); }

DialogModel* FindDialog(HWND hDlg)
{
    for (DialogModel* model : RunningDialogs()) {
        if (model->Handle() == hDlg)
            return model;
    }
    return nullptr;
}

// The pointer holds while the dialog runs, because the control vector is not resized after the
// model's constructor.
DialogControl* FindDlgItem(HWND hDlg, int id)
{
    DialogModel* model = FindDialog(hDlg);
    return model ? model->FindControl(id) : nullptr;
}

// The template id carried in the pointer, as MAKEINTRESOURCEW makes it; -1 for a name.
int ResourceId(const char16_t* name)
{
    return IS_INTRESOURCE(name) ? static_cast<int>(reinterpret_cast<uintptr_t>(name)) : -1;
}

} // namespace

bool DialogControl::IsButton() const
{
    return kind == DialogControlKind::DefPushButton || kind == DialogControlKind::PushButton ||
           kind == DialogControlKind::AutoCheckBox;
}

std::u16string DialogControl::SelectedText() const
{
    if (selection < 0 || static_cast<size_t>(selection) >= items.size())
        return {};
    return items[static_cast<size_t>(selection)].text;
}

// Only a reference to the template is kept, so the template must outlive the model. The texts are
// copied into the controls, where the procedure may change them.
DialogModel::DialogModel(const DialogTemplate& dialogTemplate, DLGPROC dialogProc)
    : m_template(dialogTemplate), m_pfnProc(dialogProc), m_hWnd(NewHandle())
{
    m_controls.reserve(dialogTemplate.controlCount);
    // A null control array gives a dialog without controls, whatever the count says.
    for (size_t i = 0; i < dialogTemplate.controlCount && dialogTemplate.controls; ++i) {
        const DialogControlTemplate& t = dialogTemplate.controls[i];
        DialogControl control;
        control.hWnd = NewHandle();
        control.id = t.id;
        control.kind = t.kind;
        if (t.text)
            control.text = t.text;
        control.enabled = !t.disabled;
        m_controls.push_back(std::move(control));
    }
}

HWND DialogModel::Handle() const { return m_hWnd; }

HWND DialogModel::ControlHandle(const DialogControl& control) const { return control.hWnd; }

DialogControl* DialogModel::FindControl(int id)
{
    return const_cast<DialogControl*>(static_cast<const DialogModel*>(this)->FindControl(id));
}

const DialogControl* DialogModel::FindControl(int id) const
{
    // Ids are compared as Windows does, on 16 bits, so that IDC_STATIC finds nothing by chance.
    if (id == IDC_STATIC)
        return nullptr;
    for (const DialogControl& control : m_controls) {
        // The command message carries 16 bits of the id too, so 0x10001 finds control 1. Among
        // equal ids the first in template order wins.
        if (static_cast<uint16_t>(control.id) == static_cast<uint16_t>(id))
            return &control;
    }
    return nullptr;
}

DialogControl* DialogModel::FindControl(HWND hWnd)
{
    for (DialogControl& control : m_controls) {
        if (hWnd && control.hWnd == hWnd)
            return &control;
    }
    return nullptr;
}

void DialogModel::End(INT_PTR result)
{
    // The first result stands; a second EndDialog still answers 1 but changes nothing.
    if (m_ended)
        return;
    m_ended = true;
    m_result = result;
}

INT_PTR DialogModel::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The procedure may end the dialog, disable it or start another one inside this call, so test
    // m_ended again after it before doing more.
    return m_pfnProc ? m_pfnProc(Handle(), message, wParam, lParam) : 0;
}

void DialogModel::Command(const DialogControl* control, int id, UINT notification)
{
    const LPARAM hCtl = control ? reinterpret_cast<LPARAM>(ControlHandle(*control)) : 0;
    // The id goes in the low word and the notification in the high one: id 5 with CBN_SELCHANGE
    // gives 0x10005. The handle is 0 when no control stands behind the command.
    Send(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(notification)), hCtl);
}

bool DialogModel::UserSelect(int id, int index)
{
    DialogControl* control = FindControl(id);
    if (m_ended || !m_enabled || !control || !control->enabled || !control->IsList())
        return false;
    if (index < 0 || static_cast<size_t>(index) >= control->items.size())
        return false;
    // Choosing the item already chosen changes nothing and, as in Windows, says nothing.
    if (control->selection == index)
        return true;
    // Stored before the message goes out, so that CB_GETCURSEL inside the procedure reads the new
    // choice.
    control->selection = index;
    Command(control, control->id, CBN_SELCHANGE);
    return true;
}

bool DialogModel::UserClick(int id)
{
    DialogControl* control = FindControl(id);
    if (m_ended || !m_enabled || !control || !control->enabled || !control->IsButton())
        return false;
    // Toggled before the message, so IsDlgButtonChecked in the procedure sees the new state.
    // CheckDlgButton, by contrast, sends nothing.
    if (control->IsCheckBox())
        control->checked = !control->checked;
    Command(control, control->id, BN_CLICKED);
    return true;
}

void DialogModel::UserClose()
{
    if (m_ended || !m_enabled)
        return;
    // A nonzero answer means the procedure dealt with the close itself. One that ended the dialog
    // and still returned 0 must not get IDCANCEL afterwards, hence the second test.
    if (Send(WM_CLOSE, 0, 0) == 0 && !m_ended)
        UserCancel();
}

void DialogModel::UserCancel()
{
    if (m_ended || !m_enabled)
        return;
    const DialogControl* cancel = FindControl(IDCANCEL);
    // A disabled cancel button swallows the request, but a template without one still sends
    // IDCANCEL, with a null control handle.
    if (cancel && !cancel->enabled)
        return;
    Command(cancel, IDCANCEL, BN_CLICKED);
}

void DialogModel::UserDefault()
{
    if (m_ended || !m_enabled)
        return;
    const DialogControl* button = nullptr;
    for (const DialogControl& control : m_controls) {
        if (control.kind == DialogControlKind::DefPushButton) {
            button = &control;
            break;
        }
    }
    // IDOK is tried only when the template has no default button; a disabled default button does
    // not pass the key on to it.
    if (!button)
        button = FindControl(IDOK);
    if (button && !button->enabled)
        return;
    Command(button, button ? button->id : IDOK, BN_CLICKED);
}

void SetDialogBackend(DialogBackend* backend) { g_pBackend = backend; }

INT_PTR DialogBoxParamW(HINSTANCE, const char16_t* templateName, HWND, DLGPROC dialogProc, LPARAM initParam)
{
    const DialogTemplate* dialogTemplate = FindDialogTemplate(ResourceId(templateName));
    if (!dialogTemplate || !dialogProc)
        return -1;
    // Chosen once per dialog: a SetDialogBackend call made by the procedure affects only dialogs
    // started later.
    DialogBackend& backend = g_pBackend ? *g_pBackend : GetGtkDialogBackend();
    if (!backend.Open(*dialogTemplate))
        return -1;

    DialogModel model(*dialogTemplate, dialogProc);
    RunningDialogs().push_back(&model);
    // Declared after the model and so destroyed before it: on every way out the list drops the
    // pointer while it is still valid.
    struct Unregister {
        DialogModel* model;
        ~Unregister()
        {
            auto& dialogs = RunningDialogs();
            dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), model), dialogs.end());
        }
    } unregister{&model};

    // The focus candidate: the first control a person can use.
    LPARAM focus = 0;
    for (const DialogControl& control : model.Controls()) {
        if (control.kind != DialogControlKind::GroupBox && control.enabled) {
            focus = reinterpret_cast<LPARAM>(model.ControlHandle(control));
            break;
        }
    }
    // The focus handle is 0 when no control is usable. The procedure's answer is ignored.
    model.Send(WM_INITDIALOG, static_cast<WPARAM>(focus), initParam);
    // A procedure that ends its dialog while initialising it is never shown.
    if (!model.HasEnded() && !backend.Run(model))
        return -1;
    // A backend that reports success without an ended dialog also gives -1. A procedure can pass
    // -1 to EndDialog itself, so callers cannot tell the cases apart.
    return model.HasEnded() ? model.Result() : -1;
}

// Only marks the model. The dialog stays registered, and calls on its controls keep working, until
// DialogBoxParamW returns.
BOOL EndDialog(HWND hDlg, INT_PTR result)
{
    DialogModel* model = FindDialog(hDlg);
    if (!model)
        return 0;
    model->End(result);
    return 1;
}

HWND GetDlgItem(HWND hDlg, int id)
{
    DialogModel* model = FindDialog(hDlg);
    const DialogControl* control = model ? model->FindControl(id) : nullptr;
    return control ? model->ControlHandle(*control) : nullptr;
}

LRESULT SendDlgItemMessageW(HWND hDlg, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogControl* control = FindDlgItem(hDlg, id);
    if (!control || !control->IsList())
        return 0;
    const size_t count = control->items.size();
    // An index arrives as a WPARAM; -1 and anything out of range are the same miss.
    const auto index = static_cast<intptr_t>(wParam);
    const bool inRange = index >= 0 && static_cast<size_t>(index) < count;
    switch (message) {
    case CB_ADDSTRING: {
        const auto* text = reinterpret_cast<const char16_t*>(lParam);
        if (!text)
            return CB_ERR;
        control->items.push_back({text, 0});
        // The count was taken before the insertion, so it is the new item's index: the third
        // string answers 2. Adding does not move the selection.
        return static_cast<LRESULT>(count);
    }
    case CB_SETITEMDATA:
        if (!inRange)
            return CB_ERR;
        control->items[static_cast<size_t>(index)].data = lParam;
        return 1;
    case CB_GETITEMDATA:
        // Stored data of -1 reads the same as CB_ERR.
        return inRange ? static_cast<LRESULT>(control->items[static_cast<size_t>(index)].data) : CB_ERR;
    case CB_SETCURSEL:
        // Windows clears the selection for -1 and for an index out of range, and answers CB_ERR.
        control->selection = inRange ? static_cast<int>(index) : -1;
        return inRange ? static_cast<LRESULT>(index) : CB_ERR;
    case CB_GETCURSEL:
        return control->selection >= 0 ? static_cast<LRESULT>(control->selection) : CB_ERR;
    default:
        return 0;
    }
}

BOOL CheckDlgButton(HWND hDlg, int id, UINT check)
{
    DialogControl* control = FindDlgItem(hDlg, id);
    if (!control)
        return 0;
    // Other kinds of control are left as they are, yet the call still answers 1.
    if (control->IsCheckBox())
        control->checked = check != BST_UNCHECKED;
    return 1;
}

UINT IsDlgButtonChecked(HWND hDlg, int id)
{
    const DialogControl* control = FindDlgItem(hDlg, id);
    return control && control->IsCheckBox() && control->checked ? BST_CHECKED : BST_UNCHECKED;
}

BOOL EnableWindow(HWND hWnd, BOOL enable)
{
    // Disabling a dialog leaves the flags of its controls alone; the User methods test both. An
    // unknown handle answers 0, just like a window that was enabled.
    for (DialogModel* model : RunningDialogs()) {
        if (model->Handle() == hWnd) {
            const bool wasDisabled = !model->IsEnabled();
            model->SetEnabled(enable != 0);
            return wasDisabled ? 1 : 0;
        }
        if (DialogControl* control = model->FindControl(hWnd)) {
            const bool wasDisabled = !control->enabled;
            control->enabled = enable != 0;
            return wasDisabled ? 1 : 0;
        }
    }
    return 0;
}

BOOL SetDlgItemTextW(HWND hDlg, int id, const char16_t* text)
{
    DialogControl* control = FindDlgItem(hDlg, id);
    if (!control)
        return 0;
    control->text = text ? text : u"";
    return 1;
}

// ---- Scripted backend ----

bool PlayDialogAction(DialogModel& model, const DialogAction& action)
{
    switch (action.kind) {
    case DialogAction::Kind::Select:
        return model.UserSelect(action.id, action.value);
    case DialogAction::Kind::Check: {
        const DialogControl* control = model.FindControl(action.id);
        // Repeats the tests of UserClick because a box already in the wanted state never gets that
        // far.
        if (!control || !control->IsCheckBox() || !control->enabled || !model.IsEnabled() || model.HasEnded())
            return false;
        // The action names a state, not a toggle: checking a checked box counts as done and sends
        // no BN_CLICKED, while an unchecked one gets a single click.
        return control->checked == (action.value != 0) || model.UserClick(action.id);
    }
    case DialogAction::Kind::Click:
        return model.UserClick(action.id);
    case DialogAction::Kind::Close:
        model.UserClose();
        return true;
    case DialogAction::Kind::Cancel:
        model.UserCancel();
        return true;
    case DialogAction::Kind::Default:
        model.UserDefault();
        return true;
    }
    return false;
}

bool ScriptedDialogBackend::Open(const DialogTemplate& dialogTemplate)
{
    // Results are cleared before the refusal is answered, so a refused dialog leaves none from the
    // run before. The script is kept and plays again for the next dialog.
    m_bShown = false;
    m_caption = dialogTemplate.caption ? dialogTemplate.caption : u"";
    m_shown.clear();
    m_final.clear();
    m_done.clear();
    return !m_bRefuseOpen;
}

bool ScriptedDialogBackend::Run(DialogModel& model)
{
    m_bShown = true;
    m_shown = model.Controls();
    for (const DialogAction& action : m_script) {
        // Actions after the end are not recorded, so m_done can be shorter than the script.
        if (model.HasEnded())
            break;
        m_done.push_back(PlayDialogAction(model, action));
    }
    // A copy, since the model is destroyed when DialogBoxParamW returns.
    m_final = model.Controls();
    return model.HasEnded();
}

namespace {

// Compares whole ids, unlike the model's 16-bit search. The pointer goes stale when the next Open
// clears the vectors.
const DialogControl* FindIn(const std::vector<DialogControl>& controls, int id)
{
    for (const DialogControl& control : controls) {
        if (control.id == id && id != IDC_STATIC)
            return &control;
    }
    return nullptr;
}

} // namespace

const DialogControl* ScriptedDialogBackend::Shown(int id) const { return FindIn(m_shown, id); }

const DialogControl* ScriptedDialogBackend::Final(int id) const { return FindIn(m_final, id); }
