/*
 * Appends the parts of a scene description to one byte vector. BuildMenu runs header, layered
 * definition and menu part in that order, as no part stores an offset to the next. AppendHeader
 * and AppendLayered test their input before writing, so a refusal adds nothing of their own.
 */
#include "tools/datakit/SceneDescriptionWriter.h"

#include "core/LittleEndian.h"

namespace {

constexpr size_t MAX_SIGNATURE_BYTES = 252;

} // namespace

bool SceneDescriptionWriter::AppendHeader(std::vector<uint8_t>& out, std::string_view appName, std::string& error,
                                          uint16_t version)
{
    // The limit includes the NUL: 251 bytes pass, 252 do not. A NUL inside the name would end it
    // before the written length does.
    if (appName.size() + 1 > MAX_SIGNATURE_BYTES || appName.find('\0') != std::string_view::npos) {
        error = "application name does not fit the scene description header";
        return false;
    }
    RawHeaderWriter::Append(out, appName, version);
    return true;
}

bool SceneDescriptionWriter::AppendLayered(std::vector<uint8_t>& out, const LayeredDefinition& definition,
                                           std::string& error)
{
    const size_t n = definition.elements.size();
    if (!definition.order.empty() && definition.order.size() != n) {
        error = "the element order needs one entry per element";
        return false;
    }
    // Order entries are 16 bits wide; this bound also keeps the cast of i below from wrapping.
    if (n > 0xFFFF) {
        error = "more elements than the order can name";
        return false;
    }
    AppendLEFloat(out, definition.refWidth);
    AppendLEFloat(out, definition.refHeight);
    AppendLE32(out, definition.reserved);
    AppendLE32(out, static_cast<uint32_t>(n));
    for (const SceneElement& e : definition.elements) {
        AppendLE8(out, e.reserved);
        AppendLE32(out, static_cast<uint32_t>(e.type));
        AppendLE32(out, e.flags);
        AppendLE32(out, static_cast<uint32_t>(e.label));
        for (float c : e.centre)
            AppendLEFloat(out, c);
        AppendLEFloat(out, e.radius);
    }
    // The order is written even when none was given: three elements then get 0, 1, 2.
    for (size_t i = 0; i < n; ++i)
        AppendLE16(out, definition.order.empty() ? static_cast<uint16_t>(i) : definition.order[i]);
    return true;
}

// The layer count sets the size: three layers take 4 + 60 + 12 = 76 bytes.
void SceneDescriptionWriter::AppendMenu(std::vector<uint8_t>& out, const MenuPart& menu)
{
    AppendLE32(out, static_cast<uint32_t>(menu.layers.size()));
    for (const MenuLayerRecord& layer : menu.layers) {
        AppendLE32(out, static_cast<uint32_t>(layer.part));
        AppendLE8(out, layer.hiddenFirst);
        AppendLE8(out, layer.hiddenSecond);
        AppendLE16(out, layer.reserved);
        AppendLEFloat(out, layer.scale);
        AppendLEFloat(out, layer.xFactor);
        AppendLEFloat(out, layer.yFactor);
    }
    AppendLEFloat(out, menu.offsetX);
    AppendLEFloat(out, menu.offsetY);
    AppendLE32(out, static_cast<uint32_t>(menu.reserved));
}

bool SceneDescriptionWriter::BuildMenu(std::string_view appName, const LayeredDefinition& definition,
                                       const MenuPart& menu, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    // The first failure stops the chain and leaves its message in error. If the definition is
    // refused, out still holds the header.
    if (!AppendHeader(out, appName, error) || !AppendLayered(out, definition, error))
        return false;
    AppendMenu(out, menu);
    return true;
}
