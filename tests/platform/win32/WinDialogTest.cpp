/*
 * Runs dialogs from a small template and checks the messages their procedure gets, the answers of
 * the control functions and the dialog's result. SetUp registers the template and a scripted
 * backend that plays the part of the person. A test sets m_proc and calls Run, which returns once
 * the dialog has ended or the script has run out. Meanwhile Proc finds the fixture through s_self,
 * records the message and passes it to m_proc. The last test does without the scripted backend and
 * has no display to open the dialog on.
 */
#include "platform/win32/WinDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kTemplateId = 4711;
constexpr int kDefault = 7;
constexpr int kCheck = 10;
constexpr int kList = 11;

// The order counts: the backend lists the shown controls in the same order, and one test reads the
// group box at index 2. GO is the one default button, so DialogAction::Default() presses it.
constexpr DialogControlTemplate kControls[] = {
    {kDefault, DialogControlKind::DefPushButton, u"GO", 0, 0, 40, 14, false},
    {IDCANCEL, DialogControlKind::PushButton, u"STOP", 0, 20, 40, 14, false},
    {IDC_STATIC, DialogControlKind::GroupBox, u"BOX", 50, 0, 60, 60, false},
    {kCheck, DialogControlKind::AutoCheckBox, u"Tick", 55, 10, 50, 10, false},
    {kList, DialogControlKind::DropDownList, nullptr, 55, 30, 50, 60, false},
};
constexpr DialogTemplate kTemplate = {u"Test", u"MS Sans Serif", 8,         120,
                                      70,      DS_MODALFRAME,    kControls, std::size(kControls)};

struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Runs a dialog whose procedure is a lambda of the test and records what it was sent.
class WinDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterDialogTemplate(kTemplateId, &kTemplate);
        SetDialogBackend(&m_backend);
        s_self = this;
    }
    // The dialog layer holds the address of m_backend, which dies with the fixture, so it has to
    // be taken back here.
    void TearDown() override
    {
        SetDialogBackend(nullptr);
        RegisterDialogTemplate(kTemplateId, nullptr);
        s_self = nullptr;
    }

    // A dialog procedure is a plain function pointer and cannot carry an object, hence the detour
    // through s_self. The message is recorded before m_proc sees it, so m_messages is complete
    // even when m_proc ends the dialog. Without an m_proc the answer is 0, not handled.
    static INT_PTR Proc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
    {
        s_self->m_hDlg = hDlg;
        s_self->m_messages.push_back({message, wParam, lParam});
        return s_self->m_proc ? s_self->m_proc(hDlg, message, wParam, lParam) : 0;
    }

    // The script has to be in the backend before the call, because DialogBoxParamW comes back only
    // when the dialog is over. The result is the value given to EndDialog, or -1 if the dialog
    // failed to open or was abandoned.
    INT_PTR Run(std::vector<DialogAction> script, LPARAM initParam = 0)
    {
        m_backend.m_script = std::move(script);
        return DialogBoxParamW(nullptr, MAKEINTRESOURCEW(kTemplateId), nullptr, Proc, initParam);
    }

    std::vector<Message> Commands() const
    {
        std::vector<Message> commands;
        for (const Message& m : m_messages) {
            if (m.message == WM_COMMAND)
                commands.push_back(m);
        }
        return commands;
    }

    // Packs a WM_COMMAND wParam: the id in the low 16 bits, the notification above. For kList (11)
    // and CBN_SELCHANGE (1) that is 0x1000B. The id must fit 16 bits, or it would run into the
    // notification.
    static WPARAM Command(int id, UINT notification) { return static_cast<WPARAM>(id | (notification << 16)); }

    inline static WinDialogTest* s_self = nullptr;
    ScriptedDialogBackend m_backend;
    std::function<INT_PTR(HWND, UINT, WPARAM, LPARAM)> m_proc;
    std::vector<Message> m_messages;
    HWND m_hDlg = nullptr;
};

TEST_F(WinDialogTest, DropDownListMessagesAnswerAsTheComboBoxDoes)
{
    // Answers are kept in call order and compared as one list at the end, so a call added to the
    // procedure needs its entry at the same place there.
    std::vector<LRESULT> answers;
    m_proc = [&](HWND hDlg, UINT message, WPARAM, LPARAM) -> INT_PTR {
        if (message != WM_INITDIALOG)
            return 0;
        const auto send = [&](UINT msg, WPARAM w, LPARAM l) {
            answers.push_back(SendDlgItemMessageW(hDlg, kList, msg, w, l));
        };
        send(CB_GETCURSEL, 0, 0);                                 // nothing selected yet
        send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"zero")); // 0
        send(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));  // 1, not sorted
        // Success answers 1 here, while the index 2 below is one past the two items and answers
        // CB_ERR.
        send(CB_SETITEMDATA, 1, 77);
        send(CB_SETITEMDATA, 2, 5); // out of range
        send(CB_GETITEMDATA, 1, 0);
        send(CB_GETITEMDATA, static_cast<WPARAM>(-1), 0);
        send(CB_SETCURSEL, 1, 0);
        send(CB_GETCURSEL, 0, 0);
        // The call itself answers CB_ERR as well, and the selection of item 1 made above is gone:
        // the next CB_GETCURSEL gives CB_ERR, not 1.
        send(CB_SETCURSEL, 5, 0); // clears the selection
        send(CB_GETCURSEL, 0, 0);
        send(CB_ADDSTRING, 0, 0); // no text
        // A check box does not know the combo box messages and id 999 has no control. Both answer
        // 0, which differs from the CB_ERR of a list that refuses.
        answers.push_back(SendDlgItemMessageW(hDlg, kCheck, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"x")));
        answers.push_back(SendDlgItemMessageW(hDlg, 999, CB_GETCURSEL, 0, 0));
        EndDialog(hDlg, 3);
        return 1;
    };
    EXPECT_EQ(Run({}), 3);
    EXPECT_EQ(answers, (std::vector<LRESULT>{CB_ERR, 0, 1, 1, CB_ERR, 77, CB_ERR, 1, 1, CB_ERR, CB_ERR, CB_ERR, 0, 0}));
    // Ended while initialising: never shown.
    EXPECT_FALSE(m_backend.m_bShown);
}

TEST_F(WinDialogTest, InitialisationGetsTheParameterAndTheControlsOfTheTemplate)
{
    m_proc = [&](HWND hDlg, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            CheckDlgButton(hDlg, kCheck, BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(hDlg, kCheck), BST_CHECKED);
            EXPECT_EQ(IsDlgButtonChecked(hDlg, kDefault), BST_UNCHECKED);
            EXPECT_NE(GetDlgItem(hDlg, kList), nullptr);
            EXPECT_EQ(GetDlgItem(hDlg, IDC_STATIC), nullptr); // group boxes have no usable id
            EXPECT_EQ(GetDlgItem(hDlg, 999), nullptr);
            EXPECT_EQ(EnableWindow(GetDlgItem(hDlg, kList), 0), 0); // was enabled
            EXPECT_NE(EnableWindow(GetDlgItem(hDlg, kList), 0), 0); // now disabled
            SetDlgItemTextW(hDlg, kDefault, u"GO ON");
        } else if (message == WM_COMMAND && (wParam & 0xFFFF) == IDCANCEL) {
            EndDialog(hDlg, IDCANCEL);
        }
        // Even the handled messages are answered with 0; the dialog still ends, since EndDialog
        // alone decides that.
        return 0;
    };
    EXPECT_EQ(Run({DialogAction::Cancel()}, 1234), IDCANCEL);
    // A fatal check, as reading m_messages[0] from an empty vector would be undefined.
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages[0].message, WM_INITDIALOG);
    EXPECT_EQ(m_messages[0].lParam, 1234);
    ASSERT_TRUE(m_backend.m_bShown);
    ASSERT_EQ(m_backend.m_shown.size(), std::size(kControls));
    EXPECT_EQ(m_backend.m_shown[2].text, u"BOX");
    // The changes made during WM_INITDIALOG are already in what the backend was given to show: new
    // text, tick and disabled list.
    EXPECT_EQ(m_backend.Shown(kDefault)->text, u"GO ON");
    EXPECT_TRUE(m_backend.Shown(kCheck)->checked);
    EXPECT_FALSE(m_backend.Shown(kList)->enabled);
    EXPECT_EQ(m_backend.m_caption, u"Test");
}

TEST_F(WinDialogTest, PersonActionsBecomeNotificationsFromTheirControl)
{
    HWND hCheck = nullptr;
    HWND hList = nullptr;
    m_proc = [&](HWND hDlg, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            hCheck = GetDlgItem(hDlg, kCheck);
            hList = GetDlgItem(hDlg, kList);
            SendDlgItemMessageW(hDlg, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a"));
            SendDlgItemMessageW(hDlg, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"b"));
        } else if (message == WM_COMMAND && (wParam & 0xFFFF) == kDefault) {
            // The result tells the state of the check box at the moment the default button is
            // pressed: 10 for ticked, 20 for not.
            EndDialog(hDlg, IsDlgButtonChecked(hDlg, kCheck) == BST_CHECKED ? 10 : 20);
        }
        return 0;
    };
    const INT_PTR result = Run({
        DialogAction::Select(kList, 1),
        DialogAction::Select(kList, 1), // the same item again says nothing
        DialogAction::Select(kList, 2), // no such item
        DialogAction::Check(kCheck, true),
        DialogAction::Check(kCheck, true), // already so: no click
        DialogAction::Default(),
    });
    EXPECT_EQ(result, 10);
    // One entry per action of the script. Selecting the same item or ticking a ticked box counts
    // as done although it sends no message; selecting item 2 of a list with items 0 and 1 does
    // not.
    EXPECT_EQ(m_backend.m_done, (std::vector<bool>{true, true, false, true, true, true}));
    const std::vector<Message> commands = Commands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].wParam, Command(kList, CBN_SELCHANGE));
    // lParam carries the handle of the control that notifies, the same one GetDlgItem gave during
    // initialisation.
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(hList));
    EXPECT_EQ(commands[1].wParam, Command(kCheck, BN_CLICKED));
    EXPECT_EQ(commands[1].lParam, reinterpret_cast<LPARAM>(hCheck));
    EXPECT_EQ(commands[2].wParam, Command(kDefault, BN_CLICKED)); // Return: the default button
    // The refused selection of item 2 left item 1 in place.
    EXPECT_EQ(m_backend.Final(kList)->selection, 1);
}

TEST_F(WinDialogTest, DisabledControlsRefuseThePerson)
{
    m_proc = [&](HWND hDlg, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG) {
            SendDlgItemMessageW(hDlg, kList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"a"));
            EnableWindow(GetDlgItem(hDlg, kList), 0);
            EnableWindow(GetDlgItem(hDlg, kCheck), 0);
            EnableWindow(GetDlgItem(hDlg, kDefault), 0);
        } else if (message == WM_COMMAND && (wParam & 0xFFFF) == IDCANCEL) {
            EndDialog(hDlg, IDCANCEL);
        }
        return 0;
    };
    EXPECT_EQ(Run({DialogAction::Select(kList, 0), DialogAction::Check(kCheck, true), DialogAction::Click(kDefault),
                   DialogAction::Default(), DialogAction::Click(IDCANCEL)}),
              IDCANCEL);
    // Selecting, ticking and clicking fail on disabled controls. Pressing Return still counts as
    // done, as the key itself can be pressed, but it reaches no button. The click on IDCANCEL then
    // ends the dialog.
    EXPECT_EQ(m_backend.m_done, (std::vector<bool>{false, false, false, true, true}));
    const std::vector<Message> commands = Commands();
    ASSERT_EQ(commands.size(), 1u); // Return on a disabled default button sends nothing
    EXPECT_EQ(commands[0].wParam, Command(IDCANCEL, BN_CLICKED));
    EXPECT_FALSE(m_backend.Final(kCheck)->checked);
    // An item was added but never selected, so -1 remains.
    EXPECT_EQ(m_backend.Final(kList)->selection, -1);
}

TEST_F(WinDialogTest, CloseBoxFollowsTheDialogManager)
{
    // The three ways a close can go. The procedure may end the dialog on WM_CLOSE (result 2, no
    // command). If it doesn't, an IDCANCEL command follows and ends it with 5. With IDCANCEL
    // disabled that command is not sent, and the script runs out.
    struct Case {
        const char* name;
        bool handleClose;   // the procedure ends the dialog on WM_CLOSE itself
        bool cancelEnabled; // else IDCANCEL is disabled and nothing follows WM_CLOSE
        INT_PTR result;
        size_t commands;
    };
    const Case cases[] = {
        {"handled", true, true, 2, 0},
        {"unhandled", false, true, 5, 1},
        {"unhandled, cancel disabled", false, false, -1, 0},
    };
    for (const Case& c : cases) {
        // The cases share one fixture, so the messages of the case before would be counted in
        // Commands().
        m_messages.clear();
        m_proc = [&](HWND hDlg, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
            if (message == WM_INITDIALOG && !c.cancelEnabled)
                EnableWindow(GetDlgItem(hDlg, IDCANCEL), 0);
            if (message == WM_CLOSE && c.handleClose) {
                EndDialog(hDlg, 2);
                // Answering 1 marks WM_CLOSE as handled, so no IDCANCEL command follows it.
                return 1;
            }
            if (message == WM_COMMAND && (wParam & 0xFFFF) == IDCANCEL)
                EndDialog(hDlg, 5);
            return 0;
        };
        // Without an end the script runs out and the dialog is abandoned (-1).
        EXPECT_EQ(Run({DialogAction::Close()}), c.result) << c.name;
        EXPECT_EQ(Commands().size(), c.commands) << c.name;
    }
}

TEST_F(WinDialogTest, DialogsThatCannotBeShownFailBeforeTheProcedureRuns)
{
    m_backend.m_bRefuseOpen = true;
    EXPECT_EQ(Run({DialogAction::Click(kDefault)}), -1);
    m_backend.m_bRefuseOpen = false;
    // An id with no registered template fails the same way as a backend that refuses to open.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(kTemplateId + 1), nullptr, Proc, 0), -1);
    // Covers both runs: not even WM_INITDIALOG was sent.
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(WinDialogTest, HandlesOfAnEndedDialogAreRefused)
{
    EXPECT_EQ(Run({DialogAction::Close()}), -1); // nobody ends it: abandoned
    // Proc stored the handle while the dialog ran. It is not null but stale now, so the calls
    // below test the lookup of an ended dialog and not a null check. Each gives its failure value:
    // null, 0 or BST_UNCHECKED.
    ASSERT_NE(m_hDlg, nullptr);
    EXPECT_EQ(GetDlgItem(m_hDlg, kList), nullptr);
    EXPECT_EQ(SendDlgItemMessageW(m_hDlg, kList, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(EndDialog(m_hDlg, 1), 0);
    EXPECT_EQ(EnableWindow(m_hDlg, 0), 0);
    EXPECT_EQ(SetDlgItemTextW(m_hDlg, kDefault, u"x"), 0);
    EXPECT_EQ(IsDlgButtonChecked(m_hDlg, kCheck), BST_UNCHECKED);
}

} // namespace

namespace {

TEST(WinDialogGtkBackendTest, WithoutDisplayTheDialogFailsBeforeTheProcedureRuns)
{
    RegisterDialogTemplate(kTemplateId, &kTemplate);
    SetDialogBackend(nullptr);
    // Copied into strings before the variables are removed, because the pointer from getenv need
    // not stay valid after unsetenv.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    const std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Static, so that the lambda can count without a capture; a lambda with captures would not
    // convert to DLGPROC.
    static int calls = 0;
    const DLGPROC proc = [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR {
        ++calls;
        return 0;
    };
    // Not a fatal check: on failure the environment must still be restored and the template
    // unregistered below, for the tests that run later in this process.
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(kTemplateId), nullptr, proc, 0), -1);
    EXPECT_EQ(calls, 0);
    if (!display.empty())
        setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty())
        setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    RegisterDialogTemplate(kTemplateId, nullptr);
}

} // namespace
