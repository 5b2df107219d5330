#include "tools/datakit/GlyphWriter.h"

bool GlyphWriter::Build(const std::vector<GlyphRect>&, const GlyphHeader&, std::vector<uint8_t>&, std::string& error)
{
    error = "not yet";
    return false;
}
