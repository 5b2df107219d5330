/*
 * Drives CHint, the hint button with its charge timer, its counter and the sprite that marks a
 * hint, against a recording world and renderer. The tests load a hint, set its count, charge or
 * the frame time by hand, call a method and read back fields, vertices, draws or recorded calls.
 * Count and charge are tied together: the charge grows only while a hint remains, and taking a
 * hint or starting the sprite sets it back to 0. The profile part carries both values, and reading
 * it holds them to the limits that Load has set, so Load has to come first.
 */
#include "game/levels/Hint.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/PackedParameterFile.h"
#include "engine/render/3DTextContainer.h"
#include "tests/game/levels/HudFixture.h"
#include "tools/datakit/HudFileWriter.h"

namespace {

class HintTest : public HudFixture {
protected:
    // The first test has already unloaded m_hint when this runs, so Unload must stand being called
    // a second time.
    void TearDown() override { m_hint.Unload(); }

    // The external settings of the text given, from the main archive.
    void UseExternal(const std::string& text)
    {
        // The archive is built anew with the fixture's pictures beside the settings, so Load still
        // finds its textures. It must be in place before the parameter file is made, which reads
        // through the packer.
        UseArchive({{"external.ini", text}});
        WorldData* wd = m_world.Data();
        m_external = std::make_unique<CPackedParameterFile>(u"external.ini", wd->m_pfnPackerLookup, &wd->m_Packer);
        // The game holds a plain pointer; m_external keeps the settings alive for as long as the
        // test runs.
        m_world.Game().m_pExternalParams = m_external.get();
    }

    std::u16string Counter() { return m_hint.m_pCounterText->GetText(); }

    std::unique_ptr<CPackedParameterFile> m_external;
    // Built from the fixture's world and recorder, which are base class members and so exist
    // before it and outlive it.
    CHint m_hint{m_world.Data(), &m_hud};
};

TEST_F(HintTest, LoadTakesItsCountsFromTheExternalSettingsAndItsTimerFromTheGameText)
{
    // The most is held to 16 bits and the start count to 0 up to the most: 12 of 5 becomes 5,
    // 70000 becomes 65535 and -4 becomes 0. Without the section or the settings both are 9.
    const struct {
        const char* name;
        const char* text; // null: no external settings
        uint16_t max, count;
    } cases[] = {
        {"both given", "[HINT]\r\nHINT_MAX_COUNT = 9\r\nHINT_START_COUNT = 3\r\n", 9, 3},
        {"more at the start than the most", "[HINT]\r\nHINT_MAX_COUNT = 5\r\nHINT_START_COUNT = 12\r\n", 5, 5},
        {"beyond 16 bits and below 0", "[HINT]\r\nHINT_MAX_COUNT = 70000\r\nHINT_START_COUNT = -4\r\n", 65535, 0},
        {"no section", "[TIME_ATTACK]\r\nENABLE_TIME_ATTACK = 0\r\n", 9, 9},
        {"no settings", nullptr, 9, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text)
            UseExternal(c.text);
        else
            m_world.Game().m_pExternalParams = nullptr;
        // A new hint for each case, so that no count is left over from the one before.
        CHint hint(m_world.Data(), &m_hud);
        ASSERT_EQ(hint.Load(), 0);
        EXPECT_EQ(hint.m_nHintMax, c.max);
        EXPECT_EQ(hint.m_nHintCount, c.count);
        const std::string digits = std::to_string(c.count);
        EXPECT_EQ(std::u16string(hint.m_pCounterText->GetText()), std::u16string(digits.begin(), digits.end()));
        EXPECT_EQ(hint.Unload(), 0);
    }

    ASSERT_EQ(m_hint.Load(), 0);
    // The charge grows by the time factor at each update, so at factor 1 the total of 2700 takes
    // 2700 updates.
    EXPECT_EQ(m_hint.m_fChargeTotal, 90.0f * 30.0f);
    EXPECT_EQ(m_hint.m_fTimerHalfWidth, 32.0f);
    EXPECT_EQ(m_hint.m_vTimerPos.x, 30.0f);
    // With the half width of 32 this puts the button at x from -2 to 62 and y from 706 to 770, the
    // square the click test below aims at.
    EXPECT_EQ(m_hint.m_vTimerPos.y, 738.0f);
    // Segment 5 is the second cell of the second row of the 4 x 4 atlas.
    const auto& timer = static_cast<CRecordingObject*>(m_hint.m_pTimerObject)->m_aVertices;
    // Four vertices for each of 16 cells, so segment 5 starts at vertex 20. Its column and row are
    // both 1, which gives texture coordinates from 0.25 to 0.5 both ways.
    ASSERT_EQ(timer.size(), 64u);
    EXPECT_EQ(timer[20].position.x, -32.0f);
    EXPECT_EQ(timer[20].uv0[0], 0.25f);
    EXPECT_EQ(timer[20].uv0[1], 0.25f);
    EXPECT_EQ(timer[23].uv0[0], 0.5f);
    EXPECT_EQ(timer[23].uv0[1], 0.5f);
    const auto& sprite = static_cast<CRecordingObject*>(m_hint.m_pHintObject)->m_aVertices;
    ASSERT_EQ(sprite.size(), 4u);
    EXPECT_EQ(sprite[3].position.x, 128.0f);
    EXPECT_EQ(sprite[3].uv0[1], 1.0f);
    EXPECT_EQ(m_hint.m_pHintObject->m_dwCreateFlags, 0x28010u);
    EXPECT_EQ(m_hint.m_pTimerObject->m_dwRenderFlags, 0xC29u);

    EXPECT_EQ(m_hint.Unload(), 0);
    // Objects, textures and containers must be back at the numbers counted when the fixture was
    // built, which include those of its font.
    EXPECT_TRUE(Resources() == m_fixtureResources);
}

TEST_F(HintTest, AHintIsTakenFromTheChargedButtonWithPressAndReleaseOnIt)
{
    ASSERT_EQ(m_hint.Load(), 0);
    // The button: the square of half width 32 around (30, 738).
    const struct {
        const char* name;
        uint16_t count;
        bool charged, developer;
        float px, py, rx, ry;
        RESULT result;
        uint16_t countAfter;
    } cases[] = {
        {"charged, one hint", 1, true, false, 30, 738, 40, 750, 0, 0},
        {"not charged", 1, false, false, 30, 738, 30, 738, ERR_FAILED, 1},
        {"charged, none left", 0, true, false, 30, 738, 30, 738, ERR_FAILED, 0},
        {"developer, not charged", 2, false, true, 30, 738, 30, 738, 0, 1},
        {"developer, none left", 0, false, true, 30, 738, 30, 738, 0, 0},
        {"released off the button", 1, true, false, 30, 738, 70, 738, ERR_FAILED, 1},
        {"pressed off the button", 1, true, false, 30, 700, 30, 738, ERR_FAILED, 1},
        {"released on its edge", 1, true, false, 30, 738, 62, 738, ERR_FAILED, 1},
    };
    // Press and release must both lie less than 32 from the centre. A release at x 62 is exactly
    // 32 away and is refused, as is a press at y 700, which is 38 away.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_hint.m_nHintCount = c.count;
        m_hint.ResetCharge();
        if (c.charged) {
            // FullCharge does nothing without a hint, so the count is 1 while charging and gets
            // its own value afterwards. That is how "charged, none left" can be set up.
            m_hint.m_nHintCount = 1;
            m_hint.FullCharge();
            m_hint.m_nHintCount = c.count;
        }
        // A developer needs neither a charge nor a hint. The count still goes down, from 2 to 1,
        // but at 0 it stays there and must not wrap round to 65535.
        m_world.Game().m_bDeveloper = c.developer;
        // This point is kept as the place of the press; the next call moves the pointer to where
        // the button is released.
        Press(c.px, c.py);
        Point(c.rx, c.ry);
        EXPECT_EQ(m_hint.OnClick(c.rx, c.ry), c.result);
        EXPECT_EQ(m_hint.m_nHintCount, c.countAfter);
        if (c.result == 0) {
            // A hint taken empties the timer, also for the developer who had no full charge.
            EXPECT_EQ(m_hint.m_nSegment, 0);
            EXPECT_EQ(m_hint.m_fChargeTime, 0.0f);
            EXPECT_EQ(Counter(), std::u16string(1, static_cast<char16_t>(u'0' + c.countAfter)));
        }
    }
}

TEST_F(HintTest, TheChargeFillsOnlyWhileHintsRemainAndTheCountStopsAtItsMost)
{
    ASSERT_EQ(m_hint.Load(), 0);
    m_hint.m_fChargeTotal = 28.0f; // two frames a segment
    m_hint.m_nHintCount = 1;
    const struct {
        double tick;
        float time;
        uint8_t segment;
    } steps[] = {{1.0, 1.0f, 0}, {1.0, 2.0f, 1}, {3.0, 5.0f, 2}, {20.0, 25.0f, 12}, {2.0, 27.0f, 13}, {5.0, 28.0f, 14}};
    // The segment is the number of whole pairs of frames: time 5 gives 2 and time 25 gives 12. The
    // last step would reach 32 but is held to the total of 28, which is segment 14.
    for (const auto& s : steps) {
        m_world.Data()->m_dTimeFactor = s.tick;
        m_hint.UpdateCharge();
        EXPECT_EQ(m_hint.m_fChargeTime, s.time);
        EXPECT_EQ(m_hint.m_nSegment, s.segment);
    }
    m_world.Data()->m_dTimeFactor = 1.0;

    // The charge is emptied first, so that anything above 0 afterwards must have come from the two
    // calls made without a hint.
    m_hint.ResetCharge();
    m_hint.m_nHintCount = 0;
    m_hint.UpdateCharge();
    m_hint.FullCharge();
    EXPECT_EQ(m_hint.m_fChargeTime, 0.0f) << "no charge without a hint";
    EXPECT_EQ(m_hint.m_nSegment, 0);

    // A charge of no length is full at once, and never divides by it.
    m_hint.m_nHintCount = 1;
    m_hint.m_fChargeTotal = 0.0f;
    m_hint.UpdateCharge();
    EXPECT_EQ(m_hint.m_nSegment, HINT_SEGMENTS);

    // A charge read from a damaged profile is no charge; a long frame turns the sprite into range.
    m_hint.m_fChargeTotal = 28.0f;
    // Set in the field directly, since LoadState would turn it into 0. Comparisons with a NaN are
    // false, so a plain test against the total would let it through to the segment.
    m_hint.m_fChargeTime = std::numeric_limits<float>::quiet_NaN();
    m_hint.UpdateCharge();
    EXPECT_EQ(m_hint.m_nSegment, 0);
    m_hint.StartEffect(CVector3(0.0f, 0.0f, 0.0f));
    // The angle has to land in one turn, from 0 up to but not including two pi, after a single
    // huge step. Taking off a turn at a time would not get there, as two pi is lost in a float of
    // that size.
    m_world.Data()->m_dTimeFactor = 1e30;
    m_hint.UpdateEffect();
    EXPECT_GE(m_hint.m_fEffectAngle, 0.0f);
    EXPECT_LT(m_hint.m_fEffectAngle, 6.2831854f);
    m_world.Data()->m_dTimeFactor = 1.0;

    m_hint.m_nHintMax = 9;
    m_hint.m_nHintCount = 8;
    // 8 + 5 would be 13; the count stops at 9, and the counter text must follow it.
    m_hint.AddHints(5);
    EXPECT_EQ(m_hint.m_nHintCount, 9);
    EXPECT_EQ(Counter(), u"9");
}

TEST_F(HintTest, TheSpriteFadesInStaysAndFadesOutTurningOverItsPlace)
{
    ASSERT_EQ(m_hint.Load(), 0);
    // The fixture's sound table is empty, so asking for sound 5 is recorded but gives null, and
    // StartEffect has to cope with having nothing to play.
    m_hint.m_nSound = 5;
    m_world.Game().m_fSoundVolume = 1.0f;
    m_hint.m_fChargeTime = 40.0f;
    m_hint.StartEffect(CVector3(100.0f, 200.0f, 0.0f));
    EXPECT_EQ(m_hud.m_calls, std::vector<std::string>{"sound 5"});
    EXPECT_EQ(m_hint.m_nEffectState, HINT_EFFECT_FADE_IN);
    EXPECT_EQ(m_hint.m_fChargeTime, 0.0f) << "a hint shown starts the charge again";

    // Counts the updates spent in one state and checks the angle after each. The limit of 1000
    // ends the loop should the state not change.
    const auto framesIn = [&](int32_t state) {
        int frames = 0;
        while (m_hint.m_nEffectState == state && frames < 1000) {
            m_hint.UpdateEffect();
            ++frames;
            EXPECT_GE(m_hint.m_fEffectAngle, 0.0f);
            EXPECT_LT(m_hint.m_fEffectAngle, 6.2831854f);
        }
        return frames;
    };
    // 13 steps of 0.075 reach only 0.975, so the fourteenth completes the fade, and the alpha is
    // then held to 1, or 255 in the colour.
    EXPECT_EQ(framesIn(HINT_EFFECT_FADE_IN), 14); // 0.075 a frame
    EXPECT_EQ(m_hint.m_pHintObject->m_color >> 24, 255u);
    const CMatrix4& matrix = *m_hint.m_pHintObject->m_pMatrix;
    EXPECT_FLOAT_EQ(matrix.m[12], 100.0f) << "turned about its own centre";
    EXPECT_FLOAT_EQ(matrix.m[13], 200.0f);
    // The sum of 0.01 steps in floats may end just below or just above its limit, so one frame
    // either way is allowed.
    EXPECT_NEAR(framesIn(HINT_EFFECT_SHOWN), 101, 1); // 0.01 a frame
    EXPECT_EQ(framesIn(HINT_EFFECT_FADE_OUT), 14);
    EXPECT_EQ(m_hint.m_nEffectState, HINT_EFFECT_OFF);
    EXPECT_EQ(m_hint.m_pHintObject->m_color >> 24, 0u);
    // Emptied so that a draw found afterwards can only be from RenderEffect, which must draw
    // nothing in the off state.
    m_world.Engine().m_draws.clear();
    m_hint.RenderEffect();
    EXPECT_TRUE(m_world.Engine().m_draws.empty());

    // A click fades a showing sprite out; a level's entry ends it at once.
    m_hud.m_calls.clear();
    // At volume 0 the table is not even asked for the sound. The calls are not cleared again, so
    // the last check covers this start and the one without a sound.
    m_world.Game().m_fSoundVolume = 0.0f;
    m_hint.StartEffect(CVector3(0.0f, 0.0f, 0.0f));
    m_hint.UpdateEffect();
    m_hint.RenderEffect();
    EXPECT_EQ(m_world.Engine().m_draws.size(), 1u);
    m_hint.FadeOutEffect();
    EXPECT_EQ(m_hint.m_nEffectState, HINT_EFFECT_FADE_OUT);
    // One update had brought the alpha to just 0.075; fading out starts from full alpha, not from
    // where the fade in had got to.
    EXPECT_EQ(m_hint.m_fEffectAlpha, 1.0f);
    m_hint.StopEffect();
    EXPECT_EQ(m_hint.m_nEffectState, HINT_EFFECT_OFF);
    m_world.Game().m_fSoundVolume = 1.0f;
    m_hint.m_nSound = HINT_NO_SOUND;
    m_hint.StartEffect(CVector3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(m_hud.m_calls.empty()) << "silent at volume 0 and without a sound";
}

TEST_F(HintTest, TheFileGivesTheSoundAndTheProfilePartIsTheChargeAndTheCount)
{
    const struct {
        std::vector<uint8_t> body;
        RESULT result;
        uint16_t sound;
    } files[] = {
        {{0x05, 0x00, 0x01, 0x00}, 0, 5},
        {{0xFF, 0xFF, 0x00, 0x00}, 0, HINT_NO_SOUND},
        {{0x05, 0x00, 0x00}, ERR_FAILED, HINT_NO_SOUND},
    };
    for (const auto& f : files) {
        CHint hint(m_world.Data(), &m_hud);
        BufferStream in(f.body);
        EXPECT_EQ(hint.LoadFromRaw(&in), f.result);
        EXPECT_EQ(hint.m_nSound, f.sound);
        m_hud.m_calls.clear();
        hint.LoadSound();
        // A sound is added without looping, and with HINT_NO_SOUND nothing is asked of the world.
        EXPECT_EQ(m_hud.m_calls, f.sound == 5 ? std::vector<std::string>{"add 5"} : std::vector<std::string>{});
    }
    const std::vector<uint8_t> file = HudFileWriter::BuildHintFile(5, "Tarvimond");
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 4, file.end()), (std::vector<uint8_t>{0x05, 0x00, 0x00, 0x00}));

    ASSERT_EQ(m_hint.Load(), 0);
    m_hint.m_fChargeTime = 123.5f;
    m_hint.m_nHintCount = 7;
    std::vector<uint8_t> expected;
    // The expected bytes come from the file writer, so SaveState and the tool must agree on the
    // layout.
    HudFileWriter::AppendHintState(expected, 123.5f, 7);
    ASSERT_EQ(expected.size(), HINT_STATE_BYTES);
    BufferStream saved;
    ASSERT_EQ(m_hint.SaveState(&saved), 0);
    EXPECT_EQ(saved.m_bytes, expected);

    // Cleared so that the values checked below can only come from the stream.
    m_hint.m_fChargeTime = 0.0f;
    m_hint.m_nHintCount = 0;
    BufferStream in(expected);
    ASSERT_EQ(m_hint.LoadState(&in, 63), 0);
    EXPECT_EQ(m_hint.m_fChargeTime, 123.5f);
    EXPECT_EQ(m_hint.m_nHintCount, 7);
    EXPECT_EQ(Counter(), u"7");
    BufferStream shortPart(std::vector<uint8_t>(expected.begin(), expected.end() - 1));
    EXPECT_EQ(m_hint.LoadState(&shortPart, 63), ERR_FAILED);
}

// What a profile holds is held to what the hint can be: at most its most hints, a charge from 0
// to its total.
TEST_F(HintTest, AProfilesCountAboveTheMostAndAChargeOutOfRangeAreHeldToTheHints)
{
    ASSERT_EQ(m_hint.Load(), 0);
    // The cases below count on a most of 9, and the next check makes sure that their charge of 10
    // lies within the total.
    ASSERT_EQ(m_hint.m_nHintMax, 9);
    const float total = m_hint.m_fChargeTotal;
    ASSERT_GT(total, 10.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        float charge;
        uint16_t count;
        float chargeRead;
        uint16_t countRead;
    } cases[] = {
        {"as they can be", total, 9, total, 9},
        {"50 hints", 10.0f, 50, 10.0f, 9},
        {"all the hints a count holds", 0.0f, 0xFFFF, 0.0f, 9},
        {"a charge that is no number", nan, 3, 0.0f, 3},
        {"an endless charge", infinity, 3, 0.0f, 3},
        {"a charge beyond the total", total + 0.5f, 3, 0.0f, 3},
        {"a charge below nothing", -1.0f, 3, 0.0f, 3},
    };
    // The two are held differently: a count above the most becomes the most, while a charge out of
    // range is dropped to 0 and not cut to the total, so total + 0.5 reads as 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> part;
        HudFileWriter::AppendHintState(part, c.charge, c.count);
        BufferStream in(part);
        ASSERT_EQ(m_hint.LoadState(&in, 63), 0);
        EXPECT_EQ(m_hint.m_fChargeTime, c.chargeRead);
        EXPECT_EQ(m_hint.m_nHintCount, c.countRead);
        EXPECT_EQ(Counter(), std::u16string(1, static_cast<char16_t>(u'0' + c.countRead)));
    }
    // Held so, a charge that was no number fills again.
    m_world.Data()->m_dTimeFactor = 1.0;
    // Goes on from the last case, with a charge of 0 and 3 hints, so one update at factor 1 must
    // give exactly 1.
    m_hint.UpdateCharge();
    EXPECT_EQ(m_hint.m_fChargeTime, 1.0f);
}

} // namespace
