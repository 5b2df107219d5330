// The game world's camera over a stand-in level and toolbar: what it reads from them, the zoom
// lock, the three matrices, the reset on entering a level, the eased moves and the zoom toggle;
// and what the plain world reads from its current level and its toolbar.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "game/levels/Level.h"
#include "game/levels/Toolbar.h"
#include "game/world/CameraClamp.h"
#include "game/world/HiddenObjectsWorld.h"
#include "tests/game/world/LoadedWorld.h"

namespace {

// A 1000 x 1296 scene beside a menubar of 100 and above a toolbar of 120: fit 0.924 by the width.
class CameraWorld : public CHiddenObjectsWorld {
public:
    // Replaces the lookup of the current level with the test's own record, so a test sets the
    // camera's inputs directly and needs no real level. When the optional is empty the call
    // returns false and leaves the output untouched, which stands for a world without a level.
    bool GetCameraLevel(CameraLevel* level) override
    {
        if (!m_level)
            return false;
        *level = *m_level;
        return true;
    }
    // x is the width the menubar takes on the left, y the height the toolbar takes at the bottom.
    // On the 1024 x 768 layout, 100 and 120 leave the scene a room of 924 x 648.
    CVector2 GetBarSizes() override { return m_bars; }

    // The fourth value is the level's own maximum zoom; 0 means it sets none, so the world's ratio
    // counts. The width gives 924 / 1000 = 0.924 and the height only 648 / 1296 = 0.5, and the fit
    // takes the larger.
    std::optional<CameraLevel> m_level = CameraLevel{1000, 1296, ZOOM_MODE_FREE, 0, false, false, false, false};
    CVector2 m_bars{100, 120};
};

class HiddenObjectsWorldCamera : public ::testing::Test {
protected:
    HiddenObjectsWorldCamera() : m_world(LoadedWorld<CameraWorld>::Options{.audio = false})
    {
        // A ratio of 1 would lock the zoom of a free view, as the first test shows, so the fixture
        // needs another value for the zoom tests to move anything.
        m_world->m_GameData.m_fMaxZoomRatio = 2.0f;
        // The state decides how the view is built: a menu state would scale the layout to the
        // screen and ignore the camera, and would also refuse the zoom button.
        m_world->m_nState = STATE_PLAY;
    }
    CameraLevel& Level() { return *m_world->m_level; }

    LoadedWorld<CameraWorld> m_world;
};

// Checks a uniform scale and a translation: elements 0, 5 and 10 hold the scale, 12 and 13 the x
// and y shift, 15 is one. The other elements, the z shift at 14 among them, must be zero.
void ExpectMatrix(const CMatrix4& m, float scale, float x, float y)
{
    for (int i = 0; i < 16; ++i) {
        float expected = 0.0f;
        if (i == 0 || i == 5 || i == 10)
            expected = scale;
        else if (i == 15)
            expected = 1.0f;
        else if (i == 12)
            expected = x;
        else if (i == 13)
            expected = y;
        EXPECT_FLOAT_EQ(m.m[i], expected) << "element " << i;
    }
}

TEST_F(HiddenObjectsWorldCamera, TheZoomIsLockedUnlessAFreeViewHasAMaximumOtherThanOne)
{
    struct Case {
        const char* name;
        bool level;
        int32_t mode;
        // A level's maximum other than 0 overrides the ratio both ways: 1 locks the view although
        // the ratio is 1.5, and 2 frees it although the ratio is 1.
        float levelMax;
        float ratio;
        bool locked;
    } cases[] = {
        {"no level", false, ZOOM_MODE_FREE, 2, 2, true},
        {"free, the ratio 1.0", true, ZOOM_MODE_FREE, 0, 1, true},
        {"free, the ratio 1.5", true, ZOOM_MODE_FREE, 0, 1.5f, false},
        {"free, the level's maximum 1", true, ZOOM_MODE_FREE, 1, 1.5f, true},
        {"free, the level's maximum 2 over the ratio 1.0", true, ZOOM_MODE_FREE, 2, 1, false},
        {"fit", true, ZOOM_MODE_FIT, 2, 2, true},
        {"maximum", true, ZOOM_MODE_MAX, 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.level) {
            m_world->m_level = CameraLevel{1000, 1296, c.mode, c.levelMax, false, false, false, false};
        } else {
            m_world->m_level.reset();
        }
        m_world->m_GameData.m_fMaxZoomRatio = c.ratio;
        EXPECT_EQ(m_world->IsZoomLocked(), c.locked);
    }
}

TEST_F(HiddenObjectsWorldCamera, ScreensAreScaledFromTheLayoutToTheRealSize)
{
    struct Case {
        int32_t state;
        bool level;
        uint16_t width, height;
        // The larger of the two ratios to the 1024 x 768 layout: 1280 x 1024 gives max(1.25,
        // 1.333), 1280 x 720 gives max(1.25, 0.9375).
        float scale;
    } cases[] = {
        {STATE_MENU, true, 1024, 768, 1.0f},
        {STATE_LEVEL_ENTER_DIRECT, true, 1280, 1024, 1.3333334f},
        {STATE_MENU_FADE, true, 1280, 720, 1.25f},
        {STATE_PLAY, false, 1280, 1024, 1.3333334f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // Nothing puts the level back for later rows, so the row without one has to stay last. It
        // shows that even the play state is drawn as a plain screen when no level answers.
        if (!c.level)
            m_world->m_level.reset();
        m_world->m_nState = c.state;
        m_world->m_pWorldData->m_wRealWidth = c.width;
        m_world->m_pWorldData->m_wRealHeight = c.height;
        m_world->UpdateView();
        const GameData& gd = m_world.Game();
        EXPECT_EQ(gd.m_mtxScene.m[0], c.scale);
        for (const CMatrix4* matrix : {&gd.m_mtxScene, &gd.m_mtxFit, &gd.m_mtxFitOffset})
            ExpectMatrix(*matrix, c.scale, 0, 0);
    }
}

TEST_F(HiddenObjectsWorldCamera, LevelsAreDrawnThroughTheCameraAndTheFitZoom)
{
    struct Case {
        const char* name;
        bool menubarHidden, toolbarHidden;
        uint16_t width, height;
        float fit;
        // Without a toolbar this shift drops to 0 when the real width is the layout's 1024,
        // whatever the height, while m_mtxFitOffset keeps the menubar's 100. At 1280 wide both
        // keep it, and the fit is (1280 - 100) / 1000 = 1.18.
        float fitX; // translation of m_mtxFit
        float offsetX;
    } cases[] = {
        {"both bars", false, false, 1024, 768, 0.924f, 100, 100},
        {"no menubar", true, false, 1024, 768, 1.024f, 0, 0},
        {"no toolbar on the layout's size", false, true, 1024, 768, 0.924f, 0, 100},
        {"no toolbar on the layout's width", false, true, 1024, 600, 0.924f, 0, 100},
        {"no toolbar on another size", false, true, 1280, 1024, 1.18f, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level().m_bMenubarHidden = c.menubarHidden;
        Level().m_bToolbarHidden = c.toolbarHidden;
        m_world->m_pWorldData->m_wRealWidth = c.width;
        m_world->m_pWorldData->m_wRealHeight = c.height;
        // Position and zoom are set by hand and expected back unchanged in the scene matrix:
        // UpdateView only turns the camera into matrices. The two fit matrices must not depend on
        // them.
        m_world->m_vCameraPos = CVector3(-300, -200, 0);
        m_world->m_fZoom = 1.25f;
        m_world->UpdateView();
        const GameData& gd = m_world.Game();
        ExpectMatrix(gd.m_mtxScene, 1.25f, -300, -200);
        ExpectMatrix(gd.m_mtxFit, c.fit, c.fitX, 0);
        ExpectMatrix(gd.m_mtxFitOffset, c.fit, c.offsetX, 0);
    }
}

TEST_F(HiddenObjectsWorldCamera, ALevelOpensAtFitWithItsBottomOnTheToolbar)
{
    struct Case {
        const char* name;
        bool menubarHidden, toolbarHidden;
        // y puts the scaled scene's lower edge on the toolbar's top, 768 - 120 = 648. With both
        // bars the scene is 1296 * 0.924 = 1197.504 high, so y is -549.504. With the toolbar
        // hidden the edge goes down to 768.
        float zoom, x, y;
    } cases[] = {
        {"both bars", false, false, 0.924f, 100, 648 - 1296 * 0.924f},
        {"no menubar", true, false, 1.024f, 0, 648 - 1296 * 1.024f},
        {"no toolbar", false, true, 0.924f, 100, 768 - 1296 * 0.924f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level().m_bMenubarHidden = c.menubarHidden;
        Level().m_bToolbarHidden = c.toolbarHidden;
        m_world->m_fZoomStep = 0.05f; // dropped by the fit request
        m_world->ResetCamera();
        EXPECT_FLOAT_EQ(m_world->m_fZoom, c.zoom);
        EXPECT_FLOAT_EQ(m_world->m_vCameraPos.x, c.x);
        EXPECT_FLOAT_EQ(m_world->m_vCameraPos.y, c.y);
        EXPECT_EQ(m_world->m_fZoomStep, 0.0f);
        // The view follows at once.
        ExpectMatrix(m_world.Game().m_mtxScene, c.zoom, c.x, c.y);
    }

    // An eased move is not cut short.
    m_world->m_bCameraEasing = 1;
    // A position that no reset would choose, so finding x still at 1 proves that ResetCamera
    // returned without placing the camera.
    m_world->m_vCameraPos = CVector3(1, 2, 0);
    m_world->ResetCamera();
    EXPECT_EQ(m_world->m_vCameraPos.x, 1.0f);
}

TEST_F(HiddenObjectsWorldCamera, EasedMovesReachTheirCornerWhenTheParameterReachesOne)
{
    m_world->ResetCamera(); // bottom-left at fit
    const float bottom = 648 - 1296 * 0.924f;
    // The parameter grows by speed times time factor, 0.25 a frame, so four frames take it from 0
    // to 1. Quarters are exact in a float, which lets the test compare it with 1.0f directly.
    m_world->m_fAutoCenterSpeed = 0.25f;
    m_world->m_pWorldData->m_dTimeFactor = 1.0;

    m_world->EaseCameraToTopLeft();
    ASSERT_EQ(m_world->m_bCameraEasing, 1);
    // The target is the scene's top edge at the top of the screen, at the unchanged fit zoom, so
    // the move runs from y = -549.504 up to 0.
    EXPECT_FLOAT_EQ(m_world->m_vCameraTarget.y, 0.0f);
    EXPECT_FLOAT_EQ(m_world->m_fZoomTarget, 0.924f);
    // No frame may ease: the clamp alone runs.
    m_world->MoveCamera(false);
    EXPECT_EQ(m_world->m_fCameraEase, 0.0f);
    EXPECT_FLOAT_EQ(m_world->m_vCameraPos.y, bottom);

    float last = bottom;
    for (int frame = 1; frame <= 4; ++frame) {
        m_world->MoveCamera(true);
        EXPECT_GT(m_world->m_vCameraPos.y, last) << frame;
        last = m_world->m_vCameraPos.y;
    }
    EXPECT_EQ(m_world->m_fCameraEase, 1.0f);
    EXPECT_NEAR(m_world->m_vCameraPos.y, 0.0f, 1e-3);
    EXPECT_EQ(m_world->m_vCameraPos.x, 100.0f);
    // The frame that brings the parameter to 1 still counts as easing; the flag is cleared by the
    // next call. Code waiting for the end of a move sees it one frame after the camera arrives.
    EXPECT_EQ(m_world->m_bCameraEasing, 1);
    m_world->MoveCamera(true);
    EXPECT_EQ(m_world->m_bCameraEasing, 0);

    m_world->EaseCameraToBottomLeft();
    EXPECT_EQ(m_world->m_bCameraEasing, 1);
    EXPECT_FLOAT_EQ(m_world->m_vCameraTarget.y, bottom);
    // Stopping drops the move at once, before any frame has advanced it.
    m_world->StopCameraEasing();
    EXPECT_EQ(m_world->m_bCameraEasing, 0);
}

TEST_F(HiddenObjectsWorldCamera, OnlyAFreeViewEasesAndOnlyToSomewhereElse)
{
    m_world->ResetCamera();
    // ResetCamera has just left the camera in this corner at the fit zoom, so the target equals
    // the present view and no move starts.
    m_world->EaseCameraToBottomLeft(); // already there
    EXPECT_EQ(m_world->m_bCameraEasing, 0);
    m_world->SetCameraTarget(CVector3(100, 0, 0), 1.5f); // the top at another zoom
    EXPECT_EQ(m_world->m_bCameraEasing, 1);

    m_world->m_bCameraEasing = 0;
    // With a fixed zoom mode the request is refused outright: neither the flag nor the parameter
    // changes, though the top-left corner does differ from where the camera stands.
    Level().m_nZoomMode = ZOOM_MODE_FIT;
    m_world->EaseCameraToTopLeft();
    EXPECT_EQ(m_world->m_bCameraEasing, 0);
    EXPECT_EQ(m_world->m_fCameraEase, 0.0f);
}

TEST_F(HiddenObjectsWorldCamera, PlayAppliesTheWheelStepAndTheToggleOnce)
{
    m_world->ResetCamera();
    m_world->m_pWorldData->m_vMouse = CVector2(512, 384);
    // The step is added to the zoom, 0.924 + 0.05 = 0.974, and then zeroed; left in place it would
    // zoom again on every frame.
    m_world->m_fZoomStep = 0.05f;
    m_world->MoveCamera(true);
    EXPECT_FLOAT_EQ(m_world->m_fZoom, 0.974f);
    EXPECT_EQ(m_world->m_fZoomStep, 0.0f);

    // The button only sets a flag, which the next MoveCamera consumes. From a zoom below the
    // maximum it goes to the maximum, here the world's ratio 2.0 because the level sets none.
    m_world->ToggleZoom();
    m_world->MoveCamera(true);
    EXPECT_EQ(m_world->m_fZoom, 2.0f);
    EXPECT_EQ(m_world->m_bZoomToggle, 0);
    // A further frame without a press must hold the zoom at 2.0; only the second press brings it
    // back to the fit.
    m_world->MoveCamera(true);
    EXPECT_EQ(m_world->m_fZoom, 2.0f);
    m_world->ToggleZoom();
    m_world->MoveCamera(true);
    EXPECT_FLOAT_EQ(m_world->m_fZoom, 0.924f);
}

TEST_F(HiddenObjectsWorldCamera, TheZoomButtonWaitsForPlayAndAnIdleScreen)
{
    struct Case {
        int32_t state;
        // A pending state change blocks the button even in play, as the row with STATE_LEVEL_FADE
        // shows.
        int32_t next;
        bool toggled;
    } cases[] = {
        {STATE_MENU, STATE_NONE, false},       {STATE_LANGUAGE, STATE_NONE, true}, {STATE_PLAY, STATE_NONE, true},
        {STATE_PLAY, STATE_LEVEL_FADE, false}, {STATE_ABUSE, STATE_NONE, false},   {STATE_TUTORIAL, STATE_NONE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        m_world->m_bZoomToggle = 0;
        m_world->m_nState = c.state;
        m_world->m_nNextState = c.next;
        m_world->ToggleZoom();
        EXPECT_EQ(m_world->m_bZoomToggle != 0, c.toggled);
    }
}

TEST_F(HiddenObjectsWorldCamera, FitZoomsLeaveOutTheBarsTheyAreAskedTo)
{
    struct Case {
        float width, height;
        bool noToolbar, noMenubar;
        // fit is the larger of fitX and fitY. For 1848 x 648 the room of 924 x 648 gives 0.5 and
        // 1, so the fit is 1 and the scene is wider than its room. Leaving out a bar widens only
        // its own axis: 768 / 648 without the toolbar, 1024 / 924 without the menubar.
        float fit, fitX, fitY;
    } cases[] = {
        {924, 648, false, false, 1, 1, 1},
        {924, 648, true, false, 768 / 648.0f, 1, 768 / 648.0f},
        {924, 648, false, true, 1024 / 924.0f, 1024 / 924.0f, 1},
        {1848, 648, false, false, 1, 0.5f, 1},
    };
    // The fit functions take the size and the bars to leave out as arguments, so they must work
    // with no level present.
    m_world->m_level.reset(); // none needed
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " " << c.noToolbar << c.noMenubar);
        EXPECT_FLOAT_EQ(m_world->GetFitZoom(c.width, c.height, c.noToolbar, c.noMenubar), c.fit);
        EXPECT_FLOAT_EQ(m_world->GetFitZoomX(c.width, 0, c.noMenubar), c.fitX);
        EXPECT_FLOAT_EQ(m_world->GetFitZoomY(0, c.height, c.noToolbar), c.fitY);
    }
}

TEST_F(HiddenObjectsWorldCamera, WithoutALevelTheCameraStaysPut)
{
    m_world->m_level.reset();
    CVector3 position(5, 6, 7);
    // A zoom no clamp would accept: it stays at -1 although a step of 0.05 is passed, so
    // ClampCamera gives up before touching either output.
    float zoom = -1;
    m_world->ClampCamera(&position, &zoom, 0.05f, true);
    EXPECT_EQ(position.x, 5.0f);
    EXPECT_EQ(zoom, -1.0f);
    m_world->SetCameraTarget(CVector3(1, 2, 3), 2);
    EXPECT_EQ(m_world->m_bCameraEasing, 0);
}

// A level whose every camera answer differs from the plain level's.
class AnsweringLevel : public CLevel {
public:
    using CLevel::CLevel;
    int32_t GetZoomMode() override { return ZOOM_MODE_MAX; }
    float GetMaxZoom() override { return 1.5f; }
    bool IsQuiz() override { return true; }
    bool IsDragInput() override { return true; }
    bool IsMenubarHidden() override { return true; }
    bool IsToolbarHidden() override { return true; }
};

TEST(HiddenObjectsWorldCameraSources, TheCurrentLevelAndTheToolbarAnswer)
{
    // The plain world this time, without the overrides of CameraWorld, so its own GetCameraLevel
    // and GetBarSizes are what run.
    LoadedWorld<> world(LoadedWorld<>::Options{.audio = false});
    CameraLevel level{};
    EXPECT_FALSE(world->GetCameraLevel(&level)) << "no level";
    EXPECT_EQ(world->GetBarSizes().x, 0.0f) << "no toolbar";
    EXPECT_EQ(world->GetBarSizes().y, 0.0f);

    WorldData* wd = world->m_pWorldData;
    auto* answering = new AnsweringLevel(wd, 1);
    answering->m_fRefWidth = 1600.0f;
    answering->m_fRefHeight = 1200.0f;
    world->m_ppLevels = new CLevel*[2];
    world->m_ppLevels[0] = new CLevel(wd, 0);
    // The answering level sits at index 1 and the plain one at 0, so a lookup that ignored
    // m_nCurrentLevel would return the wrong answers.
    world->m_ppLevels[1] = answering;
    world->m_nLevelCount = 2;
    world->m_pToolbar = new CToolbar(wd);
    world->m_pToolbar->m_fMenubarWidth = 96.0f;
    world->m_pToolbar->m_fBarHeight = 112.0f;

    world->m_nCurrentLevel = 1;
    ASSERT_TRUE(world->GetCameraLevel(&level));
    EXPECT_EQ(level.m_fWidth, 1600.0f);
    EXPECT_EQ(level.m_fHeight, 1200.0f);
    EXPECT_EQ(level.m_nZoomMode, ZOOM_MODE_MAX);
    EXPECT_EQ(level.m_fMaxZoom, 1.5f);
    EXPECT_TRUE(level.m_bQuiz && level.m_bDragInput && level.m_bMenubarHidden && level.m_bToolbarHidden);
    EXPECT_EQ(world->GetBarSizes().x, 96.0f);
    EXPECT_EQ(world->GetBarSizes().y, 112.0f);

    // The plain level: the layout's size, the free zoom up to the world's maximum, nothing hidden.
    world->m_nCurrentLevel = 0;
    // The same record is filled again while it still holds the first level's answers, so a field
    // the call failed to write would show up as 1600, 1.5 or a flag left true.
    ASSERT_TRUE(world->GetCameraLevel(&level));
    EXPECT_EQ(level.m_fWidth, 1024.0f);
    EXPECT_EQ(level.m_fHeight, 768.0f);
    EXPECT_EQ(level.m_nZoomMode, ZOOM_MODE_FREE);
    EXPECT_EQ(level.m_fMaxZoom, 0.0f);
    EXPECT_FALSE(level.m_bQuiz || level.m_bDragInput || level.m_bMenubarHidden || level.m_bToolbarHidden);
    // The fit zoom leaves out both bars, and takes the larger of the two ratios.
    EXPECT_FLOAT_EQ(world->GetFitZoom(1024.0f, 768.0f, false, false), std::max(928 / 1024.0f, 656 / 768.0f));

    // Equal to m_nLevelCount, the first index that is out of range: the lookup must refuse it and
    // not read past the array of two.
    world->m_nCurrentLevel = 2;
    EXPECT_FALSE(world->GetCameraLevel(&level)) << "an index past the levels";
}

} // namespace
