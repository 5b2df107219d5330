// The application world: owner of WorldData, of the selected modules, of the maths helper and of
// the frame timer; it keeps the input state and runs the frame step.
#pragma once

#include <cstdint>
#include <functional>

#include "core/PackerFile.h"
#include "core/Result.h"
#include "core/WorldData.h"
#include "core/WorldMessage.h"
#include "core/WorldObject.h"
#include "platform/win32/WinTypes.h"

class C3DEngine;
class CAudioEngine;
class CNetworkEngine;
class CMathHelper;
class CParameterReader;
class CTimerFactor;

// The input module slot. No implementation exists in this program, so the slot stays empty.
class CInputEngine : public CWorldObject {
public:
    explicit CInputEngine(WorldData* worldData) : CWorldObject(worldData) {}
    ~CInputEngine() override = default;

    virtual RESULT Load(HWND hWnd) = 0;
    virtual RESULT Unload() = 0;
};

// Index into the key arrays of WorldData for a virtual-key code; 0 for every code without a key,
// those of 256 and above included.
uint8_t KeyIndex(uintptr_t virtualKey);

class CWorld : public CWorldObject {
public:
    // The world makes its own WorldData; the argument is not used.
    explicit CWorld(WorldData* unused = nullptr);
    ~CWorld() override;
    CWorld(const CWorld&) = delete;
    CWorld& operator=(const CWorld&) = delete;

    // The last three arguments are the game world's; the framework does not use them.
    virtual RESULT Load(HWND hWnd, uint16_t virtualWidth, uint16_t virtualHeight, uint8_t colorDepth, bool fullscreen,
                        bool resizable, bool vsync, int32_t orientation, const char16_t* dataPath, uint32_t reserved1,
                        uint32_t reserved2);
    virtual RESULT Unload();
    // Keeps the key and mouse state; never consumes the message (always ERR_FAILED).
    virtual RESULT OnMessage(const WorldMessage& message);
    virtual RESULT OnResize(uint16_t realWidth, uint16_t realHeight);
    virtual RESULT Move();
    virtual void Render();

    // 0, or ERR_PACKER_OPEN when an archive is given and cannot be opened.
    RESULT SetParameters(CParameterReader* engineParams, CParameterReader* gameParams, AddressLookupFunc addressLookup,
                         const char16_t* archivePath, uint32_t archiveBaseOffset, PackerLookupFunc packerLookup,
                         const char16_t* logPath);

    // One frame: 0, or ERR_FAILED when Move failed.
    RESULT FrameStep();
    RESULT StepMove();
    // The renderer's BeginRender result; the world draws only when it succeeded.
    RESULT StepRender();
    RESULT StepPresent();

    C3DEngine* m_p3DEngine = nullptr;
    CAudioEngine* m_pAudioEngine = nullptr;
    CInputEngine* m_pInputEngine = nullptr; // no implementation: stays null
    CNetworkEngine* m_pNetworkEngine = nullptr;
    CMathHelper* m_pMathHelper = nullptr;
    CTimerFactor* m_pTimerFactor = nullptr;

    // Tests only: called as Unload begins to release the modules, while their resource lists
    // still hold whatever the world left in them.
    std::function<void()> m_fnModulesReleaseProbe;
};
