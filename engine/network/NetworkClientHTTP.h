// An HTTP client made by the network module: one GET per Request, whose reply goes to the
// client's callback before Request returns.
#pragma once

#include <cstdint>

#include "core/Result.h"
#include "core/WorldObject.h"

// The reply's bytes (not terminated), their count, and the user value given to the module.
using HttpReplyFn = void (*)(const char* data, int32_t size, uintptr_t user);

class CNetworkClientHTTP : public CWorldObject {
public:
    explicit CNetworkClientHTTP(WorldData* worldData) : CWorldObject(worldData) {}
    ~CNetworkClientHTTP() override = default;

    virtual RESULT Init() { return 0; }
    virtual RESULT Release() { return 0; }
    virtual RESULT Request(const char16_t* /*url*/) { return ERR_FAILED; }

    uintptr_t m_pReplyUser = 0;
    HttpReplyFn m_pfnReply = nullptr;
};
