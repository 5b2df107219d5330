/*
 * Drives CWorld through loading, frames, window messages, resizing and unloading, with fake
 * modules in place of the real engines. The fakes write their calls into g_fake, and the tests
 * compare that list, the module counts and the WorldData fields with the expected outcome. The
 * fixture prepares a headless window and a stepped clock before it creates the world. Fakes have
 * to be registered before Load, which creates the modules from the registry. Table tests run
 * TeardDown and SetUp again for each case, so no state passes from one row to the next.
 */
#include "core/World.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/MemoryParameterFile.h"
#include "core/ModuleRegistry.h"
#include "core/TimerFactor.h"
#include "core/WorldData.h"
#include "engine/audio/AudioEngine.h"
#include "engine/network/NetworkEngine.h"
#include "engine/render/3DEngine.h"
#include "engine/render/3DView.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinTime.h"
#include "platform/win32/WinWindow.h"
#include "tests/support/TempFolder.h"

namespace {

// What the fake modules were asked, in order, and how they are told to fail.
struct FakeState {
    // Arguments are part of the text, as in "SetViewport 0 0 800 600", so one comparison checks
    // both order and values.
    std::vector<std::string> calls;
    bool failLoad3D = false;
    bool failBeginRender = false;
    bool failFogingInit = false;
    bool failAudioLoad = false;
    bool failNetworkLoad = false;
    // Counted per module type in the constructors and destructors of the fakes. Equal counts after
    // an unload mean that no module was left behind or destroyed twice.
    int created[MODULE_TYPE_COUNT] = {};
    int destroyed[MODULE_TYPE_COUNT] = {};
};
// Global because the create functions receive nothing but the WorldData pointer. It also has to
// outlive the world, since the fakes still write to it in their destructors.
FakeState g_fake;

// Fakes record a call before they decide on its result, so a failing call shows in the list too.
void Call(const std::string& name) { g_fake.calls.push_back(name); }

// Stands in for the view that the world reaches through the 3D engine. The comma expressions
// record the call and then yield the success value.
class FakeView : public C3DView {
public:
    using C3DView::C3DView;
    RESULT UpdateView() override { return Call("UpdateView"), 0; }
    RESULT ApplyGamma() override { return Call("ApplyGamma"), 0; }
    RESULT ResetView() override { return Call("ResetView"), 0; }
    float SetRotation(int32_t type) override { return Call("SetRotation " + std::to_string(type)), 0.0f; }
    RESULT SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) override
    {
        Call("SetViewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
             std::to_string(h));
        return 0;
    }
};

class Fake3DEngine : public C3DEngine {
public:
    explicit Fake3DEngine(WorldData* worldData) : C3DEngine(worldData) { ++g_fake.created[MODULE_3D]; }
    // The engine owns the view it made in Load. After a failed or missing Load there is none, so
    // this relies on the base class starting m_pView as null.
    ~Fake3DEngine() override
    {
        delete m_pView;
        ++g_fake.destroyed[MODULE_3D];
    }
    RESULT Load(HWND) override
    {
        Call("Load");
        // Fails before the view exists, which is the state the world has to cope with when it
        // unloads after a failed load.
        if (g_fake.failLoad3D)
            return ERR_DEVICE;
        m_pView = new FakeView(m_pWorldData);
        return 0;
    }
    RESULT Unload() override { return Call("Unload"), 0; }
    RESULT SetVideoMode(HWND, uint16_t, uint16_t, bool, uint8_t, bool) override { return 0; }
    RESULT ReleaseVideoMode(bool) override { return 0; }
    RESULT LightingInit(int32_t count) override { return Call("LightingInit " + std::to_string(count)), 0; }
    RESULT PointSpriteInit() override { return Call("PointSpriteInit"), 0; }
    RESULT FogingInit() override
    {
        Call("FogingInit");
        return g_fake.failFogingInit ? ERR_FAILED : 0;
    }
    RESULT BeginRender() override
    {
        Call("BeginRender");
        return g_fake.failBeginRender ? ERR_DEVICE : 0;
    }
    RESULT EndRender() override { return Call("EndRender"), 0; }
};

class FakeAudioEngine : public CAudioEngine {
public:
    // Publishes the address of its own member as the audio device. That pointer dangles once this
    // object is destroyed, which is why the tests check that the world clears it.
    explicit FakeAudioEngine(WorldData* worldData) : CAudioEngine(worldData)
    {
        ++g_fake.created[MODULE_AUDIO];
        worldData->m_pAudioDevice = &m_nDevice;
    }
    ~FakeAudioEngine() override { ++g_fake.destroyed[MODULE_AUDIO]; }
    RESULT Load(HWND) override
    {
        Call("Audio Load");
        return g_fake.failAudioLoad ? ERR_FAILED : 0;
    }
    RESULT Unload() override { return Call("Audio Unload"), 0; }
    CSound* CreateSound(uint32_t, uint32_t) override { return nullptr; }
    RESULT DestroySound(CSound*) override { return ERR_FAILED; }
    int m_nDevice = 0;
};

class FakeNetworkEngine : public CNetworkEngine {
public:
    explicit FakeNetworkEngine(WorldData* worldData) : CNetworkEngine(worldData) { ++g_fake.created[MODULE_NETWORK]; }
    ~FakeNetworkEngine() override { ++g_fake.destroyed[MODULE_NETWORK]; }
    RESULT Load(HWND) override
    {
        Call("Network Load");
        return g_fake.failNetworkLoad ? ERR_FAILED : 0;
    }
    RESULT Unload() override { return Call("Network Unload"), 0; }
};

// Records nothing and is not registered by RegisterFakes. Its presence in the world is enough for
// the test of key messages.
class FakeInputEngine : public CInputEngine {
public:
    using CInputEngine::CInputEngine;
    RESULT Load(HWND) override { return 0; }
    RESULT Unload() override { return 0; }
};

// Gives each fake a plain function with the signature the registry needs. The object comes from
// new, and the DestroyModule entry registered beside it has to release it.
template <class T> CWorldObject* CreateFake(WorldData* worldData) { return new T(worldData); }

// Counts the frame's own steps and can fail its Move.
class TestWorld : public CWorld {
public:
    // Runs the real Move for its effects but drops its result, so m_nMoveResult alone decides
    // whether the frame sees a failure.
    RESULT Move() override
    {
        ++m_nMoves;
        CWorld::Move();
        return m_nMoveResult;
    }
    // Replaces the base drawing altogether, so the call list shows just whether and when the frame
    // got this far.
    void Render() override { Call("Render"); }

    int m_nMoves = 0;
    RESULT m_nMoveResult = 0;
};

// A clock that advances 1/30 s at every reading, so each tick gives a time factor of 1.
int64_t g_clock;

class WorldTest : public ::testing::Test {
protected:
    // The fakes' state and the clock are reset before the world exists, so nothing done in its
    // constructor is lost. A failed ASSERT returns early and leaves m_pWorld null, which TearDown
    // accepts.
    void SetUp() override
    {
        g_fake = FakeState{};
        g_clock = 0;
        // Has to precede the window's creation, so that the tests need no real desktop window.
        SetHeadlessWindows(true);
        const WNDCLASSW windowClass{0,       &DefWindowProcW, 0,       0,       nullptr,
                                    nullptr, nullptr,         nullptr, nullptr, u"WorldTest"};
        ASSERT_NE(RegisterClassW(&windowClass), 0);
        m_hWnd = CreateWindowExW(0, u"WorldTest", u"", 0, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(m_hWnd, nullptr);
        // 100 counts at 3000 per second are 1/30 s, and 30 * 100 / 3000 is 1. The source moves
        // with every reading, so a tick that read it twice would change the factor.
        SetPerformanceCounterSource([] { return g_clock += 100; }, [] { return int64_t{3000}; });
        m_pWorld = std::make_unique<TestWorld>();
        m_pData = m_pWorld->m_pWorldData;
    }
    // The world goes first, while the clock and window state it was built on are still in place.
    // Resetting an already empty pointer does nothing, so a test may delete the world itself.
    void TearDown() override
    {
        m_pWorld.reset();
        ResetTimeSources();
        ResetWindowingState();
    }

    // Without the 3D fake the audio and network modules are still registered, which isolates the
    // case of a missing main module.
    void RegisterFakes(bool with3D = true)
    {
        if (with3D)
            Register(MODULE_3D, &g_a3DModuleDescriptors[4], &CreateFake<Fake3DEngine>);
        Register(MODULE_AUDIO, &g_aAudioModuleDescriptors[2], &CreateFake<FakeAudioEngine>);
        Register(MODULE_NETWORK, &g_aNetworkModuleDescriptors[1], &CreateFake<FakeNetworkEngine>);
        // The 4, 2 and 1 repeat the descriptor indices used above, so the two places have to
        // change together.
        ValidateModules(4, 2, 0, 1, m_pData);
    }
    // Fills the slot that the registry hands out, replacing the whole entry.
    void Register(int type, const ModuleDescriptor* descriptor, ModuleCreateFunc create)
    {
        ModuleEntry* entry = RegisterModule(type, m_pData);
        // In a helper, ASSERT leaves only the helper: the test goes on, but the null slot is not
        // written.
        ASSERT_NE(entry, nullptr);
        *entry = ModuleEntry{descriptor, create, &DestroyModule};
    }
    // Only the layout size varies between tests; the remaining arguments are fixed here so that
    // results can be compared.
    RESULT Load(uint16_t width = 1024, uint16_t height = 768)
    {
        return m_pWorld->Load(m_hWnd, width, height, 32, false, false, true, 1, u"Data_full_Win32\\", 0xFFFF, 0xFFFF);
    }
    // Copies the text into a string, so that comparisons go by content and not by address.
    std::u16string LastError() const { return m_pData->m_szLastError; }
    HWND Window() const { return m_hWnd; }
    bool IsCaptured() const { return GetCapture() == m_hWnd; }

    std::unique_ptr<TestWorld> m_pWorld;
    // Belongs with the current world, so SetUp has to fetch it again for each new one.
    WorldData* m_pData = nullptr;
    HWND m_hWnd = nullptr;
};

TEST_F(WorldTest, ConstructionState)
{
    EXPECT_EQ(m_pData->m_pWorld, m_pWorld.get());
    EXPECT_EQ(m_pData->m_nResourceNameSkip, -1);
    EXPECT_EQ(m_pData->m_dwVersion, 0x30000u);
    EXPECT_EQ(m_pData->m_vScale.x, 1.0f);
    EXPECT_EQ(m_pData->m_vScale.y, 1.0f);
    EXPECT_EQ(m_pData->m_vScale.z, 1.0f);
    // 0 stands for a world that is not loaded. Other tests see 1 after Load and 2 after a resize
    // that came before it.
    EXPECT_EQ(m_pData->m_nRenderState, 0);
    EXPECT_EQ(m_pData->m_Packer.m_pFile, nullptr);
}

TEST_F(WorldTest, LoadWithoutMainModuleIsNotAvailable)
{
    RegisterFakes(false);
    EXPECT_EQ(Load(), ERR_NOT_AVAILABLE);
    EXPECT_EQ(m_pData->m_nLastError, ERR_NOT_AVAILABLE);
    EXPECT_EQ(LastError(), u"The main module is not correctly registered");
    // The audio and network fakes were registered, yet no audio engine remains either: without the
    // main module the load leaves nothing half built.
    EXPECT_EQ(m_pWorld->m_p3DEngine, nullptr);
    EXPECT_EQ(m_pWorld->m_pAudioEngine, nullptr);
}

TEST_F(WorldTest, LoadDrivesTheRendererInOrder)
{
    RegisterFakes();
    ASSERT_EQ(Load(800, 600), 0);
    // All modules load before the render set-up starts, and the view is set up last, with the
    // viewport taking the size given to Load. Without engine text there is no ApplyGamma in the
    // list.
    const std::vector<std::string> expected = {"Load",       "Audio Load",      "Network Load",
                                               "FogingInit", "PointSpriteInit", "LightingInit -1",
                                               "ResetView",  "SetRotation 1",   "SetViewport 0 0 800 600"};
    EXPECT_EQ(g_fake.calls, expected);
    EXPECT_EQ(m_pData->m_nRenderState, 1);
    EXPECT_EQ(m_pData->m_hWnd, m_hWnd);
    EXPECT_EQ(m_pData->m_wRealWidth, 800);
    EXPECT_EQ(m_pData->m_wRealHeight, 600);
    EXPECT_NE(m_pData->m_pMathHelper, nullptr);
    // The world and its data point at the same helper objects, so both pointers have to be cleared
    // when a helper is released.
    EXPECT_EQ(m_pData->m_pMathHelper, m_pWorld->m_pMathHelper);
    EXPECT_EQ(m_pData->m_pTimerFactor, m_pWorld->m_pTimerFactor);
    // RegisterFakes supplies no input module, so in these tests the world handles key messages
    // itself.
    EXPECT_EQ(m_pWorld->m_pInputEngine, nullptr);
    EXPECT_EQ(LastError(), u"");
}

TEST_F(WorldTest, MissingDevicesRemoveTheirModulesOnly)
{
    RegisterFakes();
    // Audio is optional: its failure costs the module and leaves a message, but Load still returns
    // 0.
    g_fake.failAudioLoad = true;
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(m_pWorld->m_pAudioEngine, nullptr);
    // The device pointer led into the destroyed fake, so keeping it would leave it dangling.
    EXPECT_EQ(m_pData->m_pAudioDevice, nullptr);
    EXPECT_EQ(g_fake.created[MODULE_AUDIO], 1);
    EXPECT_EQ(g_fake.destroyed[MODULE_AUDIO], 1);
    EXPECT_NE(m_pWorld->m_pNetworkEngine, nullptr);
    EXPECT_EQ(LastError(), u"No audio device was found");

    // The module was unloaded before it went, and the rest of the load went on.
    const std::vector<std::string> head(g_fake.calls.begin(), g_fake.calls.begin() + 5);
    // "Audio Unload" follows the failed "Audio Load" at once, before the network module gets its
    // turn.
    const std::vector<std::string> expected = {"Load", "Audio Load", "Audio Unload", "Network Load", "FogingInit"};
    EXPECT_EQ(head, expected);
}

// Unlike a missing audio device, a failing renderer or fog set-up fails the whole load. Load does
// not clean up after itself then; the caller has to call Unload.
TEST_F(WorldTest, FailuresAfterCreationLeaveModulesForUnload)
{
    struct Case {
        bool failLoad3D, failFogingInit;
    } cases[] = {{true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failLoad3D ? "renderer Load" : "FogingInit");
        // The fixture has already been set up once for the test, so each case first takes that
        // down. The framework's own TearDown ends the last case.
        TearDown();
        SetUp();
        RegisterFakes();
        g_fake.failLoad3D = c.failLoad3D;
        g_fake.failFogingInit = c.failFogingInit;
        // The fake renderer reports ERR_DEVICE, but Load hands its caller the general ERR_FAILED.
        EXPECT_EQ(Load(), ERR_FAILED);
        EXPECT_NE(m_pWorld->m_p3DEngine, nullptr);
        EXPECT_EQ(m_pWorld->Unload(), 0);
        // Covers the modules that did load as well, such as audio and network when FogingInit
        // fails.
        for (int type = 0; type < MODULE_TYPE_COUNT; ++type)
            EXPECT_EQ(g_fake.created[type], g_fake.destroyed[type]);
    }
}

TEST_F(WorldTest, UnloadReleasesEverythingAndClearsPointers)
{
    RegisterFakes();
    ASSERT_EQ(Load(), 0);
    // Drops the calls made by Load, so that the list below holds the unloading alone.
    g_fake.calls.clear();
    EXPECT_EQ(m_pWorld->Unload(), 0);

    // Modules are unloaded in the order they were loaded, the renderer first.
    const std::vector<std::string> expected = {"Unload", "Audio Unload", "Network Unload"};
    EXPECT_EQ(g_fake.calls, expected);
    for (int type = 0; type < MODULE_TYPE_COUNT; ++type)
        EXPECT_EQ(g_fake.created[type], g_fake.destroyed[type]);
    EXPECT_EQ(m_pWorld->m_p3DEngine, nullptr);
    EXPECT_EQ(m_pWorld->m_pAudioEngine, nullptr);
    EXPECT_EQ(m_pWorld->m_pNetworkEngine, nullptr);
    EXPECT_EQ(m_pWorld->m_pMathHelper, nullptr);
    EXPECT_EQ(m_pWorld->m_pTimerFactor, nullptr);
    EXPECT_EQ(m_pData->m_pMathHelper, nullptr);
    EXPECT_EQ(m_pData->m_pTimerFactor, nullptr);
    EXPECT_EQ(m_pData->m_pAudioDevice, nullptr);

    // A second Unload finds nothing left to release.
    EXPECT_EQ(m_pWorld->Unload(), 0);
    // Still 1 after two calls: the first Unload cleared the pointers, so the second can't destroy
    // a module again.
    EXPECT_EQ(g_fake.destroyed[MODULE_3D], 1);
}

TEST_F(WorldTest, DeletingWithoutUnloadReleasesTheModules)
{
    RegisterFakes();
    ASSERT_EQ(Load(), 0);
    // The destructor has to do the unloading here. The checks below read g_fake only, since the
    // world is gone.
    m_pWorld.reset();
    for (int type = 0; type < MODULE_TYPE_COUNT; ++type)
        EXPECT_EQ(g_fake.created[type], g_fake.destroyed[type]);
    EXPECT_EQ(g_fake.calls.back(), "Network Unload");
}

// Sets some keys and leaves out their neighbours, such as FOG_END or LIGHT_2_POS_Z, so that one
// load checks both the values read and the defaults beside them.
constexpr char ENGINE_TEXT[] =
    "[FOG]\r\n"
    "FOG_ENABLE = 0\r\n"
    "FOG_START = 10.5\r\n"
    "FOG_COLOR_A = 1\r\n"
    "FOG_COLOR_R = 2\r\n"
    "FOG_COLOR_G = 3\r\n"
    "FOG_COLOR_B = 4\r\n"
    "[CAMERA]\r\n"
    "VIEW_DEG_FIELD = 60.0\r\n"
    "[LIGHT]\r\n"
    "LIGHT_1_ENABLE = 0\r\n"
    "LIGHT_2_POS_Y = 7.5\r\n"
    "COLOR_CLEAR_R = 255\r\n"
    "SPECULAR_ENABLE = 0\r\n"
    "[GAMMA_CORRECTION]\r\n"
    "GAMMA_CORRECTION_ENABLE = 1\r\n"
    "GAMMA_CORRECT_GREEN = -5\r\n";

TEST_F(WorldTest, EngineKeysLandInWorldData)
{
    // The size leaves out the literal's terminating zero, which is not part of the text. The
    // object is passed by pointer and stays alive until the test ends.
    CMemoryParameterFile engine(ENGINE_TEXT, sizeof(ENGINE_TEXT) - 1);
    ASSERT_EQ(m_pWorld->SetParameters(&engine, nullptr, nullptr, nullptr, 0, nullptr, nullptr), 0);
    RegisterFakes();
    ASSERT_EQ(Load(), 0);

    const FogInfo& fog = m_pData->m_Fog[0];
    // The same key fills a working value and a copy as read.
    EXPECT_EQ(fog.m_bEnabled, 0);
    EXPECT_EQ(fog.m_bEnabledAsRead, 0);
    EXPECT_FLOAT_EQ(fog.m_fStart, 10.5f);
    EXPECT_FLOAT_EQ(fog.m_fEnd, 2000.0f);
    EXPECT_FLOAT_EQ(fog.m_fDensity, 1.0f);
    // One byte per key, alpha on top: A = 1, R = 2, G = 3 and B = 4 make 0x01020304.
    EXPECT_EQ(fog.m_dwColor, 0x01020304u);
    EXPECT_EQ(fog.m_bTableFog, 1);
    EXPECT_EQ(fog.m_nFogMode, 0);
    EXPECT_EQ(fog.m_bFogFlag, 1);
    // The second fog entry repeats the values of the first.
    EXPECT_EQ(m_pData->m_Fog[1].m_dwColor, 0x01020304u);
    EXPECT_FLOAT_EQ(m_pData->m_Fog[1].m_fStart, 10.5f);

    EXPECT_FLOAT_EQ(m_pData->m_fViewFieldDeg, 60.0f);
    EXPECT_FLOAT_EQ(m_pData->m_fViewFar, 20000.0f);
    EXPECT_FLOAT_EQ(m_pData->m_fViewNearScreen, -1000.0f);

    // Elements 0 and 1 hold LIGHT_1 and LIGHT_2, and 2 and 3 repeat them: LIGHT_1_ENABLE = 0 shows
    // in 0 and 2, LIGHT_2_POS_Y = 7.5 in 1 and 3.
    const LightInfo* lights = m_pData->m_aLights;
    EXPECT_EQ(lights[0].m_bEnabled, 0);
    EXPECT_EQ(lights[0].m_bEnabledAsRead, 0);
    EXPECT_EQ(lights[0].m_nType, 1);
    EXPECT_FLOAT_EQ(lights[0].m_afPosition[0], -5000.0f);
    EXPECT_FLOAT_EQ(lights[0].m_fMaterialSpecular, 12.0f);
    EXPECT_EQ(lights[1].m_bEnabled, 1);
    EXPECT_FLOAT_EQ(lights[1].m_afPosition[1], 7.5f);
    EXPECT_FLOAT_EQ(lights[1].m_afPosition[2], -10000.0f);
    EXPECT_FLOAT_EQ(lights[1].m_fMaterialSpecular, 1.0f);
    // The copies as read.
    EXPECT_EQ(lights[2].m_bEnabled, 0);
    EXPECT_FLOAT_EQ(lights[2].m_fMaterialSpecular, 12.0f);
    EXPECT_FLOAT_EQ(lights[3].m_afPosition[1], 7.5f);

    // Only the red key is given, so 255 replaces one byte of the default 0x00969696 and green and
    // blue stay at 0x96.
    EXPECT_EQ(m_pData->m_dwClearColor, 0x00FF9696u);
    EXPECT_EQ(m_pData->m_dwAmbientColor, 0x007F7F7Fu);
    EXPECT_EQ(m_pData->m_dwWireframeColor, 0x00009600u);
    EXPECT_EQ(m_pData->m_dwTextColor, 0x0000FFFFu);
    // A single SPECULAR_ENABLE key sets both elements.
    EXPECT_EQ(m_pData->m_bSpecular[0], 0);
    EXPECT_EQ(m_pData->m_bSpecular[1], 0);
    EXPECT_EQ(m_pData->m_bLighting[0], 1);
    EXPECT_EQ(m_pData->m_bDepthWrite[0], 1);
    EXPECT_EQ(m_pData->m_bDepthWrite[1], 1);
    EXPECT_EQ(m_pData->m_bStencilShadow[1], 1);
    EXPECT_EQ(m_pData->m_bWireframe, 0);
    EXPECT_FLOAT_EQ(m_pData->m_fPointSpriteAttenuation[2], 0.00001f);
    EXPECT_FLOAT_EQ(m_pData->m_fPointSpriteMaxSize, 100.0f);

    // The green key lands at index 2 and keeps its sign; the other elements hold their defaults.
    const int32_t gamma[4] = {128, 0, -5, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m_pData->m_anGamma[i], gamma[i]);
    // Index 6 comes right after LightingInit, before the view is reset and the viewport set.
    EXPECT_EQ(g_fake.calls[6], "ApplyGamma");
}

TEST_F(WorldTest, WithoutEngineTextTheCodeDefaultsHold)
{
    RegisterFakes();
    ASSERT_EQ(Load(), 0);
    EXPECT_EQ(m_pData->m_Fog[0].m_bEnabled, 1);
    EXPECT_EQ(m_pData->m_Fog[0].m_dwColor, 0xFFD4DDEEu);
    EXPECT_FLOAT_EQ(m_pData->m_aLights[1].m_afPosition[1], 8000.0f);
    EXPECT_EQ(m_pData->m_dwClearColor, 0x00969696u);
    // Gamma correction is off unless a key enables it, so the call has to be absent and not just
    // come with neutral values.
    for (const std::string& call : g_fake.calls)
        EXPECT_NE(call, "ApplyGamma");
}

TEST_F(WorldTest, ResizeBeforeLoadKeepsTheScale)
{
    RegisterFakes();
    // No layout size is known yet, so the window size is stored but no scale can be derived from
    // it and it stays at 1.
    EXPECT_EQ(m_pWorld->OnResize(800, 600), 0);
    EXPECT_EQ(m_pData->m_nRenderState, 2);
    EXPECT_EQ(m_pData->m_wRealWidth, 800);
    EXPECT_EQ(m_pData->m_vScale.x, 1.0f);
    EXPECT_EQ(m_pData->m_vScale.y, 1.0f);

    // Load replaces the size from the early resize with its own and moves the state from 2 to 1.
    ASSERT_EQ(Load(1024, 768), 0);
    EXPECT_EQ(m_pData->m_nRenderState, 1);
    EXPECT_EQ(m_pData->m_wRealWidth, 1024);
    EXPECT_EQ(g_fake.calls.back(), "SetViewport 0 0 1024 768");

    // The scale is the window size over the loaded layout size: 512 / 1024 is 0.5 and 576 / 768 is
    // 0.75.
    EXPECT_EQ(m_pWorld->OnResize(512, 576), 0);
    EXPECT_FLOAT_EQ(m_pData->m_vScale.x, 0.5f);
    EXPECT_FLOAT_EQ(m_pData->m_vScale.y, 0.75f);
    EXPECT_EQ(m_pData->m_nRenderState, 1);
    EXPECT_EQ(g_fake.calls.back(), "SetViewport 0 0 512 576");

    // A later Load keeps the scale between layout and window.
    m_pWorld->Unload();
    RegisterFakes();
    ASSERT_EQ(Load(1000, 600), 0);
    // The kept scale applies to the new layout: 1000 * 0.5 is 500 and 600 * 0.75 is 450.
    EXPECT_EQ(m_pData->m_wRealWidth, 500);
    EXPECT_EQ(m_pData->m_wRealHeight, 450);
}

TEST_F(WorldTest, SetParametersArchive)
{
    TempFolder folder;
    const std::u16string missing = folder.WindowsPath("Data_full_Win32\\Missing_full_Win32.pak");
    // The log path is stored even though the archive can't be opened, and the error is both
    // returned and kept as the last error.
    EXPECT_EQ(m_pWorld->SetParameters(nullptr, nullptr, nullptr, missing.c_str(), 0, &LookupEntry, u"game.log"),
              ERR_PACKER_OPEN);
    EXPECT_EQ(m_pData->m_nLastError, ERR_PACKER_OPEN);
    EXPECT_EQ(LastError(), u"Missing file: " + missing);
    EXPECT_EQ(std::u16string(m_pData->m_szLogPath), u"game.log");

    // Without a lookup nothing is opened, so nothing can be missing.
    EXPECT_EQ(m_pWorld->SetParameters(nullptr, nullptr, nullptr, missing.c_str(), 0, nullptr, nullptr), 0);

    // An empty file is enough, because SetParameters succeeds once the archive opens and does not
    // check the offset of 16 against its length.
    std::FILE* file = std::fopen((folder.Path() / "present.pak").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    const std::u16string present = folder.WindowsPath("present.pak");
    EXPECT_EQ(m_pWorld->SetParameters(nullptr, nullptr, nullptr, present.c_str(), 16, &LookupEntry, nullptr), 0);
    EXPECT_NE(m_pData->m_Packer.m_pFile, nullptr);
    EXPECT_EQ(m_pData->m_Packer.m_dwBaseOffset, 16u);
    EXPECT_EQ(std::u16string(m_pData->m_Packer.m_szPath), present);
    EXPECT_EQ(m_pData->m_pfnPackerLookup, &LookupEntry);
    // Closes the archive although Load never ran, so Unload is also needed after SetParameters
    // alone.
    m_pWorld->Unload();
    EXPECT_EQ(m_pData->m_Packer.m_pFile, nullptr);
}

// The window handle stays null; a test that checks mouse capture has to fill it in.
WorldMessage Message(uint32_t message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    return WorldMessage{nullptr, message, wParam, lParam};
}

// Packs x into the low and y into the high 16 bits, as mouse messages do: (3, 4) gives 0x00040003.
// Masking keeps a negative x out of the y half, so -2 becomes 0xFFFE.
LPARAM Position(int x, int y)
{
    return static_cast<LPARAM>((static_cast<uint32_t>(x) & 0xFFFF) | ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}

// Every case gets the same input messages, changes a condition or two and runs one frame. The
// table shows how far the frame gets and whether it consumes the input.
TEST_F(WorldTest, FrameStepTable)
{
    struct Case {
        const char* name;
        bool iconic;
        RESULT moveResult;
        bool failBeginRender;
        int32_t renderState;
        // A failing Move makes the frame fail, and its -5 is reported as ERR_FAILED. A failing
        // BeginRender only skips the drawing: the frame returns 0, and EndRender is not called
        // without a successful begin.
        RESULT result;
        int moves;
        std::vector<std::string> calls;
        // False where the frame stops before or in Move. The presses and characters then stay for
        // a later frame instead of being lost.
        bool edgesCleared;
    } cases[] = {
        {"full frame", false, 0, false, 1, 0, 1, {"UpdateView", "BeginRender", "Render", "EndRender"}, true},
        {"minimised", true, 0, false, 1, 0, 0, {}, false},
        {"Move fails", false, -5, false, 1, ERR_FAILED, 1, {"UpdateView"}, false},
        {"BeginRender fails", false, 0, true, 1, 0, 1, {"UpdateView", "BeginRender"}, true},
        {"not loaded", false, 0, false, 0, 0, 1, {"UpdateView"}, true},
        {"resized before load", false, 0, false, 2, 0, 1, {"UpdateView", "BeginRender", "Render", "EndRender"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        RegisterFakes();
        ASSERT_EQ(Load(), 0);
        // A stays held while B goes down and up, which makes two key-downs and one key-up and
        // leaves both held state and edges to check.
        m_pWorld->OnMessage(Message(WM_KEYDOWN, 'A'));
        m_pWorld->OnMessage(Message(WM_KEYDOWN, 'B'));
        m_pWorld->OnMessage(Message(WM_KEYUP, 'B'));
        m_pWorld->OnMessage(Message(WM_CHAR, 'b'));
        m_pWorld->OnMessage(Message(WM_LBUTTONDOWN, 0, Position(3, 4)));
        m_pWorld->OnMessage(Message(WM_RBUTTONDOWN));
        m_pWorld->OnMessage(Message(WM_RBUTTONUP));

        // Set after Load and the messages, since Load writes the render state itself and would
        // overwrite the case's value.
        m_pData->m_bIconic = c.iconic;
        m_pData->m_nRenderState = c.renderState;
        m_pWorld->m_nMoveResult = c.moveResult;
        g_fake.failBeginRender = c.failBeginRender;
        g_fake.calls.clear();
        // Cleared so that the 1.0 expected below can only come from this frame's tick.
        m_pData->m_dTimeFactor = 0.0;

        EXPECT_EQ(m_pWorld->FrameStep(), c.result);
        EXPECT_DOUBLE_EQ(m_pData->m_dTimeFactor, 1.0); // the timer ticks in every case
        EXPECT_EQ(m_pWorld->m_nMoves, c.moves);
        EXPECT_EQ(g_fake.calls, c.calls);

        // An edge flag is 1 until a completed frame clears it.
        const uint8_t edge = c.edgesCleared ? 0 : 1;
        EXPECT_EQ(m_pData->m_abKeyPressed[KeyIndex('A')], edge);
        EXPECT_EQ(m_pData->m_abKeyReleased[KeyIndex('B')], edge);
        // Both A and B went down, so an unfinished frame keeps a count of 2.
        EXPECT_EQ(m_pData->m_nKeyDownCount, c.edgesCleared ? 0 : 2);
        EXPECT_EQ(m_pData->m_nKeyUpCount, edge);
        EXPECT_EQ(std::u16string(m_pData->m_awTyped, m_pData->m_nTypedCount), c.edgesCleared ? u"" : u"b");
        // Wiped, so that nothing typed (a password neither) stays behind the count.
        EXPECT_EQ(m_pData->m_awTyped[0], c.edgesCleared ? 0 : u'b');
        EXPECT_EQ(m_pData->m_abMousePressed[0], edge);
        EXPECT_EQ(m_pData->m_abMousePressed[2], edge);
        EXPECT_EQ(m_pData->m_abMouseReleased[2], edge);
        // Held state lasts beyond the frame.
        EXPECT_EQ(m_pData->m_abKeyDown[KeyIndex('A')], 1);
        EXPECT_EQ(m_pData->m_abMouseDown[0], 1);
        EXPECT_EQ(m_pData->m_vMouse.x, 3.0f);
    }
}

// One message sequence and the input state it leaves (before the frame clears the edges).
struct InputCase {
    const char* name;
    std::vector<WorldMessage> messages;
    // These are KeyIndex values, not virtual key codes. Keys not listed are expected to be 0.
    std::vector<int> keysDown, keysPressed, keysReleased;
    // Counts messages, not changes: a repeated key-down or a key-up without its press counts too.
    int downCount, upCount;
    // Element 0 is the left button, 1 the middle and 2 the right.
    std::array<uint8_t, 3> mouseDown, mousePressed, mouseReleased;
    // The second position is written by a left press alone; middle and right presses move neither
    // of the two.
    CVector2 mouse, mouseAtPress;
    std::u16string typed; // this frame's characters, in order
    bool captured;
};

// Makes one message per UTF-16 unit, the form in which the world queues characters.
std::vector<WorldMessage> Chars(std::u16string_view text)
{
    std::vector<WorldMessage> messages;
    for (char16_t unit : text)
        messages.push_back(Message(WM_CHAR, unit));
    return messages;
}

// Builds the full array, so that a comparison also catches a key that was set by mistake.
std::vector<uint8_t> KeyArray(const std::vector<int>& indices)
{
    std::vector<uint8_t> keys(KEY_COUNT, 0);
    for (int i : indices)
        keys[i] = 1;
    return keys;
}

// The messages go straight to OnMessage and no frame runs, so edges and characters pile up over a
// case. In the rows, empty braces stand for all zeros or for no keys.
TEST_F(WorldTest, InputStateTable)
{
    // Letters get their index here; rows with {0} expect element 0, which codes without an index
    // share. So 300 and 0x100 + 'A' both press element 0, and the second one does not touch A.
    const uint8_t a = KeyIndex('A');
    const uint8_t b = KeyIndex('B');
    // clang-format off
    const InputCase cases[] = {
        {"a key without an index still uses element 0",
         {Message(WM_KEYDOWN, VK_MENU)}, {0}, {0}, {}, 1, 0, {}, {}, {}, {0, 0}, {0, 0}, u"", false},
        {"element 0 is released like any key",
         {Message(WM_KEYDOWN, VK_MENU), Message(WM_KEYUP, VK_MENU)}, {}, {0}, {0}, 1, 1, {}, {}, {}, {0, 0}, {0, 0},
         u"", false},
        {"codes of 256 and above have no key",
         {Message(WM_KEYDOWN, 300), Message(WM_KEYDOWN, 0x100 + 'A')}, {0}, {0}, {}, 2, 0, {}, {}, {}, {0, 0},
         {0, 0}, u"", false},
        {"a key-up without its key-down counts but releases nothing",
         {Message(WM_KEYDOWN, 'B'), Message(WM_KEYUP, 'A')}, {b}, {b}, {}, 1, 1, {}, {}, {}, {0, 0}, {0, 0}, u"",
         false},
        {"a key held over a press and release",
         {Message(WM_KEYDOWN, 'A'), Message(WM_KEYDOWN, 'A'), Message(WM_KEYUP, 'A')}, {}, {a}, {a}, 2, 1, {}, {},
         {}, {0, 0}, {0, 0}, u"", false},
        {"a character keeps its low 16 bits",
         {Message(WM_CHAR, u'x'), Message(WM_CHAR, 0x1F600)}, {}, {}, {}, 0, 0, {}, {}, {}, {0, 0}, {0, 0},
         u"x\xF600", false},
        {"characters queue in their order", Chars(u"Zoë9 \b\r"), {}, {}, {}, 0, 0, {}, {}, {}, {0, 0}, {0, 0},
         u"Zoë9 \b\r", false},
        {"past the queue's room the later characters are dropped", Chars(std::u16string(TYPED_CHARS, u'a') + u"bc"),
         {}, {}, {}, 0, 0, {}, {}, {}, {0, 0}, {0, 0}, std::u16string(TYPED_CHARS, u'a'), false},
        {"left press and release",
         {Message(WM_MOUSEMOVE, 0, Position(7, 9)), Message(WM_LBUTTONDOWN, 0, Position(10, 20)),
          Message(WM_MOUSEMOVE, 0, Position(30, 40)), Message(WM_LBUTTONUP, 0, Position(30, 40))},
         {}, {}, {}, 0, 0, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {30, 40}, {10, 20}, u"", false},
        {"releasing left while right is held keeps the capture",
         {Message(WM_RBUTTONDOWN, 0, Position(50, 60)), Message(WM_LBUTTONDOWN, 0, Position(1, 2)),
          Message(WM_LBUTTONUP)},
         {}, {}, {}, 0, 0, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {1, 2}, {1, 2}, u"", true},
        {"the last button up releases the capture",
         {Message(WM_MBUTTONDOWN), Message(WM_RBUTTONDOWN), Message(WM_RBUTTONUP), Message(WM_MBUTTONUP)}, {}, {}, {},
         0, 0, {0, 0, 0}, {0, 1, 1}, {0, 1, 1}, {0, 0}, {0, 0}, u"", false},
        {"middle and right presses leave the position",
         {Message(WM_MOUSEMOVE, 0, Position(5, 6)), Message(WM_MBUTTONDOWN, 0, Position(70, 80)),
          Message(WM_RBUTTONDOWN, 0, Position(90, 100))},
         {}, {}, {}, 0, 0, {0, 1, 1}, {0, 1, 1}, {0, 0, 0}, {5, 6}, {0, 0}, u"", true},
        {"a button up without its press releases nothing",
         {Message(WM_LBUTTONUP), Message(WM_RBUTTONUP)}, {}, {}, {}, 0, 0, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0},
         {0, 0}, u"", false},
        {"a captured position left of and above the window is large",
         {Message(WM_LBUTTONDOWN, 0, Position(10, 20)), Message(WM_MOUSEMOVE, 0, -1)}, {}, {}, {}, 0, 0, {1, 0, 0},
         {1, 0, 0}, {0, 0, 0}, {65535, 65535}, {10, 20}, u"", true},
        {"both halves are unsigned",
         {Message(WM_MOUSEMOVE, 0, Position(-2, 65535)), Message(WM_MOUSEMOVE, 0, Position(-2, 3) | ~LPARAM{0xFFFFFFFF})},
         {}, {}, {}, 0, 0, {}, {}, {}, {65534, 3}, {0, 0}, u"", false},
    };
    // clang-format on
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Copied, because the table is const and the window is created anew by SetUp, after the
        // table was built.
        for (WorldMessage message : c.messages) {
            message.hWnd = Window();
            // ERR_FAILED is the answer even for messages that changed the state, so callers can't
            // read it as a sign that something went wrong.
            EXPECT_EQ(m_pWorld->OnMessage(message), ERR_FAILED);
        }
        const WorldData& d = *m_pData;
        EXPECT_EQ(std::vector<uint8_t>(d.m_abKeyDown, d.m_abKeyDown + KEY_COUNT), KeyArray(c.keysDown));
        EXPECT_EQ(std::vector<uint8_t>(d.m_abKeyPressed, d.m_abKeyPressed + KEY_COUNT), KeyArray(c.keysPressed));
        EXPECT_EQ(std::vector<uint8_t>(d.m_abKeyReleased, d.m_abKeyReleased + KEY_COUNT), KeyArray(c.keysReleased));
        EXPECT_EQ(d.m_nKeyDownCount, c.downCount);
        EXPECT_EQ(d.m_nKeyUpCount, c.upCount);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(d.m_abMouseDown[i], c.mouseDown[i]) << "button " << i;
            EXPECT_EQ(d.m_abMousePressed[i], c.mousePressed[i]) << "button " << i;
            EXPECT_EQ(d.m_abMouseReleased[i], c.mouseReleased[i]) << "button " << i;
        }
        // The halves of the position are read as unsigned, so an lParam of -1 gives 65535 for both
        // and never a negative coordinate.
        EXPECT_EQ(d.m_vMouse.x, c.mouse.x);
        EXPECT_EQ(d.m_vMouse.y, c.mouse.y);
        EXPECT_EQ(d.m_vMouseDown.x, c.mouseAtPress.x);
        EXPECT_EQ(d.m_vMouseDown.y, c.mouseAtPress.y);
        // The count marks the end of the queue, which stops at TYPED_CHARS units; later ones are
        // dropped and the first ones kept.
        EXPECT_EQ(std::u16string(d.m_awTyped, d.m_nTypedCount), c.typed);
        // The capture lasts as long as one button is held, whichever was pressed first, and ends
        // with the last release.
        EXPECT_EQ(IsCaptured(), c.captured);
    }
}

// No frame runs between typing and unloading, so the wipe in FrameStep can't have done this.
TEST_F(WorldTest, WhatIsTypedAfterTheLastFrameIsWipedAtUnload)
{
    m_pWorld->OnMessage(Message(WM_CHAR, u'p'));
    m_pWorld->OnMessage(Message(WM_CHAR, u'w'));
    ASSERT_EQ(m_pData->m_nTypedCount, 2);
    m_pWorld->Unload();
    // The data stays readable after Unload, which is what lets the whole array be checked here.
    EXPECT_EQ(m_pData->m_nTypedCount, 0);
    for (const char16_t unit : m_pData->m_awTyped)
        EXPECT_EQ(unit, 0);
}

TEST_F(WorldTest, KeysBelongToTheInputModuleWhenThereIsOne)
{
    // Put in place directly, without registration or Load: a non-null pointer is all it takes for
    // the world to ignore key messages.
    m_pWorld->m_pInputEngine = new FakeInputEngine(m_pData);
    m_pWorld->OnMessage(Message(WM_KEYDOWN, 'A'));
    m_pWorld->OnMessage(Message(WM_KEYUP, 'B'));
    m_pWorld->OnMessage(Message(WM_CHAR, u'q'));
    EXPECT_EQ(m_pData->m_abKeyDown[KeyIndex('A')], 0);
    EXPECT_EQ(m_pData->m_abKeyPressed[KeyIndex('A')], 0);
    EXPECT_EQ(m_pData->m_nKeyDownCount, 0);
    EXPECT_EQ(m_pData->m_nKeyUpCount, 0);
    // Characters still come from window messages, so typing works with or without an input module.
    EXPECT_EQ(std::u16string(m_pData->m_awTyped, m_pData->m_nTypedCount), u"q");
}

TEST(KeyIndex, Table)
{
    struct Case {
        // Wider than a byte on purpose: 0x100 + 'A' has to give 0, where a code cut to its low
        // byte would give 75, the index of A.
        uintptr_t vk;
        // 0 means that the code has no key of its own. Digits and letters run on without gaps: '0'
        // to '9' are 45 to 54, 'A' to 'Z' 75 to 100.
        uint8_t index;
    } cases[] = {
        {VK_ESCAPE, 1},   {VK_F1, 2},       {VK_F12, 13},     {VK_TAB, 14},  {VK_LWIN, 18},    {VK_SPACE, 20},
        {VK_APPS, 23},    {VK_RETURN, 26},  {VK_BACK, 27},    {VK_NEXT, 33}, {VK_LEFT, 37},    {VK_NUMLOCK, 38},
        {VK_ADD, 42},     {VK_DECIMAL, 44}, {'0', 45},        {'9', 54},     {VK_NUMPAD0, 55}, {VK_NUMPAD9, 64},
        {VK_OEM_102, 66}, {VK_OEM_8, 74},   {'A', 75},        {'Z', 100},    {0, 0},           {VK_MENU, 0},
        {0xDE, 0},        {0xFF, 0},        {0x100 + 'A', 0}, {300, 0},      {UINTPTR_MAX, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyIndex(c.vk), c.index) << "code " << c.vk;
}

} // namespace
