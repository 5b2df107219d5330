#include "tools/datakit/CharsetWriter.h"

bool CharsetWriter::Build(const std::vector<CharsetWriterPage>&, int32_t, std::vector<uint8_t>&, std::string& error)
{
    error = "not yet";
    return false;
}
