// What the toolbar and hint tests stand on: the screens' test world at 1024 x 768 with the
// compiled-in game text, fake pictures under the names it gives, the fixed-advance test font at
// the toolbar and game sizes 16 x 16, a small string table, and a world that records what the
// HUD asks of it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/GameData.h"
#include "game/levels/HudWorld.h"
#include "tests/support/TestFont.h"
#include "tests/ui/screens/ScreenTestWorld.h"
#include "tools/datakit/PakWriter.h"
#include "ui/text/VorelFont.h"

class RecordingHudWorld : public IHudWorld {
public:
    void BackToMenu() override { m_calls.push_back("menu"); }
    void ToggleZoom() override { m_calls.push_back("zoom"); }
    void ShowTutorial(bool force) override { m_calls.push_back(force ? "tutorial forced" : "tutorial"); }
    bool IsZoomLocked() override { return m_bZoomLocked; }
    void AddAudio(uint32_t index, bool loop) override
    {
        m_calls.push_back("add " + std::to_string(index) + (loop ? " loop" : ""));
    }
    CSound* GetTableSound(int32_t index) override
    {
        m_calls.push_back("sound " + std::to_string(index));
        return index >= 0 && static_cast<size_t>(index) < m_table.size() ? m_table[static_cast<size_t>(index)]
                                                                         : nullptr;
    }

    std::vector<std::string> m_calls;
    std::vector<CSound*> m_table; // the sound table, none by default
    bool m_bZoomLocked = false;
};

class HudFixture : public ::testing::Test {
protected:
    // Main strings 0 to 3.
    static constexpr const char16_t* kStrings[] = {u"key", u"coin", u"ring", u"door"};

    HudFixture()
    {
        UseArchive();
        for (const char16_t* name : {u"textures.Desktop/toolbar.1024x45.png", u"textures.Desktop/menubar.60x768.png",
                                     u"textures/buttons.ingame.png", u"textures/timer.png", u"textures/hint.png"})
            m_world.Engine().m_fakePictures[name] = {64, 64, 32};
        WorldData* wd = m_world.Data();
        wd->m_wRealWidth = wd->m_wVirtualWidth = 1024;
        wd->m_wRealHeight = wd->m_wVirtualHeight = 768;
        GameData& gd = m_world.Game();
        EXPECT_EQ(MakeTestFont(m_font), 0);
        gd.m_pFont = &m_font;
        gd.m_vToolbarFontSize = CVector2(16.0f, 16.0f);
        gd.m_vGameFontSize = CVector2(16.0f, 16.0f);
        gd.m_nTextColor = 0x00102030u;
        for (const char16_t* s : kStrings) {
            m_offsets.push_back(static_cast<uint32_t>(m_text.size()));
            m_text.insert(m_text.end(), s, s + std::char_traits<char16_t>::length(s));
            m_text.push_back(0);
        }
        gd.m_pStringsText = m_text.data();
        gd.m_pStringsOffsets = m_offsets.data();
        gd.m_nStringsCount = static_cast<int32_t>(m_offsets.size());
        m_fixtureResources = Resources();
    }
    ~HudFixture() override { m_font.Release(); }

    // The pictures, and entries of the test's.
    void UseArchive(const std::vector<std::pair<std::string, std::string>>& extra = {})
    {
        PakWriter pak;
        for (const char* name : {"textures.Desktop/toolbar.1024x45.png", "textures.Desktop/menubar.60x768.png",
                                 "textures/buttons.ingame.png", "textures/timer.png", "textures/hint.png"})
            pak.Add(name, std::string_view("p"));
        for (const auto& [name, bytes] : extra)
            pak.Add(name, bytes);
        m_world.UseArchive(pak);
    }

    // What a renderer list holds: after an Unload, what the fixture itself made (the font).
    static int Count(CPointerList& list)
    {
        int n = 0;
        for (uintptr_t v = list.GetFirst(); v; v = list.GetNext())
            ++n;
        return n;
    }
    struct Held {
        int objects, textures, containers;
        bool operator==(const Held&) const = default;
    };
    Held Resources()
    {
        CRecordingEngine& e = m_world.Engine();
        return {Count(e.m_plistObjects), Count(e.m_plistTextures), Count(e.m_listContainer)};
    }

    void Press(float x, float y) { m_world.Data()->m_vMouseDown = CVector2(x, y); }
    void Point(float x, float y) { m_world.Data()->m_vMouse = CVector2(x, y); }

    ScreenTestWorld m_world;
    CVorelFont m_font{m_world.Data()};
    RecordingHudWorld m_hud;
    Held m_fixtureResources{};
    std::u16string m_text;
    std::vector<uint32_t> m_offsets;
};
