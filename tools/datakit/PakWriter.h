// Writes ".pak" archives: entries back to back, each a 32-bit data size, a 32-bit name length,
// the name XORed with PACKER_NAME_KEY and the data, all little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PakWriterEntry {
    std::string name; // 8-bit relative path with '/' separators
    std::vector<uint8_t> data;
};

class PakWriter {
public:
    void Add(std::string name, std::vector<uint8_t> data);
    void Add(std::string name, std::string_view text);
    // The entry of that name gets the data, or is added last when there is none.
    void Set(std::string name, std::vector<uint8_t> data);
    // Takes the entry of that name out: false when there is none.
    bool Remove(std::string_view name);
    const std::vector<PakWriterEntry>& Entries() const { return m_entries; }
    // The data of the entry of that name, null when there is none.
    const std::vector<uint8_t>* Find(std::string_view name) const;

    // The archive bytes; false with a message when an entry cannot be stored safely.
    bool Build(std::vector<uint8_t>& archive, std::string& error) const;
    // Builds and saves the archive atomically at a Windows-form path; the old file stays whole
    // on any failure.
    bool WriteFile(const std::u16string& path, std::string& error) const;

    // Why a name cannot be an entry name (empty, too long, absolute, "\", empty, "." or ".."
    // components, a 0 byte or another control byte); empty when it can.
    static std::string CheckName(std::string_view name);
    // The reader compares only over the length of the requested name and without case, so no
    // name may be such a prefix of another. Names the first such pair; empty when there is none.
    static std::string CheckCollisions(const std::vector<std::string_view>& names);
    // Names that cannot all be files side by side, even where case does not count: the same name
    // twice, names equal but for case, a name that is also the folder of another. Names the first
    // such pair; empty when there is none.
    static std::string CheckFileCollisions(const std::vector<std::string_view>& names);

    // Appends one entry exactly as given, with no checks, for making damaged archives.
    static void AppendRawEntry(std::vector<uint8_t>& archive, std::string_view name, const uint8_t* data,
                               uint32_t size);

private:
    std::vector<PakWriterEntry> m_entries;
};
