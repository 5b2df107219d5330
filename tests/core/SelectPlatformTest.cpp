/*
 * Runs the platform selection dialog against a scripted backend and checks both the controls it
 * showed and the settings record it left. The fixture registers a few modules in a fresh world;
 * Run hands a list of user actions to the backend and calls SelectPlatform, and Shown then reads
 * the controls as they were when the dialog opened. The effect of the actions is therefore read
 * from the settings and not from the controls. Two rules run through the tests: only a confirmed
 * dialog writes to the record, and a list without a selection leaves its old value in place.
 */
#include "core/SelectPlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/AppResources.h"
#include "core/ModuleRegistry.h"
#include "core/PlatformTables.h"
#include "core/WorldData.h"

namespace {

TEST(ResolutionTextTest, EveryRowReadsWithIntegerAspectAndTextureLevel)
{
    // The bracketed number is height over width, cut and not rounded, with a decimal comma: 200 /
    // 320 is 0.625 and reads 0,62, and 320 / 480 reads 0,66. In this table the last number falls
    // as the pixel count grows: 320 x 240 has 2, 845 x 480 has 1, and 760 x 570 has 0.
    const char16_t* const expected[RESOLUTION_COUNT] = {
        u"01- 200 x 200 - [1,00] 2",  u"02- 320 x 200 - [0,62] 2",   u"03- 320 x 240 - [0,75] 2",
        u"04- 320 x 480 - [1,50] 1",  u"05- 480 x 272 - [0,56] 1",   u"06- 480 x 320 - [0,66] 1",
        u"07- 480 x 360 - [0,75] 1",  u"08- 512 x 512 - [1,00] 1",   u"09- 640 x 360 - [0,56] 1",
        u"10- 640 x 480 - [0,75] 1",  u"11- 760 x 570 - [0,75] 0",   u"12- 800 x 480 - [0,60] 1",
        u"13- 800 x 600 - [0,75] 0",  u"14- 845 x 480 - [0,56] 1",   u"15- 960 x 640 - [0,66] 0",
        u"16- 1024 x 600 - [0,58] 0", u"17- 1024 x 768 - [0,75] 0",  u"18- 1280 x 1024 - [0,80] 0",
        u"19- 1440 x 900 - [0,62] 0", u"20- 1600 x 1200 - [0,75] 0", u"21- 1920 x 1080 - [0,56] 0",
    };
    char16_t text[64];
    for (int32_t row = 0; row < RESOLUTION_COUNT; ++row) {
        FormatResolutionText(text, 64, row);
        EXPECT_EQ(std::u16string(text), expected[row]) << "row " << row;
    }
    // These are the rows just outside both ends. The text starts as 'x', so the final check proves
    // that a refused row still ends the buffer with a terminator and does not leave the previous
    // text behind.
    for (int32_t row : {-1, RESOLUTION_COUNT}) {
        text[0] = u'x';
        EXPECT_EQ(FormatResolutionText(text, 64, row), 0u);
        EXPECT_EQ(text[0], 0);
    }
}

// Gives the registered entries a create function to point at. It makes no object, since these
// tests look at what the dialog lists and not at running modules.
CWorldObject* CreateNothing(WorldData*) { return nullptr; }

// The shell's start values: modules 2, 2, 0, 1 and a 1024 x 768 32-bit full screen.
PlatformSettings ShellDefaults()
{
    // The braces zero the fields not set below. m_pWorldData is one of them, so it is null until a
    // save stores the world there.
    PlatformSettings settings{};
    // The check box shows this field inverted: 1 opens it unchecked and 0 opens it checked.
    settings.m_bAskMeOnStart = 1;
    settings.m_w3DModule = 2;
    settings.m_wAudioModule = 2;
    settings.m_wInputModule = 0;
    settings.m_wNetworkModule = 1;
    settings.m_wWidth = 1024;
    settings.m_wHeight = 768;
    settings.m_nColorDepth = 32;
    settings.m_bFullscreen = 1;
    settings.m_bResizable = 0;
    settings.m_bVSync = 1;
    settings.m_bForceSettings = 0;
    settings.m_dwDisableControls = 0;
    settings.m_dwOrientation = 1;
    return settings;
}

// Gathers the record into a tuple so that two records compare with one ==, field by field and
// without the padding bytes. A field added to PlatformSettings must be added here too, or a change
// to it goes unnoticed by the comparisons.
auto Fields(const PlatformSettings& s)
{
    return std::make_tuple(s.m_bAskMeOnStart, s.m_w3DModule, s.m_wAudioModule, s.m_wInputModule, s.m_wNetworkModule,
                           s.m_wWidth, s.m_wHeight, s.m_nColorDepth, s.m_bFullscreen, s.m_bResizable, s.m_bVSync,
                           s.m_bForceSettings, s.m_dwDisableControls, s.m_dwOrientation, s.m_pWorldData);
}

// Collects the row texts in list order, so one comparison covers the content, the order and the
// number of rows.
std::vector<std::u16string> Texts(const DialogControl& list)
{
    std::vector<std::u16string> texts;
    for (const DialogListItem& item : list.items)
        texts.push_back(item.text);
    return texts;
}

// Collects the value attached to each row. This value, not the row's position, is what a save
// writes for a module when a world is given.
std::vector<LPARAM> Data(const DialogControl& list)
{
    std::vector<LPARAM> data;
    for (const DialogListItem& item : list.items)
        data.push_back(item.data);
    return data;
}

// A world whose registry holds what the shell registers: 3D DX81 and GL, audio DX81, network OS.
class SelectPlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterAppResources();
        SetDialogBackend(&m_backend);
        m_world = std::make_unique<WorldData>();
        // The index chosen here is the number the settings use: rows 2 and 4 of the 3D table come
        // back as item data 2 and 4. No input module is registered, which gives the tests a list
        // with nothing to choose.
        Register(MODULE_3D, &g_a3DModuleDescriptors[2]);
        Register(MODULE_3D, &g_a3DModuleDescriptors[4]);
        Register(MODULE_AUDIO, &g_aAudioModuleDescriptors[2]);
        Register(MODULE_NETWORK, &g_aNetworkModuleDescriptors[1]);
    }

    void TearDown() override
    {
        // The backend is a member of the fixture, so the dialog code must let go of its address
        // before the fixture is destroyed. The registry is freed while its world still exists.
        SetDialogBackend(nullptr);
        FreeModuleRegistry(m_world.get());
    }

    // Adds one entry to the world's registry. The entry keeps the descriptor's address and no
    // copy, so the descriptor must outlive it, as the global tables do. ASSERT_NE needs a void
    // function and leaves only this helper when it fails, not SetUp.
    void Register(int type, const ModuleDescriptor* descriptor)
    {
        ModuleEntry* entry = RegisterModule(type, m_world.get());
        ASSERT_NE(entry, nullptr);
        entry->m_pDescriptor = descriptor;
        entry->m_pfnCreate = CreateNothing;
        entry->m_pfnDestroy = DestroyModule;
    }

    // Replaces the script and opens the dialog once, so a test may call it repeatedly with the
    // same backend. With withWorld false, SelectPlatform gets a null world and fills its lists
    // from the whole catalogue in place of the registry.
    RESULT Run(PlatformSettings* settings, std::vector<DialogAction> script, bool withWorld = true)
    {
        m_backend.m_script = std::move(script);
        return SelectPlatform(settings, nullptr, withWorld ? m_world.get() : nullptr);
    }

    // Finds a control of the last dialog, so call it after Run. A missing control is reported as a
    // failure and answered with an empty one, which lets the caller go on reading without a null
    // check; ASSERT cannot be used in a function that returns a value.
    const DialogControl& Shown(int id)
    {
        const DialogControl* control = m_backend.Shown(id);
        EXPECT_NE(control, nullptr) << "control " << id;
        static const DialogControl none;
        return control ? *control : none;
    }

    ScriptedDialogBackend m_backend;
    std::unique_ptr<WorldData> m_world;
};

TEST_F(SelectPlatformTest, ShellDefaultsOpenOnTheRegisteredModulesAndTheCurrentMode)
{
    PlatformSettings settings = ShellDefaults();
    // Leaving by the exit button reports failure, yet the backend keeps the controls, so the
    // opening state can be examined without saving anything.
    EXPECT_EQ(Run(&settings, {DialogAction::Click(IDCANCEL)}), ERR_FAILED);
    ASSERT_TRUE(m_backend.m_bShown);
    EXPECT_EQ(m_backend.m_caption, u"QuorvelSDK - Select platform :");

    const DialogControl& renderer = Shown(IDC_3D_MODULE);
    EXPECT_EQ(Texts(renderer), (std::vector<std::u16string>{u"DirectX 8.1", u"OpenGL 1.2"}));
    // OpenGL stands in list row 1 but carries 4, its row in the module table. Position and value
    // differ as soon as some modules are not registered.
    EXPECT_EQ(Data(renderer), (std::vector<LPARAM>{2, 4}));
    EXPECT_EQ(renderer.SelectedText(), u"DirectX 8.1");

    const DialogControl& audio = Shown(IDC_AUDIO_MODULE);
    EXPECT_EQ(Texts(audio), (std::vector<std::u16string>{u"-Disabled-", u"DirectX Audio 8.1"}));
    // The audio list gains a "-Disabled-" row with value 0 ahead of the registered modules. The 3D
    // list above has no such row, so a renderer cannot be switched off here.
    EXPECT_EQ(Data(audio), (std::vector<LPARAM>{0, 2}));
    EXPECT_EQ(audio.SelectedText(), u"DirectX Audio 8.1");
    EXPECT_TRUE(audio.enabled);

    // Nothing implements input: the list holds only its "-Disabled-" row and cannot be used.
    const DialogControl& input = Shown(IDC_INPUT_MODULE);
    EXPECT_EQ(Texts(input), (std::vector<std::u16string>{u"-Disabled-"}));
    EXPECT_EQ(input.selection, 0);
    EXPECT_FALSE(input.enabled);

    const DialogControl& network = Shown(IDC_NETWORK_MODULE);
    EXPECT_EQ(network.SelectedText(), u"Default OS Network");
    EXPECT_TRUE(network.enabled);

    const DialogControl& resolution = Shown(IDC_RESOLUTION);
    ASSERT_EQ(resolution.items.size(), static_cast<size_t>(RESOLUTION_COUNT));
    // The list position counts from 0 and the number in the text from 1, so 1024 x 768 is row 16
    // and reads "17-". The row is found from the width and height in the settings.
    EXPECT_EQ(resolution.selection, 16);
    EXPECT_EQ(resolution.SelectedText(), u"17- 1024 x 768 - [0,75] 0");
    EXPECT_EQ(resolution.items[16].data, 16);

    const DialogControl& depth = Shown(IDC_COLOR_DEPTH);
    EXPECT_EQ(Texts(depth), (std::vector<std::u16string>{u"16 bits", u"32 bits"}));
    EXPECT_EQ(depth.SelectedText(), u"32 bits");

    EXPECT_TRUE(Shown(IDC_FULLSCREEN).checked);
    EXPECT_FALSE(Shown(IDC_FORCE_SETTINGS).checked);
    EXPECT_FALSE(Shown(IDC_ASK_ME_ON_START).checked);
    EXPECT_FALSE(Shown(IDC_ASK_ME_ON_START).enabled);
    EXPECT_EQ(Shown(IDOK).text, u"SAVE AND LAUNCH");
    EXPECT_EQ(Shown(IDCANCEL).text, u"EXIT");
}

// Sets one bit at a time and looks at every control each time, so a bit that disables the wrong
// control, or one too many, fails. Bits 0x100 and 0x200 disable none of these controls.
TEST_F(SelectPlatformTest, ControlDisableBitsEachDisableTheirControl)
{
    struct Case {
        uint32_t bits;
        int control; // 0: none besides those always disabled
    };
    // clang-format off
    const Case cases[] = {
        {0x1, IDC_ASK_ME_ON_START}, {0x2, IDC_INPUT_MODULE}, {0x4, IDC_AUDIO_MODULE},
        {0x8, IDC_NETWORK_MODULE},  {0x10, IDC_3D_MODULE},   {0x20, IDC_RESOLUTION},
        {0x40, IDC_COLOR_DEPTH},    {0x80, IDC_FULLSCREEN},  {0x100, 0},
        {0x200, 0},
    };
    // clang-format on
    const int controls[] = {
        IDOK,           IDCANCEL,       IDC_ASK_ME_ON_START, IDC_3D_MODULE,   IDC_AUDIO_MODULE,  IDC_INPUT_MODULE,
        IDC_RESOLUTION, IDC_FULLSCREEN, IDC_FORCE_SETTINGS,  IDC_COLOR_DEPTH, IDC_NETWORK_MODULE};
    // Always disabled here: the check box is created so, and no input module is registered.
    const auto alwaysDisabled = [](int id) { return id == IDC_ASK_ME_ON_START || id == IDC_INPUT_MODULE; };
    for (const Case& c : cases) {
        PlatformSettings settings = ShellDefaults();
        settings.m_dwDisableControls = c.bits;
        Run(&settings, {DialogAction::Click(IDCANCEL)});
        for (int id : controls) {
            // With 0x10, for example, the 3D list joins the two controls that are always disabled
            // and the other eight stay enabled; with 0x100 only those two are disabled.
            const bool disabled = alwaysDisabled(id) || id == c.control;
            EXPECT_EQ(Shown(id).enabled, !disabled) << "bits " << c.bits << " control " << id;
        }
        // Bit 0x200 changes the caption of the OK button while leaving the button enabled.
        EXPECT_EQ(Shown(IDOK).text, c.bits == 0x200 ? u"SAVE AND EXIT" : u"SAVE AND LAUNCH") << "bits " << c.bits;
    }
}

// Follows each choice from its list row to the field it ends up in, including the actions that a
// disabled control refuses.
TEST_F(SelectPlatformTest, SaveWithEveryListSelectedWritesTheChoicesBack)
{
    PlatformSettings settings = ShellDefaults();
    const RESULT result = Run(&settings, {
                                             DialogAction::Select(IDC_3D_MODULE, 1),      // OpenGL 1.2
                                             DialogAction::Select(IDC_AUDIO_MODULE, 0),   // -Disabled-
                                             DialogAction::Select(IDC_INPUT_MODULE, 0),   // refused: disabled
                                             DialogAction::Select(IDC_NETWORK_MODULE, 1), // already chosen
                                             DialogAction::Select(IDC_RESOLUTION, 9),     // 640 x 480
                                             DialogAction::Select(IDC_COLOR_DEPTH, 0),    // 16 bits
                                             DialogAction::Check(IDC_FULLSCREEN, false),
                                             DialogAction::Check(IDC_FORCE_SETTINGS, true),
                                             DialogAction::Check(IDC_ASK_ME_ON_START, true), // refused
                                             DialogAction::Click(IDOK),
                                         });
    EXPECT_EQ(result, 0);
    // One result for each action, in script order. The two false values are the third and the
    // ninth, the input list and the start check box, both disabled; a refused action does not stop
    // the ones after it.
    EXPECT_EQ(m_backend.m_done, (std::vector<bool>{true, true, false, true, true, true, true, true, false, true}));

    // Starting from the defaults means that fields without a control, such as the orientation, are
    // also checked to be unchanged.
    PlatformSettings expected = ShellDefaults();
    expected.m_bAskMeOnStart = 1;
    // List row 1 was chosen, and its item data 4 is what gets stored.
    expected.m_w3DModule = 4;
    expected.m_wAudioModule = 0;
    expected.m_wWidth = 640;
    expected.m_wHeight = 480;
    expected.m_nColorDepth = 16;
    expected.m_bFullscreen = 0;
    expected.m_bForceSettings = 1;
    // A save also records the world the dialog was opened with.
    expected.m_pWorldData = m_world.get();
    EXPECT_EQ(Fields(settings), Fields(expected));
}

TEST_F(SelectPlatformTest, SaveWithoutUsableSelectionsKeepsThoseValues)
{
    // Nothing in the lists matches these, so they open without a selection.
    PlatformSettings settings = ShellDefaults();
    settings.m_bAskMeOnStart = 0; // the check box then opens checked, and stays so
    settings.m_w3DModule = 42;
    settings.m_wAudioModule = 3; // a catalogue row nobody registered
    settings.m_wWidth = 1000;
    settings.m_wHeight = 700;
    settings.m_nColorDepth = 24;
    EXPECT_EQ(Run(&settings, {DialogAction::Click(IDOK)}), 0);

    EXPECT_EQ(Shown(IDC_3D_MODULE).selection, -1);
    // Audio can fall back to its "-Disabled-" row, while the 3D list has no such row and opens
    // with no selection. That is why the save below writes 0 over the audio value 3 but leaves 42
    // as the 3D module.
    EXPECT_EQ(Shown(IDC_AUDIO_MODULE).SelectedText(), u"-Disabled-");
    EXPECT_EQ(Shown(IDC_RESOLUTION).selection, -1);
    EXPECT_EQ(Shown(IDC_COLOR_DEPTH).selection, -1);
    EXPECT_TRUE(Shown(IDC_ASK_ME_ON_START).checked);

    // The checked box stands for 0, so saving it untouched gives 0 again.
    EXPECT_EQ(settings.m_bAskMeOnStart, 0);
    EXPECT_EQ(settings.m_w3DModule, 42);
    EXPECT_EQ(settings.m_wAudioModule, 0); // "-Disabled-" was the selection
    EXPECT_EQ(settings.m_wWidth, 1000);
    EXPECT_EQ(settings.m_wHeight, 700);
    EXPECT_EQ(settings.m_nColorDepth, 24);
}

// The first three scripts change a control before leaving, so a choice written to the record
// before it is confirmed would show up. The fourth asks for a save, but the dialog never opens.
TEST_F(SelectPlatformTest, EveryOtherWayOutFailsAndLeavesTheRecordAlone)
{
    struct Case {
        const char* name;
        std::vector<DialogAction> script;
        bool refuseOpen;
    };
    const Case cases[] = {
        {"exit", {DialogAction::Select(IDC_3D_MODULE, 1), DialogAction::Click(IDCANCEL)}, false},
        {"close box", {DialogAction::Check(IDC_FULLSCREEN, false), DialogAction::Close()}, false},
        {"escape", {DialogAction::Select(IDC_RESOLUTION, 0), DialogAction::Cancel()}, false},
        {"no display", {DialogAction::Click(IDOK)}, true},
    };
    for (const Case& c : cases) {
        PlatformSettings settings = ShellDefaults();
        const PlatformSettings before = settings;
        // Set for every case, because the backend is shared by all the rounds of the loop.
        m_backend.m_bRefuseOpen = c.refuseOpen;
        EXPECT_EQ(Run(&settings, c.script), ERR_FAILED) << c.name;
        // The comparison includes m_pWorldData, so a failed run must not store the world either.
        EXPECT_EQ(Fields(settings), Fields(before)) << c.name;
    }
    m_backend.m_bRefuseOpen = false;
}

TEST_F(SelectPlatformTest, ReturnLaunchesLikeTheDefaultButton)
{
    PlatformSettings settings = ShellDefaults();
    // The renderer is changed first so that the stored 4 proves that Return saved the choices and
    // did not merely close the dialog.
    EXPECT_EQ(Run(&settings, {DialogAction::Select(IDC_3D_MODULE, 1), DialogAction::Default()}), 0);
    EXPECT_EQ(settings.m_w3DModule, 4);
}

// With no registry to ask, a list row's position is itself the module number: selecting row 5 of
// the 3D list stores 5. The input list can be used here too, since its rows no longer depend on
// what is registered.
TEST_F(SelectPlatformTest, WithoutWorldTheListsOfferTheWholeCatalogueByPosition)
{
    PlatformSettings settings = ShellDefaults();
    const RESULT result = Run(&settings,
                              {
                                  DialogAction::Select(IDC_3D_MODULE, 5),
                                  DialogAction::Select(IDC_INPUT_MODULE, 2),
                                  DialogAction::Select(IDC_NETWORK_MODULE, 0),
                                  DialogAction::Click(IDOK),
                              },
                              false);
    EXPECT_EQ(result, 0);

    // The selections are those the dialog opened with, taken from the settings 2, 2, 0 and 1. The
    // 3D list reads 2 here although the script went on to choose 5.
    const struct {
        int id;
        int type;
        int selection;
    } lists[] = {
        {IDC_3D_MODULE, MODULE_3D, 2},
        {IDC_AUDIO_MODULE, MODULE_AUDIO, 2},
        {IDC_INPUT_MODULE, MODULE_INPUT, 0},
        {IDC_NETWORK_MODULE, MODULE_NETWORK, 1},
    };
    for (const auto& list : lists) {
        std::vector<std::u16string> catalogue;
        // The expected texts come from the table itself, so the test checks that every row is
        // listed in table order and needs no change when a row is added.
        for (const ModuleDescriptor& row : GetModuleDescriptors(list.type))
            catalogue.push_back(row.m_szLongName);
        EXPECT_EQ(Texts(Shown(list.id)), catalogue) << "control " << list.id;
        EXPECT_EQ(Shown(list.id).selection, list.selection) << "control " << list.id;
        EXPECT_TRUE(Shown(list.id).enabled) << "control " << list.id;
    }

    EXPECT_EQ(settings.m_w3DModule, 5);
    // The script did not touch the audio list, so its opening selection is saved unchanged.
    EXPECT_EQ(settings.m_wAudioModule, 2);
    EXPECT_EQ(settings.m_wInputModule, 2);
    EXPECT_EQ(settings.m_wNetworkModule, 0);
    EXPECT_EQ(settings.m_pWorldData, nullptr);
}

} // namespace
