// paktool: lists, checks, unpacks and makes ".pak" archives.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/WideChar.h"
#include "tools/datakit/PakReader.h"
#include "tools/datakit/PakWriter.h"

namespace {

namespace fs = std::filesystem;

const char kUsage[] =
    "usage: paktool list ARCHIVE\n"
    "       paktool extract ARCHIVE [FOLDER]\n"
    "       paktool pack ARCHIVE FILE...\n"
    "       paktool verify ARCHIVE\n";

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

int Fail(const std::string& message)
{
    std::fprintf(stderr, "paktool: %s\n", message.c_str());
    return 1;
}

bool OpenAndList(const char* path, FilePtr& file, std::vector<PakReaderEntry>& entries, std::string& error)
{
    file.reset(std::fopen(path, "rb"));
    if (!file) {
        error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    if (!PakReader::ListEntries(file.get(), entries, error)) {
        error = std::string(path) + ": " + error;
        return false;
    }
    return true;
}

int List(const char* archive)
{
    FilePtr file;
    std::vector<PakReaderEntry> entries;
    std::string error;
    const bool whole = OpenAndList(archive, file, entries, error);
    for (const auto& entry : entries)
        std::printf("%s\t%u\n", entry.name.c_str(), entry.size);
    return whole ? 0 : Fail(error);
}

// Every problem that makes the archive unfit for the program: bad layout, unsafe names, names
// that a lookup could confuse.
int Verify(const char* archive)
{
    FilePtr file;
    std::vector<PakReaderEntry> entries;
    std::string error;
    if (!OpenAndList(archive, file, entries, error))
        return Fail(error);
    std::vector<std::string_view> names;
    for (const auto& entry : entries) {
        error = PakWriter::CheckName(entry.name);
        if (!error.empty())
            return Fail(std::string(archive) + ": " + error);
        names.push_back(entry.name);
    }
    error = PakWriter::CheckCollisions(names);
    if (!error.empty())
        return Fail(std::string(archive) + ": " + error);
    std::printf("%s: %zu entries, fine\n", archive, entries.size());
    return 0;
}

int Extract(const char* archive, const char* folder)
{
    FilePtr file;
    std::vector<PakReaderEntry> entries;
    std::string error;
    if (!OpenAndList(archive, file, entries, error))
        return Fail(error);
    // Every name is checked before anything is written, so a refused archive leaves no files.
    for (const auto& entry : entries) {
        error = PakWriter::CheckName(entry.name);
        if (!error.empty())
            return Fail(std::string(archive) + ": refused: " + error);
    }
    const fs::path root(folder);
    std::vector<uint8_t> data;
    for (const auto& entry : entries) {
        if (!PakReader::ReadData(file.get(), entry, data, error))
            return Fail(error);
        const fs::path target = root / fs::path(entry.name);
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec)
            return Fail("cannot create the folder " + target.parent_path().string() + ": " + ec.message());
        FilePtr out(std::fopen(target.c_str(), "wb"));
        const bool written = out && (data.empty() || fwrite(data.data(), 1, data.size(), out.get()) == data.size());
        if (!written || fclose(out.release()) != 0)
            return Fail("cannot write " + target.string());
    }
    return 0;
}

int Pack(const char* archive, char** files, int count)
{
    PakWriter writer;
    for (int i = 0; i < count; ++i) {
        std::ifstream in(files[i], std::ios::binary);
        if (!in)
            return Fail(std::string("cannot open ") + files[i]);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad())
            return Fail(std::string("cannot read ") + files[i]);
        writer.Add(files[i], std::move(data));
    }
    std::string error;
    if (!writer.WriteFile(Utf8ToUtf16(archive), error))
        return Fail(std::string(archive) + ": " + error);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "list" && argc == 3)
        return List(argv[2]);
    if (command == "verify" && argc == 3)
        return Verify(argv[2]);
    if (command == "extract" && (argc == 3 || argc == 4))
        return Extract(argv[2], argc == 4 ? argv[3] : ".");
    if (command == "pack" && argc >= 4)
        return Pack(argv[2], argv + 3, argc - 3);
    std::fputs(kUsage, stderr);
    return 2;
}
