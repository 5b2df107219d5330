/*
 * Flattens each hidden-object view into bytes: toolbar and link settings, four phases, the quiz
 * with its answers, then the sounds. Scene actions go through LevelFileWriter::AppendAction, the
 * step in Append that can fail, and each failure is passed straight up with its error text.
 * BuildLevel gathers the views in a separate buffer and lets LevelFileWriter put the common part
 * before them.
 */
#include "tools/datakit/HiddenObjectsViewWriter.h"

#include "core/LittleEndian.h"

namespace {

// The true flag selects the two-byte entry form; AppendBytes passes false for the one-byte form.
// Both action types are aliases of one type, so the compiler will not notice if the wrong helper
// is called.
bool AppendPairs(std::vector<uint8_t>& out, const HoPairAction& action, std::string& error)
{
    return LevelFileWriter::AppendAction(out, action, true, error);
}

bool AppendBytes(std::vector<uint8_t>& out, const HoByteAction& action, std::string& error)
{
    return LevelFileWriter::AppendAction(out, action, false, error);
}

// Without actions the six count bytes are left out altogether, not written as zero: 14 bytes for
// such a branch against 20 for one with six empty actions.
bool AppendBranch(std::vector<uint8_t>& out, const HoQuizBranch& branch, bool withActions, std::string& error)
{
    AppendLE32(out, static_cast<uint32_t>(branch.message));
    if (withActions) {
        // This list is the file order of the actions and differs from a plain show-first reading
        // of the names, so it must not be re-sorted.
        for (const HoPairAction* action :
             {&branch.triggerTooltip, &branch.show, &branch.hide, &branch.disable, &branch.enable, &branch.setView})
            if (!AppendPairs(out, *action, error))
                return false;
    }
    AppendLE32(out, static_cast<uint32_t>(branch.view));
    AppendLE32(out, static_cast<uint32_t>(branch.level));
    AppendLE16(out, branch.sound);
    return true;
}

} // namespace

// On failure the bytes appended so far stay in the output, so the caller has to discard it.
bool HiddenObjectsViewWriter::Append(std::vector<uint8_t>& out, const HoViewPart& view, std::string& error)
{
    AppendLE32(out, static_cast<uint32_t>(view.toolbarMaxVisible));
    AppendLE32(out, static_cast<uint32_t>(view.maxToolbarIds));
    AppendLE32(out, static_cast<uint32_t>(view.firstPhase));
    if (!AppendPairs(out, view.link, error))
        return false;
    AppendLE32(out, static_cast<uint32_t>(view.linkView));
    AppendLE32(out, static_cast<uint32_t>(view.linkLevel));
    AppendLE32(out, static_cast<uint32_t>(view.linkPhase));
    LevelFileWriter::AppendText(out, view.linkText);
    if (!AppendPairs(out, view.pin, error))
        return false;
    // A phase with both tooltip actions empty takes 40 bytes, 160 for the four. Its two actions
    // use the one-byte form, unlike link and pin.
    for (const HoPhaseRecord& phase : view.phases) {
        LevelFileWriter::AppendText(out, phase.start);
        LevelFileWriter::AppendText(out, phase.done);
        AppendLE8(out, phase.shuffle);
        AppendLE32(out, static_cast<uint32_t>(phase.extraSeconds));
        AppendLE8(out, phase.ghosts);
        AppendLE32(out, static_cast<uint32_t>(phase.view));
        AppendLE32(out, static_cast<uint32_t>(phase.level));
        AppendLE32(out, static_cast<uint32_t>(phase.nextPhase));
        if (!AppendBytes(out, phase.closeTooltip, error) || !AppendBytes(out, phase.openTooltip, error))
            return false;
    }
    AppendLE16(out, view.ghostClickSound);
    AppendLE32(out, static_cast<uint32_t>(view.question));
    AppendLE32(out, static_cast<uint32_t>(view.layout));
    // The file holds the answer text before the right flag.
    for (const HoQuizAnswer& answer : view.answers) {
        AppendLE32(out, static_cast<uint32_t>(answer.text));
        AppendLE8(out, answer.right);
        // The right flag written just above tells a reader whether branch 0 carries actions, so
        // both must come from the same value. With empty actions a wrong answer takes 5 + 14 + 20
        // = 39 bytes and a right one 45. Actions set in branch 0 of a wrong answer are dropped
        // without an error.
        if (!AppendBranch(out, answer.branches[0], answer.right != 0, error) ||
            !AppendBranch(out, answer.branches[1], true, error))
            return false;
    }
    for (const uint16_t sound : view.clickSounds)
        AppendLE16(out, sound);
    for (const uint16_t sound : view.allFoundSounds)
        AppendLE16(out, sound);
    return true;
}

bool HiddenObjectsViewWriter::BuildLevel(std::string_view appName, const LayeredDefinition& definition,
                                         const LevelCommonPart& common, const std::vector<HoViewPart>& views,
                                         std::vector<uint8_t>& out, std::string& error)
{
    // The parts are joined with no count or separator between them, and a refused view returns
    // before the caller's output is touched.
    std::vector<uint8_t> kind;
    for (const HoViewPart& view : views)
        if (!Append(kind, view, error))
            return false;
    return LevelFileWriter::BuildLevel(appName, definition, common, kind, out, error);
}
