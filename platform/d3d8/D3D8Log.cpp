/*
 * Reports each distinct warning once: D3D8LogOnce enters it in a process-wide set and hands a line
 * to the current sink only when the entry is new.
 */
#include "platform/d3d8/D3D8Log.h"

#include <cstdio>
#include <set>
#include <tuple>

namespace {

void WriteToStderr(const std::string& line)
{
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
}

D3D8LogSink g_sink = &WriteToStderr;

std::set<std::tuple<std::string, uint32_t, uint32_t>>& Written()
{
    static std::set<std::tuple<std::string, uint32_t, uint32_t>> written;
    return written;
}

std::string Hex(uint32_t value)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    bool started = false;
    for (int shift = 28; shift >= 0; shift -= 4) {
        const uint32_t digit = (value >> shift) & 0xF;
        // Leading zeros are skipped but the last digit is always written: 0x1A0 gives "0x1A0" and
        // 0 gives "0x0".
        if (digit != 0 || started || shift == 0) {
            text += digits[digit];
            started = true;
        }
    }
    return text;
}

} // namespace

void SetD3D8LogSink(D3D8LogSink sink) { g_sink = sink != nullptr ? sink : &WriteToStderr; }

bool D3D8LogOnce(const char* what, uint32_t a, uint32_t b)
{
    // The set stores the text itself, so equal messages match whatever their pointers.
    if (!Written().emplace(what, a, b).second) {
        return false;
    }
    g_sink(std::string("d3d8: ") + what + " " + Hex(a) + " " + Hex(b));
    return true;
}

void ResetD3D8LogOnce() { Written().clear(); }
