// What the source tree holds: text only. Every picture, sound and archive of the game is made by
// the data kit at build time, so a binary file among the sources is one that slipped in; the fuzz
// regressions alone are kept as the bytes that once broke a reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Build trees in the source folder (./test makes build/ and build-asan/ there) and dot-folders
// such as the repository's own are not sources.
bool IsOutsideTheSources(const fs::path& folder)
{
    const std::string name = folder.filename().string();
    return name.starts_with(".") || fs::exists(folder / "CMakeCache.txt");
}

bool HoldsNul(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::find(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\0') !=
           std::istreambuf_iterator<char>();
}

// The files under root holding a NUL byte, outside the given folder, by their path from root.
std::vector<std::string> BinaryFiles(const fs::path& root, const fs::path& allowed)
{
    std::vector<std::string> found;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory() && (IsOutsideTheSources(it->path()) || it->path() == allowed)) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && HoldsNul(it->path()))
            found.push_back(fs::relative(it->path(), root).generic_string());
    }
    return found;
}

TEST(SourceTree, NoBinaryFileLiesOutsideTheFuzzRegressions)
{
    const fs::path root = SOURCE_ROOT;
    ASSERT_TRUE(fs::exists(root / "CMakeLists.txt")) << "no source tree at " << root;
    for (const std::string& file : BinaryFiles(root, root / "tests" / "fuzz" / "regressions"))
        ADD_FAILURE() << file << " is binary; only tests/fuzz/regressions/ may hold such files";
}

TEST(SourceTree, FindsABinaryFileAndSkipsTheAllowedFolderAndBuildTrees)
{
    const fs::path root = fs::path(testing::TempDir()) / "source-tree-test";
    fs::remove_all(root);
    const auto write = [&](const fs::path& name, const std::string& bytes) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << bytes;
    };
    using namespace std::string_literals;
    write("src/a.cpp", "int a;\n");
    write("src/picture.png", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s);
    write("regressions/crash-1", "\0\1\2"s);
    write("build/CMakeCache.txt", "# a build tree\n");
    write("build/app", "\x7f\x45LF\0"s);
    write(".git/objects/pack", "\0"s);
    EXPECT_EQ(BinaryFiles(root, root / "regressions"), std::vector<std::string>{"src/picture.png"});
    fs::remove_all(root);
}

} // namespace
