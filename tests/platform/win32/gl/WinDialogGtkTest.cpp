// The settings dialog under GTK, driven through its widgets on the X display.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/AppResources.h"
#include "core/ModuleRegistry.h"
#include "core/PlatformTables.h"
#include "core/SelectPlatform.h"
#include "core/WorldData.h"
#include "platform/win32/WinDialog.h"
#include "platform/win32/WinWindow.h"

namespace {

// A signal handler may portably write only to an object of this type, and volatile makes the test
// read the stored value again after the signal.
volatile sig_atomic_t g_handled = 0;

extern "C" void CountSignal(int) { g_handled = g_handled + 1; }

// Opens the platform dialog on a small, fixed set of modules and settings. A test passes Run a
// script of actions, then reads the outcome from the return value, from m_settings and from what
// m_probe recorded.
class WinDialogGtkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp at once, but TearDown still runs. m_world is then null, hence the
        // check before the registry is freed.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X display";
        RegisterAppResources();
        SetDialogBackend(nullptr);
        SetGtkDialogProbe(&m_probe);
        m_world = std::make_unique<WorldData>();
        const struct {
            int type;
            const ModuleDescriptor* descriptor;
        } registered[] = {
            {MODULE_3D, &g_a3DModuleDescriptors[2]},
            {MODULE_3D, &g_a3DModuleDescriptors[4]},
            {MODULE_AUDIO, &g_aAudioModuleDescriptors[2]},
            {MODULE_NETWORK, &g_aNetworkModuleDescriptors[1]},
        };
        for (const auto& r : registered) {
            // Registration order sets the order in the dialog's list. The second 3D entry carries
            // descriptor 4, so choosing list item 1 later stores module number 4, not 1.
            ModuleEntry* entry = RegisterModule(r.type, m_world.get());
            ASSERT_NE(entry, nullptr);
            entry->m_pDescriptor = r.descriptor;
        }
        m_settings.m_bAskMeOnStart = 1;
        // The module numbers name descriptors registered above, so each module list can open with
        // its saved choice selected.
        m_settings.m_w3DModule = 2;
        m_settings.m_wAudioModule = 2;
        m_settings.m_wNetworkModule = 1;
        m_settings.m_wWidth = 1024;
        m_settings.m_wHeight = 768;
        m_settings.m_nColorDepth = 32;
        m_settings.m_bFullscreen = 1;
        m_settings.m_dwOrientation = 1;
    }

    void TearDown() override
    {
        ResetWindowingState();
        // The dialog code holds a pointer to m_probe, which dies with the fixture, so it must be
        // detached here.
        SetGtkDialogProbe(nullptr);
        if (m_world)
            FreeModuleRegistry(m_world.get());
    }

    // Replaces the whole probe, so that shown and done can't carry over from an earlier run.
    // m_settings is not reset: what one run saves is what the next one starts from.
    RESULT Run(std::vector<DialogAction> script, int signal = 0)
    {
        m_probe = GtkDialogProbe{};
        m_probe.script = std::move(script);
        m_probe.signal = signal;
        return SelectPlatform(&m_settings, nullptr, m_world.get());
    }

    GtkDialogProbe m_probe;
    std::unique_ptr<WorldData> m_world;
    PlatformSettings m_settings{};
};

TEST_F(WinDialogGtkTest, WidgetsShowTheTemplateAndReportThePersonsChoices)
{
    const RESULT result = Run({
        DialogAction::Select(IDC_3D_MODULE, 1),
        DialogAction::Select(IDC_INPUT_MODULE, 0),      // not sensitive
        DialogAction::Check(IDC_ASK_ME_ON_START, true), // not sensitive
        DialogAction::Check(IDC_FORCE_SETTINGS, true),
        DialogAction::Select(IDC_RESOLUTION, 9),
        DialogAction::Click(IDOK),
    });
    ASSERT_TRUE(m_probe.shown) << "GTK could not open the display";
    EXPECT_EQ(result, 0);
    // There is one flag for each action, in script order. The two aimed at widgets that are not
    // sensitive report false, and the script carries on after them.
    EXPECT_EQ(m_probe.done, (std::vector<bool>{true, false, false, true, true, true}));
    EXPECT_EQ(m_settings.m_w3DModule, 4);
    EXPECT_EQ(m_settings.m_bForceSettings, 1);
    // Item 9 of the resolution list replaced the initial width of 1024. The two refused actions
    // changed nothing, so the start-up flag is still 1.
    EXPECT_EQ(m_settings.m_wWidth, 640);
    EXPECT_EQ(m_settings.m_bAskMeOnStart, 1);

    EXPECT_EQ(m_probe.title, u"QuorvelSDK - Select platform :");
    // The widgets are recorded as the dialog opened, before the script acts: the resolution still
    // reads 1024 x 768 although the script chose another. Their order matters as well, because
    // entries are compared by index and several share IDC_STATIC.
    const struct {
        int id;
        const char16_t* text;
        bool enabled;
    } expected[] = {
        {IDOK, u"SAVE AND LAUNCH", true},
        {IDCANCEL, u"EXIT", true},
        {IDC_ASK_ME_ON_START, u"Don't ask me again !", false},
        {IDC_STATIC, u"VIDEO", true},
        {IDC_STATIC, u"AUDIO", true},
        {IDC_STATIC, u"INPUT", true},
        {IDC_3D_MODULE, u"DirectX 8.1", true},
        {IDC_AUDIO_MODULE, u"DirectX Audio 8.1", true},
        {IDC_INPUT_MODULE, u"-Disabled-", false},
        {IDC_RESOLUTION, u"17- 1024 x 768 - [0,75] 0", true},
        {IDC_FULLSCREEN, u"Fullscreen", true},
        {IDC_FORCE_SETTINGS, u"Force settings", true},
        {IDC_COLOR_DEPTH, u"32 bits", true},
        {IDC_STATIC, u"NETWORK", true},
        {IDC_NETWORK_MODULE, u"Default OS Network", true},
    };
    // This has to stop the test on a mismatch, since the loop and the checks after it index
    // m_probe.widgets directly.
    ASSERT_EQ(m_probe.widgets.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const DialogControl& widget = m_probe.widgets[i];
        EXPECT_EQ(widget.id, expected[i].id) << i;
        // A list shows its selected item, while other widgets show their own text.
        EXPECT_EQ(widget.IsList() ? widget.SelectedText() : widget.text, expected[i].text) << i;
        EXPECT_EQ(widget.enabled, expected[i].enabled) << i;
    }
    EXPECT_TRUE(m_probe.widgets[10].checked);
    EXPECT_EQ(m_probe.widgets[9].items.size(), static_cast<size_t>(RESOLUTION_COUNT));
}

TEST_F(WinDialogGtkTest, CloseBoxEscapeAndReturn)
{
    struct Case {
        const char* name;
        DialogAction action;
        RESULT result;
    };
    const Case cases[] = {
        {"close box", DialogAction::Close(), ERR_FAILED},
        {"escape", DialogAction::Cancel(), ERR_FAILED},
        {"return", DialogAction::Default(), 0},
    };
    for (const Case& c : cases) {
        // The close box and Escape fail as EXIT does, and Return acts as the default button and
        // succeeds.
        EXPECT_EQ(Run({c.action}), c.result) << c.name;
        EXPECT_TRUE(m_probe.shown) << c.name;
    }
}

TEST_F(WinDialogGtkTest, ASignalPressesExitThenEndsEveryLaterDialogBeforeItShows)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // A signal stays in force for later dialogs, so without this reset the SIGINT round would
        // end before its dialog appeared.
        ResetWindowingState();
        struct sigaction counting {};
        struct sigaction before {};
        counting.sa_handler = &CountSignal;
        sigemptyset(&counting.sa_mask);
        // A handler of the test's own goes in first. Its counter then shows both that the dialog
        // keeps the signal to itself while open and that it puts the earlier handler back.
        ASSERT_EQ(sigaction(signal, &counting, &before), 0);
        g_handled = 0;

        EXPECT_EQ(Run({DialogAction::Select(IDC_RESOLUTION, 9)}, signal), ERR_FAILED);
        EXPECT_TRUE(m_probe.shown);
        // The selection was carried out before the signal arrived, so the unchanged width below
        // comes from discarding the choice, not from missing it.
        EXPECT_EQ(m_probe.done, std::vector<bool>{true});
        EXPECT_EQ(m_settings.m_wWidth, 1024); // "EXIT" keeps nothing of what was chosen
        EXPECT_EQ(g_handled, 0);

        // There is no reset in between, so the earlier signal still counts: even a script that
        // presses OK gets the failure, and no dialog is shown.
        EXPECT_EQ(Run({DialogAction::Click(IDOK)}), ERR_FAILED);
        EXPECT_FALSE(m_probe.shown);

        // The handler in place before the dialog has it back.
        ASSERT_EQ(std::raise(signal), 0);
        // raise returns only after the handler has run, so the count can be read at once.
        EXPECT_EQ(g_handled, 1);
        sigaction(signal, &before, nullptr);
    }
}

} // namespace
