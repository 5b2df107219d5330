// The demo's study in play on a real window through each renderer module, read back pixel by
// pixel: an object half-way through its fade shows between the scene behind it and its own
// colour, and the star armed at entry is drawn at its place from the star's quarter of the
// modes atlas.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "game/levels/Stars.h"
#include "tests/game/levels/StudyInPlay.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/support/ModuleGLTest.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

using Pixel = FramePixel;

int Distance(const Pixel& a, const Pixel& b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

class StudyGLTest : public ModuleWindowTest {
protected:
    StudyGLTest() : ModuleWindowTest(u"Study GL Test", kWidth, kHeight) {}

    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_demo = std::make_unique<DemoWorld>();
        m_demo->UseRenderer(Registration(), DescriptorRow(), m_window);
        ASSERT_EQ(m_demo->Load(), 0) << Utf16ToUtf8(m_demo->LastError());
        World().m_pWorldData->m_bFocused = 1;
        ASSERT_TRUE(study::Arrange(World()));
    }

    void TearDown() override
    {
        m_demo.reset();
        ModuleWindowTest::TearDown();
    }

    CHiddenObjectsWorld& World() { return m_demo->World(); }
    CHiddenObjectsLevel& Level() { return *study::Level(World()); }

    // The pixel at (x, y), from the top, of a frame that draws only what draw draws.
    Pixel DrawnAt(const std::function<void()>& draw, int x, int y)
    {
        C3DEngine& engine = *World().m_p3DEngine;
        EXPECT_EQ(engine.BeginRender(), 0);
        draw();
        const Pixel p = Read(engine, x, y);
        EXPECT_EQ(engine.EndRender(), 0);
        return p;
    }

    std::unique_ptr<DemoWorld> m_demo;
};

// The key's shaft, a solid part of its picture, seen through the object once shown, once gone and
// once half-way out.
TEST_P(StudyGLTest, AnObjectHalfWayThroughItsFadeShowsBetweenTheSceneAndItself)
{
    CScreenElement& key = Level().m_pElements[study::KEY];
    const CVector3 shaft(key.m_vCenter.x + 10.0f, key.m_vCenter.y, 0.0f);
    const CVector3 at = study::OnScreen(World(), shaft);
    const int x = static_cast<int>(std::lround(at.x)), y = static_cast<int>(std::lround(at.y));
    const uint32_t fading = key.m_dwFlags;
    const auto level = [&] { Level().Render(); };

    key.m_dwFlags = (fading | ELEMENT_SHOWN) & ~(ELEMENT_FADE_OUT | ELEMENT_FOUND);
    const Pixel shown = DrawnAt(level, x, y);
    key.m_dwFlags = fading & ~(ELEMENT_SHOWN | ELEMENT_FADE_OUT);
    const Pixel behind = DrawnAt(level, x, y);
    key.m_dwFlags = fading;
    key.m_fAlpha = 0.5f;
    const Pixel half = DrawnAt(level, x, y);

    ASSERT_GT(Distance(shown, behind), 60) << "the key stands out from the study";
    EXPECT_NEAR(half.r, (shown.r + behind.r) / 2, 4);
    EXPECT_NEAR(half.g, (shown.g + behind.g) / 2, 4);
    EXPECT_NEAR(half.b, (shown.b + behind.b) / 2, 4);
}

// The star's quarter has its bright inner star at the middle; a star's width away the scene is
// untouched.
TEST_P(StudyGLTest, TheStarIsDrawnAtItsPlaceFromTheAtlasStarQuarter)
{
    CHiddenObjectsLevel& level = Level();
    const CLevelStar& star = level.m_pStarList[level.m_nCurrentStar];
    ASSERT_NE(star.m_dwFlags & ELEMENT_SHOWN, 0u);
    const CVector3 at = study::OnScreen(World(), CVector3(star.m_fX, star.m_fY, star.m_fZ));
    const int x = static_cast<int>(std::lround(at.x)), y = static_cast<int>(std::lround(at.y));
    const float width = 2.0f * World().m_pStars->m_fHalfWidth * World().m_GameData.m_mtxScene.m[0];
    const int away = x + static_cast<int>(std::lround(1.5f * width));

    const auto scene = [&] { level.Render(); };
    const auto withStar = [&] {
        level.Render();
        level.RenderStar();
    };
    const Pixel middle = DrawnAt(withStar, x, y);
    EXPECT_LE(Distance(middle, Pixel{255, 230, 120}), 6) << middle.r << ", " << middle.g << ", " << middle.b;
    EXPECT_LE(Distance(DrawnAt(withStar, away, y), DrawnAt(scene, away, y)), 2);
    EXPECT_GT(Distance(DrawnAt(scene, x, y), middle), 40) << "the scene under the star is not the star";
}

INSTANTIATE_FOR_BOTH_MODULES(StudyGLTest);

} // namespace
