/*
 * Walks an archive by hopping from header to header, reading names but skipping data. ListEntries
 * records where the data of each entry lies, and ReadData later seeks there in the same file, so
 * entries can be read in any order. Messages quote names through Printable, since a name in a
 * damaged archive may hold any byte.
 */
#include "tools/datakit/PakReader.h"

#include <sys/stat.h>

#include "core/LittleEndian.h"
#include "core/PackerFile.h"

bool PakReader::ListEntries(FILE* file, std::vector<PakReaderEntry>& entries, std::string& error)
{
    entries.clear();
    struct stat info;
    if (!file || fstat(fileno(file), &info) != 0) {
        error = "cannot read the archive";
        return false;
    }
    const uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    if (fseeko(file, 0, SEEK_SET) != 0) {
        error = "cannot read the archive";
        return false;
    }
    uint64_t position = 0;
    while (position < fileSize) {
        // Captures by reference, and position moves only once an entry is complete, so a message
        // gives the byte where the failing entry's header starts.
        const auto where = [&] {
            return "entry " + std::to_string(entries.size()) + " at byte " + std::to_string(position);
        };
        uint8_t header[8];
        if (fileSize - position < sizeof(header) || fread(header, 1, sizeof(header), file) != sizeof(header)) {
            error = where() + ": the archive ends inside the entry header";
            return false;
        }
        const uint32_t size = ReadLE32(header);
        const uint32_t nameLength = ReadLE32(header + 4);
        // Comes before the resize, so a damaged length cannot ask for gigabytes.
        if (nameLength > PACKER_MAX_NAME) {
            error = where() + ": name length " + std::to_string(nameLength) + " is over 260";
            return false;
        }
        PakReaderEntry entry;
        entry.name.resize(nameLength);
        if (nameLength && fread(entry.name.data(), 1, nameLength, file) != nameLength) {
            error = where() + ": the archive ends inside the entry name";
            return false;
        }
        // The key index starts again at 0 for each name. XOR undoes itself, so AppendRawEntry
        // scrambles with the same step.
        for (uint32_t i = 0; i < nameLength; ++i)
            entry.name[i] = static_cast<char>(static_cast<uint8_t>(entry.name[i]) ^ PackerKeyByte(i));
        // A 5-byte name at position 0 puts the data at 8 + 5 = 13; with 10 data bytes the next
        // header is at 23.
        entry.offset = position + sizeof(header) + nameLength;
        entry.size = size;
        // Must come before the seek, because fseeko can succeed past the end of a file.
        if (entry.offset + size > fileSize) {
            error = where() + ": the archive ends inside the data of \"" + Printable(entry.name) + "\"";
            return false;
        }
        if (fseeko(file, static_cast<off_t>(size), SEEK_CUR) != 0) {
            error = where() + ": cannot skip the entry data";
            return false;
        }
        position = entry.offset + size;
        entries.push_back(std::move(entry));
    }
    return true;
}

bool PakReader::ReadData(FILE* file, const PakReaderEntry& entry, std::vector<uint8_t>& data, std::string& error)
{
    data.resize(entry.size);
    if (!file || fseeko(file, static_cast<off_t>(entry.offset), SEEK_SET) != 0 ||
        (entry.size && fread(data.data(), 1, entry.size, file) != entry.size)) {
        error = "cannot read the data of \"" + Printable(entry.name) + "\"";
        return false;
    }
    return true;
}

std::string PakReader::Printable(std::string_view name)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up would compare as below 0x20; unsigned, they are
        // copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            out += {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}
