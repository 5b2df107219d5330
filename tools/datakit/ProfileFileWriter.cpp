/*
 * Serialises a ProfileFile field by field, so the order of the append calls alone sets each byte
 * offset. Build makes the plain profile, and BuildVirgin puts the raw header in front of the same
 * bytes. Values are written as given.
 */
#include "tools/datakit/ProfileFileWriter.h"

#include "core/LittleEndian.h"
#include "tools/datakit/RawHeaderWriter.h"

namespace {

// Takes 6 bytes per time, which is the stride of the level times.
void AppendTime(std::vector<uint8_t>& out, const ProfileFileTime& time)
{
    AppendLEFloat(out, time.ticks);
    AppendLE8(out, time.minutes);
    AppendLE8(out, time.hours);
}

} // namespace

std::vector<uint8_t> ProfileFileWriter::Build(const ProfileFile& file)
{
    std::vector<uint8_t> out;
    AppendLE16(out, file.version);
    // The count comes from the vector itself, so it agrees with the times written below: two
    // levels fill offsets 45 to 56 and the current level starts at 57.
    AppendLE32(out, static_cast<uint32_t>(file.levelTimes.size()));
    AppendLE32(out, file.tooltipCount);
    AppendLE32(out, file.elementTotal);
    AppendLE32(out, file.viewTotal);

    AppendLE8(out, file.started);
    AppendLE8(out, file.finished);
    AppendLE8(out, file.scoreSent);
    AppendTime(out, file.total);
    AppendTime(out, file.best);
    AppendLE8(out, file.hour);
    AppendLE8(out, file.minute);
    AppendLE8(out, file.second);
    AppendLE16(out, file.year);
    AppendLE8(out, file.month);
    AppendLE8(out, file.day);
    AppendLE8(out, file.dateValid);
    for (const uint8_t seen : file.tutorialSeen)
        AppendLE8(out, seen);
    for (const ProfileFileTime& time : file.levelTimes)
        AppendTime(out, time);

    // The cast keeps the bit pattern, so -1 goes out as four FF bytes.
    AppendLE32(out, static_cast<uint32_t>(file.currentLevel));
    AppendLE32(out, static_cast<uint32_t>(file.requestedLevel));
    AppendLE32(out, static_cast<uint32_t>(file.requestedView));
    AppendLEFloat(out, file.abuseTimer);
    AppendLE8(out, file.abuseClicks);
    AppendLEFloat(out, file.zoom);
    AppendLEFloat(out, file.cameraX);
    AppendLEFloat(out, file.cameraY);
    AppendLE32(out, static_cast<uint32_t>(file.waitingPopupText));
    AppendLE32(out, static_cast<uint32_t>(file.ingamePopupText));
    // Copied verbatim with no length in front; they run to the end of the file.
    out.insert(out.end(), file.worldParts.begin(), file.worldParts.end());
    return out;
}

std::vector<uint8_t> ProfileFileWriter::BuildVirgin(const ProfileFile& file, std::string_view appName)
{
    std::vector<uint8_t> out;
    RawHeaderWriter::Append(out, appName);
    const std::vector<uint8_t> profile = Build(file);
    out.insert(out.end(), profile.begin(), profile.end());
    return out;
}
