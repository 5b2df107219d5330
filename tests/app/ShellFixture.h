// A fixture for whole starts of the shell inside the test process: a scratch working folder,
// the message boxes caught, the keyboard replaced, and a game world and 3D module of the test's
// own that count frames and end the run when told to.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/AppResources.h"
#include "app/WinMain.h"
#include "game/world/HiddenObjectsWorld.h"
#include "platform/win32/WinInput.h"
#include "platform/win32/WinMessage.h"
#include "platform/win32/WinMessageBox.h"
#include "platform/win32/WinModule.h"
#include "platform/win32/WinNative.h"
#include "platform/win32/WinTime.h"
#include "platform/win32/WinWindow.h"
#include "tests/game/world/FakeRenderer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestInstanceNames.h"
#include "tools/datakit/PakWriter.h"

struct ShellRun {
    // Behaviour.
    int failMoveAtFrame = 0; // Move fails on this frame (counted from 1); 0 never
    std::function<void(CHiddenObjectsWorld& world, int frame)> onFrame;
    RESULT messageResult = ERR_FAILED; // what OnMessage answers after the base
    const char16_t* localTitle = nullptr;
    // Record.
    int frames = 0;
    std::vector<uint8_t> focused; // m_bFocused as each frame saw it
    std::vector<DWORD> ticks;     // the injected tick count at each frame
    HWND window = nullptr;        // given to Load
    bool loadFullscreen = false;
    int unloads = 0;
    bool windowAliveAtUnload = false;
};

inline ShellRun g_run;

// Alt+Enter as SDL reports it to the focused window: the whole way through the layer's key
// translation, the window procedure and the world. The key-up goes to the window of the moment,
// which a switch on the key-down has replaced.
inline void AltEnterKey(HWND hwnd, bool down)
{
    SDL_Window* native = GetNativeWindow(hwnd);
    ASSERT_NE(native, nullptr);
    SDL_Event event{};
    event.key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(native);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_RETURN;
    event.key.keysym.sym = SDLK_RETURN;
    event.key.keysym.mod = KMOD_LALT;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}
inline constexpr int kFrameCap = 10000;
inline DWORD g_now = 1000;

class TestWorld : public CHiddenObjectsWorld {
public:
    RESULT Load(HWND hWnd, uint16_t width, uint16_t height, uint8_t colorDepth, bool fullscreen, bool resizable,
                bool vsync, int32_t orientation, const char16_t* dataPath, uint32_t reserved1,
                uint32_t reserved2) override
    {
        g_run.window = hWnd;
        g_run.loadFullscreen = fullscreen;
        // The test renderer makes no resources and the archive holds none of the game's data, so
        // the framework's part of the load stands for the game world's.
        // NOLINTNEXTLINE(bugprone-parent-virtual-call)
        return CWorld::Load(hWnd, width, height, colorDepth, fullscreen, resizable, vsync, orientation, dataPath,
                            reserved1, reserved2);
    }
    RESULT Unload() override
    {
        ++g_run.unloads;
        g_run.windowAliveAtUnload = g_run.window && IsWindow(g_run.window);
        return CHiddenObjectsWorld::Unload();
    }
    RESULT Move() override
    {
        const int frame = ++g_run.frames;
        g_run.focused.push_back(m_pWorldData->m_bFocused);
        g_run.ticks.push_back(g_now);
        if (g_run.onFrame)
            g_run.onFrame(*this, frame);
        // A run that never ends by itself fails its test instead of hanging it.
        if (frame == g_run.failMoveAtFrame || frame >= kFrameCap)
            return ERR_FAILED;
        return CHiddenObjectsWorld::Move();
    }
    RESULT OnMessage(const WorldMessage& message) override
    {
        CHiddenObjectsWorld::OnMessage(message);
        return g_run.messageResult;
    }
    RESULT GetString(const char16_t* key, const char16_t* defText, char16_t* out, size_t capacity) override
    {
        return CHiddenObjectsWorld::GetString(key, g_run.localTitle ? g_run.localTitle : defText, out, capacity);
    }
};

inline CHiddenObjectsWorld* MakeTestWorld() { return new TestWorld(); }

inline constexpr ModuleRegistrationFunc kFakeRendererModules[] = {&RegisterFakeRenderer<2>};

struct CaughtBox {
    std::u16string caption;
    std::u16string text;
    uint32_t flags;
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWindowingState();
        UseTestInstanceNames();
        SetHeadlessWindows(UseHeadlessWindows());
        RegisterAppResources();
        ResetShellSeams();
        g_run = ShellRun{};
        g_renderer = FakeRendererState{};
        g_now = 1000;
        SetMessageBoxSink([this](std::u16string caption, std::u16string text, uint32_t flags) {
            m_boxes.push_back(CaughtBox{std::move(caption), std::move(text), flags});
        });
        SetKeyStateSource([this](int key) { return key == VK_SHIFT && m_shiftDown ? SHORT{-32768} : SHORT{0}; });
        m_home = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.Path());
        m_appData.emplace("APPDATA", (m_folder.Path() / "appdata").c_str());
        m_config.emplace("XDG_CONFIG_HOME", (m_folder.Path() / "config").c_str());
    }

    void TearDown() override
    {
        std::filesystem::current_path(m_home);
        m_appData.reset();
        m_config.reset();
        ResetShellSeams();
        SetMessageBoxSink({});
        SetKeyStateSource({});
        ResetTimeSources();
        ResetWindowingState();
        g_run = ShellRun{};
    }

    virtual bool UseHeadlessWindows() const { return true; }

    // The main archive that the settings name, with one entry.
    void WriteArchive()
    {
        std::filesystem::create_directory("Data_full_Win32");
        PakWriter writer;
        writer.Add("readme.txt", std::string_view("demo"));
        std::string error;
        ASSERT_TRUE(writer.WriteFile(u"Data_full_Win32\\Tarvimond_full_Win32.pak", error)) << error;
    }

    // A start that can get as far as the message loop.
    void UseFakeRenderer()
    {
        WriteArchive();
        SetModuleRegistrations(kFakeRendererModules);
        SetWorldFactory(&MakeTestWorld);
    }

    // A tick count ten times faster than the real one that also moves on every reading, so that
    // timers come quickly and idle frames would come much closer together than a period. After
    // a minute of its time it asks the program to quit, so that a run without frames ends.
    static void UseFastClock()
    {
        const auto start = std::chrono::steady_clock::now();
        SetTickCountSource([start] {
            const auto real =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            g_now = std::max<DWORD>(g_now + 1, 1000 + static_cast<DWORD>(real.count()) * 10);
            if (g_now > 61000)
                PostQuitMessage(0);
            return g_now;
        });
    }

    void UseTexts(std::string engine, std::string game)
    {
        m_engineText = std::move(engine);
        m_gameText = std::move(game);
        SetSettingsTexts(SettingsText{m_engineText.empty() ? nullptr : m_engineText.data(), m_engineText.size()},
                         SettingsText{m_gameText.empty() ? nullptr : m_gameText.data(), m_gameText.size()});
    }

    // A command line, so that another test's window of the class is never taken for a running
    // instance.
    static int Run(const char16_t* commandLine = u"-test")
    {
        return wWinMain(GetModuleHandleW(nullptr), nullptr, commandLine, SW_SHOWDEFAULT);
    }

    std::vector<CaughtBox> m_boxes;
    bool m_shiftDown = false;
    TempFolder m_folder;
    std::optional<ScopedEnv> m_appData; // the save folder of the run
    std::optional<ScopedEnv> m_config;  // and the protected storage's key
    std::filesystem::path m_home;
    std::string m_engineText;
    std::string m_gameText;
};
