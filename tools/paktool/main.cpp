// paktool: lists, checks, unpacks and makes ".pak" archives.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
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

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Prints the message and gives back exit status 1, so that a command can end with "return
// Fail(...)". Status 2 is kept for wrong usage, in main.
int Fail(const std::string& message)
{
    std::fprintf(stderr, "paktool: %s\n", message.c_str());
    return 1;
}

// The open file goes back to the caller through file, because Extract still reads each entry's
// data from it after the listing. On false, error already names the archive, so callers pass it to
// Fail as it is.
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
    // The entries are printed before the result is looked at, so whatever was listed ahead of a
    // failure still reaches stdout; the error then follows on stderr with status 1.
    for (const auto& entry : entries)
        std::printf("%s\t%u\n", PakReader::Printable(entry.name).c_str(), entry.size);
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
    // These are views, not copies, so entries must stay alive and unchanged until the collision
    // check is done.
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

// What an extraction has made so far. Every entry is first written under a temporary name beside
// its place, and all are moved into place only once each one is written; until then a failure
// takes back every file and folder made, and files that were there before are left as they were.
class Extraction {
public:
    Extraction(const std::vector<PakReaderEntry>& entries, const fs::path& root)
    {
        // Every final path is collected before the first file is staged, so that Stage can keep
        // its temporary names clear of entries whose turn has not come yet.
        for (const auto& entry : entries)
            m_targets.insert(root / fs::path(entry.name));
    }
    // Runs on every early return from Extract. Files go before folders, and folders innermost
    // first, because fs::remove deletes a folder only when it is empty. The error_code overloads
    // keep a failed removal from throwing out of the destructor, and the rest is still tried.
    ~Extraction()
    {
        if (m_done)
            return;
        std::error_code ec;
        for (const Staged& file : m_files)
            fs::remove(file.temporary, ec);
        for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder)
            fs::remove(*folder, ec);
    }
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;

    bool Stage(const fs::path& target, const std::vector<uint8_t>& data, std::string& error)
    {
        std::error_code ec;
        if (!MakeFolders(target.parent_path(), error))
            return false;
        // symlink_status does not follow links, so a link to a folder is no obstacle here: the
        // later rename replaces the link itself. A real folder is found now because a rename onto
        // it would fail only in Commit, when other files may already be in place.
        if (fs::is_directory(fs::symlink_status(target, ec))) {
            error = "cannot write " + target.string() + ": a folder is in its place";
            return false;
        }
        int fd = -1;
        fs::path temporary;
        // O_EXCL makes open fail on a name that exists, so no other file is overwritten; only
        // EEXIST leads to another try. For target "a.txt" in process 812 the names tried are
        // "a.txt.paktool-812-0", then "a.txt.paktool-812-1". Staying in the target's own folder
        // lets Commit put the file in place by a plain rename.
        for (unsigned n = 0; fd < 0; ++n) {
            temporary = target;
            temporary += ".paktool-" + std::to_string(getpid()) + "-" + std::to_string(n);
            if (m_targets.contains(temporary))
                continue; // that name belongs to another entry
            fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) {
                error = "cannot write " + target.string() + ": " + std::strerror(errno);
                return false;
            }
        }
        // Recorded as soon as the file exists and before anything is written, so that the
        // destructor also removes a half-written one.
        m_files.push_back({target, temporary});
        // Once fdopen succeeds the FILE owns fd and closes it. If it fails, nothing owns fd, so it
        // is closed by hand.
        FilePtr out(fdopen(fd, "wb"));
        if (!out)
            close(fd);
        const bool written = out && (data.empty() || fwrite(data.data(), 1, data.size(), out.get()) == data.size());
        // Buffered bytes may reach the disk only in fclose, so its result counts as part of the
        // write. release() gives up ownership first; otherwise FilePtr would close the same FILE
        // again.
        if (!written || fclose(out.release()) != 0) {
            error = "cannot write " + target.string();
            return false;
        }
        return true;
    }

    // Each rename replaces a file already at the target. m_done is set only after the last one, so
    // when a rename fails the destructor still clears the temporaries not yet moved; those already
    // moved no longer exist under their temporary names.
    bool Commit(std::string& error)
    {
        for (const Staged& file : m_files) {
            std::error_code ec;
            fs::rename(file.temporary, file.target, ec);
            if (ec) {
                error = "cannot write " + file.target.string() + ": " + ec.message();
                return false;
            }
        }
        m_done = true;
        return true;
    }

private:
    struct Staged {
        fs::path target;
        fs::path temporary;
    };

    // The folder and every missing one above it, each remembered so that it can be taken back.
    bool MakeFolders(const fs::path& folder, std::string& error)
    {
        std::error_code ec;
        std::vector<fs::path> missing;
        fs::path existing = folder;
        // Climbs until something exists. For "out/a/b" with only "out" present, missing becomes
        // "out/a/b", "out/a" and existing stops at "out". A relative path with nothing present
        // ends at the empty path, which stands for the current folder. A dangling link counts as
        // existing here, and is then refused below because is_directory follows it.
        for (; !existing.empty() && !fs::exists(fs::symlink_status(existing, ec)); existing = existing.parent_path())
            missing.push_back(existing);
        if (!existing.empty() && !fs::is_directory(existing, ec)) {
            error = "cannot create the folder " + folder.string() + ": " + existing.string() + " is a file";
            return false;
        }
        // missing was filled from the innermost folder outwards, so it is walked backwards: a
        // folder can be made only when its parent is there. Only folders created here enter
        // m_folders, which keeps the destructor away from older ones.
        for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
            if (!fs::create_directory(*made, ec) || ec) {
                error = "cannot create the folder " + made->string() + ": " + ec.message();
                return false;
            }
            m_folders.push_back(*made);
        }
        return true;
    }

    std::set<fs::path> m_targets;
    std::vector<fs::path> m_folders; // made here, outermost first
    std::vector<Staged> m_files;
    bool m_done = false;
};

// Works in three passes: check all names, stage all entries, commit. The data of one entry at a
// time is held in memory, and extraction undoes its work by going out of scope on any return
// before the commit succeeds.
int Extract(const char* archive, const char* folder)
{
    FilePtr file;
    std::vector<PakReaderEntry> entries;
    std::string error;
    if (!OpenAndList(archive, file, entries, error))
        return Fail(error);
    // Every name and every pair of names is checked before anything is written.
    std::vector<std::string_view> names;
    for (const auto& entry : entries) {
        error = PakWriter::CheckName(entry.name);
        if (!error.empty())
            return Fail(std::string(archive) + ": refused: " + error);
        names.push_back(entry.name);
    }
    error = PakWriter::CheckFileCollisions(names);
    if (!error.empty())
        return Fail(std::string(archive) + ": refused: " + error);

    const fs::path root(folder);
    Extraction extraction(entries, root);
    std::vector<uint8_t> data;
    for (const auto& entry : entries) {
        if (!PakReader::ReadData(file.get(), entry, data, error) ||
            !extraction.Stage(root / fs::path(entry.name), data, error))
            return Fail(error);
    }
    return extraction.Commit(error) ? 0 : Fail(error);
}

// The whole of a file to pack; false with a message for a folder, a missing file or a read error.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& data, std::string& error)
{
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        error = std::string(path) + " is a folder: name the files to pack";
        return false;
    }
    FilePtr in(std::fopen(path, "rb"));
    if (!in) {
        error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    data.clear();
    uint8_t chunk[1 << 16];
    // fread returns 0 both at the end of the file and on an error, so the loop alone cannot tell
    // them apart; ferror decides afterwards.
    for (size_t got; (got = fread(chunk, 1, sizeof chunk, in.get())) > 0;)
        data.insert(data.end(), chunk, chunk + got);
    if (ferror(in.get())) {
        error = std::string("cannot read ") + path;
        return false;
    }
    return true;
}

// All files are read into memory before WriteFile is called, so an unreadable one ends the command
// before any archive is written. Each path is handed to the writer as typed on the command line.
int Pack(const char* archive, char** files, int count)
{
    PakWriter writer;
    std::string error;
    for (int i = 0; i < count; ++i) {
        std::vector<uint8_t> data;
        if (!ReadWholeFile(files[i], data, error))
            return Fail(error);
        writer.Add(files[i], std::move(data));
    }
    if (!writer.WriteFile(Utf8ToUtf16(archive), error))
        return Fail(std::string(archive) + ": " + error);
    return 0;
}

} // namespace

// A command must come with a fitting number of arguments, or the usage text is printed and the
// status is 2. For "paktool pack x.pak a b" argc is 5, so Pack gets argv + 3 and a count of 2.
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
