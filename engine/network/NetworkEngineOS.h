// The network module "Default OS Network": HTTP clients over the system's internet calls, and
// socket clients and servers that are stubs.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "engine/network/NetworkEngine.h"

class CWorld;
class CWorldObject;
struct WorldData;

class CNetworkClientTCPOS : public CNetworkClientTCP {
public:
    using CNetworkClientTCP::CNetworkClientTCP;
};

class CNetworkServerTCPOS : public CNetworkServerTCP {
public:
    using CNetworkServerTCP::CNetworkServerTCP;
};

class CNetworkClientUDPOS : public CNetworkClientUDP {
public:
    using CNetworkClientUDP::CNetworkClientUDP;
};

class CNetworkServerUDPOS : public CNetworkServerUDP {
public:
    using CNetworkServerUDP::CNetworkServerUDP;
};

class CNetworkEngineOS : public CNetworkEngine {
public:
    // Publishes the device word in the world data.
    explicit CNetworkEngineOS(WorldData* worldData);
    ~CNetworkEngineOS() override;

    // ERR_FAILED when the internet layer cannot start.
    RESULT Load(HWND hWnd) override;
    RESULT Unload() override;
    CNetworkClientHTTP* CreateClientHTTP(HttpReplyFn callback, uintptr_t user) override;
    RESULT DestroyClientHTTP(CNetworkClientHTTP* client) override;
    CNetworkClientTCP* CreateClientTCP() override;
    RESULT DestroyClientTCP(CNetworkClientTCP* client) override;
    CNetworkServerTCP* CreateServerTCP() override;
    RESULT DestroyServerTCP(CNetworkServerTCP* server) override;
    CNetworkClientUDP* CreateClientUDP() override;
    RESULT DestroyClientUDP(CNetworkClientUDP* client) override;
    CNetworkServerUDP* CreateServerUDP() override;
    RESULT DestroyServerUDP(CNetworkServerUDP* server) override;

    uint32_t m_dwDevice = 0; // nothing reads it; its address is the module's device block

private:
    bool m_bStarted = false;
};

// Registers "Default OS Network" with its factory: 0, or ERR_FAILED without a world or memory.
RESULT RegisterNetworkModuleOS(CWorld* world);

// A new CNetworkEngineOS on the world data; null without memory.
CWorldObject* CreateNetworkModuleOS(WorldData* worldData);
