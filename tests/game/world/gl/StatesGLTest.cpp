// The game world's screens on a real window through each renderer module, read back pixel by
// pixel: a queued change shows the old screen on its first frame, a blend of the two halfway
// through the cross-fade and the new screen once it is over; and without the focus the frame is
// black.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/world/HiddenObjectsWorld.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/support/ModuleGLTest.h"
#include "tools/datakit/SwitchFileWriter.h"
#include "ui/screens/TpxScreenshot.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

using Pixel = FramePixel;

class StatesGLTest : public ModuleWindowTest {
protected:
    StatesGLTest() : ModuleWindowTest(u"States GL Test", kWidth, kHeight) {}

    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_demo = std::make_unique<DemoWorld>();
        // The main menu without the score account's row, which moves a row's text under a probe:
        // there the Direct3D 8 module's capture differs from the screen it copied.
        m_demo->Demo().LooseFiles()["prefetch.params"] = SwitchFileWriter::Build(SwitchFile{2, 0, 0, 1, 0, 1});
        m_demo->UseRecordingAudio();
        m_demo->UseRenderer(Registration(), DescriptorRow(), m_window);
        ASSERT_EQ(m_demo->Load(), 0) << Utf16ToUtf8(m_demo->LastError());
        World().m_pWorldData->m_bFocused = 1;
    }

    void TearDown() override
    {
        m_demo.reset();
        ModuleWindowTest::TearDown();
    }

    CHiddenObjectsWorld& World() { return m_demo->World(); }

    // One frame at the time factor given; the probes are read from the finished frame before it
    // is presented.
    std::vector<Pixel> Frame(double timeFactor = 1.0)
    {
        CHiddenObjectsWorld& world = World();
        world.m_pWorldData->m_dTimeFactor = timeFactor;
        world.Move();
        std::vector<Pixel> probes;
        if (world.StepRender() >= 0) {
            for (int y = kHeight / 12; y < kHeight; y += kHeight / 6)
                for (int x = kWidth / 16; x < kWidth; x += kWidth / 8)
                    probes.push_back(Read(*world.m_p3DEngine, x, y));
            world.StepPresent();
        }
        return probes;
    }

    // Frames until the state is reached with nothing queued and the cross-fade over.
    bool RunTo(int32_t state)
    {
        for (int frame = 0; frame < 400; ++frame) {
            CHiddenObjectsWorld& world = World();
            if (world.m_nState == state && world.m_nNextState == STATE_NONE && world.m_pScreenshot->m_fAlpha == 0.0f)
                return true;
            Frame(10.0);
        }
        return false;
    }

    std::unique_ptr<DemoWorld> m_demo;
};

int Distance(const Pixel& a, const Pixel& b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

TEST_P(StatesGLTest, AQueuedChangeCrossFadesFromTheOldScreenToTheNew)
{
    CHiddenObjectsWorld& world = World();
    ASSERT_TRUE(RunTo(STATE_MENU));
    const std::vector<Pixel> before = Frame(0.0);
    ASSERT_FALSE(before.empty());

    // The pause's black screen in place of the menu; the frame that asks ends with the capture.
    world.SetNextState(STATE_PAUSE, true);
    Frame(0.0);
    ASSERT_EQ(world.m_nState, STATE_PAUSE);
    ASSERT_EQ(world.m_pScreenshot->m_fAlpha, 1.0f);
    const std::vector<Pixel> first = Frame(0.0);
    const float speed = world.m_pScreenshot->m_fFadeSpeed;
    ASSERT_GT(speed, 0.0f);
    const std::vector<Pixel> middle = Frame(0.5 / speed);
    ASSERT_NEAR(world.m_pScreenshot->m_fAlpha, 0.5f, 1e-3f);
    const std::vector<Pixel> after = Frame(1.0 / speed);
    ASSERT_EQ(world.m_pScreenshot->m_fAlpha, 0.0f);
    const std::vector<Pixel> later = Frame(1.0);
    ASSERT_EQ(world.m_nState, STATE_PAUSE);

    int differing = 0;
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(Distance(first[i], before[i]), 2) << "the first frame shows the old screen";
        EXPECT_LE(Distance(after[i], later[i]), 2) << "after the fade, the new screen alone";
        const Pixel& o = before[i];
        const Pixel& n = later[i];
        if (Distance(o, n) < 40)
            continue;
        ++differing;
        const Pixel& m = middle[i];
        EXPECT_NEAR(m.r, (o.r + n.r) / 2, 4);
        EXPECT_NEAR(m.g, (o.g + n.g) / 2, 4);
        EXPECT_NEAR(m.b, (o.b + n.b) / 2, 4);
    }
    EXPECT_GT(differing, 0) << "the two screens differ somewhere";
}

TEST_P(StatesGLTest, WithoutTheFocusTheFrameIsBlack)
{
    CHiddenObjectsWorld& world = World();
    ASSERT_TRUE(RunTo(STATE_MENU));
    const std::vector<Pixel> focused = Frame(0.0);
    int lit = 0;
    for (const Pixel& p : focused)
        lit += Distance(p, Pixel{0, 0, 0}) > 10;
    ASSERT_GT(lit, 0) << "the menu shows something";

    world.m_pWorldData->m_bFocused = 0;
    for (const Pixel& p : Frame(1.0))
        EXPECT_LE(Distance(p, Pixel{0, 0, 0}), 2);
    EXPECT_EQ(world.m_nState, STATE_MENU);
}

INSTANTIATE_FOR_BOTH_MODULES(StatesGLTest);

} // namespace
