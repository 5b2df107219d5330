/*
 * Runs the archive check over small archives built in memory and compares the problems it reports
 * with the expected ones. Meshes and layered files come from the real writers, through MeshNaming
 * and Layered, so that just the texture names or the element order are at fault. Broken files are
 * typed as raw bytes instead.
 */
#include "tools/datakit/ArchiveCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/datakit/Mesh3dxWriter.h"
#include "tools/datakit/SceneDescriptionWriter.h"

namespace {

// Builds a mesh with one triangle per texture name, so that the position of a name in the list is
// the group number a problem line reports.
std::vector<uint8_t> MeshNaming(const std::vector<std::string>& textures, uint32_t version)
{
    Mesh mesh;
    mesh.components =
        Mesh3dxWriter::kPosition | Mesh3dxWriter::kUV | Mesh3dxWriter::kTextureName | Mesh3dxWriter::kMaterial;
    if (version == 2)
        mesh.components |= Mesh3dxWriter::kNormal | Mesh3dxWriter::kDiffuse | Mesh3dxWriter::kSpecular;
    for (size_t g = 0; g < textures.size(); ++g) {
        MeshGroup group;
        // Group 2 starts at vertex 6 and index 6, while its own indices run from 0 to 2 again.
        const auto first = static_cast<int32_t>(3 * g);
        group.record = {static_cast<int32_t>(g), first, 3, first, 3, 1, 1, 0};
        group.textureName = textures[g];
        mesh.groups.push_back(group);
        for (uint32_t k = 0; k < 3; ++k) {
            mesh.vertices.push_back(MeshVertex{});
            mesh.indices.push_back(k);
        }
    }
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(Mesh3dxWriter::Build(mesh, version, out, error)) << error;
    return out;
}

// The order goes in as given: the writer accepts a repeated or too large index, which leaves it to
// the check to report.
std::vector<uint8_t> Layered(const std::vector<uint16_t>& order, size_t elements)
{
    LayeredDefinition definition;
    definition.elements.resize(elements);
    definition.order = order;
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(SceneDescriptionWriter::BuildMenu("Tarvimond", definition, MenuPart{}, out, error)) << error;
    return out;
}

// The whole archive shows what passes: an empty texture name, a name differing only in case, and a
// two-byte tuto file that is not read as a layered one. Among the orders, {0, 0} repeats an
// element and {0, 2} names a third of two, while an empty order of no elements is fine.
TEST(ArchiveCheck, EveryNamedTextureExistsAndEveryOrderIsAPermutation)
{
    struct Case {
        const char* what;
        std::vector<PakWriterEntry> entries;
        std::vector<std::string> problems; // a word of each expected line, in order
    } cases[] = {
        {"whole",
         {{"textures/sky.png", {}},
          {"_raw.full.Win32/_menu_0.obj.3dx", MeshNaming({"textures/sky.png", "", "TEXTURES/SKY.PNG"}, 16)},
          {"_raw.full.Win32/_menu_0.raw", Layered({2, 0, 1}, 3)},
          {"_raw.full.Win32/_menu_tuto.raw", {1, 2}}},
         {}},
        {"a missing texture, in every mesh version",
         {{"textures/sky.png", {}},
          {"a16.3dx", MeshNaming({"textures/sky.png", "textures/sea.png"}, 16)},
          {"a8.3dx", MeshNaming({"textures/sea.png"}, 8)},
          {"a4.3dx", MeshNaming({"textures/sky.png", "textures/sea.png"}, 4)},
          {"a2.3dx", MeshNaming({"textures/sea.png"}, 2)}},
         {"a16.3dx: group 1", "a8.3dx: group 0", "a4.3dx: group 1", "a2.3dx: group 0"}},
        {"a cut mesh", {{"cut.3dx", {1, 0, 0, 0}}}, {"cut.3dx: not a whole"}},
        {"orders",
         {{"x_level_3.raw", Layered({0, 0}, 2)},
          {"x_tooltip_0.raw", Layered({0, 2}, 2)},
          {"x_timer_0.raw", Layered({}, 0)},
          {"x_labels_0.raw", std::vector<uint8_t>(12)}},
         {"x_level_3.raw: the element order", "x_tooltip_0.raw: the element order", "x_labels_0.raw: the layered"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> problems;
        EXPECT_EQ(ArchiveCheck::Check(c.entries, problems), c.problems.empty());
        // Stops here on a mismatch, since the loop indexes both lists by the same i.
        ASSERT_EQ(problems.size(), c.problems.size());
        // rfind from position 0 matches only at the start, so each expected text is a prefix of
        // its line.
        for (size_t i = 0; i < problems.size(); ++i)
            EXPECT_EQ(problems[i].rfind(c.problems[i], 0), 0u) << problems[i];
    }
}

} // namespace
