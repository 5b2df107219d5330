// Writes the options file "<APP_NAME>.v1.options.sav", 322 bytes, little-endian:
//
//   0  uint16 version 12          9  float32 music volume      18  3 x (uint8 marker 2, 32 UTF-16 units)
//   2  uint8 marker 2            13  float32 sound volume     213  uint8 account registered
//   3  uint8 fullscreen          17  uint8 brightness         214  login, 12 units
//   4  int32 language                                        238  password field, 12 units
//   8  uint8 profile slot                                    262  e-mail, 30 units
//
// Profile names are stored as they are, padded with zero units. The login, the e-mail and the
// password field of older files hold their text with every bit of each unit inverted, then zero
// units; a text that fills its field has no terminator. Current files keep the password field zero.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct OptionsFile {
    uint16_t version = 12;
    uint8_t marker = 2;
    uint8_t fullscreen = 0;
    int32_t language = 0;
    uint8_t profileSlot = 0;
    float musicVolume = 1.0f;
    float soundVolume = 1.0f;
    uint8_t brightness = 127;
    std::array<uint8_t, 3> nameMarkers = {2, 2, 2};
    std::array<std::u16string, 3> names;
    uint8_t accountRegistered = 0;
    std::u16string login;
    std::u16string olderPassword; // written inverted into the password field; empty gives zeros
    std::u16string email;
};

class OptionsFileWriter {
public:
    static constexpr size_t kSize = 322;
    static constexpr size_t kNameUnits = 32;
    static constexpr size_t kLoginUnits = 12;
    static constexpr size_t kEmailUnits = 30;

    // The file bytes; false with a message when a text does not fit its field.
    static bool Build(const OptionsFile& file, std::vector<uint8_t>& out, std::string& error);
};
