// The HTTP client over the system's internet calls. Each Request opens its own session and
// request, reads the first block of the reply, and closes both again.
#pragma once

#include <cstdint>

#include "engine/network/NetworkClientHTTP.h"

// The most of a reply that reaches the callback; the rest is not read.
inline constexpr uint32_t HTTP_REPLY_BYTES = 16535;

class CNetworkClientHTTPOS : public CNetworkClientHTTP {
public:
    explicit CNetworkClientHTTPOS(WorldData* worldData) : CNetworkClientHTTP(worldData) {}

    RESULT Release() override;
    // Blocks the calling thread until the reply has arrived or the time-outs of the internet
    // layer ran out. ERR_FAILED when the address cannot be opened; 0 otherwise, also when the
    // reply broke off (the callback is then not called).
    RESULT Request(const char16_t* url) override;
    virtual RESULT Close();
};
