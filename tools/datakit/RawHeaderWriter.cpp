/*
 * Appends behind whatever out already holds; the length counts the NUL, so a three-letter name
 * gives 4.
 */
#include "tools/datakit/RawHeaderWriter.h"

#include "core/LittleEndian.h"

void RawHeaderWriter::Append(std::vector<uint8_t>& out, std::string_view appName, uint16_t version)
{
    AppendLE16(out, version);
    AppendLE32(out, static_cast<uint32_t>(appName.size() + 1));
    out.insert(out.end(), appName.begin(), appName.end());
    out.push_back(0);
}
