/*
 * Puts the raw header first and then the ids in array order; the cast to unsigned keeps the bits
 * of negative ids.
 */
#include "tools/datakit/TutorialTableWriter.h"

#include "core/LittleEndian.h"
#include "tools/datakit/RawHeaderWriter.h"

std::vector<uint8_t> TutorialTableWriter::Build(const std::array<int32_t, kTexts>& stringIds, std::string_view appName)
{
    std::vector<uint8_t> out;
    RawHeaderWriter::Append(out, appName);
    for (const int32_t id : stringIds)
        AppendLE32(out, static_cast<uint32_t>(id));
    return out;
}
