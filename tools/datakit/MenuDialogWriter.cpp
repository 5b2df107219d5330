/*
 * Builds the menu dialog file in a fresh vector: BuildBody lays out the fields and Build puts the
 * raw header in front of them.
 */
#include "tools/datakit/MenuDialogWriter.h"

#include "core/LittleEndian.h"
#include "tools/datakit/RawHeaderWriter.h"

std::vector<uint8_t> MenuDialogWriter::BuildBody(const MenuDialogFile& file)
{
    std::vector<uint8_t> out;
    // The size adds up as 4 for the count, 107 * 4 = 428 for the indices, 2 for the sound and 8
    // for the two borders.
    out.reserve(kBodySize);
    AppendLE32(out, static_cast<uint32_t>(file.statedCount.value_or(static_cast<int32_t>(MenuDialogFile::kItems))));
    for (const int32_t index : file.itemStrings)
        AppendLE32(out, static_cast<uint32_t>(index));
    AppendLE16(out, static_cast<uint16_t>(file.clickSound));
    AppendLEFloat(out, file.textBorder);
    AppendLEFloat(out, file.buttonBorder);
    return out;
}

std::vector<uint8_t> MenuDialogWriter::Build(const MenuDialogFile& file, std::string_view appName)
{
    std::vector<uint8_t> out;
    RawHeaderWriter::Append(out, appName);
    const std::vector<uint8_t> body = BuildBody(file);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
