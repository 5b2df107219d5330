/*
 * Packs tile puzzle records into byte vectors. For a level, BuildLevel gathers the buttons and
 * then each view in a buffer of its own, and LevelFileWriter joins that buffer to the definition
 * and the common part. AppendSavedPart is a separate path for profiles and writes its tiles
 * through AppendTile. The field order in these methods is the file layout, so moving a line
 * changes the format.
 */
#include "tools/datakit/TilePuzzleWriter.h"

#include "core/LittleEndian.h"

namespace {

constexpr size_t kNameBytes = 260;

// Writes a name into a fixed field of 260 bytes, filled up with zeros: "a.png" takes 5 bytes and
// 255 zeros follow. Since 259 bytes is the longest name let through, at least one zero ends it.
bool AppendName(std::vector<uint8_t>& out, const std::string& name, const char* what, std::string& error)
{
    if (name.size() >= kNameBytes) {
        error = std::string("the tile puzzle's ") + what + " name has 260 bytes or more";
        return false;
    }
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), kNameBytes - name.size(), 0);
    return true;
}

// Writes exactly count bytes, so the fields that follow stay in place when the list is short:
// three columns with the flags {1} give 1 0 0. The check for a longer list must come first, or the
// subtraction below would wrap round.
bool AppendFlags(std::vector<uint8_t>& out, const std::vector<uint8_t>& flags, uint8_t count, const char* what,
                 std::string& error)
{
    if (flags.size() > count) {
        error = std::string("more tile puzzle ") + what + " flags than " + what + "s";
        return false;
    }
    out.insert(out.end(), flags.begin(), flags.end());
    out.insert(out.end(), count - flags.size(), 0);
    return true;
}

} // namespace

void TilePuzzleWriter::AppendTile(std::vector<uint8_t>& out, const PuzzleTileRecord& tile)
{
    AppendLE16(out, tile.home);
    AppendLE8(out, tile.flipped);
    AppendLE8(out, tile.rotation);
    AppendLE8(out, tile.slideDirs);
    // The zero byte brings the record to the 6 bytes of kTileBytes.
    AppendLE8(out, 0);
}

// Two element numbers, 21 state elements and 21 centres of three floats make 8 + 84 + 252 = 344
// bytes, the value of kButtonsBytes. The size is fixed, so the views after it start at a known
// place.
void TilePuzzleWriter::AppendButtons(std::vector<uint8_t>& out, const TilePuzzleButtons& buttons)
{
    AppendLE32(out, static_cast<uint32_t>(buttons.backgroundElement));
    AppendLE32(out, static_cast<uint32_t>(buttons.boardElement));
    for (const int32_t element : buttons.elements)
        AppendLE32(out, static_cast<uint32_t>(element));
    for (const auto& centre : buttons.centres)
        for (const float value : centre)
            AppendLEFloat(out, value);
}

// Only the flags vary in length: a view of 3 by 3 takes 550 + 6 = 556 bytes. When it returns
// false, the bytes appended so far stay in out, so the caller must drop the buffer.
bool TilePuzzleWriter::AppendView(std::vector<uint8_t>& out, const TilePuzzleViewPart& view, std::string& error)
{
    AppendLE8(out, view.columns);
    AppendLE8(out, view.rows);
    if (!AppendFlags(out, view.columnFlags, view.columns, "column", error) ||
        !AppendFlags(out, view.rowFlags, view.rows, "row", error))
        return false;
    AppendLE16(out, view.blankTile);
    AppendLE16(out, view.modes);
    AppendLE32(out, view.selectionColor);
    AppendLE8(out, view.shuffleMoves);
    if (!AppendName(out, view.picture, "picture", error) || !AppendName(out, view.flipPicture, "flip picture", error))
        return false;
    AppendLE8(out, view.drawBoard);
    AppendLE32(out, static_cast<uint32_t>(view.nextView));
    AppendLE32(out, static_cast<uint32_t>(view.nextLevel));
    AppendLE32(out, static_cast<uint32_t>(view.unused));
    AppendLE16(out, view.moveSound);
    AppendLE16(out, view.solvedSound);
    AppendLE16(out, view.hintReward);
    return true;
}

// No tile count is stored, so whoever reads the part must know the number of cells. Nine tiles
// give 9 x 6 + 1 + 2 + 21 = 78 bytes.
void TilePuzzleWriter::AppendSavedPart(std::vector<uint8_t>& out, const TilePuzzleSavedPart& part)
{
    for (const PuzzleTileRecord& tile : part.tiles)
        AppendTile(out, tile);
    AppendLE8(out, part.solved);
    AppendLE16(out, part.selectedCell);
    for (const uint8_t shown : part.buttonShown)
        AppendLE8(out, shown);
}

bool TilePuzzleWriter::BuildLevel(std::string_view appName, const LayeredDefinition& definition,
                                  const LevelCommonPart& common, const TilePuzzleButtons& buttons,
                                  const std::vector<TilePuzzleViewPart>& views, std::vector<uint8_t>& out,
                                  std::string& error)
{
    // A local buffer keeps a half-written view out of the caller's vector when AppendView refuses
    // one.
    std::vector<uint8_t> kind;
    AppendButtons(kind, buttons);
    for (const TilePuzzleViewPart& view : views)
        if (!AppendView(kind, view, error))
            return false;
    return LevelFileWriter::BuildLevel(appName, definition, common, kind, out, error);
}
