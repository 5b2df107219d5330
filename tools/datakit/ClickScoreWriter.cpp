/*
 * Lays out click-and-score data by appending fields in file order to a byte vector. AppendPart
 * writes the level-wide cells and then each view, calling AppendKind for its pop-up kinds;
 * BuildLevel collects that in a buffer of its own and passes it to LevelFileWriter to be joined
 * with the common part. AppendSlot and AppendSaved serve the profile instead. Order and widths are
 * the format here, so moving or resizing one append shifts everything behind it.
 */
#include "tools/datakit/ClickScoreWriter.h"

#include "core/LittleEndian.h"

namespace {

constexpr size_t kNameBytes = 260;

void AppendZeros(std::vector<uint8_t>& out, size_t n) { out.insert(out.end(), n, 0); }

} // namespace

// The fields before the text take 18 bytes and the cell byte 1, which leaves 10 for the text
// record in the 29 of kKindBytes.
void ClickScoreWriter::AppendKind(std::vector<uint8_t>& out, const ClickScoreKind& kind)
{
    AppendLE32(out, static_cast<uint32_t>(kind.missPoints));
    AppendLE32(out, static_cast<uint32_t>(kind.hitPoints));
    AppendLE16(out, kind.clickSound);
    AppendLEFloat(out, kind.fadeInSeconds);
    AppendLEFloat(out, kind.fadeOutSeconds);
    LevelFileWriter::AppendText(out, kind.tutorial);
    AppendLE8(out, kind.tutorialCell);
}

// Each single byte is followed by three zeros so that the next 32-bit field starts at a multiple
// of four: value at 4, shownSeconds at 8, state at 12, 16 bytes in total.
void ClickScoreWriter::AppendSlot(std::vector<uint8_t>& out, const ClickScoreSlot& slot)
{
    AppendLE8(out, slot.cell);
    AppendZeros(out, 3);
    AppendLEFloat(out, slot.value);
    AppendLE8(out, slot.shownSeconds);
    AppendZeros(out, 3);
    AppendLE32(out, static_cast<uint32_t>(slot.state));
}

// Views are checked one at a time as they are written, so a refusal leaves the cells and any
// earlier views in the output. A caller must drop the buffer when this returns false.
bool ClickScoreWriter::AppendPart(std::vector<uint8_t>& out, const ClickScoreLevelPart& part, std::string& error)
{
    AppendLE32(out, static_cast<uint32_t>(part.cells.size()));
    for (const ClickScoreCell& cell : part.cells) {
        AppendLE32(out, static_cast<uint32_t>(cell.element));
        AppendLE8(out, cell.spawnable);
        AppendZeros(out, 3);
    }
    // The centres form a second run after all the element records, not pairs with them. For 3
    // cells the count takes 4 bytes, the records 24 and the centres 36, so counterX starts at byte
    // 64 of the part.
    for (const ClickScoreCell& cell : part.cells)
        for (const float f : cell.centre)
            AppendLEFloat(out, f);
    AppendLEFloat(out, part.counterX);
    AppendLEFloat(out, part.counterY);
    for (const ClickScoreViewPart& view : part.views) {
        // The field is 260 bytes wide and a name may fill 259, so at least one zero always ends
        // it.
        if (view.texture.size() >= kNameBytes) {
            error = "the view's texture name takes at most 259 bytes";
            return false;
        }
        // The kind count is stored in a single byte below, and 256 would wrap to 0.
        if (view.kinds.size() > 255) {
            error = "a view holds at most 255 pop-up kinds";
            return false;
        }
        // The cell kinds are written without a count of their own; their length follows from the
        // cell count at the start of the part, so a different size would displace all that comes
        // after.
        if (view.cellKinds.size() != part.cells.size()) {
            error = "a view needs one pop-up kind per cell";
            return false;
        }
        AppendLE8(out, view.grid);
        AppendLE8(out, view.gridColumns);
        AppendLE8(out, view.gridRows);
        AppendLEFloat(out, view.gridTop);
        out.insert(out.end(), view.texture.begin(), view.texture.end());
        AppendZeros(out, kNameBytes - view.texture.size());
        for (const uint8_t b :
             {view.spawnDelayMin, view.spawnDelayMax, view.spawnCountLimit, view.shownMin, view.shownMax})
            AppendLE8(out, b);
        AppendLE32(out, 0);
        AppendLE32(out, static_cast<uint32_t>(view.nextView));
        AppendLE32(out, static_cast<uint32_t>(view.nextLevel));
        AppendLE32(out, 0);
        AppendLE32(out, static_cast<uint32_t>(view.targetScore));
        AppendLE32(out, static_cast<uint32_t>(view.bonusPoints));
        AppendLE32(out, static_cast<uint32_t>(view.floorScore));
        AppendLEFloat(out, view.bonusDuration);
        AppendLE16(out, view.missSound);
        AppendLE16(out, view.secondSound);
        AppendLE8(out, static_cast<uint8_t>(view.kinds.size()));
        for (const ClickScoreKind& kind : view.kinds)
            AppendKind(out, kind);
        out.insert(out.end(), view.cellKinds.begin(), view.cellKinds.end());
        LevelFileWriter::AppendText(out, view.roundLost);
        AppendLE16(out, view.hintReward);
    }
    return true;
}

// The number of slots is not stored, so whoever reads this must already know it to find where the
// score begins.
void ClickScoreWriter::AppendSaved(std::vector<uint8_t>& out, const ClickScoreSaved& saved)
{
    for (const ClickScoreSlot& slot : saved.slots)
        AppendSlot(out, slot);
    AppendLE32(out, static_cast<uint32_t>(saved.score));
    AppendLE8(out, saved.won);
    LevelFileWriter::AppendText(out, saved.roundLost);
}

bool ClickScoreWriter::BuildLevel(std::string_view appName, const LayeredDefinition& definition,
                                  const LevelCommonPart& common, const ClickScoreLevelPart& part,
                                  std::vector<uint8_t>& out, std::string& error)
{
    // A refused part stops here before LevelFileWriter runs, so the caller's output is still
    // untouched in that case.
    std::vector<uint8_t> kind;
    return AppendPart(kind, part, error) && LevelFileWriter::BuildLevel(appName, definition, common, kind, out, error);
}
