// The GTK 3 backend of the modal dialogs: a window built from the template, whose widgets show the
// dialog model and report what the person does to it. SIGTERM and SIGINT press its last push
// button (see WinGtk.h).
#include "platform/win32/WinDialog.h"

#include <csignal>
#include <memory>

#include "platform/win32/WideChar.h"
#include "platform/win32/WinGtk.h"

#include <gtk/gtk.h>

namespace {

// Set through SetGtkDialogProbe and not owned here; null means no probing. Build and OnProbeStep
// both read it, so the probe has to outlive a dialog that runs while it is set.
GtkDialogProbe* g_pProbe = nullptr;

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

std::u16string Utf16(const char* text) { return text ? Utf8ToUtf16(text) : std::u16string(); }

// What a signal does to a dialog: its last push button, pressed as a person would; a dialog that
// refuses is closed, and one that stays open even then is ended as cancelled.
void EndForSignal(DialogModel& model)
{
    const auto& controls = model.Controls();
    // The walk goes backwards, so the first match is the last push button in the template. The
    // loop ends right after the click, so no iterator is used once the dialog procedure has had a
    // chance to change things.
    for (auto control = controls.rbegin(); control != controls.rend(); ++control) {
        if (control->kind == DialogControlKind::PushButton || control->kind == DialogControlKind::DefPushButton) {
            model.UserClick(control->id);
            break;
        }
    }
    if (!model.HasEnded())
        model.UserClose();
    if (!model.HasEnded())
        model.End(IDCANCEL);
}

class DialogView {
public:
    DialogView(DialogModel& model) : m_model(model) {}
    ~DialogView()
    {
        // OnDestroy sets m_window to null, so a window that is already gone is not destroyed
        // twice. The handlers that carry this view are disconnected first, so destroying the
        // window does not call back into a view being torn down. m_widgets is released only after
        // this body, so the records behind the widget signals outlive the widgets.
        if (m_window) {
            g_signal_handlers_disconnect_by_data(m_window, this);
            gtk_widget_destroy(m_window);
        }
        // Let the window go from the screen before the caller carries on.
        while (gtk_events_pending())
            gtk_main_iteration();
    }

    void Build();
    // False means that the window went away before the model had a result.
    bool RunUntilEnded();
    void OnSignal()
    {
        EndForSignal(m_model);
        AfterAction();
    }

private:
    // The address of a Widget is the user data of its GTK signals, so it must stay fixed while the
    // widget lives. That is why the view holds each one through a unique_ptr instead of by value
    // in the vector.
    struct Widget {
        DialogView* view;
        size_t index; // in the model's controls
        GtkWidget* widget;
        std::vector<std::u16string> items; // what the combo box holds now
    };

    void Refresh();
    void AfterAction();
    DialogControl ReadBack(const Widget& w) const;
    bool PlayThroughWidgets(const DialogAction& action);
    const Widget* FindWidget(int id) const;

    static void OnClicked(GtkButton*, gpointer data);
    static void OnToggled(GtkToggleButton*, gpointer data);
    static void OnChanged(GtkComboBox*, gpointer data);
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data);
    static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data);
    static void OnDestroy(GtkWidget*, gpointer data);
    static gboolean OnProbeStep(gpointer data);

    DialogModel& m_model;
    GtkWidget* m_window = nullptr;
    std::vector<std::unique_ptr<Widget>> m_widgets;
    // True while Refresh writes the model into the widgets. GTK emits "toggled" and "changed" for
    // changes made by code too; without this flag the handlers would report them to the model as
    // the person's actions.
    bool m_refreshing = false;
    // Set once GTK has destroyed the window: it ends the wait in RunUntilEnded and keeps Refresh
    // away from widgets that no longer exist.
    bool m_destroyed = false;
    // Index of the next action in the probe's script.
    size_t m_probeStep = 0;
    // Id of the idle source that plays the script; 0 when none is installed.
    guint m_probeSource = 0;
};

void DialogView::Build()
{
    const DialogTemplate& t = m_model.Template();
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(m_window), Utf8(t.caption ? t.caption : u"").c_str());
    gtk_window_set_resizable(GTK_WINDOW(m_window), FALSE);
    gtk_window_set_modal(GTK_WINDOW(m_window), TRUE);
    gtk_window_set_type_hint(GTK_WINDOW(m_window), GDK_WINDOW_TYPE_HINT_DIALOG);
    gtk_window_set_deletable(GTK_WINDOW(m_window), (t.style & WS_SYSMENU) ? TRUE : FALSE);
    gtk_window_set_decorated(GTK_WINDOW(m_window), (t.style & WS_CAPTION) ? TRUE : FALSE);
    if (t.style & DS_CENTER)
        gtk_window_set_position(GTK_WINDOW(m_window), GTK_WIN_POS_CENTER);

    // Dialog units from the font, as Windows derives them: a quarter of the average character
    // width across, an eighth of the character height down.
    int textWidth = 0;
    int textHeight = 0;
    // The sample has 52 letters, so width / 26 is twice the average, and adding 1 before halving
    // rounds it. A sample 390 pixels wide gives 390 / 26 = 15, then 16 / 2 = 8. With baseX 8 a
    // control 50 units wide takes 50 * 8 / 4 = 100 pixels; with baseY 16 a height of 14 units
    // takes 14 * 16 / 8 = 28. The fallbacks 6 and 13 serve when the layout measures nothing.
    PangoLayout* layout =
        gtk_widget_create_pango_layout(m_window, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    g_object_unref(layout);
    const int baseX = textWidth > 0 ? (textWidth / 26 + 1) / 2 : 6;
    const int baseY = textHeight > 0 ? textHeight : 13;
    const auto px = [baseX](int units) { return units * baseX / 4; };
    const auto py = [baseY](int units) { return units * baseY / 8; };

    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, px(t.cx), py(t.cy));
    gtk_container_add(GTK_CONTAINER(m_window), fixed);

    const auto& controls = m_model.Controls();
    // The index i reads both the model's controls and the template's, so the loop stops at the
    // shorter of the two. A control beyond that gets no widget, and FindWidget returns null for
    // it.
    for (size_t i = 0; i < controls.size() && i < t.controlCount; ++i) {
        const DialogControl& control = controls[i];
        const DialogControlTemplate& ct = t.controls[i];
        auto w = std::make_unique<Widget>();
        w->view = this;
        w->index = i;
        const std::string label = Utf8(control.text);
        int height = py(ct.cy);
        switch (control.kind) {
        case DialogControlKind::DefPushButton:
        case DialogControlKind::PushButton:
            w->widget = gtk_button_new_with_label(label.c_str());
            g_signal_connect(w->widget, "clicked", G_CALLBACK(OnClicked), w.get());
            if (control.kind == DialogControlKind::DefPushButton) {
                // GTK accepts a widget as the window's default only if it can be the default, so
                // this call comes first.
                gtk_widget_set_can_default(w->widget, TRUE);
                gtk_window_set_default(GTK_WINDOW(m_window), w->widget);
            }
            break;
        case DialogControlKind::AutoCheckBox:
            w->widget = gtk_check_button_new_with_label(label.c_str());
            g_signal_connect(w->widget, "toggled", G_CALLBACK(OnToggled), w.get());
            break;
        case DialogControlKind::GroupBox:
            w->widget = gtk_frame_new(label.c_str());
            break;
        case DialogControlKind::DropDownList:
            w->widget = gtk_combo_box_text_new();
            g_signal_connect(w->widget, "changed", G_CALLBACK(OnChanged), w.get());
            height = -1; // the template's height is that of the opened list
            break;
        }
        gtk_widget_set_size_request(w->widget, px(ct.cx), height);
        gtk_fixed_put(GTK_FIXED(fixed), w->widget, px(ct.x), py(ct.y));
        // Moving the unique_ptr leaves the Widget itself where it is, so the pointer handed to the
        // signals above stays valid.
        m_widgets.push_back(std::move(w));
    }

    g_signal_connect(m_window, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(m_window, "key-press-event", G_CALLBACK(OnKeyPress), this);
    g_signal_connect(m_window, "destroy", G_CALLBACK(OnDestroy), this);
    // Lists, selections, check marks and enabled states are filled in only here, so this comes
    // before the window is shown.
    Refresh();
    gtk_widget_show_all(m_window);
    gtk_window_present(GTK_WINDOW(m_window));

    // The probe is given what the widgets report, not what the model holds, so a fault in carrying
    // the model over to GTK would show up in it.
    if (g_pProbe) {
        g_pProbe->shown = true;
        g_pProbe->title = Utf16(gtk_window_get_title(GTK_WINDOW(m_window)));
        g_pProbe->widgets.clear();
        for (const auto& w : m_widgets)
            g_pProbe->widgets.push_back(ReadBack(*w));
        g_pProbe->done.clear();
        // The script does not start here: the idle source fires from the event loop that
        // RunUntilEnded drives, and that method also removes it if it is still installed at the
        // end.
        m_probeSource = g_idle_add(OnProbeStep, this);
    }
}

bool DialogView::RunUntilEnded()
{
    // Each iteration waits for events and runs their handlers, and these end the model or mark the
    // window destroyed. Both conditions are therefore checked again after every iteration; without
    // the second one, the loop would go on waiting for a window that no longer exists.
    while (!m_model.HasEnded() && !m_destroyed)
        gtk_main_iteration();
    // OnProbeStep sets the id to 0 when it finishes by itself, so only a source that is still
    // installed is removed. Left in place, it could later fire with a pointer to a dead view.
    if (m_probeSource) {
        g_source_remove(m_probeSource);
        m_probeSource = 0;
    }
    return m_model.HasEnded();
}

void DialogView::Refresh()
{
    if (m_destroyed)
        return;
    m_refreshing = true;
    // An insensitive window makes everything inside it insensitive, while each control keeps its
    // own flag, set below.
    gtk_widget_set_sensitive(m_window, m_model.IsEnabled() ? TRUE : FALSE);
    const auto& controls = m_model.Controls();
    for (const auto& w : m_widgets) {
        const DialogControl& control = controls[w->index];
        gtk_widget_set_sensitive(w->widget, control.enabled ? TRUE : FALSE);
        const std::string label = Utf8(control.text);
        switch (control.kind) {
        case DialogControlKind::DefPushButton:
        case DialogControlKind::PushButton:
            if (label != gtk_button_get_label(GTK_BUTTON(w->widget)))
                gtk_button_set_label(GTK_BUTTON(w->widget), label.c_str());
            break;
        case DialogControlKind::AutoCheckBox:
            if (label != gtk_button_get_label(GTK_BUTTON(w->widget)))
                gtk_button_set_label(GTK_BUTTON(w->widget), label.c_str());
            gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w->widget), control.checked ? TRUE : FALSE);
            break;
        case DialogControlKind::GroupBox:
            // A null label removes the frame's title; ReadBack turns it into an empty text again.
            gtk_frame_set_label(GTK_FRAME(w->widget), label.empty() ? nullptr : label.c_str());
            break;
        case DialogControlKind::DropDownList: {
            std::vector<std::u16string> items;
            for (const DialogListItem& item : control.items)
                items.push_back(item.text);
            // The list is rebuilt only when its texts differ from those last put in, so an
            // unrelated action does not empty and refill it.
            if (items != w->items) {
                gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(w->widget));
                for (const std::u16string& item : items)
                    gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(w->widget), Utf8(item).c_str());
                w->items = std::move(items);
            }
            // This must follow the rebuild, which drops the active row and gives the index new
            // rows to refer to. GTK takes -1 as no selection.
            gtk_combo_box_set_active(GTK_COMBO_BOX(w->widget), control.selection);
            break;
        }
        }
    }
    m_refreshing = false;
}

// The handlers call this after passing an action to the model. An ended dialog is not refreshed,
// since its window is about to go.
void DialogView::AfterAction()
{
    // The procedure may have changed anything while it handled the action.
    if (!m_model.HasEnded())
        Refresh();
}

DialogControl DialogView::ReadBack(const Widget& w) const
{
    // Starting from a copy of the model's control keeps the fields that GTK does not hold, such as
    // the id and the kind; what the widget can show is then overwritten.
    DialogControl control = m_model.Controls()[w.index];
    // This reads the widget's own flag, not the effective state, so a disabled window does not
    // make every control look disabled.
    control.enabled = gtk_widget_get_sensitive(w.widget) != FALSE;
    switch (control.kind) {
    case DialogControlKind::DefPushButton:
    case DialogControlKind::PushButton:
        control.text = Utf16(gtk_button_get_label(GTK_BUTTON(w.widget)));
        break;
    case DialogControlKind::AutoCheckBox:
        control.text = Utf16(gtk_button_get_label(GTK_BUTTON(w.widget)));
        control.checked = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w.widget)) != FALSE;
        break;
    case DialogControlKind::GroupBox:
        control.text = Utf16(gtk_frame_get_label(GTK_FRAME(w.widget)));
        break;
    case DialogControlKind::DropDownList: {
        // The texts as GTK holds them; item data exist only in the model.
        control.items.clear();
        GtkTreeModel* store = gtk_combo_box_get_model(GTK_COMBO_BOX(w.widget));
        GtkTreeIter iter;
        for (gboolean more = gtk_tree_model_get_iter_first(store, &iter); more;
             more = gtk_tree_model_iter_next(store, &iter)) {
            gchar* text = nullptr;
            // GTK hands out a newly allocated copy of the text in column 0, so each pass has to
            // free it.
            gtk_tree_model_get(store, &iter, 0, &text, -1);
            control.items.push_back({Utf16(text), 0});
            g_free(text);
        }
        control.selection = gtk_combo_box_get_active(GTK_COMBO_BOX(w.widget));
        break;
    }
    }
    return control;
}

const DialogView::Widget* DialogView::FindWidget(int id) const
{
    // The model decides which control an id means, and the widget is then matched by that
    // control's address. This relies on FindControl returning a pointer into Controls(); an
    // unknown id gives null and matches nothing.
    const DialogControl* control = m_model.FindControl(id);
    for (const auto& w : m_widgets) {
        if (control && &m_model.Controls()[w->index] == control)
            return w.get();
    }
    return nullptr;
}

// Plays one scripted action through GTK, so that it takes the same handlers as a person's input.
// False means that a person could not have done it: the widget is absent, disabled, hidden or of
// the wrong type, or the list index is out of range.
bool DialogView::PlayThroughWidgets(const DialogAction& action)
{
    const Widget* w = action.kind == DialogAction::Kind::Select || action.kind == DialogAction::Kind::Check ||
                              action.kind == DialogAction::Kind::Click
                          ? FindWidget(action.id)
                          : nullptr;
    const auto usable = [this](const Widget* w) {
        // Unlike the flag in ReadBack, gtk_widget_is_sensitive also takes the parents into
        // account, so nothing can be used while the whole window is disabled.
        return w && gtk_widget_is_sensitive(w->widget) && gtk_widget_get_visible(w->widget) && !m_model.HasEnded();
    };
    switch (action.kind) {
    case DialogAction::Kind::Select:
        // The index is checked against the rows of the last Refresh: with three items, 0 to 2 are
        // accepted.
        if (!usable(w) || !GTK_IS_COMBO_BOX(w->widget) || action.value < 0 ||
            static_cast<size_t>(action.value) >= w->items.size())
            return false;
        gtk_combo_box_set_active(GTK_COMBO_BOX(w->widget), action.value);
        return true;
    case DialogAction::Kind::Check:
        if (!usable(w) || !GTK_IS_CHECK_BUTTON(w->widget))
            return false;
        // A click flips the box, so it is sent only when the state differs from the wanted one.
        // Asking for a checked box that is already checked does nothing and still counts as done.
        if ((gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(w->widget)) != FALSE) != (action.value != 0))
            gtk_button_clicked(GTK_BUTTON(w->widget));
        return true;
    case DialogAction::Kind::Click:
        // A check button is a GTK button too, so a Click action also works on a check box and
        // flips it.
        if (!usable(w) || !GTK_IS_BUTTON(w->widget))
            return false;
        gtk_button_clicked(GTK_BUTTON(w->widget));
        return true;
    case DialogAction::Kind::Close:
        // The request reaches OnDelete, where the model decides; true here says only that it was
        // sent.
        gtk_window_close(GTK_WINDOW(m_window));
        return true;
    case DialogAction::Kind::Cancel:
    case DialogAction::Kind::Default: {
        // OnKeyPress reads nothing of the event but keyval, so the other fields can stay zero.
        GdkEventKey key{};
        key.type = GDK_KEY_PRESS;
        key.keyval = action.kind == DialogAction::Kind::Cancel ? GDK_KEY_Escape : GDK_KEY_Return;
        OnKeyPress(m_window, &key, this);
        return true;
    }
    }
    return false;
}

void DialogView::OnClicked(GtkButton*, gpointer data)
{
    auto* w = static_cast<Widget*>(data);
    DialogView* view = w->view;
    if (view->m_refreshing)
        return;
    view->m_model.UserClick(view->m_model.Controls()[w->index].id);
    view->AfterAction();
}

void DialogView::OnToggled(GtkToggleButton*, gpointer data)
{
    auto* w = static_cast<Widget*>(data);
    DialogView* view = w->view;
    if (view->m_refreshing)
        return;
    // The model toggles its own state; the refresh puts the widget back should it refuse.
    view->m_model.UserClick(view->m_model.Controls()[w->index].id);
    view->AfterAction();
}

void DialogView::OnChanged(GtkComboBox* combo, gpointer data)
{
    auto* w = static_cast<Widget*>(data);
    DialogView* view = w->view;
    if (view->m_refreshing)
        return;
    // The index is -1 when no row is active. There is then nothing to report to the model, but the
    // refresh still restores its selection.
    const int index = gtk_combo_box_get_active(combo);
    if (index >= 0)
        view->m_model.UserSelect(view->m_model.Controls()[w->index].id, index);
    view->AfterAction();
}

gboolean DialogView::OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* view = static_cast<DialogView*>(data);
    view->m_model.UserClose();
    view->AfterAction();
    return TRUE; // the window goes only when the dialog has ended
}

// TRUE consumes the key; FALSE leaves it to GTK's usual handling, which lets a focused button
// react to it.
gboolean DialogView::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* view = static_cast<DialogView*>(data);
    switch (event->keyval) {
    case GDK_KEY_Escape:
        view->m_model.UserCancel();
        view->AfterAction();
        return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: {
        // Return presses a focused push button itself, as in Windows, else the default one.
        GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(view->m_window));
        // Check boxes are toggle buttons in GTK and are left out here, so Return on a focused
        // check box presses the default button instead of flipping the box.
        if (focus && GTK_IS_BUTTON(focus) && !GTK_IS_TOGGLE_BUTTON(focus))
            return FALSE;
        view->m_model.UserDefault();
        view->AfterAction();
        return TRUE;
    }
    default:
        return FALSE;
    }
}

void DialogView::OnDestroy(GtkWidget*, gpointer data)
{
    auto* view = static_cast<DialogView*>(data);
    view->m_destroyed = true;
    view->m_window = nullptr;
}

gboolean DialogView::OnProbeStep(gpointer data)
{
    auto* view = static_cast<DialogView*>(data);
    GtkDialogProbe* probe = g_pProbe;
    // The source removes itself when the probe is gone, the dialog has ended or the script is used
    // up. The id is cleared first so that RunUntilEnded does not remove it again. The probe's
    // signal is raised only if the dialog is still open by then.
    if (!probe || view->m_model.HasEnded() || view->m_probeStep >= probe->script.size()) {
        view->m_probeSource = 0;
        if (probe && probe->signal && !view->m_model.HasEnded())
            std::raise(probe->signal);
        return G_SOURCE_REMOVE;
    }
    // One action is played per idle call, which lets GTK handle events between them. Each adds one
    // entry to done, so done[i] tells whether script[i] could be played.
    const DialogAction action = probe->script[view->m_probeStep++];
    probe->done.push_back(view->PlayThroughWidgets(action));
    return G_SOURCE_CONTINUE;
}

class GtkDialogBackend : public DialogBackend {
public:
    bool Open(const DialogTemplate&) override { return winlayer::InitGtk(); }

    bool Run(DialogModel& model) override
    {
        // When the program is already ending on a signal, the dialog is answered on the model
        // alone and no window is created.
        if (winlayer::EndingOnSignal()) {
            EndForSignal(model);
            return model.HasEnded();
        }
        // The watch calls into the view, so it is declared after it: locals are destroyed in
        // reverse order, and the watch is gone before the view it refers to.
        DialogView view(model);
        const winlayer::ModalSignalWatch watch([&view] { view.OnSignal(); });
        view.Build();
        return view.RunUntilEnded();
    }
};

} // namespace

DialogBackend& GetGtkDialogBackend()
{
    // Created on the first call and kept until the program exits; the caller gets a reference and
    // does not own it.
    static GtkDialogBackend backend;
    return backend;
}

void SetGtkDialogProbe(GtkDialogProbe* probe) { g_pProbe = probe; }
