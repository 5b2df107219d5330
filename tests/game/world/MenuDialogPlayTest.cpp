// The menu dialog of the demo, played by the scripted player: what is typed reaches the field
// whatever the frames it falls into.
#include <gtest/gtest.h>

#include <string>

#include "game/world/HiddenObjectsWorld.h"
#include "tests/game/world/StudyPlay.h"
#include "tests/support/ScriptedPlayer.h"
#include "ui/screens/DialogItem.h"
#include "ui/screens/MenuDialog.h"

namespace {

TEST(MenuDialogPlayTest, EveryCharacterTypedInOneFrameReachesTheNameInOrder)
{
    StudyPlay play;
    ASSERT_NO_FATAL_FAILURE(play.Begin());
    ScriptedPlayer& player = play.m_player;
    CHiddenObjectsWorld& world = player.World();
    ASSERT_TRUE(player.ClickItem(ITEM_PROFILES));
    player.Frame();
    ASSERT_TRUE(player.ClickItem(ITEM_NAME));
    player.Frame();
    ASSERT_EQ(player.Dialog(), DIALOG_NAME);

    // Twelve keys at a fast typist's pace all come before the next frame.
    const std::u16string name = u"Zoë9abcdefgh";
    player.Type(name);
    player.Frame();
    ASSERT_NE(world.m_pMenuDialog, nullptr);
    EXPECT_EQ(std::u16string(world.m_pMenuDialog->m_wszInput), name);
    player.Type(u"\r");
    player.Frame();
    EXPECT_EQ(player.Dialog(), DIALOG_PROFILES);
    EXPECT_EQ(std::u16string(world.m_GameData.m_aProfileNames[world.m_GameData.m_nProfile]), name);
}

} // namespace
