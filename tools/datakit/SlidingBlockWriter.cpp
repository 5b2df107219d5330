/*
 * Writes the sliding-block data of a level and of its saved state. BuildLevel gathers the
 * level-wide part and then each view in a buffer of its own, and hands that to LevelFileWriter
 * with the common part. Layouts and saved state both go through AppendCell, so their cells have
 * the same form. Masks and cell lists carry no count, so their lengths must follow from the
 * columns and rows.
 */
#include "tools/datakit/SlidingBlockWriter.h"

#include "core/LittleEndian.h"

namespace {

// Size of the picture name field, with room for at least one NUL.
constexpr size_t NAME_BYTES = 260;

} // namespace

void SlidingBlockWriter::AppendCell(std::vector<uint8_t>& out, const BlockCellRecord& cell)
{
    AppendLE16(out, static_cast<uint16_t>(cell.anchorX));
    AppendLE16(out, static_cast<uint16_t>(cell.anchorY));
    AppendLE16(out, cell.piece);
    AppendLE16(out, cell.shape);
    AppendLE16(out, static_cast<uint16_t>(cell.block));
    AppendLE16(out, cell.flags);
}

// The fixed arrays give a fixed size: 8 bytes for two elements, 36 for nine buttons and 108 for
// their centres, 152 in all.
void SlidingBlockWriter::AppendLevelPart(std::vector<uint8_t>& out, const SlidingLevelPart& part)
{
    AppendLE32(out, static_cast<uint32_t>(part.backgroundElement));
    AppendLE32(out, static_cast<uint32_t>(part.boardElement));
    for (const int32_t element : part.buttonElements)
        AppendLE32(out, static_cast<uint32_t>(element));
    for (const auto& centre : part.buttonCentres)
        for (const float v : centre)
            AppendLEFloat(out, v);
}

bool SlidingBlockWriter::AppendView(std::vector<uint8_t>& out, const SlidingViewPart& view, std::string& error)
{
    // Widened to size_t before multiplying, as 65535 x 65535 would overflow an int.
    const size_t pieces = size_t{view.pictureColumns} * view.pictureRows;
    const size_t cells = size_t{view.boardColumns} * view.boardRows;
    if (view.pieceMask.size() != pieces) {
        error = "the piece mask needs " + std::to_string(pieces) + " entries";
        return false;
    }
    // Both layouts share the one board size written below, so each must fill it exactly.
    if (view.startCells.size() != cells || view.alternativeCells.size() != cells) {
        error = "each layout needs " + std::to_string(cells) + " cells";
        return false;
    }
    // Equality is refused too: a name of 260 bytes would leave no NUL. The shape count has to fit
    // its 16-bit field.
    if (view.picture.size() >= NAME_BYTES || view.shapes.size() > 0xFFFF) {
        error = "picture name or shape count too long";
        return false;
    }
    AppendLE16(out, view.pictureColumns);
    AppendLE16(out, view.pictureRows);
    for (const uint16_t mask : view.pieceMask)
        AppendLE16(out, mask);
    AppendLE16(out, static_cast<uint16_t>(view.shapes.size()));
    for (const BlockShapeRecord& shape : view.shapes) {
        // This test comes after earlier fields were appended, so a refusal can leave part of a
        // view in out. BuildLevel drops its buffer in that case.
        if (shape.offsets.size() > 0xFFFF) {
            error = "a shape of more than 65535 offsets";
            return false;
        }
        AppendLE16(out, static_cast<uint16_t>(shape.offsets.size()));
        for (const auto& offset : shape.offsets) {
            AppendLE32(out, static_cast<uint32_t>(offset[0]));
            AppendLE32(out, static_cast<uint32_t>(offset[1]));
            AppendLE32(out, 0);
        }
        AppendLE8(out, shape.axes);
    }
    AppendLE16(out, view.boardColumns);
    AppendLE16(out, view.boardRows);
    for (const BlockCellRecord& cell : view.startCells)
        AppendCell(out, cell);
    AppendLE32(out, static_cast<uint32_t>(view.startExit));
    for (const BlockCellRecord& cell : view.alternativeCells)
        AppendCell(out, cell);
    AppendLE32(out, static_cast<uint32_t>(view.alternativeExit));
    out.insert(out.end(), view.picture.begin(), view.picture.end());
    // Pads the name to its full field: 9 bytes are followed by 251 zeros, which keeps the fields
    // after it at a fixed distance.
    out.insert(out.end(), NAME_BYTES - view.picture.size(), 0);
    AppendLE32(out, static_cast<uint32_t>(view.nextView));
    AppendLE32(out, static_cast<uint32_t>(view.nextLevel));
    AppendLE32(out, static_cast<uint32_t>(view.reserved));
    AppendLE16(out, view.moveSound);
    AppendLE16(out, view.solvedSound);
    AppendLE16(out, view.hintReward);
    return true;
}

// The caller must pass as many cells as the board has: a 4 x 3 board gives 144 bytes, followed by
// 11 single-byte fields.
void SlidingBlockWriter::AppendSavedPart(std::vector<uint8_t>& out, const SlidingSavedPart& part)
{
    for (const BlockCellRecord& cell : part.cells)
        AppendCell(out, cell);
    AppendLE8(out, part.alternative);
    AppendLE8(out, part.finished);
    for (const uint8_t shown : part.buttonShown)
        AppendLE8(out, shown);
}

bool SlidingBlockWriter::BuildLevel(std::string_view appName, const LayeredDefinition& definition,
                                    const LevelCommonPart& common, const SlidingLevelPart& level,
                                    const std::vector<SlidingViewPart>& views, std::vector<uint8_t>& out,
                                    std::string& error)
{
    // Filled apart from out, so a refused view leaves the caller's bytes as they were.
    std::vector<uint8_t> kind;
    AppendLevelPart(kind, level);
    for (const SlidingViewPart& view : views)
        if (!AppendView(kind, view, error))
            return false;
    return LevelFileWriter::BuildLevel(appName, definition, common, kind, out, error);
}
