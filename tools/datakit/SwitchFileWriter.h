// Writes the switch file "prefetch.params" of the data folder: six bytes, the version (2), then
// the developer, web-scoring, web-links, reserved and force-charset bytes. No raw header.
#pragma once

#include <cstdint>
#include <vector>

struct SwitchFile {
    uint8_t version = 2;
    uint8_t developer = 0;
    uint8_t webScoring = 0;
    uint8_t webLinks = 1;
    uint8_t reserved = 0;
    uint8_t forceCharset = 0;
};

class SwitchFileWriter {
public:
    static std::vector<uint8_t> Build(const SwitchFile& file);
};
