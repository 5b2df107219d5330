/*
 * Serialises scene actions, views and whole level files by appending fields in file order to a
 * byte vector the caller owns. BuildLevel clears that vector, has SceneDescriptionWriter add the
 * header and layered definition, then calls AppendCommon, which calls AppendView for each view,
 * which in turn calls AppendText and AppendAction. The first failure stops the chain and sets the
 * error text, and the bytes appended so far stay in the vector, so callers must discard it on
 * false.
 */
#include "tools/datakit/LevelFileWriter.h"

#include "core/LittleEndian.h"

namespace {

// Which of a view's actions are stored one byte per entry.
constexpr std::array<bool, 6> ENTRY_WIDE = {true, true, true, true, false, false};
// The leave actions start with the two tooltip kinds, while the entry actions end with them, so
// the two tables can't be swapped. Each must stay in step with the order of its array in
// LevelViewCommon.
constexpr std::array<bool, 7> LEAVE_WIDE = {false, false, true, true, true, true, true};

} // namespace

uint16_t ElementReference(bool tooltip, uint32_t screen, uint32_t element)
{
    // Tooltip 3, element 5 gives 0x8000 | 0x0300 | 0x05 = 0x8305; the same level reference is
    // 0x0305. Larger inputs are masked, not refused: screen 130 becomes 2.
    return static_cast<uint16_t>((tooltip ? 0x8000u : 0u) | (screen & 0x7Fu) << 8 | (element & 0xFFu));
}

uint16_t ActionPair(uint32_t value, uint32_t screen)
{
    // Value 7 on screen 2 gives 0x0207. The screen has all eight high bits here, as a pair carries
    // no tooltip bit.
    return static_cast<uint16_t>((screen & 0xFFu) << 8 | (value & 0xFFu));
}

void LevelFileWriter::AppendText(std::vector<uint8_t>& out, const ViewTextRecord& text)
{
    AppendLE32(out, static_cast<uint32_t>(text.text));
    AppendLE8(out, text.repeat);
    AppendLE32(out, static_cast<uint32_t>(text.reserved));
    AppendLE8(out, text.shown);
}

bool LevelFileWriter::AppendAction(std::vector<uint8_t>& out, const SceneActionEntries& entries, bool wide,
                                   std::string& error)
{
    // The count is stored in one byte, so 256 entries would be written as 0 and shift everything
    // after them.
    if (entries.size() > 255) {
        error = "a scene action holds at most 255 entries";
        return false;
    }
    AppendLE8(out, static_cast<uint8_t>(entries.size()));
    for (const uint16_t entry : entries) {
        if (wide) {
            AppendLE16(out, entry);
        } else if (entry > 0xFF) {
            error = "a tooltip action entry is one byte";
            return false;
        } else {
            AppendLE8(out, static_cast<uint8_t>(entry));
        }
    }
    return true;
}

bool LevelFileWriter::AppendView(std::vector<uint8_t>& out, const LevelViewCommon& view, size_t exits,
                                 std::string& error)
{
    // The strict bound keeps at least one zero byte after the name.
    if (view.background.size() >= kBackgroundBytes) {
        error = "the view's background name takes at most 259 bytes";
        return false;
    }
    // A view stores no count of its own for these sounds; their number follows from the exit count
    // in the common part.
    if (view.exitSounds.size() != exits) {
        error = "a view needs one exit sound per exit";
        return false;
    }
    AppendLE8(out, view.noAbuseCheck);
    AppendLE32(out, static_cast<uint32_t>(view.zoomMode));
    AppendLE8(out, view.dragInput);
    AppendLE8(out, view.panInverted);
    AppendLE8(out, view.noMenubar);
    AppendLE8(out, view.noToolbar);
    AppendLEFloat(out, view.extraZoom);
    AppendLEFloat(out, view.toolbarSpeed);
    AppendLE16(out, view.introSound);
    AppendText(out, view.intro);
    const size_t at = out.size();
    // Growing with zeros first supplies the padding. The position is kept as an offset because
    // resize may move the buffer and invalidate iterators.
    out.resize(at + kBackgroundBytes, 0);
    std::copy(view.background.begin(), view.background.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    AppendText(out, view.entry);
    for (size_t a = 0; a < view.entryActions.size(); ++a)
        if (!AppendAction(out, view.entryActions[a], ENTRY_WIDE[a], error))
            return false;
    AppendText(out, view.timeOut);
    AppendLE16(out, view.timeOutSound);
    AppendText(out, view.leave);
    for (size_t a = 0; a < view.leaveActions.size(); ++a)
        if (!AppendAction(out, view.leaveActions[a], LEAVE_WIDE[a], error))
            return false;
    // Two records of 11 bytes; with them, a view with empty actions and no exits comes to 356
    // bytes.
    for (const AmbientRecord& ambient : view.ambient) {
        AppendLEFloat(out, ambient.minDelay);
        AppendLEFloat(out, ambient.maxDelay);
        AppendLE16(out, ambient.sound);
        AppendLE8(out, ambient.loop);
    }
    for (const uint16_t sound : view.exitSounds)
        AppendLE16(out, sound);
    return true;
}

bool LevelFileWriter::AppendCommon(std::vector<uint8_t>& out, const LevelCommonPart& part, std::string& error)
{
    // An explicit view count changes this field alone; the loop below still writes the views
    // actually held.
    AppendLE32(out, static_cast<uint32_t>(part.viewCount.value_or(static_cast<int32_t>(part.views.size()))));
    AppendLE32(out, static_cast<uint32_t>(part.startView));
    AppendLE32(out, static_cast<uint32_t>(part.exits.size()));
    for (const LevelExitRecord& exit : part.exits) {
        AppendLE32(out, static_cast<uint32_t>(exit.element));
        AppendLE32(out, static_cast<uint32_t>(exit.target));
    }
    for (const LevelViewCommon& view : part.views)
        if (!AppendView(out, view, part.exits.size(), error))
            return false;
    return true;
}

bool LevelFileWriter::BuildLevel(std::string_view appName, const LayeredDefinition& definition,
                                 const LevelCommonPart& part, const std::vector<uint8_t>& kindPart,
                                 std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    if (!SceneDescriptionWriter::AppendHeader(out, appName, error) ||
        !SceneDescriptionWriter::AppendLayered(out, definition, error) || !AppendCommon(out, part, error))
        return false;
    out.insert(out.end(), kindPart.begin(), kindPart.end());
    return true;
}
