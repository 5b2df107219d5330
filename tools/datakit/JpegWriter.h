// Makes JPEG fixtures with libjpeg's own compressor (the program only ever decodes JPEG): grey
// from 1 channel, colour from 3, and CMYK from 4 when asked, baseline (interleaved or a scan per
// component) or progressive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datakit/Picture.h"

struct JpegWriterOptions {
    int quality = 95;
    bool progressive = false;
    // Every colour component at full resolution (4:4:4), so that sharp colour edges survive.
    bool fullChroma = true;
    // 4 channels are taken as C M Y K and stored as such.
    bool cmyk = false;
    // Sequential, but one scan for each component in turn instead of one scan of all of them.
    bool scanPerComponent = false;
};

class JpegWriter {
public:
    static bool Build(const Picture& picture, const JpegWriterOptions& options, std::vector<uint8_t>& out,
                      std::string& error);
};
