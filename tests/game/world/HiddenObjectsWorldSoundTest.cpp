// The sound table through a screen's life (registration, the changes that keep and give up its
// data, the volumes) and the music, on the recording audio module.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/WideString.h"
#include "game/world/HiddenObjectsWorld.h"
#include "game/world/SoundEntry.h"
#include "game/world/TpxMusicManager.h"
#include "tests/game/world/LoadedWorld.h"
#include "tests/support/RecordingAudioEngine.h"

namespace {

// Drives a world through screen changes and volume changes on an audio engine that only counts
// calls, then compares each sound's counters, flags and table state with the expected ones. A
// registration loads a sound, a screen change turns registered entries into kept ones and kept
// ones into unloaded ones, and volume changes reach just the kept ones. The engine's set of file
// paths decides which loads succeed, so it has to be filled before a sound is registered or the
// music is loaded. The later tests put the music manager through loading, volume, failure and
// unloading.
const std::u16string CLICK_PATH = u"Data_full_Win32\\sounds/click.wav";

// Runs a script on entry 0: "A0" and "A1" register it without and with looping, "R" is a screen
// change, "M" marks it as a level marks its exit sound, "P" plays it.
void RunScript(LoadedWorld<>& world, const std::string& script)
{
    // Steps are split on white space and run in order. FAIL() returns from this function alone, so
    // after an unknown step the calling test still goes on to its own checks.
    std::istringstream steps(script);
    for (std::string step; steps >> step;) {
        if (step == "A0" || step == "A1")
            world->AddAudio(0, step == "A1");
        else if (step == "R")
            world->ReleaseUnusedSounds();
        else if (step == "M")
            world.State(0) = SOUND_STATE_MARKED;
        else if (step == "P")
            world.Sound(0).Play();
        else
            FAIL() << "unknown step " << step;
    }
}

TEST(HiddenObjectsWorldSound, AnEntryIsReadOnceAndKeptOneChangeAfterItsLastRegistration)
{
    // States in the table: 0 unloaded, 1 registered on this screen, 2 kept from the screen before.
    // Take "A0 R R A0": the load sets looping and volume, the first change moves 1 to 2, the
    // second stops and releases the data, and the last step loads again, giving {2, 1, 0, 1, 2,
    // 2}. A registration of a loaded entry sets the volume each time but the looping only when it
    // differs, hence 1 looping call for "A1 R A1" and 2 for "A0 R A1".
    struct Case {
        const char* name;
        bool fileThere;
        const char* script;
        uint32_t state;
        SoundCalls calls; // loads, releases, plays, stops, volumes, loopings
        bool loaded;
        bool looping;
    } cases[] = {
        {"the first registration reads the file", true, "A0", 1, {1, 0, 0, 0, 1, 1}, true, false},
        {"registered twice on one screen", true, "A0 A0", 1, {1, 0, 0, 0, 2, 1}, true, false},
        {"kept without looping, registered with it", true, "A0 R A1", 1, {1, 0, 0, 0, 2, 2}, true, true},
        {"kept with the looping asked", true, "A1 R A1", 1, {1, 0, 0, 0, 2, 1}, true, true},
        {"one change keeps it", true, "A0 R", 2, {1, 0, 0, 0, 1, 1}, true, false},
        {"the next change gives it up", true, "A0 R R", 0, {1, 1, 0, 1, 1, 1}, false, false},
        {"given up, then read again", true, "A0 R R A0", 1, {2, 1, 0, 1, 2, 2}, true, false},
        {"marked, it outlives the change", true, "A0 R M R", 2, {1, 0, 0, 0, 1, 1}, true, false},
        {"marked, it goes one change later", true, "A0 R M R R", 0, {1, 1, 0, 1, 1, 1}, false, false},
        {"marked and registered again", true, "A0 R M A1", 1, {1, 0, 0, 0, 2, 2}, true, true},
        {"an unloaded entry stays so", true, "R R", 0, {}, false, false},
        {"a missing file", false, "A1 P", 0, {1, 1, 1, 1, 0, 1}, false, true},
        {"a missing file is tried again", false, "A0 A0", 0, {2, 2, 0, 2, 0, 2}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedWorld<> world;
        // Half volume, so that the check further down can tell a volume taken from the game data
        // from a default of full volume.
        world.Game().m_fSoundVolume = 0.5f;
        world.MakeSoundTable({"sounds/click.wav", "sounds/found.wav"});
        if (c.fileThere)
            world.Audio()->m_files.insert(CLICK_PATH);
        RunScript(world, c.script);

        CRecordingSound& sound = world.Sound(0);
        EXPECT_EQ(world.State(0), c.state);
        EXPECT_EQ(sound.m_calls, c.calls);
        EXPECT_EQ(sound.m_bLoaded, c.loaded);
        EXPECT_EQ(sound.IsLooping(), c.looping);
        // Playing without data must not happen: in "A1 P" with no file the play is counted, yet
        // the sound stays silent.
        EXPECT_FALSE(sound.IsPlaying() && !c.loaded);
        // The path is compared only where a load was tried. A failed load counts too, since it
        // asked for the same file.
        if (c.calls.loads) {
            EXPECT_EQ(sound.m_lastPath, CLICK_PATH);
        }
        // A failed load never gets as far as the volume, which is why its volume count is 0 in the
        // table.
        if (c.loaded) {
            EXPECT_EQ(sound.GetVolume(), 0.5f);
        }
        // The other entry is never touched.
        EXPECT_EQ(world.State(1), SOUND_STATE_UNLOADED);
        EXPECT_EQ(world.Sound(1).m_calls, SoundCalls{});
    }
}

TEST(HiddenObjectsWorldSound, VolumeChangesReachOnlyTheSoundsKeptFromTheScreenBefore)
{
    LoadedWorld<> world;
    // Each entry stands for one state: a is kept, b registered on this screen, c never registered
    // and d marked. No file is listed for c, as nothing should ask for it.
    world.MakeSoundTable({"a.wav", "b.wav", "c.wav", "d.wav"});
    for (const char16_t* name : {u"a.wav", u"b.wav", u"d.wav"})
        world.Audio()->m_files.insert(std::u16string(u"Data_full_Win32\\") + name);
    world.Game().m_fSoundVolume = 0.8f;
    world->AddAudio(0, false);
    world->AddAudio(3, false);
    world->ReleaseUnusedSounds(); // 0 and 3 kept
    world.State(3) = SOUND_STATE_MARKED;
    // Registered after the change and while the volume is still 0.8, so this entry holds 0.8
    // whatever the later changes do to the kept ones.
    world->AddAudio(1, false); // registered on this screen

    world.Game().m_fSoundVolume = 0.25f;
    world->ApplySoundVolume();
    EXPECT_EQ(world.Sound(0).GetVolume(), 0.25f);
    EXPECT_EQ(world.Sound(1).GetVolume(), 0.8f);
    EXPECT_EQ(world.Sound(3).GetVolume(), 0.8f);
    EXPECT_EQ(world.Sound(2).m_calls.volumes, 0);

    // The factor applies to the game's volume: 0.25 * 0.5 = 0.125. These values are exact in
    // binary, so comparing floats with EXPECT_EQ holds.
    world->FadeOldSounds(0.5f);
    EXPECT_EQ(world.Sound(0).GetVolume(), 0.125f);
    EXPECT_EQ(world.Sound(1).GetVolume(), 0.8f);
    EXPECT_EQ(world.Sound(3).GetVolume(), 0.8f);
    EXPECT_EQ(world.Sound(2).m_calls.volumes, 0);
}

TEST(HiddenObjectsWorldSound, BadIndicesAndNamesReadNothingAndWriteNoLog)
{
    LoadedWorld<> world;
    world.MakeSoundTable({"sounds/one.wav", "sounds/two.wav"});
    world.Audio()->m_files.insert(u"Data_full_Win32\\sounds/one.wav");
    // The file outside the data folder is made loadable on purpose. Without it a refused name and
    // an absent file would look the same.
    world.Audio()->m_files.insert(u"Data_full_Win32\\../two.wav");
    // A name that slipped past the table's reader is refused at the path too.
    GameData& gd = world.Game();
    // Names lie in one shared buffer, reached by offset. The limit of 15 is the room of the old
    // name, 14 characters and the terminator, so the copy cannot run into a neighbour.
    StrCopyW(gd.m_pSoundNames + gd.m_pSoundNameOffsets[1], 15, u"../two.wav");

    // The table has two entries, so 2 is the first index past its end; the last value is what -1
    // becomes as an unsigned number.
    for (const uint32_t index : {2u, 65535u, 0xFFFFFFFFu})
        world->AddAudio(index, false);
    world->AddAudio(1, false);
    EXPECT_EQ(world.Sound(0).m_calls, SoundCalls{});
    EXPECT_EQ(world.Sound(1).m_calls.loads, 0);
    EXPECT_EQ(world.State(1), SOUND_STATE_UNLOADED);
    EXPECT_EQ(world.LogText(), "");

    // A good entry still registers after the refused ones.
    world->AddAudio(0, false);
    EXPECT_EQ(world.State(0), SOUND_STATE_REGISTERED);
}

TEST(HiddenObjectsWorldSound, WithoutAnAudioModuleNothingIsMadeOrLogged)
{
    LoadedWorld<> world(LoadedWorld<>::Options{.audio = false});
    ASSERT_EQ(world->m_pAudioEngine, nullptr);
    // Neither an audio engine nor a sound table exists here, so even index 0 has nothing behind
    // it.
    for (const uint32_t index : {0u, 7u, 0xFFFFFFFFu})
        world->AddAudio(index, true);
    world->ApplySoundVolume();
    world->FadeOldSounds(0.5f);
    world->ReleaseUnusedSounds();
    world->StopSoundTable();
    // A game without sound is no error: the load reports 0 and simply leaves no manager, and the
    // volume and unload calls after it must cope with that.
    EXPECT_EQ(world->LoadMusic(), 0);
    EXPECT_EQ(world->m_pMusicManager, nullptr);
    world->ApplyMusicVolume();
    world->UnloadMusic();
    EXPECT_EQ(world.LogText(), "");
}

TEST(HiddenObjectsWorldSound, ShutDownStopsEveryTableSound)
{
    LoadedWorld<> world;
    world.MakeSoundTable({"a.wav", "b.wav", "c.wav"});
    world.Audio()->m_files = {u"Data_full_Win32\\a.wav", u"Data_full_Win32\\b.wav"};
    for (uint32_t i = 0; i < 2; ++i) {
        world->AddAudio(i, true);
        world.Sound(i).Play();
        ASSERT_TRUE(world.Sound(i).IsPlaying());
    }
    // Stopping goes over the whole table without asking for the state: the third entry, never
    // registered, gets its one stop as well.
    world->StopSoundTable();
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(world.Sound(i).IsPlaying());
        EXPECT_EQ(world.Sound(i).m_calls.stops, 1);
    }
}

TEST(HiddenObjectsWorldSound, TheMusicFileIsNamedByTheSettingsUnderTheDataFolder)
{
    // There are two fallbacks. With no settings text the name is sounds/music.wav; with a text
    // that lacks the key, or whose name climbs out of the folder, it is music.wav.
    struct Case {
        const char* name;
        const char* gameText;
        std::u16string path;
    } cases[] = {
        {"compiled-in", nullptr, u"Data_full_Win32\\sounds/music.wav"},
        {"own name", "[PATH]\r\nAPP_NAME = Tarvimond\r\n[MUSIC]\r\nMUSIC_FILE_NAME = tunes/theme.wav\r\n",
         u"Data_full_Win32\\tunes/theme.wav"},
        {"no key", "[PATH]\r\nAPP_NAME = Tarvimond\r\n", u"Data_full_Win32\\music.wav"},
        {"a name leaving the folder", "[MUSIC]\r\nMUSIC_FILE_NAME = ../theme.wav\r\n", u"Data_full_Win32\\music.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedWorld<> world(LoadedWorld<>::Options{.gameText = c.gameText});
        // Only the expected path can be loaded, so a wrong name already fails at LoadMusic.
        world.Audio()->m_files.insert(c.path);
        ASSERT_EQ(world->LoadMusic(), 0);
        ASSERT_NE(world->m_pMusicManager, nullptr);
        auto* music = static_cast<CRecordingSound*>(world->m_pMusicManager->m_pMusic);
        ASSERT_NE(music, nullptr);
        EXPECT_EQ(music->m_dwFlags, SOUND_MUSIC);
        EXPECT_EQ(music->m_lastPath, c.path);
        EXPECT_TRUE(music->m_bLoaded);
        EXPECT_TRUE(music->IsLooping());
        // Loaded, it waits for the first menu.
        EXPECT_FALSE(music->IsPlaying());
        world->UnloadMusic();
        EXPECT_EQ(world->m_pMusicManager, nullptr);
        // Unloading must destroy the sound as well as drop the manager.
        EXPECT_EQ(world.Audio()->m_nDestroyed, 1);
    }
}

TEST(HiddenObjectsWorldSound, TheMusicVolumeStartsAndStopsTheMusic)
{
    LoadedWorld<> world;
    world.Audio()->m_files.insert(u"Data_full_Win32\\sounds/music.wav");
    ASSERT_EQ(world->LoadMusic(), 0);
    auto* music = static_cast<CRecordingSound*>(world->m_pMusicManager->m_pMusic);
    GameData& gd = world.Game();

    // The counts are running totals. Going from 0.6 to 0.9 changes the volume without a restart, a
    // second 0.0 does not stop again, and 0.4 after silence starts the music a second time.
    struct Step {
        float volume;
        bool playing;
        int plays;
        int stops;
    } steps[] = {{0.6f, true, 1, 0}, {0.9f, true, 1, 0}, {0.0f, false, 1, 1}, {0.0f, false, 1, 1}, {0.4f, true, 2, 1}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.volume);
        gd.m_fMusicVolume = s.volume;
        world->ApplyMusicVolume();
        EXPECT_EQ(music->IsPlaying(), s.playing);
        EXPECT_EQ(music->GetVolume(), s.volume);
        EXPECT_EQ(music->m_calls.plays, s.plays);
        EXPECT_EQ(music->m_calls.stops, s.stops);
    }
    // Only a silence that asks for it stops the music.
    world->m_pMusicManager->SetVolume(0.0f, false);
    EXPECT_TRUE(music->IsPlaying());
}

TEST(HiddenObjectsWorldSound, AMissingMusicFileFailsTheLoadWithItsText)
{
    LoadedWorld<> world;
    // A failed load keeps its manager and sound, so the caller still has to call UnloadMusic; the
    // destroy count of 1 below shows that this frees the sound.
    EXPECT_EQ(world->LoadMusic(), ERR_FAILED);
    EXPECT_EQ(std::u16string(world->m_pWorldData->m_szLastError), u"Missing music file");
    ASSERT_NE(world->m_pMusicManager, nullptr);
    // The silent music is left to the unload; a volume on it plays nothing.
    world->ApplyMusicVolume();
    EXPECT_FALSE(world->m_pMusicManager->m_pMusic->IsPlaying());
    world->UnloadMusic();
    EXPECT_EQ(world.Audio()->m_nDestroyed, 1);
    EXPECT_EQ(world.LogText(), "");
}

TEST(HiddenObjectsWorldSound, NoSoundMadeFailsTheMusicToo)
{
    LoadedWorld<> world;
    // Here the engine cannot even make the sound object. The caller sees the same error and text
    // as for an absent file, but there is nothing to destroy, so the count stays 0.
    world.Audio()->m_bFailCreate = true;
    EXPECT_EQ(world->LoadMusic(), ERR_FAILED);
    EXPECT_EQ(std::u16string(world->m_pWorldData->m_szLastError), u"Missing music file");
    world->ApplyMusicVolume();
    world->UnloadMusic();
    EXPECT_EQ(world.Audio()->m_nDestroyed, 0);
}

} // namespace
