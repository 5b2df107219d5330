/*
 * Checks the entries of an archive against each other and reports what does not fit as readable
 * text. Check first gathers the entry names in lower case, then walks each mesh for the textures
 * it names and each layered definition for its element order; other entries are not opened. The
 * walks use a Cursor that tests the remaining length before it moves, so a short entry ends in a
 * problem instead of a read past its end. Problems are appended to the caller's list, and the
 * result tells whether this call added one.
 */
#include "tools/datakit/ArchiveCheck.h"

#include <cstdint>
#include <regex>
#include <set>
#include <string_view>

#include "core/LittleEndian.h"

namespace {

// These bits of a mesh's flags tell which fields are present, and so how many bytes a walk has to
// pass.
constexpr uint32_t POSITION = 0x10000, NORMAL = 0x20000, DIFFUSE = 0x40000, SPECULAR = 0x80000, UV = 0x100000;
constexpr uint32_t MATERIAL = 0x400000, TEXTURE_NAME = 0x800000, TEXTURE_KIND = 0x1000000, TEXTURE_FLAGS = 0x2000000;
constexpr uint64_t RECORD_BYTES = 32, MATERIAL_BYTES = 68;

// A bounded walk over an entry's bytes.
struct Cursor {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;

    // The position never exceeds the size, so the subtraction cannot wrap. Comparing n with the
    // remainder also avoids at + n, which could overflow for a large n from the data.
    bool Has(uint64_t n) const { return n <= bytes.size() - at; }
    bool Skip(uint64_t n)
    {
        if (!Has(n))
            return false;
        at += static_cast<size_t>(n);
        return true;
    }
    bool U16(uint16_t& v)
    {
        if (!Has(2))
            return false;
        v = ReadLE16(&bytes[at]);
        at += 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        if (!Has(4))
            return false;
        v = ReadLE32(&bytes[at]);
        at += 4;
        return true;
    }
    // A field of n bytes, cut at its first 0.
    bool Name(uint64_t n, std::string& name)
    {
        if (!Has(n))
            return false;
        const std::string_view field(reinterpret_cast<const char*>(bytes.data() + at), static_cast<size_t>(n));
        // Without a 0 the whole field is the name. The position moves by n either way.
        name = std::string(field.substr(0, field.find('\0')));
        at += static_cast<size_t>(n);
        return true;
    }
};

// Position, normal and one UV pair give 12 + 12 + 8 = 32 bytes; all five fields give 40.
uint64_t VertexBytes(uint32_t flags)
{
    return 12u * ((flags & POSITION) != 0) + 12u * ((flags & NORMAL) != 0) + 4u * ((flags & DIFFUSE) != 0) +
           4u * ((flags & SPECULAR) != 0) + 8u * ((flags & UV) != 0);
}

// The texture names of a ".3dx" mesh, in group order; false when the file is cut short or of an
// unknown version.
bool MeshTextureNames(const std::vector<uint8_t>& bytes, std::vector<std::string>& names)
{
    Cursor c{bytes};
    uint32_t groups = 0, vertices = 0, indices = 0, version = 0, flags = 0;
    if (!c.U32(groups) || !c.U32(vertices) || !c.U32(indices) || !c.U32(version) || !c.U32(flags))
        return false;
    const uint64_t extras = 4u * ((flags & TEXTURE_KIND) != 0) + 4u * ((flags & TEXTURE_FLAGS) != 0);
    const uint64_t material = (flags & MATERIAL) ? MATERIAL_BYTES : 0;
    // A group takes at least 32 bytes in each known version, so an inflated group count stops at
    // the end of the data.
    for (uint32_t g = 0; g < groups; ++g) {
        std::string name;
        switch (version) {
        case 16: {
            uint32_t length = 0;
            // The order of the tests is the order of the fields: the length must be read before
            // the name it measures.
            if (!c.Skip(RECORD_BYTES) || ((flags & TEXTURE_NAME) && (!c.U32(length) || !c.Name(length, name))) ||
                !c.Skip(extras + material))
                return false;
            break;
        }
        case 8:
            if (!c.Skip(RECORD_BYTES) || ((flags & TEXTURE_NAME) && !c.Name(128, name)) || !c.Skip(extras + material))
                return false;
            break;
        case 4: {
            if (((flags & TEXTURE_NAME) && !c.Name(128, name)) || !c.Skip(extras) || !c.Has(RECORD_BYTES))
                return false;
            // Here the vertices and indices follow their own group, so the two counts in the
            // record are needed to find the next one. The Has test above covers both reads.
            const uint32_t groupVertices = ReadLE32(&bytes[c.at + 8]), groupIndices = ReadLE32(&bytes[c.at + 16]);
            // The sum is formed in 64 bits, so even the largest 32-bit counts cannot wrap round to
            // a small skip.
            if (!c.Skip(RECORD_BYTES + material + uint64_t{groupVertices} * VertexBytes(flags) +
                        uint64_t{groupIndices} * 4))
                return false;
            break;
        }
        case 2: {
            // This version ignores the flags: its name field and the 72 bytes per n are fixed.
            uint32_t cull = 0, type = 0, n = 0, m = 0;
            if (!c.Name(512, name) || !c.Skip(4 * 24) || !c.U32(cull) || !c.U32(type) || !c.U32(n) || !c.U32(m) ||
                !c.Skip(uint64_t{n} * 72 + uint64_t{m} * 4))
                return false;
            break;
        }
        default:
            return false;
        }
        // Groups without a name add an empty string, which keeps the index equal to the group
        // number.
        names.push_back(name);
    }
    return true;
}

// Only ASCII letters change, whatever the locale.
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return out;
}

// Only s is lowered, so end must be given in lower case.
bool EndsWith(std::string_view s, std::string_view end)
{
    return s.size() >= end.size() && Lower(s.substr(s.size() - end.size())) == end;
}

// The element order of a layered scene description: true when its record is whole, with the
// order in out.
bool LayeredOrder(const std::vector<uint8_t>& bytes, std::vector<uint16_t>& order, uint32_t& elements)
{
    Cursor c{bytes};
    uint16_t version = 0;
    uint32_t signature = 0;
    // The value read into signature is the length of the field after it. The final Has covers the
    // whole order, so the reads in the loop cannot fail.
    if (!c.U16(version) || !c.U32(signature) || !c.Skip(signature) || !c.Skip(12) || !c.U32(elements) ||
        !c.Skip(uint64_t{elements} * 29) || !c.Has(uint64_t{elements} * 2))
        return false;
    for (uint32_t i = 0; i < elements; ++i) {
        uint16_t entry = 0;
        c.U16(entry);
        order.push_back(entry);
    }
    return true;
}

} // namespace

bool ArchiveCheck::Check(const std::vector<PakWriterEntry>& entries, std::vector<std::string>& problems)
{
    // The list may already hold problems from earlier checks, so only growth counts.
    const size_t before = problems.size();
    std::set<std::string> names;
    for (const PakWriterEntry& e : entries)
        names.insert(Lower(e.name));
    static const std::regex layered(R"(.*_(menu|level|tooltip|labels|timer)_[0-9]+\.raw)", std::regex::icase);

    for (const PakWriterEntry& e : entries) {
        if (EndsWith(e.name, ".3dx")) {
            std::vector<std::string> textures;
            if (!MeshTextureNames(e.data, textures)) {
                problems.push_back(e.name + ": not a whole .3dx mesh");
                continue;
            }
            for (size_t g = 0; g < textures.size(); ++g)
                if (!textures[g].empty() && !names.contains(Lower(textures[g])))
                    problems.push_back(e.name + ": group " + std::to_string(g) + " names the missing texture \"" +
                                       textures[g] + "\"");
        } else if (std::regex_match(e.name, layered)) {
            std::vector<uint16_t> order;
            uint32_t elements = 0;
            if (!LayeredOrder(e.data, order, elements)) {
                problems.push_back(e.name + ": the layered definition is cut short");
                continue;
            }
            // The walk has succeeded, so the entry's size limits elements and this allocation.
            std::vector<bool> seen(elements, false);
            for (uint16_t entry : order) {
                // As many entries as elements, all in range and none repeated, make a permutation.
                // With three elements, 0, 2, 2 fails on the repeat and 0, 1, 3 on the range.
                if (entry >= elements || seen[entry]) {
                    problems.push_back(e.name + ": the element order is not a permutation of 0.." +
                                       std::to_string(elements) + " - 1");
                    // One message per entry is enough, however many values are wrong.
                    break;
                }
                seen[entry] = true;
            }
        }
    }
    return problems.size() == before;
}
