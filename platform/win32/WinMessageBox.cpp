/*
 * Shows a Windows-style message box with GTK and blocks until it is answered. MessageBoxW hands
 * the box to the sink if one is set, else shows it on the display, else writes it to standard
 * error, and in every case returns a button's identifier. ShowOnDisplay builds the dialog from the
 * type's button and icon bits and runs it. A probe, when set, reads the finished dialog back and
 * answers it from inside the dialog's own loop.
 */
#include "platform/win32/WinMessageBox.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win32/WideChar.h"
#include "platform/win32/WinGtk.h"
#include "platform/win32/WinInternal.h"

#include <gtk/gtk.h>

namespace {

std::function<void(std::u16string, std::u16string, uint32_t)> g_sink;
// Not owned: it has to stay valid while it is set, and null turns it off.
GtkMessageBoxProbe* g_pProbe = nullptr;

struct Button {
    int id;
    const char* text;
};

// In the order Windows shows them; the first is the default, the last answers a close.
std::vector<Button> ButtonsOf(UINT type)
{
    // The low four bits choose the buttons and the next four the icon: 0x31 is OK and Cancel with
    // a warning icon. The list is never empty, so callers can take its front and back.
    switch (type & 0xF) {
    case MB_OKCANCEL:
        return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNOCANCEL:
        return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO:
        return {{IDYES, "Yes"}, {IDNO, "No"}};
    default:
        return {{IDOK, "OK"}};
    }
}

struct Icon {
    GtkMessageType type;
    const char* name; // of the desktop's icon theme; null for none
};

Icon IconOf(UINT type)
{
    switch (type & 0xF0) {
    case MB_ICONERROR:
        return {GTK_MESSAGE_ERROR, "dialog-error"};
    case MB_ICONQUESTION:
        return {GTK_MESSAGE_QUESTION, "dialog-question"};
    case MB_ICONWARNING:
        return {GTK_MESSAGE_WARNING, "dialog-warning"};
    case MB_ICONINFORMATION:
        return {GTK_MESSAGE_INFO, "dialog-information"};
    default:
        return {GTK_MESSAGE_OTHER, nullptr};
    }
}

std::u16string Utf16(const char* text) { return text ? Utf8ToUtf16(text) : std::u16string(); }

// Expects a dialog that already has its buttons, default and icon, since it reports what the
// widgets hold rather than what was asked for.
void ReadBack(GtkWidget* dialog, int firstButton, GtkMessageBoxProbe& probe)
{
    probe.shown = true;
    probe.title = Utf16(gtk_window_get_title(GTK_WINDOW(dialog)));
    // g_object_get gives a copy of the text, which is freed here; the title and the button labels
    // stay the widgets' own.
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    probe.text = Utf16(text);
    g_free(text);
    probe.buttons.clear();
    // The first button's parent is the row that holds them all, so the labels come in the order of
    // the row.
    GtkWidget* row = gtk_widget_get_parent(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), firstButton));
    GList* children = gtk_container_get_children(GTK_CONTAINER(row));
    for (GList* child = children; child; child = child->next)
        if (GTK_IS_BUTTON(child->data))
            probe.buttons.push_back(Utf16(gtk_button_get_label(GTK_BUTTON(child->data))));
    // Frees the list alone; the buttons still belong to the dialog.
    g_list_free(children);
    GtkWidget* byDefault = gtk_window_get_default_widget(GTK_WINDOW(dialog));
    probe.defaultButton = byDefault ? gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), byDefault) : 0;
    GtkWidget* image = nullptr;
    g_object_get(dialog, "image", &image, nullptr);
    probe.icon.clear();
    if (image) {
        const gchar* name = nullptr;
        if (GTK_IS_IMAGE(image) && gtk_image_get_storage_type(GTK_IMAGE(image)) == GTK_IMAGE_ICON_NAME)
            gtk_image_get_icon_name(GTK_IMAGE(image), &name, nullptr);
        probe.icon = name ? name : "";
        // g_object_get took a reference to the image, which is given back here.
        g_object_unref(image);
    }
}

// Lives on ShowOnDisplay's stack. The source is nonzero while the idle callback is still to come.
struct ProbeAnswer {
    GtkWidget* dialog;
    guint source;
};

gboolean AnswerForProbe(gpointer data)
{
    auto* answer = static_cast<ProbeAnswer*>(data);
    // Returning G_SOURCE_REMOVE ends this source, so its id is cleared first; otherwise
    // ShowOnDisplay would remove a source that is gone.
    answer->source = 0;
    if (!g_pProbe)
        return G_SOURCE_REMOVE;
    switch (g_pProbe->answer) {
    case GtkMessageBoxProbe::Answer::Return:
        gtk_window_activate_default(GTK_WINDOW(answer->dialog));
        break;
    case GtkMessageBoxProbe::Answer::Escape:
        // What the dialog's Escape binding emits.
        g_signal_emit_by_name(answer->dialog, "close");
        break;
    case GtkMessageBoxProbe::Answer::Signal:
        std::raise(g_pProbe->signal);
        break;
    }
    return G_SOURCE_REMOVE;
}

// -1 when no box could be shown.
int ShowOnDisplay(const std::string& text, const std::string& caption, UINT type)
{
    if (winlayer::HeadlessWindows())
        return -1;
    const std::vector<Button> buttons = ButtonsOf(type);
    const int last = buttons.back().id;
    // The watch's callback holds this by reference, so it is null whenever there is no dialog to
    // answer: before creation and again after the destroy below.
    GtkWidget* dialog = nullptr;
    const winlayer::ModalSignalWatch watch([&dialog, last] {
        if (dialog)
            gtk_dialog_response(GTK_DIALOG(dialog), last);
    });
    if (!winlayer::InitGtk())
        return -1;

    const Icon icon = IconOf(type);
    // The text goes in as an argument of "%s", so percent signs in it appear as written.
    dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, icon.type, GTK_BUTTONS_NONE, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    for (const Button& button : buttons)
        gtk_dialog_add_button(GTK_DIALOG(dialog), button.text, button.id);
    // Has to follow the adding of the buttons, as GTK looks for an existing button with this
    // response.
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), buttons.front().id);
    if (icon.name) {
        // GTK 3 message dialogs show no icon of their own any more; this is still how one is given.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        GtkWidget* image = gtk_image_new_from_icon_name(icon.name, GTK_ICON_SIZE_DIALOG);
        gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));

    ProbeAnswer probeAnswer{dialog, 0};
    if (g_pProbe) {
        ReadBack(dialog, buttons.front().id, *g_pProbe);
        // The idle callback cannot run before gtk_dialog_run starts its loop, so the answer meets
        // a dialog that is ready for it.
        probeAnswer.source = g_idle_add(&AnswerForProbe, &probeAnswer);
    }
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    // The dialog may have been answered before the idle callback ran. It points into this stack
    // frame, so it must not stay behind.
    if (probeAnswer.source)
        g_source_remove(probeAnswer.source);
    gtk_widget_destroy(dialog);
    dialog = nullptr;
    // Let the box go from the screen before the caller carries on.
    while (gtk_events_pending())
        gtk_main_iteration();
    // The close box and Escape give no button's answer.
    return response > 0 ? response : last;
}

void WriteToStandardError(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

} // namespace

int MessageBoxW(HWND, const char16_t* text, const char16_t* caption, UINT type)
{
    // A null text shows as empty, a null caption as "Error".
    const std::u16string body = text ? text : u"";
    const std::u16string title = caption ? caption : u"Error";
    const std::vector<Button> buttons = ButtonsOf(type);
    if (g_sink) {
        g_sink(title, body, type);
        return buttons.front().id;
    }
    const std::string body8 = Utf16ToUtf8(body);
    const std::string title8 = Utf16ToUtf8(title);
    // Returns the last button, as closing the box would. For MB_YESNO that is IDNO, whereas a box
    // that cannot be shown gives the default, IDYES.
    if (winlayer::EndingOnSignal()) {
        WriteToStandardError(title8, body8);
        return buttons.back().id;
    }
    const int answer = ShowOnDisplay(body8, title8, type);
    // Button identifiers are positive, so a negative result can only mean that no box was shown.
    if (answer >= 0)
        return answer;
    WriteToStandardError(title8, body8);
    return buttons.front().id;
}

void SetMessageBoxSink(std::function<void(std::u16string caption, std::u16string text, uint32_t flags)> sink)
{
    g_sink = std::move(sink);
}

void SetGtkMessageBoxProbe(GtkMessageBoxProbe* probe) { g_pProbe = probe; }
