// The built program on the demo data, under the X display: in the main menu's dialog the player
// clicks Options, Languages and French, and the window takes the French title. The rows are found
// on the screen by the golden rims of their frames, so the test clicks what is shown.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/e2e/Program.h"
#include "tests/app/e2e/XScreen.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "Tarvimond: The Lost Keepsakes";
constexpr const char* kFrenchTitle = "Tarvimond : Les Souvenirs perdus";
constexpr uint32_t kRim = 0xECC86E;     // the demo frames' outer rim
constexpr uint32_t kGreyRim = 0x756336; // on a row drawn grey, as the languages not chosen are
constexpr int kMiddle = 512;            // where the column of rows stands
constexpr int kRightColumn = 717;       // the second of paired rows, 0.2 of the width right of it
constexpr int kSliderColumn = 690;      // inside the options' sliders, right of the other rows

bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// The middles of the framed rows crossing column x, from the top: each frame's rim, golden or
// grey, crosses it twice, at its top and at its foot.
std::vector<int> RowsAt(const XScreen::Picture& screen, int x)
{
    std::vector<int> crossings;
    bool inRim = false;
    for (int y = 0; y < screen.height; ++y) {
        const uint32_t pixel = screen.rgb[static_cast<size_t>(y) * static_cast<size_t>(screen.width) + x];
        const bool rim = Near(pixel, kRim, 24) || Near(pixel, kGreyRim, 12);
        if (rim && !inRim)
            crossings.push_back(y);
        inRim = rim;
    }
    std::vector<int> rows;
    for (size_t i = 0; i + 1 < crossings.size(); i += 2)
        rows.push_back((crossings[i] + crossings[i + 1]) / 2);
    return rows;
}

// Waits until column x crosses at least count rows.
std::vector<int> WaitForRows(XScreen& screen, int x, size_t count, std::chrono::seconds timeout)
{
    std::vector<int> rows;
    for (auto until = std::chrono::steady_clock::now() + timeout; std::chrono::steady_clock::now() < until;) {
        rows = RowsAt(screen.Capture(), x);
        if (rows.size() >= count)
            break;
        std::this_thread::sleep_for(250ms);
    }
    return rows;
}

TEST(TarvimondMenuDialogTest, OptionsLanguagesFrenchRetitlesTheWindow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display";
    XScreen screen;
    ASSERT_TRUE(screen.Open());
    // The rims are one or two pixels high: a letterboxed picture blends them into its neighbours.
    if (const XScreen::Picture shown = screen.Capture(); shown.width != 1024 || shown.height != 768)
        GTEST_SKIP() << "reads the frames' rims pixel for pixel: needs a screen of the game's 1024 x 768";
    TempFolder folder;
    ASSERT_TRUE(BuildDemo(folder.Path()));
    Program program(folder.Path(), {{"LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "APPDATA", "SDL_VIDEODRIVER"},
                                    {"LANG=en_US.UTF-8", "APPDATA=" + folder.Path().string()}});
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(screen.WaitForTitle(kTitle, 20s)) << "no window titled \"" << kTitle << "\"";

    // The main menu: play, the score account, profiles, options and quit at least; clicks on an
    // empty corner skip the logos meanwhile. Only rows found twice count: in a cross-fade, the
    // blends of the screens can pass for rims for a moment.
    std::vector<int> rows;
    for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;) {
        ASSERT_TRUE(screen.ClickAt(980, 40)) << "no XTEST extension";
        rows = WaitForRows(screen, kMiddle, 5, 2s);
        std::this_thread::sleep_for(300ms);
        if (rows.size() >= 5 && RowsAt(screen.Capture(), kMiddle).size() >= 5)
            break;
    }
    ASSERT_GE(rows.size(), 5u) << "no main menu";
    // Rows stop moving once the menu has slid into place; a click while the screen before still
    // fades out is not taken, so each click is given again until the next dialog shows.
    std::this_thread::sleep_for(1s);
    rows = RowsAt(screen.Capture(), kMiddle);
    ASSERT_GE(rows.size(), 4u);
    const auto clickUntil = [&](int x, int y, int column, size_t count) {
        std::vector<int> shown;
        for (int attempt = 0; attempt < 10 && shown.size() != count; ++attempt) {
            if (!screen.ClickAt(x, y))
                break;
            shown = WaitForRows(screen, column, count, 2s);
        }
        return shown;
    };
    // Two sliders, wider than any row of the main menu, the display row, languages and credits.
    ASSERT_EQ(clickUntil(kMiddle, rows[3], kSliderColumn, 2).size(), 2u) << "no options dialog"; // options
    rows = RowsAt(screen.Capture(), kMiddle);
    ASSERT_EQ(rows.size(), 5u);
    // English and French side by side, Russian below English.
    const std::vector<int> right = clickUntil(kMiddle, rows[3], kRightColumn, 1); // languages
    ASSERT_EQ(right.size(), 1u) << "no languages dialog";
    ASSERT_TRUE(screen.ClickAt(kRightColumn, right[0])); // French

    EXPECT_TRUE(screen.WaitForTitle(kFrenchTitle, 20s)) << "no window titled \"" << kFrenchTitle << "\"";
    program.Terminate();
    EXPECT_EQ(program.Wait(), 0) << program.StandardError();
}

} // namespace
