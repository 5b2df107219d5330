/*
 * Collects named entries in memory and turns them into one archive. Add, Set and Remove edit the
 * list without checking names; the checks wait until Build, which tests each name and size, then
 * the names against each other, and only then lays the entries out in list order. WriteFile runs
 * Build first, so a refused archive never opens the target path. The checks return their message
 * as a string, and an empty string means the name or list passed.
 */
#include "tools/datakit/PakWriter.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "core/LittleEndian.h"
#include "core/PackerFile.h"
#include "core/Stream.h"
#include "tools/datakit/PakReader.h"

namespace {

constexpr size_t kMaxName = 260;

std::string Quoted(std::string_view name) { return "\"" + PakReader::Printable(name) + "\""; }

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Folds only A to Z, whatever the locale; bytes from 0x80 up compare as they are.
std::string Folded(std::string_view name)
{
    std::string out(name);
    for (auto& c : out)
        c = Fold(c);
    return out;
}

} // namespace

// Takes duplicates too: a second entry of the same name stays in the list until Build refuses it.
void PakWriter::Add(std::string name, std::vector<uint8_t> data)
{
    m_entries.push_back({std::move(name), std::move(data)});
}

void PakWriter::Add(std::string name, std::string_view text)
{
    Add(std::move(name), std::vector<uint8_t>(text.begin(), text.end()));
}

// Matches the exact name, case included, and keeps the entry's place in the order. Only the first
// match changes.
void PakWriter::Set(std::string name, std::vector<uint8_t> data)
{
    for (PakWriterEntry& entry : m_entries)
        if (entry.name == name) {
            entry.data = std::move(data);
            return;
        }
    Add(std::move(name), std::move(data));
}

bool PakWriter::Remove(std::string_view name)
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [name](const PakWriterEntry& entry) { return entry.name == name; });
    if (found == m_entries.end())
        return false;
    // The later entries move down, so pointers from Find and references into Entries must not be
    // kept across this call.
    m_entries.erase(found);
    return true;
}

const std::vector<uint8_t>* PakWriter::Find(std::string_view name) const
{
    // The pointer leads into m_entries and stays good only until the list is next changed.
    for (const PakWriterEntry& entry : m_entries)
        if (entry.name == name)
            return &entry.data;
    return nullptr;
}

std::string PakWriter::CheckName(std::string_view name)
{
    if (name.empty())
        return "an entry name is empty";
    // A name of 260 bytes passes and 261 is refused. The message quotes just the first 40 bytes,
    // to stay short.
    if (name.size() > kMaxName)
        return "entry name " + Quoted(name.substr(0, 40)) + "... is longer than 260 bytes";
    if (name.find('\0') != std::string_view::npos)
        return "entry name " + Quoted(name) + " holds a 0 byte";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab and newline are refused here as well, while bytes from 0x80 up are allowed.
        if (byte < 0x20 || byte == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", byte);
            return "entry name " + Quoted(name) + " holds the control byte " + code;
        }
    }
    if (name.find('\\') != std::string_view::npos)
        return "entry name " + Quoted(name) + " holds a backslash; use '/'";
    if (name.front() == '/')
        return "entry name " + Quoted(name) + " is an absolute path";
    // Cuts the name at each '/': "a/b" gives "a", then "b" with end at npos, which ends the loop.
    // "a/" leaves start at the size of the name, where substr is still valid and gives the empty
    // part that is refused.
    size_t start = 0;
    for (;;) {
        const size_t end = name.find('/', start);
        const std::string_view part = name.substr(start, end == std::string_view::npos ? end : end - start);
        if (part.empty())
            return "entry name " + Quoted(name) + " has an empty path component";
        if (part == "." || part == "..")
            return "entry name " + Quoted(name) + " has a \"" + std::string(part) + "\" component";
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return {};
}

std::string PakWriter::CheckCollisions(const std::vector<std::string_view>& names)
{
    // Sorted without case, any name that is a prefix of another is also a prefix of the name
    // that follows it, so neighbours are enough.
    std::vector<std::pair<std::string, size_t>> folded;
    folded.reserve(names.size());
    // The index travels with the folded name so that messages can quote the spelling the caller
    // gave.
    for (size_t i = 0; i < names.size(); ++i)
        folded.emplace_back(Folded(names[i]), i);
    std::sort(folded.begin(), folded.end());
    for (size_t i = 1; i < folded.size(); ++i) {
        const std::string& shorter = folded[i - 1].first;
        // Compares only over the length of the shorter name. "Data/a" and "data/AB" fold to
        // "data/a" and "data/ab", agree over 6 characters and are refused; "data/b" after "data/a"
        // is not.
        if (folded[i].first.compare(0, shorter.size(), shorter) != 0)
            continue;
        const std::string_view a = names[folded[i - 1].second];
        const std::string_view b = names[folded[i].second];
        if (shorter.size() == folded[i].first.size())
            return "entry names " + Quoted(a) + " and " + Quoted(b) + " are the same without case";
        return "entry name " + Quoted(a) + " is a prefix of " + Quoted(b) +
               " without case, so a lookup of the first could find the second";
    }
    return {};
}

// Looser than CheckCollisions: "abc" and "abcd" pass here, as they can be two files in one folder,
// but Build refuses them.
std::string PakWriter::CheckFileCollisions(const std::vector<std::string_view>& names)
{
    // Folded, so that a folder whose case differs is the same folder too.
    std::unordered_map<std::string, std::string_view> files;
    for (const std::string_view name : names) {
        const auto [file, fresh] = files.emplace(Folded(name), name);
        if (fresh)
            continue;
        if (file->second == name)
            return "entry name " + Quoted(name) + " appears twice";
        return "entry names " + Quoted(file->second) + " and " + Quoted(name) + " are the same but for case";
    }
    // Runs after the map holds every name, so a file is found whether it stands before or after
    // the names inside its folder.
    for (const std::string_view name : names) {
        // Tries each parent folder in turn: "a/b/c" looks up "a" and then "a/b".
        for (size_t slash = name.find('/'); slash != std::string_view::npos; slash = name.find('/', slash + 1)) {
            const auto file = files.find(Folded(name.substr(0, slash)));
            if (file != files.end())
                return "entry name " + Quoted(file->second) + " is also the folder of " + Quoted(name);
        }
    }
    return {};
}

void PakWriter::AppendRawEntry(std::vector<uint8_t>& archive, std::string_view name, const uint8_t* data, uint32_t size)
{
    AppendLE32(archive, size);
    AppendLE32(archive, static_cast<uint32_t>(name.size()));
    for (size_t i = 0; i < name.size(); ++i)
        archive.push_back(static_cast<uint8_t>(static_cast<uint8_t>(name[i]) ^ PackerKeyByte(i)));
    // With size 0 the data pointer is not used and may be null.
    if (size)
        archive.insert(archive.end(), data, data + size);
}

bool PakWriter::Build(std::vector<uint8_t>& archive, std::string& error) const
{
    // Views into the names held by m_entries, which does not change during this const call.
    std::vector<std::string_view> names;
    names.reserve(m_entries.size());
    uint64_t total = 0;
    for (const auto& entry : m_entries) {
        error = CheckName(entry.name);
        if (!error.empty())
            return false;
        // The size field has 32 bits, so a larger entry would be cut by the cast below.
        if (entry.data.size() > UINT32_MAX) {
            error = "entry " + Quoted(entry.name) + " is over 4294967295 bytes";
            return false;
        }
        names.push_back(entry.name);
        // The 8 bytes are the two length fields: a 3-byte name with 5 bytes of data adds 16.
        total += 8 + entry.name.size() + entry.data.size();
    }
    error = CheckCollisions(names);
    if (!error.empty())
        return false;

    // Reached only after all checks, so a refused build leaves the caller's archive bytes as they
    // were.
    archive.clear();
    archive.reserve(total);
    for (const auto& entry : m_entries)
        AppendRawEntry(archive, entry.name, entry.data.data(), static_cast<uint32_t>(entry.data.size()));
    return true;
}

bool PakWriter::WriteFile(const std::u16string& path, std::string& error) const
{
    std::vector<uint8_t> archive;
    if (!Build(archive, error))
        return false;
    if (path.empty() || path.size() >= MAX_PATH_CHARS) {
        error = "the archive path is empty or longer than 259 characters";
        return false;
    }
    CDiskFileStream stream(STREAM_WRITE, path.c_str());
    if (Failed(stream.Open())) {
        error = "cannot create the archive file";
        return false;
    }
    // The result is kept rather than acted on at once, so that Close still runs after a failed
    // write and a failure of either is reported.
    const bool written = stream.Write(archive.data(), 1, archive.size());
    if (Failed(stream.Close()) || !written) {
        error = "cannot write the archive file";
        return false;
    }
    return true;
}
