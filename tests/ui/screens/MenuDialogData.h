// What the menu dialog's tests give it: the names of its pictures as the compiled-in settings
// give them, and a game world that notes what the dialog asks of it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/WideString.h"
#include "platform/win32/WideChar.h"
#include "ui/screens/MenuWorld.h"

// A string table of the test's own in the game state, taken back at the end.
class TestStringTable {
public:
    // Joins the strings into one text, ends each with a zero unit and notes where each starts,
    // counted in 16-bit units: "ab" and "c" give the offsets 0 and 3.
    TestStringTable(GameData& game, const std::vector<std::u16string>& strings) : m_game(game)
    {
        for (const std::u16string& s : strings) {
            // The offset is the length before the append, so it points at the string's first unit;
            // an empty string still takes one unit for its zero.
            m_offsets.push_back(static_cast<uint32_t>(m_text.size()));
            m_text += s;
            m_text += u'\0';
        }
        // The pointers are taken after the loop because a growing text or vector may move its
        // buffer, which would leave earlier pointers dangling.
        m_game.m_pStringsText = m_text.data();
        m_game.m_pStringsOffsets = m_offsets.data();
        m_game.m_nStringsCount = static_cast<int32_t>(strings.size());
    }
    // The body runs before the members are freed, so the game state lets go of the buffers while
    // they still exist.
    ~TestStringTable()
    {
        m_game.m_pStringsText = nullptr;
        m_game.m_pStringsOffsets = nullptr;
        m_game.m_nStringsCount = 0;
    }
    // The game state points into this object's own buffers, and a copy's destructor would take the
    // table away while the first object still stands.
    TestStringTable(const TestStringTable&) = delete;
    TestStringTable& operator=(const TestStringTable&) = delete;

private:
    // Held by reference: the game state must outlive this object, whose destructor writes to it.
    GameData& m_game;
    std::u16string m_text;
    std::vector<uint32_t> m_offsets;
};

// The nine frame pictures in part order, the six atlases and the platform logo.
inline constexpr const char* kDialogPictures[] = {
    "textures.Desktop/dlg_up_left.png",
    "textures.Desktop/dlg_up.png",
    "textures.Desktop/dlg_up_right.png",
    "textures.Desktop/dlg_left.png",
    "textures.Desktop/dlg_body.png",
    "textures.Desktop/dlg_right.png",
    "textures.Desktop/dlg_bottom_left.png",
    "textures.Desktop/dlg_bottom.png",
    "textures.Desktop/dlg_bottom_right.png",
    "textures/buttons.nav.png",
    "textures/buttons.slider.png",
    "textures/buttons.tpx.png",
    "textures/buttons.profiles.png",
    "textures/buttons.modes.png",
    "textures/buttons.langs.png",
    "textures.Desktop/logo.windows.128x128.png",
};
inline constexpr const char* kCreditsLogos[] = {"textures/logo_editor.png", "textures/logo_graph.png",
                                                "textures/logo_dev.png"};

// Each call the dialog makes, as a line of the log; the records are the game state's, and a slot
// change takes effect. The score client is absent unless a test says otherwise.
class FakeMenuWorld : public IMenuWorld {
public:
    // Keeps a reference, so slot and password changes reach the very state the dialog reads.
    explicit FakeMenuWorld(GameData& game) : m_game(game) {}

    void ChangeLanguage(int32_t language) override { Note("ChangeLanguage " + std::to_string(language)); }
    // A mode or slot out of range gives null. The lookup is not noted, so the expected logs need
    // not list it.
    ProgressRecord* GetProfileRecord(int32_t mode, int32_t slot) override
    {
        if (mode < 0 || mode >= MODE_COUNT || slot < 0 || slot >= PROFILE_SLOTS)
            return nullptr;
        return &m_game.m_aProfiles[mode][slot];
    }
    // Noted without touching the record, so a test checks the line, such as "ResetProfile 0 0
    // name" with clearName and "ResetProfile 0 0" without.
    void ResetProfile(int32_t mode, int32_t slot, bool clearName) override
    {
        Note("ResetProfile " + std::to_string(mode) + " " + std::to_string(slot) + (clearName ? " name" : ""));
    }
    RESULT SetProfileSlot(uint8_t slot) override
    {
        Note("SetProfileSlot " + std::to_string(slot));
        m_game.m_nProfile = slot;
        return 0;
    }
    // The line tells whether a password was set or cleared and leaves out its text; null and an
    // empty string both count as cleared.
    void SetScorePassword(const char16_t* password) override
    {
        Note(password && password[0] ? "SetScorePassword" : "SetScorePassword cleared");
        // The whole buffer is zeroed before the copy, so a shorter password leaves no tail of a
        // longer one behind its terminator.
        std::fill(std::begin(m_game.m_wszPassword), std::end(m_game.m_wszPassword), u'\0');
        if (password)
            StrCopyW(m_game.m_wszPassword, LOGIN_CHARS, password);
    }
    // The answer is m_fullscreenResult, which a test sets to ERR_FAILED to play a display that
    // cannot switch.
    RESULT SetFullscreen(bool fullscreen) override
    {
        Note(fullscreen ? "SetFullscreen on" : "SetFullscreen off");
        return m_fullscreenResult;
    }
    void OpenURL(const char16_t* url) override { Note("OpenURL " + (url ? Utf16ToUtf8(url) : std::string("null"))); }
    void QuitAndOpenURL() override { Note("QuitAndOpenURL"); }
    void AddAudio(uint32_t index, bool loop) override
    {
        Note("AddAudio " + std::to_string(index) + (loop ? " loop" : ""));
    }
    // Entry 0 alone can have a sound, and it is null until the fixture sets m_pClick.
    CSound* GetTableSound(int32_t index) override { return index == 0 ? m_pClick : nullptr; }
    void ApplySoundVolume() override { Note("ApplySoundVolume"); }
    void ApplyMusicVolume() override { Note("ApplyMusicVolume"); }
    CMenuDialog* GetMenuDialog() override { return nullptr; }
    bool IsFadeOver() const override { return m_bFadeOver; }
    CTpxBackground* GetBackground() override { return nullptr; }
    CTpxScreenshot* GetScreenshot() override { return nullptr; }
    IPopupLabels* GetPopupLabels() override { return nullptr; }
    bool HasScoreClient() override { return m_bClient; }
    bool IsScoreClientBusy() override { return m_bBusy; }
    void ResetScoreState() override { Note("ResetScoreState"); }
    // The call is noted before its result is known, so a failed attempt stands in the log too.
    RESULT SendUser() override
    {
        Note("SendUser");
        return m_bClient ? 0 : ERR_FAILED;
    }
    RESULT QueueScores() override
    {
        Note("QueueScores");
        return m_bClient ? 0 : ERR_FAILED;
    }
    // Needs the client as well as a queued score; with one of them absent it fails like a refused
    // send.
    RESULT SendNextScore() override
    {
        Note("SendNextScore");
        return m_bClient && m_bQueued ? 0 : ERR_FAILED;
    }
    bool HasQueuedScores() override { return m_bClient && m_bQueued; }
    bool HasUnsentScores() override { return m_bClient && m_bUnsent; }

    // Lines are kept in call order and tests compare the whole list, so an extra or reordered
    // request fails them.
    void Note(const std::string& line) { m_log.push_back(line); }

    GameData& m_game;
    std::vector<std::string> m_log;
    CSound* m_pClick = nullptr; // entry 0 of the sound table
    RESULT m_fullscreenResult = 0;
    // True lets the score exchange step in Render; tests that must hold the exchange still set it
    // to false.
    bool m_bFadeOver = true;
    bool m_bClient = false;
    bool m_bBusy = false;
    bool m_bQueued = false;
    bool m_bUnsent = false;
};
