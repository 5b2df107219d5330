/*
 * Implements the network module on the system's internet layer and registers its factory with the
 * world. Load starts the layer once, the Create methods build objects and enter them in the list
 * of their kind, and the Destroy methods take them out again and delete them. Objects still listed
 * at Unload are deleted there, before the layer shuts down.
 */
#include "engine/network/NetworkEngineOS.h"

#include <new>

#include "core/ModuleRegistry.h"
#include "core/World.h"
#include "core/WorldData.h"
#include "engine/network/NetworkClientHTTPOS.h"
#include "platform/inet/WinInet.h"

namespace {

// Takes ownership of a freshly made object, which may be null when memory ran out. The caller gets
// it back only once it is initialised and listed; otherwise it is deleted and the result is null.
template <class T> T* Track(T* object, CPointerList& list)
{
    if (!object)
        return nullptr;
    if (object->Init() < 0 || list.AddTail(reinterpret_cast<uintptr_t>(object)) < 0) {
        delete object;
        return nullptr;
    }
    return object;
}

// The list decides ownership: the pointer is looked up by value and not dereferenced until the
// list has given it up. Passing an object that was already destroyed thus returns 0 without
// touching it, unless a new listed object has the same address.
template <class T> RESULT Untrack(T* object, CPointerList& list)
{
    if (!object)
        return ERR_FAILED;
    // Not one of ours: left alone.
    if (list.Remove(reinterpret_cast<uintptr_t>(object)) < 0)
        return 0;
    const RESULT result = object->Release();
    delete object;
    return result;
}

} // namespace

CNetworkEngineOS::CNetworkEngineOS(WorldData* worldData) : CNetworkEngine(worldData)
{
    if (m_pWorldData)
        m_pWorldData->m_pNetworkDevice = &m_dwDevice;
}

CNetworkEngineOS::~CNetworkEngineOS()
{
    // Must run here, while the lists still exist: the base destructor drops them without deleting
    // their objects.
    CNetworkEngineOS::Unload();
    // The pointer is withdrawn only if it is still this module's, so a device published later by
    // another module stays in place.
    if (m_pWorldData && m_pWorldData->m_pNetworkDevice == &m_dwDevice)
        m_pWorldData->m_pNetworkDevice = nullptr;
}

RESULT CNetworkEngineOS::Load(HWND hWnd)
{
    // The flag pairs one startup with one shutdown, however often Load or Unload is repeated.
    if (!m_bStarted) {
        if (!InternetLayerStartup())
            return ERR_FAILED;
        m_bStarted = true;
    }
    return CNetworkEngine::Load(hWnd);
}

RESULT CNetworkEngineOS::Unload()
{
    // The clients go first, so none of them outlives the internet layer it makes its requests
    // through.
    const RESULT result = CNetworkEngine::Unload();
    if (m_bStarted) {
        InternetLayerShutdown();
        m_bStarted = false;
    }
    return result;
}

CNetworkClientHTTP* CNetworkEngineOS::CreateClientHTTP(HttpReplyFn callback, uintptr_t user)
{
    auto* client = new (std::nothrow) CNetworkClientHTTPOS(m_pWorldData);
    if (!client)
        return nullptr;
    if (client->Init() < 0) {
        delete client;
        return nullptr;
    }
    // The callback is set before the client is listed or returned, so no Request can run without
    // it.
    client->m_pfnReply = callback;
    client->m_pReplyUser = user;
    if (m_listNertworkClientHTTP.AddTail(reinterpret_cast<uintptr_t>(client)) < 0) {
        client->Release();
        delete client;
        return nullptr;
    }
    return client;
}

RESULT CNetworkEngineOS::DestroyClientHTTP(CNetworkClientHTTP* client)
{
    return Untrack(client, m_listNertworkClientHTTP);
}

CNetworkClientTCP* CNetworkEngineOS::CreateClientTCP()
{
    // The explicit base type matters: the list stores bare addresses, and Unload casts them back
    // to this same base class.
    return Track<CNetworkClientTCP>(new (std::nothrow) CNetworkClientTCPOS(m_pWorldData), m_listNertworkClientTCP);
}

RESULT CNetworkEngineOS::DestroyClientTCP(CNetworkClientTCP* client)
{
    return Untrack(client, m_listNertworkClientTCP);
}

CNetworkServerTCP* CNetworkEngineOS::CreateServerTCP()
{
    return Track<CNetworkServerTCP>(new (std::nothrow) CNetworkServerTCPOS(m_pWorldData), m_listNertworkServerTCP);
}

RESULT CNetworkEngineOS::DestroyServerTCP(CNetworkServerTCP* server)
{
    return Untrack(server, m_listNertworkServerTCP);
}

CNetworkClientUDP* CNetworkEngineOS::CreateClientUDP()
{
    return Track<CNetworkClientUDP>(new (std::nothrow) CNetworkClientUDPOS(m_pWorldData), m_listNertworkClientUDP);
}

RESULT CNetworkEngineOS::DestroyClientUDP(CNetworkClientUDP* client)
{
    return Untrack(client, m_listNertworkClientUDP);
}

CNetworkServerUDP* CNetworkEngineOS::CreateServerUDP()
{
    return Track<CNetworkServerUDP>(new (std::nothrow) CNetworkServerUDPOS(m_pWorldData), m_listNertworkServerUDP);
}

RESULT CNetworkEngineOS::DestroyServerUDP(CNetworkServerUDP* server)
{
    return Untrack(server, m_listNertworkServerUDP);
}

RESULT RegisterNetworkModuleOS(CWorld* world)
{
    if (!world || !world->m_pWorldData)
        return ERR_FAILED;
    ModuleEntry* entry = RegisterModule(MODULE_NETWORK, world->m_pWorldData);
    if (!entry)
        return ERR_OUT_OF_MEMORY;
    entry->m_pDescriptor = &g_aNetworkModuleDescriptors[1];
    entry->m_pfnCreate = &CreateNetworkModuleOS;
    entry->m_pfnDestroy = &DestroyModule;
    return 0;
}

CWorldObject* CreateNetworkModuleOS(WorldData* worldData) { return new (std::nothrow) CNetworkEngineOS(worldData); }
