// Stands in for libFuzzer where there is no clang: feeds every file of the folders (or the
// files) named on the command line to the target once, in name order.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Under AddressSanitizer a single allocation beyond the largest picture (16384 x 16384 x 4
// bytes) ends the replay, as libFuzzer's -malloc_limit_mb does when fuzzing.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=1100"; }

namespace {

std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> inputs;
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
        inputs.push_back(path);
    } else if (std::filesystem::is_directory(path, ec)) {
        for (const auto& entry : std::filesystem::directory_iterator(path, ec))
            if (entry.is_regular_file(ec))
                inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

} // namespace

int main(int argc, char** argv)
{
    size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const auto& input : InputsOf(argv[i])) {
            std::ifstream stream(input, std::ios::binary);
            const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                             std::istreambuf_iterator<char>());
            // An empty vector has no data pointer; libFuzzer never passes null either.
            const uint8_t empty = 0;
            LLVMFuzzerTestOneInput(bytes.empty() ? &empty : bytes.data(), bytes.size());
            ++replayed;
        }
    }
    std::printf("replayed %zu inputs\n", replayed);
    // No input at all means the corpus was not made: a replay of nothing proves nothing.
    return replayed ? 0 : 1;
}
