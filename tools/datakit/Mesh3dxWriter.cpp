/*
 * Turns one Mesh into any of four file layouts that share a five-word header. Versions 8 and 16
 * write all group descriptions, then the shared vertex and index arrays; versions 4 and 2 write
 * each group followed by its own slice of both arrays. The component word decides which optional
 * fields appear, except in version 2, whose layout is fixed. Build clears the output first, and on
 * failure leaves the bytes written so far in it.
 */
#include "tools/datakit/Mesh3dxWriter.h"

#include <bit>

#include "core/LittleEndian.h"

namespace {

void U32(std::vector<uint8_t>& out, uint32_t v) { AppendLE32(out, v); }
// The float's bit pattern is stored unchanged, with no numeric conversion.
void F32(std::vector<uint8_t>& out, float v) { AppendLE32(out, std::bit_cast<uint32_t>(v)); }
void Zeros(std::vector<uint8_t>& out, size_t n) { out.insert(out.end(), n, 0); }

void Record(std::vector<uint8_t>& out, const MeshGroup& g)
{
    for (int32_t w : g.record)
        U32(out, static_cast<uint32_t>(w));
}

void Material(std::vector<uint8_t>& out, const MeshGroup& g)
{
    for (float f : g.material)
        F32(out, f);
}

// A 0-padded field of the given width; the name must leave room for its 0.
bool FixedName(std::vector<uint8_t>& out, const std::string& name, size_t width, std::string& error)
{
    // A 128-byte field therefore takes names of up to 127 bytes.
    if (name.size() >= width) {
        error = "texture name too long for a " + std::to_string(width) + "-byte field";
        return false;
    }
    out.insert(out.end(), name.begin(), name.end());
    Zeros(out, width - name.size());
    return true;
}

// The order of the tests is the order of the fields in the file. With all five bits set a vertex
// takes 12 + 12 + 4 + 4 + 8 = 40 bytes; with position and uv alone, 20.
void Vertex(std::vector<uint8_t>& out, uint32_t c, const MeshVertex& v)
{
    if (c & Mesh3dxWriter::kPosition)
        for (float f : v.position)
            F32(out, f);
    if (c & Mesh3dxWriter::kNormal)
        for (float f : v.normal)
            F32(out, f);
    if (c & Mesh3dxWriter::kDiffuse)
        U32(out, v.diffuse);
    if (c & Mesh3dxWriter::kSpecular)
        U32(out, v.specular);
    if (c & Mesh3dxWriter::kUV)
        for (float f : v.uv)
            F32(out, f);
}

// Versions 4 and 8 share this form, in which the texture name fills a fixed 128 bytes whatever its
// length.
bool OldGroupExtras(std::vector<uint8_t>& out, uint32_t c, const MeshGroup& g, std::string& error)
{
    if ((c & Mesh3dxWriter::kTextureName) && !FixedName(out, g.textureName, 128, error))
        return false;
    if (c & Mesh3dxWriter::kTextureKind)
        U32(out, g.kind);
    if (c & Mesh3dxWriter::kTextureFlags)
        U32(out, g.flags);
    return true;
}

bool RangeOf(const Mesh& mesh, const MeshGroup& g, std::string& error)
{
    const auto& r = g.record;
    // Negative values are ruled out before the casts, and the sums are 64-bit so they can't wrap.
    // With 15 vertices, first 10 and count 5 passes because it ends exactly at the end; count 6
    // fails.
    if (r[1] < 0 || r[2] < 0 || r[3] < 0 || r[4] < 0 ||
        static_cast<uint64_t>(r[1]) + static_cast<uint64_t>(r[2]) > mesh.vertices.size() ||
        static_cast<uint64_t>(r[3]) + static_cast<uint64_t>(r[4]) > mesh.indices.size()) {
        error = "group range outside the mesh";
        return false;
    }
    return true;
}

} // namespace

bool Mesh3dxWriter::Build(const Mesh& mesh, uint32_t version, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    const uint32_t c = mesh.components;
    // These 20 bytes are written before the version is checked, so they're in the output even when
    // it is refused.
    U32(out, static_cast<uint32_t>(mesh.groups.size()));
    U32(out, static_cast<uint32_t>(mesh.vertices.size()));
    U32(out, static_cast<uint32_t>(mesh.indices.size()));
    U32(out, version);
    U32(out, c);

    switch (version) {
    case 16:
    case 8:
        for (const MeshGroup& g : mesh.groups) {
            Record(out, g);
            if (version == 16) {
                if (c & kTextureName) {
                    // Version 16 stores the name's length and then its bare bytes, with no padding
                    // or terminating zero.
                    U32(out, static_cast<uint32_t>(g.textureName.size()));
                    out.insert(out.end(), g.textureName.begin(), g.textureName.end());
                }
                if (c & kTextureKind)
                    U32(out, g.kind);
                if (c & kTextureFlags)
                    U32(out, g.flags);
            } else if (!OldGroupExtras(out, c, g, error)) {
                return false;
            }
            if (c & kMaterial)
                Material(out, g);
        }
        for (const MeshVertex& v : mesh.vertices)
            Vertex(out, c, v);
        // A mesh without indices ends after its vertices; in version 16 the index size word is
        // left out too.
        if (!mesh.indices.empty()) {
            // Only version 16 has the size word, and only the value 1 selects two-byte indices.
            // Version 8 always uses four bytes.
            const bool narrow = version == 16 && mesh.indexSize == 1;
            if (version == 16)
                U32(out, mesh.indexSize);
            for (uint32_t i : mesh.indices) {
                if (narrow)
                    AppendLE16(out, static_cast<uint16_t>(i));
                else
                    U32(out, i);
            }
        }
        return true;
    case 4:
        for (const MeshGroup& g : mesh.groups) {
            // The optional fields come before the record here, but after it in version 8. The
            // range check must pass before the loops below index the mesh arrays.
            if (!OldGroupExtras(out, c, g, error) || !RangeOf(mesh, g, error))
                return false;
            Record(out, g);
            if (c & kMaterial)
                Material(out, g);
            for (int32_t k = 0; k < g.record[2]; ++k)
                Vertex(out, c, mesh.vertices[static_cast<size_t>(g.record[1] + k)]);
            // Index values are copied unchanged: they count from the group's first vertex, so they
            // still fit the slice just written.
            for (int32_t k = 0; k < g.record[4]; ++k)
                U32(out, mesh.indices[static_cast<size_t>(g.record[3] + k)]);
        }
        return true;
    case 2:
        for (const MeshGroup& g : mesh.groups) {
            // The component word isn't consulted in this version, so the name, colours and every
            // vertex field are written even if its bits are clear.
            if (!RangeOf(mesh, g, error) || !FixedName(out, g.textureName, 512, error))
                return false;
            // diffuse, ambient and specular rgb, then a triple nobody reads
            for (int block = 0; block < 4; ++block) {
                Zeros(out, 12);
                // Stepping by 4 but taking 3 skips each alpha: block 1 reads material[4] to
                // material[6]. Each block is 12 zero bytes plus 12 bytes of floats, 96 bytes for
                // the four.
                for (int k = 0; k < 3; ++k)
                    F32(out, block < 3 ? g.material[static_cast<size_t>(block * 4 + k)] : 0.0f);
            }
            // Order in the file: cull mode, primitive type, vertex count, index count.
            U32(out, static_cast<uint32_t>(g.record[7]));
            U32(out, static_cast<uint32_t>(g.record[6]));
            U32(out, static_cast<uint32_t>(g.record[2]));
            U32(out, static_cast<uint32_t>(g.record[4]));
            for (int32_t k = 0; k < g.record[2]; ++k) {
                const MeshVertex& v = mesh.vertices[static_cast<size_t>(g.record[1] + k)];
                // The zero gaps are part of the layout and bring each vertex to 72 bytes.
                Zeros(out, 12);
                for (float f : v.position)
                    F32(out, f);
                Zeros(out, 12);
                for (float f : v.normal)
                    F32(out, f);
                U32(out, v.diffuse);
                U32(out, v.specular);
                Zeros(out, 8);
                for (float f : v.uv)
                    F32(out, f);
            }
            for (int32_t k = 0; k < g.record[4]; ++k)
                U32(out, mesh.indices[static_cast<size_t>(g.record[3] + k)]);
        }
        return true;
    default:
        error = "unknown .3dx version " + std::to_string(version);
        return false;
    }
}
