// A language chosen in the main menu of the demo, played by the scripted player on the Direct3D 8
// module: the intro menu behind the dialog opens again in it, with its localised sign, and the
// window takes its title; labels that are open open again too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/d3d8/3DEngineDX81.h"
#include "engine/render/3DContainer.h"
#include "engine/render/3DObject.h"
#include "engine/render/3DTextContainer.h"
#include "engine/render/3DTexture.h"
#include "engine/render/RenderConstants.h"
#include "game/levels/ScreenLayeredLabels.h"
#include "game/world/HiddenObjectsWorld.h"
#include "tests/game/world/DemoWorld.h"
#include "tests/game/world/StudyPlay.h"
#include "tests/support/ScriptedPlayer.h"
#include "ui/screens/DialogItem.h"
#include "ui/screens/MenuDialog.h"
#include "ui/screens/MenuWorld.h"
#include "ui/screens/ScreenLayeredMenu.h"
#include "ui/text/SymbolTable.h"

namespace {

// The pictures the open intro menu's layers are drawn with.
std::vector<std::u16string> IntroMenuPictures(CHiddenObjectsWorld& world)
{
    // An intro menu that is missing or not open leaves mesh null, the loop does not run and the
    // result is empty, so Shows then answers false whatever name it is asked for.
    std::vector<std::u16string> names;
    C3DObject* mesh =
        world.m_pMenuIntro && world.m_pMenuIntro->m_bObjectsLoaded ? world.m_pMenuIntro->m_pDisplayObject : nullptr;
    // A group without a texture, or with an unnamed one, is passed over. The result can therefore
    // be shorter than m_nGroups, and a position in it is not a group number.
    for (uint32_t group = 0; mesh && group < mesh->m_nGroups; ++group)
        if (const C3DTexture* texture = mesh->GetGroupTexture(static_cast<int32_t>(group), 0);
            texture && texture->m_pName)
            names.emplace_back(texture->m_pName);
    return names;
}

bool Shows(const std::vector<std::u16string>& pictures, const char16_t* name)
{
    // The whole path has to match. "textures/menu_sign.png" is not found in
    // "textures/menu_sign.fr.png", which lets the tests tell the two signs apart.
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
    // Audio and renderer are set before demo.Make() is called for the player below.
    demo.UseRenderer(&Register3DModuleDX81, 2, nullptr);
    // The demo's Load runs inside Start, through the callback, because it needs the window that
    // Start hands over.
    ASSERT_EQ(player.Start(demo.Make(), [&](HWND window) { return demo.Load(window); }), 0)
        << Utf16ToUtf8(demo.LastError());
    CHiddenObjectsWorld& world = player.World();
    // The tenfold speed only shortens the way to the menu. It goes back to 1 before the fade is
    // waited for, so the language changes run at normal speed.
    world.m_fSpeedFactor = 10.0f;
    ASSERT_TRUE(player.RunTo(STATE_MENU));
    world.m_fSpeedFactor = 1.0f;
    player.WaitForFade();
    // The English sign and title are checked first, so that the French case below is a real change
    // and not the state the demo started in.
    ASSERT_TRUE(Shows(IntroMenuPictures(world), u"textures/menu_sign.png"));
    EXPECT_EQ(player.Title(), u"Tarvimond: The Lost Keepsakes");

    struct Case {
        int32_t language;
        const char16_t* sign;
        const char16_t* otherSign;
        const char16_t* title;
    };
    // The order matters: the demo starts in English, goes to French and comes back. In both cases
    // otherSign is the picture shown just before the change, the one that has to go.
    const Case cases[] = {
        {LANGUAGE_FR, u"textures/menu_sign.fr.png", u"textures/menu_sign.png", u"Tarvimond : Les Souvenirs perdus"},
        {LANGUAGE_EN, u"textures/menu_sign.png", u"textures/menu_sign.fr.png", u"Tarvimond: The Lost Keepsakes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Without this the trace would still hold the states of the run to the menu, or of the
        // case before, and the comparison with exactly two states would fail.
        player.ClearTrace();
        // As the dialog's list of languages asks for it.
        static_cast<IMenuWorld&>(world).ChangeLanguage(c.language);
        // The world is in STATE_MENU when the change is asked for, so waiting for the menu alone
        // could succeed before the change had begun. The language state has to be reached first.
        ASSERT_TRUE(player.RunTo(STATE_LANGUAGE));
        ASSERT_TRUE(player.RunTo(STATE_MENU));
        player.WaitForFade();
        // The menu must follow the language state directly: logos or a menu fade in between would
        // add entries to the trace.
        EXPECT_EQ(player.Trace(), (std::vector<int32_t>{STATE_LANGUAGE, STATE_MENU}));
        EXPECT_EQ(world.m_GameData.m_nLanguage, c.language);
        const std::vector<std::u16string> pictures = IntroMenuPictures(world);
        EXPECT_TRUE(Shows(pictures, c.sign));
        // A menu that added the new sign and kept the old one would pass the check above, so the
        // old one's absence is checked too.
        EXPECT_FALSE(Shows(pictures, c.otherSign));
        EXPECT_EQ(player.Title(), c.title);
    }
}

// The text a menu dialog row shows, as the program's own characters.
std::u16string RowText(CHiddenObjectsWorld& world, int32_t item)
{
    // No dialog, no container or no such row all leave row null, which skips the loop and ends in
    // the marker text at the bottom.
    CMenuDialog* dialog = world.m_pMenuDialog;
    C3DContainer* row = dialog && dialog->m_pDialogContainer
                            ? dialog->m_pDialogContainer->FindById(static_cast<uint32_t>(item))
                            : nullptr;
    // The list stores its children as plain numbers that are cast back to pointers. Children can
    // be of other kinds, so the type is checked before the cast to a text container, and the first
    // text found is the answer.
    for (const PointerListNode* n = row ? row->m_listChildren.Head() : nullptr; n; n = n->m_pNext) {
        auto* child = reinterpret_cast<C3DContainer*>(n->m_nValue);
        if (child->GetType() != CONTAINER_TEXT)
            continue;
        std::u16string text = static_cast<C3DTextContainer*>(child)->GetText();
        // With a charset font the row holds the font's codes and not Unicode. They are turned back
        // in place in the local copy, so the row on screen is not altered.
        if (world.m_GameData.m_nFontType == FONT_TYPE_CHARSET)
            UnmapSymbols(text.data(), world.m_pWorldData);
        return text;
    }
    // Also reached when the row has no text child. Item 7 would give "(no row 7)", so a failed
    // comparison names the row instead of showing an empty string.
    return u"(no row " + Utf8ToUtf16(std::to_string(item)) + u")";
}

// Chosen in the options' list of languages: the options dialog the player comes back to, and the
// sign behind it, read in the new language from the first frame after the load.
TEST(LanguageChangeTest, TheOptionsReturnedToReadInTheLanguageChosen)
{
    StudyPlay play;
    // A fatal failure inside Begin only returns from Begin. The macro ends this test as well,
    // before it uses a player that did not start.
    ASSERT_NO_FATAL_FAILURE(play.Begin());
    ScriptedPlayer& player = play.m_player;
    CHiddenObjectsWorld& world = player.World();
    ASSERT_TRUE(player.ClickItem(ITEM_OPTIONS));
    // The frame lets the click take effect before the next one, which needs a row of the dialog
    // this click opens.
    player.Frame();
    ASSERT_TRUE(player.ClickItem(ITEM_LANGUAGES));
    player.Frame();
    ASSERT_EQ(player.Dialog(), DIALOG_LANGUAGES);
    // The rows' ids follow the language ids, counted from ITEM_LANGUAGE_1, so the row of a
    // language is found by adding its id.
    ASSERT_TRUE(player.ClickItem(ITEM_LANGUAGE_1 + LANGUAGE_FR));
    player.Frame();
    ASSERT_EQ(player.Dialog(), DIALOG_OPTIONS);
    // The click only asks for the change. The dialog is already back at the options but still
    // reads in English; the same row is expected to read "Langues" further down.
    EXPECT_EQ(RowText(world, ITEM_LANGUAGES), u"Languages") << "until the language is loaded";
    ASSERT_TRUE(player.RunTo(STATE_LANGUAGE));
    // Stepped frame by frame to stop right where the language becomes French. The condition on the
    // state ends the loop if the language state is left without it, and the check below then fails
    // instead of the loop running on.
    while (world.m_GameData.m_nLanguage != LANGUAGE_FR && player.State() == STATE_LANGUAGE)
        ASSERT_TRUE(player.Frame());
    ASSERT_EQ(world.m_GameData.m_nLanguage, LANGUAGE_FR);
    // Just one frame, not a RunTo, which could run past frames that still showed the old texts.
    ASSERT_TRUE(player.Frame());
    EXPECT_EQ(player.State(), STATE_MENU);
    EXPECT_EQ(player.Dialog(), DIALOG_OPTIONS);
    const struct {
        int32_t item;
        const char16_t* text;
    } rows[] = {{ITEM_MUSIC, u"Musique"}, {ITEM_SOUND, u"Sons"}, {ITEM_LANGUAGES, u"Langues"}};
    for (const auto& row : rows)
        EXPECT_EQ(RowText(world, row.item), row.text) << row.item;
    EXPECT_TRUE(Shows(IntroMenuPictures(world), u"textures/menu_sign.fr.png")) << "the sign behind the dialog";
}

// Labels that open and count their closes and opens.
class CountingLabels : public CScreenLayeredLabels {
public:
    using CScreenLayeredLabels::CScreenLayeredLabels;
    // The base's Open is not called: setting the flag is enough to count as open, and the test
    // needs no label pictures.
    RESULT Open() override
    {
        ++opens;
        m_bObjectsLoaded = 1;
        return 0;
    }
    // Unlike Open, this passes on to the base, so the real closing still takes place between the
    // counted calls.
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
        // m_pLabels is a raw pointer, so the old object is unloaded and deleted by hand before the
        // pointer is overwritten.
        delete world.m_pLabels;
        auto* labels = new CountingLabels(demo.Data(), 0);
        world.m_pLabels = labels;
        // Set directly and not through Open, so both counters are still 0 when the language is
        // loaded.
        labels->m_bObjectsLoaded = open ? 1 : 0;
        ASSERT_EQ(world.LoadLanguage(LANGUAGE_FR), 0);
        // Open labels give one close and one open and end open again. Closed ones give 0 and 0 and
        // stay closed: a language change must not open labels by itself.
        EXPECT_EQ(labels->closes, open ? 1 : 0);
        EXPECT_EQ(labels->opens, open ? 1 : 0);
        EXPECT_EQ(labels->m_bObjectsLoaded, open ? 1 : 0);
    }
}

} // namespace
