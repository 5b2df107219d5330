// A stream over a byte vector, read from the front and written at the back, as the profile
// records and the definitions are.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/Stream.h"

class BufferStream : public CStream {
public:
    explicit BufferStream(std::vector<uint8_t> bytes = {})
        : CStream(STREAM_READ | STREAM_WRITE), m_bytes(std::move(bytes))
    {
    }

    RESULT Open() override { return 0; }
    RESULT Close() override { return 0; }
    bool Read(void* buffer, size_t size, size_t count) override
    {
        if (count && size > Remaining() / count)
            return false;
        std::memcpy(buffer, m_bytes.data() + m_read, size * count);
        m_read += size * count;
        return true;
    }
    bool Write(const void* buffer, size_t size, size_t count) override
    {
        const auto* bytes = static_cast<const uint8_t*>(buffer);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size * count);
        return true;
    }
    uint64_t Remaining() override { return m_bytes.size() - m_read; }

    std::vector<uint8_t> m_bytes;
    size_t m_read = 0;
};
