/*
 * Writes two kinds of data for timers, labels and tooltips. The Build methods make whole files:
 * they clear the output, add the header and layered definition, then the part specific to the
 * kind. The state methods append to whatever the output already holds, with no header, and begin
 * with the flags and alpha of each element. Scene actions go through LevelFileWriter, so tooltip
 * files and level files store them alike.
 */
#include "tools/datakit/OverlayWriter.h"

#include "core/LittleEndian.h"
#include "tools/datakit/LevelFileWriter.h"

namespace {

// The kind's part is passed in as a callable returning bool. The && chain runs it only after the
// header and definition have succeeded, so it can rely on both being in the output.
template <class Append>
bool Build(std::string_view appName, const LayeredDefinition& definition, std::vector<uint8_t>& out, std::string& error,
           Append append)
{
    out.clear();
    return SceneDescriptionWriter::AppendHeader(out, appName, error) &&
           SceneDescriptionWriter::AppendLayered(out, definition, error) && append();
}

} // namespace

void OverlayWriter::AppendTimer(std::vector<uint8_t>& out, const TimerFile& timer)
{
    AppendLEFloat(out, timer.textX);
    AppendLEFloat(out, timer.textY);
    AppendLEFloat(out, timer.reserved);
    AppendLEFloat(out, timer.textSize);
}

void OverlayWriter::AppendLabels(std::vector<uint8_t>& out, const LabelsFile& labels)
{
    // A stated count replaces the number in the file but not the records that follow, so the two
    // may differ. Each record takes 4 + 2 + 12 + 4 = 22 bytes.
    const int32_t count = labels.statedCount.value_or(static_cast<int32_t>(labels.records.size()));
    AppendLE32(out, static_cast<uint32_t>(count));
    for (const LabelRecordSpec& record : labels.records) {
        AppendLE32(out, static_cast<uint32_t>(record.element));
        AppendLE16(out, record.widthMargin);
        AppendLEFloat(out, record.x);
        AppendLEFloat(out, record.y);
        AppendLEFloat(out, record.z);
        AppendLE32(out, static_cast<uint32_t>(record.widthMode));
    }
}

// With no triggers and empty actions this part is 26 bytes; each trigger adds 16.
bool OverlayWriter::AppendTooltip(std::vector<uint8_t>& out, const TooltipFile& tooltip, std::string& error)
{
    AppendLE8(out, tooltip.closed);
    AppendLE32(out, static_cast<uint32_t>(tooltip.state));
    AppendLEFloat(out, tooltip.slide);
    AppendLE32(out, static_cast<uint32_t>(tooltip.triggers.size()));
    for (const TooltipTriggerSpec& trigger : tooltip.triggers) {
        AppendLE32(out, static_cast<uint32_t>(trigger.element));
        AppendLE32(out, static_cast<uint32_t>(trigger.level));
        AppendLE32(out, static_cast<uint32_t>(trigger.levelElement));
        AppendLE32(out, static_cast<uint32_t>(trigger.text));
    }
    AppendLE32(out, static_cast<uint32_t>(tooltip.finalText));
    // The order of this list is the order in the file. All five are two-byte kinds, hence the
    // fixed true, and an empty action still writes its zero count byte.
    for (const auto* action : {&tooltip.setView, &tooltip.show, &tooltip.hide, &tooltip.disable, &tooltip.enable})
        if (!LevelFileWriter::AppendAction(out, *action, true, error))
            return false;
    AppendLE16(out, tooltip.doneSound);
    AppendLE16(out, tooltip.clickSound);
    return true;
}

bool OverlayWriter::BuildTimer(std::string_view appName, const LayeredDefinition& definition, const TimerFile& timer,
                               std::vector<uint8_t>& out, std::string& error)
{
    // Writing the timer part can't fail, so the callable just reports success.
    return Build(appName, definition, out, error, [&] {
        AppendTimer(out, timer);
        return true;
    });
}

bool OverlayWriter::BuildLabels(std::string_view appName, const LayeredDefinition& definition, const LabelsFile& labels,
                                std::vector<uint8_t>& out, std::string& error)
{
    return Build(appName, definition, out, error, [&] {
        AppendLabels(out, labels);
        return true;
    });
}

bool OverlayWriter::BuildTooltip(std::string_view appName, const LayeredDefinition& definition,
                                 const TooltipFile& tooltip, std::vector<uint8_t>& out, std::string& error)
{
    // Unlike the other two, this part can fail on an action with too many entries, so its result
    // and message are passed on.
    return Build(appName, definition, out, error, [&] { return AppendTooltip(out, tooltip, error); });
}

// A count followed by 8 bytes per element, so three elements take 4 + 3 * 8 = 28 bytes. The timer
// and tooltip states both start with this block.
void OverlayWriter::AppendLayeredState(std::vector<uint8_t>& out, const std::vector<ElementState>& elements)
{
    AppendLE32(out, static_cast<uint32_t>(elements.size()));
    for (const ElementState& e : elements) {
        AppendLE32(out, e.flags);
        AppendLEFloat(out, e.alpha);
    }
}

void OverlayWriter::AppendTimerState(std::vector<uint8_t>& out, const TimerState& state)
{
    // The elements come first, then 12 bytes of the timer's own values.
    AppendLayeredState(out, state.elements);
    AppendLEFloat(out, state.progress);
    AppendLE32(out, static_cast<uint32_t>(state.state));
    AppendLEFloat(out, state.timeLeft);
}

void OverlayWriter::AppendTooltipState(std::vector<uint8_t>& out, const TooltipState& state)
{
    // The tooltip's own values add 14 bytes after the elements: two single bytes, then three
    // four-byte fields.
    AppendLayeredState(out, state.elements);
    AppendLE8(out, state.completed);
    AppendLE8(out, state.closed);
    AppendLEFloat(out, state.progress);
    AppendLE32(out, static_cast<uint32_t>(state.state));
    AppendLE32(out, static_cast<uint32_t>(state.finalText));
}

// Gives one entry per element, in the definition's order, with its flags copied and its alpha at
// 0. An empty definition gives an empty list, which AppendLayeredState writes as a bare zero
// count.
std::vector<ElementState> OverlayWriter::InitialState(const LayeredDefinition& definition)
{
    std::vector<ElementState> state;
    for (const SceneElement& e : definition.elements)
        state.push_back({e.flags, 0.0f});
    return state;
}
