/*
 * Produces the construction data in two layers: BuildBody writes the fields alone, and Build puts
 * the raw header in front of the same bytes. Four level kinds give a body of 17 + 16 = 33 bytes.
 */
#include "tools/datakit/ConstructionWriter.h"

#include "core/LittleEndian.h"
#include "tools/datakit/RawHeaderWriter.h"

std::vector<uint8_t> ConstructionWriter::BuildBody(const ConstructionFile& file)
{
    std::vector<uint8_t> out;
    AppendLE32(out, file.constructNumber);
    // A stated count replaces only this number. With 4 kinds and a stated 9, the file says 9 and
    // still holds 4 kinds.
    AppendLE32(out, file.statedLevelCount.value_or(static_cast<uint32_t>(file.levelKinds.size())));
    for (const uint32_t kind : file.levelKinds)
        AppendLE32(out, kind);
    AppendLE32(out, file.tooltipCount);
    AppendLE8(out, file.tooltipTutorial);
    AppendLEFloat(out, file.tooltipOffset);
    return out;
}

std::vector<uint8_t> ConstructionWriter::Build(const ConstructionFile& file, std::string_view appName)
{
    std::vector<uint8_t> out;
    RawHeaderWriter::Append(out, appName);
    const std::vector<uint8_t> body = BuildBody(file);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
