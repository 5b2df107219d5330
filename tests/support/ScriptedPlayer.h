// The scripted player, the one way tests play the game: it drives a game world frame by frame
// through the shell's own frame, as a person at the program would. It presses, moves and
// releases the pointer, clicks points and the menu dialog's items by id, presses keys and types,
// each through the platform layer's message queue and the shell's window procedure; and it reads
// back what the game shows: the screen state and the states it went through, the dialog and its
// result, the mode, slot and level, the window title, the boxes shown and the addresses opened.
//
// For its whole life it holds the seams of the platform: headless windows on a desktop of the
// screen's size (below) whose newest window has the focus, a performance counter that moves on
// 1/30 s at each frame, a fixed tick count and local time, message boxes caught, addresses
// recorded rather than opened, a keyboard of which only the keys it holds down are down, SDL's
// silent audio driver, the null back end under the Direct3D 8 module, and $APPDATA in a folder of
// its own (a world builder that sets its own keeps that). Declare it before the game it plays, so
// that the world's Unload, whoever runs it, still runs under them.
//
// Made for a GL renderer, it plays on real windows of the X display instead, the Direct3D 8
// module on its GL back end or the OpenGL module (the world builder registers the module that
// RendererModule names), and it can capture the frames it presents.
//
//     ScriptedPlayer player;
//     DemoWorld demo;
//     ASSERT_EQ(player.Start(demo.Make(), [&](HWND window) { return demo.Load(window); }), 0);
//     ASSERT_TRUE(player.RunTo(STATE_MENU));
//     player.WaitForFade();
//     ASSERT_TRUE(player.ClickItem(item));
//     player.Frame();
//     EXPECT_EQ(player.Dialog(), dialog);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"
#include "core/World.h"
#include "game/world/MainWindowInfo.h"
#include "platform/win32/WinTypes.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "tools/datakit/Picture.h"

class CHiddenObjectsWorld;

class ScriptedPlayer {
public:
    enum class Button { LEFT, RIGHT };
    // What draws: the Direct3D 8 module on its null back end, headless; or on the display, the
    // OpenGL module or the Direct3D 8 module on its GL back end.
    enum class Renderer { NULL_BACKEND, OPENGL, DIRECT3D8 };
    struct RendererModule {
        RESULT (*registration)(CWorld* world);
        uint32_t row; // of the 3D module catalogue
        const char* name;
    };
    static RendererModule ModuleOf(Renderer renderer);
    struct Box {
        std::u16string caption;
        std::u16string text;
        uint32_t flags;
    };

    // The screen the game is seen on: a desktop of that size (headless; on the display, the
    // display's own), and the main window made full screen on it or a window. Full screen, the
    // program's picture is letterboxed into the desktop by the platform layer, and the pointer
    // reaches the program through it: the player touches the desktop pixel that shows the point.
    struct Screen {
        int width = 1024;
        int height = 768;
        bool fullscreen = false;
    };

    explicit ScriptedPlayer(Renderer renderer = Renderer::NULL_BACKEND);
    ScriptedPlayer(Renderer renderer, Screen screen);
    ~ScriptedPlayer();
    ScriptedPlayer(const ScriptedPlayer&) = delete;
    ScriptedPlayer& operator=(const ScriptedPlayer&) = delete;

    // The start of the program around the world: its main window of 1024 x 768 (full screen when
    // the screen is), made as the shell makes it, with the shell's application callback; then
    // load (the world's own Load, or null for a world a framework-only load has prepared already)
    // on that window; then the window centred and shown, and the trace begun at the state the load
    // left. The load's result; the window is shown only after a load that succeeded.
    RESULT Start(CHiddenObjectsWorld& world, const std::function<RESULT(HWND window)>& load = nullptr);

    // Time. One frame: one turn of the shell's message loop, with 1/30 s gone. False, and no
    // more frames, once the program would end (a quit taken, or a frame that failed).
    bool Frame();
    void Frames(int count);
    // Frames until the state is reached with nothing queued; false after maxFrames.
    bool RunTo(int32_t state, int maxFrames = 1000);
    // Frames until the last change's cross-fade is over, as a player waits to see the screen.
    void WaitForFade(int maxFrames = 100);

    // The pointer at points of the window's client area, 16 bits each way as the layer packs
    // them (-1, past the left or top edge, comes as 65535). Each message is taken at once, as the
    // loop takes what arrives before its next frame. Full screen, each goes in as the native
    // event at the desktop pixel that shows the point, and the layer maps it back.
    void Press(int x, int y, Button button = Button::LEFT);
    void MoveTo(int x, int y);
    void Release(int x, int y, Button button = Button::LEFT);
    void Click(int x, int y);
    // A drag as a hand makes it: pressed at from, a frame, then steps held moves to the end, a
    // frame after each, and let go there.
    void Drag(POINT from, POINT to, int steps = 6);
    // Wheel notches, positive away from the player.
    void Wheel(int x, int y, int notches);
    // A click on the point of a menu dialog item: false, and nothing sent, when none is shown.
    bool ClickItem(int32_t item);

    // The keyboard: a key held down until it is let go (GetKeyState sees it down meanwhile), a
    // key pressed and let go, and text typed one UTF-16 unit at a time.
    void KeyDown(int virtualKey);
    void KeyUp(int virtualKey);
    void Key(int virtualKey);
    void Type(std::u16string_view text);

    // The main window keeps or loses the focus.
    void SetFocused(bool focused);

    // Recording and replay. While recording, every input message sent is kept as a line
    // "frame message wParam lParam" (decimal), frame being the number of frames run before it
    // (full screen, the message the layer made of the native event).
    // Replay sends a recording's messages before the frames they came before, and runs frames to
    // the recording's last line, or to frames when that is later; false when the program ends
    // first. Either way, with digests on, the digest is taken after every 60th frame.
    void StartRecording() { m_bRecording = true; }
    const std::string& Recording() const { return m_recording; }
    bool Replay(const std::string& recording, int frames = 0);
    void KeepDigests() { m_bDigests = true; }
    const std::vector<uint64_t>& Digests() const { return m_digests; }
    // A hash of what the game would save of the current record (SaveProfile into memory), with
    // the screen state, the level, its view and phase, and the random generator's state.
    uint64_t Digest() const;
    int FrameNumber() const { return m_nFrame; }

    // Probes.
    CHiddenObjectsWorld& World() { return *m_pWorld; }
    HWND Window() const { return m_info.hWnd; }
    const Screen& GetScreen() const { return m_screen; }
    int32_t State() const;
    // The states entered since Start or the last ClearTrace, each once it is the screen.
    const std::vector<int32_t>& Trace() const { return m_trace; }
    void ClearTrace() { m_trace.clear(); }
    // The menu dialog's dialog (-1 without a dialog) and the result of its last Render.
    int32_t Dialog() const;
    int32_t DialogResult() const;
    int32_t Mode() const;
    uint8_t Slot() const;
    int32_t Level() const;
    // The window point at the middle of a shown menu dialog element of that id (an item's row,
    // a dialog button) where a click picks it; none when the dialog shows no such element.
    std::optional<POINT> ItemPoint(int32_t item) const;
    // The same for a menubar button of the play screen (MENUBAR_BUTTON_*).
    std::optional<POINT> MenubarButtonPoint(uint32_t button) const;
    // The level being played: its phase and view (-1 without one), an element's flags (0 for
    // none), and the window point of an element's middle where a click reaches it, as the level
    // draws it (with the scene's matrix, or the screen's for a SCREEN element).
    int32_t Phase() const;
    int32_t View() const;
    // What the level's and the tooltips' last Move returned: non-zero while they animate, when
    // the world holds messages and phase changes back.
    int32_t LevelBusy() const;
    int32_t TooltipBusy() const;
    // Frames until neither animates; false after maxFrames.
    bool RunUntilIdle(int maxFrames = 300);
    uint32_t ElementFlags(uint32_t element) const;
    std::optional<POINT> ElementPoint(uint32_t element) const;
    // A click on that point: false, and nothing sent, without such an element.
    bool ClickElement(uint32_t element);
    std::u16string Title() const;
    const std::vector<Box>& Boxes() const { return m_boxes; }
    const std::vector<std::string>& OpenedAddresses() const { return m_opened; }
    bool Ended() const { return m_bEnded; }

    // One frame, and the picture it presented (RGB, rows from the top); none on the null back
    // end, or when the frame presented nothing.
    std::optional<Picture> CaptureFrame();

    // The renderer's, the audio module's and the network module's resource lists as the world's
    // Unload found them once its own releases were done, before the modules went: a line
    // "list: count" for each list that still held something. None before that Unload. The sound
    // table's sounds, made at Load, do not count: the audio module's Unload destroys them.
    const std::optional<std::vector<std::string>>& ResourcesLeftAtUnload() const { return m_resourcesLeft; }

    // Told just before Start's load and after every frame, for what a bench measures around the
    // play (the resident size, say) without changing it.
    std::function<void()> m_fnBeforeLoad;
    std::function<void()> m_fnAfterFrame;

private:
    void Send(UINT message, WPARAM wParam, LPARAM lParam);
    void SendPointer(UINT message, int x, int y);
    // Full screen: the native event of a pointer message at the desktop pixel showing (x, y).
    void SendNativePointer(UINT message, int x, int y, int wheelNotches = 0);
    void Record(UINT message, WPARAM wParam, LPARAM lParam);

    void TakeResourceCounts();

    Screen m_screen;
    TempFolder m_folder;
    ScopedEnv m_appData;
    std::optional<ScopedEnv> m_videoDriver;
    ScopedEnv m_config; // the protected storage's key
    ScopedEnv m_audioDriver{"SDL_AUDIODRIVER", "dummy"};
    CHiddenObjectsWorld* m_pWorld = nullptr;
    MainWindowInfo m_info{};
    bool m_bClassRegistered = false;
    bool m_bEnded = false;
    int64_t m_nCount = 0; // the performance counter
    WPARAM m_buttons = 0; // MK_ flags of the buttons held
    std::set<int> m_heldKeys;
    std::vector<int32_t> m_trace;
    std::vector<Box> m_boxes;
    std::vector<std::string> m_opened;
    int m_nFrame = 0; // frames run since Start
    bool m_bRecording = false;
    std::string m_recording;
    bool m_bDigests = false;
    std::vector<uint64_t> m_digests;
    bool m_bCapturing = false;
    std::optional<Picture> m_captured;
    std::optional<std::vector<std::string>> m_resourcesLeft;
    std::set<uintptr_t> m_tableSounds;
};

// The leak probe of the scripted tests: after the world's Unload every resource list was empty.
void ExpectNoResourcesLeft(const ScriptedPlayer& player);
