// The network module interface: it makes the network clients and servers of its callers, keeps
// each kind in its own list and deletes whatever is left at Unload.
//
// The bodies live here so that the framework core needs no link to a network module.
#pragma once

#include <cstdint>

#include "core/Log.h"
#include "core/PointerList.h"
#include "core/Result.h"
#include "core/WorldData.h"
#include "core/WorldObject.h"
#include "engine/network/NetworkClientHTTP.h"
#include "platform/win32/WinTypes.h"

// The socket clients and servers have no transport; only their life cycle exists.
class CNetworkClientTCP : public CWorldObject {
public:
    explicit CNetworkClientTCP(WorldData* worldData) : CWorldObject(worldData) {}
    virtual RESULT Init() { return 0; }
    virtual RESULT Release() { return 0; }
};

class CNetworkServerTCP : public CWorldObject {
public:
    explicit CNetworkServerTCP(WorldData* worldData) : CWorldObject(worldData) {}
    virtual RESULT Init() { return 0; }
    virtual RESULT Release() { return 0; }
};

class CNetworkClientUDP : public CWorldObject {
public:
    explicit CNetworkClientUDP(WorldData* worldData) : CWorldObject(worldData) {}
    virtual RESULT Init() { return 0; }
    virtual RESULT Release() { return 0; }
};

class CNetworkServerUDP : public CWorldObject {
public:
    explicit CNetworkServerUDP(WorldData* worldData) : CWorldObject(worldData) {}
    virtual RESULT Init() { return 0; }
    virtual RESULT Release() { return 0; }
};

inline constexpr bool LOG_NETWORK = false;

class CNetworkEngine : public CWorldObject {
public:
    explicit CNetworkEngine(WorldData* worldData) : CWorldObject(worldData) {}
    // The lists go, the objects still in them do not: Unload deletes those.
    ~CNetworkEngine() override = default;
    CNetworkEngine(const CNetworkEngine&) = delete;
    CNetworkEngine& operator=(const CNetworkEngine&) = delete;

    virtual RESULT Load(HWND /*hWnd*/) { return 0; }
    virtual RESULT Unload()
    {
        ReleaseAll<CNetworkClientHTTP>(m_listNertworkClientHTTP,
                                       u"# CNetworkEngine::m_listNertworkClientHTTP detected memory leaks !\n");
        ReleaseAll<CNetworkClientTCP>(m_listNertworkClientTCP,
                                      u"# CNetworkEngine::m_listNertworkClientTCP detected memory leaks !\n");
        ReleaseAll<CNetworkServerTCP>(m_listNertworkServerTCP,
                                      u"# CNetworkEngine::m_listNertworkServerTCP detected memory leaks !\n");
        ReleaseAll<CNetworkClientUDP>(m_listNertworkClientUDP,
                                      u"# CNetworkEngine::m_listNertworkClientUDP detected memory leaks !\n");
        ReleaseAll<CNetworkServerUDP>(m_listNertworkServerUDP,
                                      u"# CNetworkEngine::m_listNertworkServerUDP detected memory leaks !\n");
        return 0;
    }
    virtual CNetworkClientHTTP* CreateClientHTTP(HttpReplyFn /*callback*/, uintptr_t /*user*/) { return nullptr; }
    virtual RESULT DestroyClientHTTP(CNetworkClientHTTP* /*client*/) { return ERR_FAILED; }
    virtual CNetworkClientTCP* CreateClientTCP() { return nullptr; }
    virtual RESULT DestroyClientTCP(CNetworkClientTCP* /*client*/) { return ERR_FAILED; }
    virtual CNetworkServerTCP* CreateServerTCP() { return nullptr; }
    virtual RESULT DestroyServerTCP(CNetworkServerTCP* /*server*/) { return ERR_FAILED; }
    virtual CNetworkClientUDP* CreateClientUDP() { return nullptr; }
    virtual RESULT DestroyClientUDP(CNetworkClientUDP* /*client*/) { return ERR_FAILED; }
    virtual CNetworkServerUDP* CreateServerUDP() { return nullptr; }
    virtual RESULT DestroyServerUDP(CNetworkServerUDP* /*server*/) { return ERR_FAILED; }

    CPointerList m_listNertworkClientHTTP;
    CPointerList m_listNertworkClientTCP;
    CPointerList m_listNertworkServerTCP;
    CPointerList m_listNertworkClientUDP;
    CPointerList m_listNertworkServerUDP;

protected:
    template <class T> void ReleaseAll(CPointerList& list, const char16_t* leakLine)
    {
        for (uintptr_t value = list.GetFirst(); value != 0;) {
            T* object = reinterpret_cast<T*>(value);
            object->Release();
            delete object;
            value = list.RemoveCurrent();
        }
        if (list.GetFirst() != 0)
            Log(m_pWorldData ? m_pWorldData->m_szLogPath : nullptr, LOG_NETWORK, leakLine);
    }
};
