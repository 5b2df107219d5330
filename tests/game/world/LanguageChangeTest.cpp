// A language chosen in the main menu of the demo, played by the scripted player on the Direct3D 8
// module: the intro menu behind the dialog opens again in it, with its localised sign, and the
// window takes its title; labels that are open open again too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/d3d8/3DEngineDX81.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTexture.h"
#include "game/levels/ScreenLayeredLabels.h"
#include "game/world/HiddenObjectsWorld.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/support/ScriptedPlayer.h"
#include "ui/screens/MenuWorld.h"
#include "ui/screens/ScreenLayeredMenu.h"

namespace {

// The pictures the open intro menu's layers are drawn with.
std::vector<std::u16string> IntroMenuPictures(CHiddenObjectsWorld& world)
{
    std::vector<std::u16string> names;
    C3DObject* mesh =
        world.m_pMenuIntro && world.m_pMenuIntro->m_bObjectsLoaded ? world.m_pMenuIntro->m_pDisplayObject : nullptr;
    for (uint32_t group = 0; mesh && group < mesh->m_nGroups; ++group)
        if (const C3DTexture* texture = mesh->GetGroupTexture(static_cast<int32_t>(group), 0);
            texture && texture->m_pName)
            names.emplace_back(texture->m_pName);
    return names;
}

bool Shows(const std::vector<std::u16string>& pictures, const char16_t* name)
{
    for (const std::u16string& picture : pictures)
        if (picture == name)
            return true;
    return false;
}

TEST(LanguageChangeTest, TheMenuBehindTheDialogAndTheTitleFollowTheLanguageChosen)
{
    ScriptedPlayer player;
    DemoWorld demo;
    demo.UseAudio();
    demo.UseRenderer(&Register3DModuleDX81, 2, nullptr);
    ASSERT_EQ(player.Start(demo.Make(), [&](HWND window) { return demo.Load(window); }), 0)
        << Utf16ToUtf8(demo.LastError());
    CHiddenObjectsWorld& world = player.World();
    world.m_fSpeedFactor = 10.0f;
    ASSERT_TRUE(player.RunTo(STATE_MENU));
    world.m_fSpeedFactor = 1.0f;
    player.WaitForFade();
    ASSERT_TRUE(Shows(IntroMenuPictures(world), u"textures/menu_sign.png"));
    EXPECT_EQ(player.Title(), u"Tarvimond: The Lost Keepsakes");

    struct Case {
        int32_t language;
        const char16_t* sign;
        const char16_t* otherSign;
        const char16_t* title;
    };
    const Case cases[] = {
        {LANGUAGE_FR, u"textures/menu_sign.fr.png", u"textures/menu_sign.png", u"Tarvimond : Les Souvenirs perdus"},
        {LANGUAGE_EN, u"textures/menu_sign.png", u"textures/menu_sign.fr.png", u"Tarvimond: The Lost Keepsakes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        player.ClearTrace();
        // As the dialog's list of languages asks for it.
        static_cast<IMenuWorld&>(world).ChangeLanguage(c.language);
        ASSERT_TRUE(player.RunTo(STATE_LANGUAGE));
        ASSERT_TRUE(player.RunTo(STATE_MENU));
        player.WaitForFade();
        EXPECT_EQ(player.Trace(), (std::vector<int32_t>{STATE_LANGUAGE, STATE_MENU}));
        EXPECT_EQ(world.m_GameData.m_nLanguage, c.language);
        const std::vector<std::u16string> pictures = IntroMenuPictures(world);
        EXPECT_TRUE(Shows(pictures, c.sign));
        EXPECT_FALSE(Shows(pictures, c.otherSign));
        EXPECT_EQ(player.Title(), c.title);
    }
}

// Labels that open and count their closes and opens.
class CountingLabels : public CScreenLayeredLabels {
public:
    using CScreenLayeredLabels::CScreenLayeredLabels;
    RESULT Open() override
    {
        ++opens;
        m_bObjectsLoaded = 1;
        return 0;
    }
    RESULT Close() override
    {
        ++closes;
        return CScreenLayeredLabels::Close();
    }
    int opens = 0;
    int closes = 0;
};

TEST(LanguageChangeTest, OnlyLabelsThatAreOpenOpenAgainInTheNewLanguage)
{
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "closed");
        DemoWorld demo;
        ASSERT_EQ(demo.Load(), 0) << Utf16ToUtf8(demo.LastError());
        CHiddenObjectsWorld& world = demo.World();
        // In place of the labels game preparation made.
        world.m_pLabels->Unload();
        delete world.m_pLabels;
        auto* labels = new CountingLabels(demo.Data(), 0);
        world.m_pLabels = labels;
        labels->m_bObjectsLoaded = open ? 1 : 0;
        ASSERT_EQ(world.LoadLanguage(LANGUAGE_FR), 0);
        EXPECT_EQ(labels->closes, open ? 1 : 0);
        EXPECT_EQ(labels->opens, open ? 1 : 0);
        EXPECT_EQ(labels->m_bObjectsLoaded, open ? 1 : 0);
    }
}

} // namespace
