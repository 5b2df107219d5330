/*
 * Writes the options fields in file order into a cleared vector, using AppendUnits for each
 * fixed-width text. A text that is too long stops the build with a message and leaves a partial
 * result in the vector.
 */
#include "tools/datakit/OptionsFileWriter.h"

#include "core/LittleEndian.h"

namespace {

bool AppendUnits(std::vector<uint8_t>& out, const std::u16string& text, size_t units, bool inverted, const char* field,
                 std::string& error)
{
    // A text of exactly the field's length is accepted.
    if (text.size() > units) {
        error = std::string("the ") + field + " is longer than " + std::to_string(units) + " units";
        return false;
    }
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = i < text.size() ? text[i] : u'\0';
        // Zero units stay zero, so padding isn't turned into 0xFFFF. An inverted 'A', 0x0041, is
        // stored as 0xFFBE.
        AppendLE16(out, unit && inverted ? static_cast<uint16_t>(~unit) : static_cast<uint16_t>(unit));
    }
    return true;
}

} // namespace

bool OptionsFileWriter::Build(const OptionsFile& file, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    AppendLE16(out, file.version);
    AppendLE8(out, file.marker);
    AppendLE8(out, file.fullscreen);
    AppendLE32(out, static_cast<uint32_t>(file.language));
    AppendLE8(out, file.profileSlot);
    AppendLEFloat(out, file.musicVolume);
    AppendLEFloat(out, file.soundVolume);
    AppendLE8(out, file.brightness);
    // Each slot takes 1 + 32 * 2 = 65 bytes, so the three run from offset 18 to 213.
    for (size_t i = 0; i < 3; ++i) {
        AppendLE8(out, file.nameMarkers[i]);
        if (!AppendUnits(out, file.names[i], kNameUnits, false, "profile name", error))
            return false;
    }
    AppendLE8(out, file.accountRegistered);
    return AppendUnits(out, file.login, kLoginUnits, true, "login", error) &&
           AppendUnits(out, file.olderPassword, kLoginUnits, true, "password", error) &&
           AppendUnits(out, file.email, kEmailUnits, true, "e-mail", error);
}
