/*
 * Lays the six switch values out in file order, one byte each.
 */
#include "tools/datakit/SwitchFileWriter.h"

std::vector<uint8_t> SwitchFileWriter::Build(const SwitchFile& file)
{
    return {file.version, file.developer, file.webScoring, file.webLinks, file.reserved, file.forceCharset};
}
