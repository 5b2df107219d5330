/*
 * Covers two small sound files and the HUD's share of a profile. The files are built whole with a
 * raw header, while the profile parts are appended to a buffer the caller already holds, without
 * header or check.
 */
#include "tools/datakit/HudFileWriter.h"

#include "core/LittleEndian.h"
#include "tools/datakit/RawHeaderWriter.h"

namespace {

// Both files share this layout. The sound is widened to 32 bits with a zero upper half, so 0xFFFF
// is stored as FF FF 00 00.
std::vector<uint8_t> SoundFile(uint16_t sound, std::string_view appName)
{
    std::vector<uint8_t> out;
    RawHeaderWriter::Append(out, appName);
    AppendLE32(out, sound);
    return out;
}

} // namespace

std::vector<uint8_t> HudFileWriter::BuildHintFile(uint16_t sound, std::string_view appName)
{
    return SoundFile(sound, appName);
}

std::vector<uint8_t> HudFileWriter::BuildStarsFile(uint16_t sound, std::string_view appName)
{
    return SoundFile(sound, appName);
}

void HudFileWriter::AppendHintState(std::vector<uint8_t>& out, float chargeTime, uint16_t count)
{
    AppendLEFloat(out, chargeTime);
    AppendLE16(out, count);
}

// The item count leads and lets a reader size the list: 13 bytes, then 24 per item, so two items
// take 61.
void HudFileWriter::AppendToolbarState(std::vector<uint8_t>& out, const ToolbarState& state)
{
    AppendLE32(out, static_cast<uint32_t>(state.items.size()));
    AppendLE32(out, static_cast<uint32_t>(state.maxVisible));
    AppendLE8(out, state.centre);
    AppendLEFloat(out, state.speedFactor);
    for (const ToolbarStateItem& item : state.items) {
        AppendLE32(out, static_cast<uint32_t>(item.stringId));
        AppendLE32(out, static_cast<uint32_t>(item.count));
        AppendLE32(out, static_cast<uint32_t>(item.state));
        AppendLEFloat(out, item.value);
        AppendLEFloat(out, item.offsetX);
        AppendLEFloat(out, item.slide);
    }
}

// The hint part precedes the toolbar part and nothing marks the border, so a reader must take them
// in this order. Together they are 6 + 13 = 19 bytes.
void HudFileWriter::AppendNewGameStates(std::vector<uint8_t>& out, uint16_t hintCount)
{
    AppendHintState(out, 0.0f, hintCount);
    AppendToolbarState(out, ToolbarState{});
}
