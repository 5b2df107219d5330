#include "tools/datakit/SceneDescriptionWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Typed from the layouts, byte by byte: a header, a definition of two elements whose fields all
// differ, the order (1, 0), then a menu part of one layer.
const std::vector<uint8_t> kGolden = {
    0x77, 0x00,                                                                   // version 119
    0x04, 0x00, 0x00, 0x00, 'A',  'p',  'p',  0x00,                               // signature with its 0
    0x00, 0x00, 0x80, 0x44,                                                       // 1024.0
    0x00, 0x00, 0x40, 0x44,                                                       // 768.0
    0x07, 0x00, 0x00, 0x00,                                                       // reserved
    0x02, 0x00, 0x00, 0x00,                                                       // N
    0x09,                                                                         // element 0: reserved byte
    0x08, 0x00, 0x00, 0x00,                                                       // type GO
    0x43, 0x00, 0x00, 0x00,                                                       // flags
    0x2A, 0x00, 0x00, 0x00,                                                       // label
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,       // centre 1, 2, 3
    0x00, 0x00, 0x80, 0x40,                                                       // radius 4
    0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, // element 1
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,                               // order 1, 0
    0x01, 0x00, 0x00, 0x00,                                                 // L
    0x05, 0x00, 0x00, 0x00, 0x01, 0x02, 0x00, 0x00,                         // layer: part 5, hidden 1 and 2
    0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0xBF, 0x00, 0x00, 0x20, 0x41, // k 0.5, x -1, y 10
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC8, 0x42,                         // offsets 0, 100
    0x03, 0x00, 0x00, 0x00,                                                 // reserved
};

TEST(SceneDescriptionWriter, MenuFileMatchesTheLayoutByteForByte)
{
    LayeredDefinition definition;
    definition.reserved = 7;
    definition.elements = {{9, 8, 0x43, 42, {1, 2, 3}, 4}, {0, 1, 2, -1, {0, 0, 0}, 0}};
    definition.order = {1, 0};
    MenuPart menu;
    menu.layers = {{5, 1, 2, 0, 0.5f, -1.0f, 10.0f}};
    menu.offsetY = 100.0f;
    menu.reserved = 3;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(SceneDescriptionWriter::BuildMenu("App", definition, menu, bytes, error)) << error;
    EXPECT_EQ(bytes, kGolden);
    // 16 + 31 N bytes of definition after the 10 of the header.
    EXPECT_EQ(bytes.size(), 10u + 16 + 31 * 2 + 4 + 20 + 12);
}

TEST(SceneDescriptionWriter, RefusesWhatTheLayoutCannotHold)
{
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(SceneDescriptionWriter::AppendHeader(out, std::string(252, 'a'), error));
    EXPECT_TRUE(SceneDescriptionWriter::AppendHeader(out, std::string(251, 'a'), error)) << error;
    EXPECT_EQ(out.size(), 2u + 4 + 252);

    LayeredDefinition definition;
    definition.elements.resize(2);
    definition.order = {0};
    EXPECT_FALSE(SceneDescriptionWriter::AppendLayered(out, definition, error));
    // An order entry out of range is written as given, for the reader's tests.
    definition.order = {0, 2};
    out.clear();
    EXPECT_TRUE(SceneDescriptionWriter::AppendLayered(out, definition, error)) << error;
    EXPECT_EQ(out[out.size() - 2], 2);
    // Without an order the elements keep their own.
    definition.order.clear();
    out.clear();
    EXPECT_TRUE(SceneDescriptionWriter::AppendLayered(out, definition, error)) << error;
    EXPECT_EQ(std::vector<uint8_t>(out.end() - 4, out.end()), (std::vector<uint8_t>{0, 0, 1, 0}));
}

} // namespace
