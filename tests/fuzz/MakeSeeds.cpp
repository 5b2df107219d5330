// Writes the seed corpora of the fuzz targets with the data writers:
//   fuzz_seeds FOLDER   makes FOLDER/<target>/<seed> for every target, the same bytes every run.
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/LittleEndian.h"
#include "ui/screens/Screen.h"

#include "platform/protect/WinCrypt.h"
#include "tests/fuzz/FuzzProtectKey.h"
#include "tests/fuzz/SlidingBlockBody.h"
#include "tests/support/PictureGoldens.h"
#include "tools/datakit/CharsetWriter.h"
#include "tools/datakit/ClickScoreWriter.h"
#include "tools/datakit/ConstructionWriter.h"
#include "tools/datakit/GlyphWriter.h"
#include "tools/datakit/HiddenObjectsViewWriter.h"
#include "tools/datakit/HudFileWriter.h"
#include "tools/datakit/JpegWriter.h"
#include "tools/datakit/LevelFileWriter.h"
#include "tools/datakit/MenuDialogWriter.h"
#include "tools/datakit/Mesh3dxWriter.h"
#include "tools/datakit/ObjWriter.h"
#include "tools/datakit/OptionsFileWriter.h"
#include "tools/datakit/OverlayWriter.h"
#include "tools/datakit/PakWriter.h"
#include "tools/datakit/Picture.h"
#include "tools/datakit/PngWriter.h"
#include "tools/datakit/ProfileFileWriter.h"
#include "tools/datakit/RawWriter.h"
#include "tools/datakit/SceneDescriptionWriter.h"
#include "tools/datakit/SettingsTextWriter.h"
#include "tools/datakit/StringsFileWriter.h"
#include "tools/datakit/SwitchFileWriter.h"
#include "tools/datakit/TgaWriter.h"
#include "tools/datakit/TilePuzzleWriter.h"
#include "tools/datakit/TutorialTableWriter.h"
#include "tools/datakit/WavWriter.h"
#include "tools/demodata/DemoData.h"
#include "tools/demodata/DemoLevels.h"
#include "tools/demodata/EngineProfile.h"

namespace {

namespace fs = std::filesystem;

// Blocks of colour with a gradient over them, so that both runs and changes occur.
Picture Drawing(uint32_t width, uint32_t height, uint32_t channels)
{
    // Each channel is one step further in the cycle of 0, 100 and 200, so the blocks are coloured
    // and not grey. In an 8 x 8 drawing the point (5, 7) lies right of the middle: channel 0 gets
    // (1 + 1 + 0) % 3 = 2, hence 200 + 21 = 221. In tall pictures the sum passes 255 and the cast
    // wraps it.
    return Picture::Make(width, height, channels, [=](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        const uint32_t block = (x / 4 + y / 4 + c) % 3;
        return static_cast<uint8_t>(block * 100 + (x > width / 2 ? y * 3 : 0));
    });
}

// Set by Save and Checked, which report a failure and let the run go on, so that one run shows as
// many problems as it can. main reads it at the very end to choose the exit code.
bool g_failed = false;

// Writes one seed under its target's folder. Seeds with the same folder and name overwrite each
// other, so names must differ within a target. Empty bytes still make a file, of length zero.
void Save(const fs::path& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    // The error code keeps this call from throwing. If the folder can't be made, the stream below
    // doesn't open, and the failure is reported there with the seed's name.
    fs::create_directories(folder, ec);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "fuzz_seeds: cannot write %s\n", (folder / name).string().c_str());
        g_failed = true;
    }
}

// The text is taken by reference on purpose. Callers pass the Build call and the error string it
// fills as arguments of the same call, in no fixed order of evaluation; a reference still shows
// what Build wrote, where a copy could have been made before it ran.
void Checked(bool built, const std::string& error)
{
    if (!built) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
        g_failed = true;
    }
}

// Like the helpers for the other formats below, it returns whatever the writer left in the buffer
// even when the build failed. The seed may then be saved, but g_failed already makes the run end
// with an error.
std::vector<uint8_t> Tga(const Picture& p, bool rle)
{
    std::vector<uint8_t> out;
    std::string error;
    Checked(TgaWriter::Build(p, rle, out, error), error);
    return out;
}

std::vector<uint8_t> Png(const Picture& p, PngWriterOptions options = {})
{
    std::vector<uint8_t> out;
    std::string error;
    Checked(PngWriter::Build(p, options, out, error), error);
    return out;
}

std::vector<uint8_t> Jpeg(const Picture& p, JpegWriterOptions options = {})
{
    std::vector<uint8_t> out;
    std::string error;
    Checked(JpegWriter::Build(p, options, out, error), error);
    return out;
}

PngWriterOptions PngOptions(uint32_t depth, bool palette, bool interlaced, int filter)
{
    PngWriterOptions o;
    o.bitDepth = depth;
    o.palette = palette;
    o.interlaced = interlaced;
    o.filter = filter;
    return o;
}

// Two groups with every component, so that each version's whole layout is exercised.
Mesh SeedMesh(uint32_t indexSize)
{
    // The mask says which components the file carries. Components named here but not filled below,
    // such as the diffuse and specular colours, go out with the defaults of MeshVertex and
    // MeshGroup.
    Mesh mesh;
    mesh.components = Mesh3dxWriter::kPosition | Mesh3dxWriter::kNormal | Mesh3dxWriter::kDiffuse |
                      Mesh3dxWriter::kSpecular | Mesh3dxWriter::kUV | Mesh3dxWriter::kMaterial |
                      Mesh3dxWriter::kTextureName | Mesh3dxWriter::kTextureKind | Mesh3dxWriter::kTextureFlags;
    for (uint32_t v = 0; v < 7; ++v) {
        MeshVertex m;
        m.position = {float(v), float(v) * 0.5f, 0.0f};
        m.normal = {0.0f, 0.0f, 1.0f};
        m.uv = {float(v) / 7.0f, 0.5f};
        mesh.vertices.push_back(m);
    }
    // The records split the shared arrays between the groups: 0, 3, 0, 3 stands for three vertices
    // and three indices from the start, and 3, 4, 3, 6 in the second for vertices 3 to 6 and
    // indices 3 to 8. Together they use up the 7 vertices and 9 indices, so a change to either
    // array needs the records changed too.
    MeshGroup a;
    a.record = {0, 0, 3, 0, 3, 1, 1, 0};
    a.textureName = "textures/a.png";
    // The second group gets no texture name, so the name component occurs both filled and empty in
    // one file.
    MeshGroup b;
    b.record = {1, 3, 4, 3, 6, 2, 1, 0};
    mesh.groups = {a, b};
    // The second group's six indices run from 0 to 3 for its four vertices, so they count from the
    // group's own first vertex and not from the start of the vertex array.
    mesh.indices = {0, 1, 2, 0, 1, 2, 0, 2, 3};
    // A selector and not a number of bytes: the callers pass 1 for the seed with 16-bit indices
    // and 0 for the one with 32-bit indices.
    mesh.indexSize = indexSize;
    return mesh;
}

std::vector<uint8_t> Mesh3dx(const Mesh& mesh, uint32_t version)
{
    std::vector<uint8_t> out;
    std::string error;
    Checked(Mesh3dxWriter::Build(mesh, version, out, error), error);
    return out;
}

// Two groups, quads and triangles, texture coordinates of two and three values, and lines the
// reader skips.
ObjWriter SeedObj(std::u16string_view banner)
{
    // The banner is the one thing that varies between callers; the lines after it are the same for
    // each seed. The encoding is chosen later, in Obj, so one description serves the UTF-16 and
    // the 8-bit files.
    ObjWriter w(banner);
    w.Line(u"mtllib ./seed.mtl");
    w.Group(u"Square");
    w.Position(0, 0, 0);
    w.Position(1, 0, 0);
    w.Position(1, 1, 0);
    w.Position(0, 1, 0);
    w.TexCoord(0, 0);
    w.TexCoord(1, 0, 0);
    w.TexCoord(1, 1);
    w.TexCoord(0, 1, 0);
    // Written as a plain line, since a normal is among the things the reader passes over. It also
    // gives the last face, which refers to normal 1, something to point at.
    w.Line(u"vn 0 0 1");
    w.UseMaterial(u"textures/a.png");
    w.Face({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    // A group line with two names, which is why it is written by hand and not through Group.
    w.Line(u"g _ Triangle");
    // The three heights try different spellings of a number: a plain fraction, a small negative
    // value and a very large one.
    w.Position(2, 2, 1.5f);
    w.Position(3, 2, -1e-3f);
    w.Position(2, 3, 1e10f);
    w.TexCoord(0.5f, 0.5f, 0);
    w.TexCoord(0.25f, 0.75f, 0);
    w.TexCoord(0.75f, 0.25f, 0);
    w.UseMaterial(u"b.jpg");
    // OBJ numbers positions and texture coordinates from 1 and through the whole file, not per
    // group. The square used up 1 to 4, so the triangle's corners are 5, 6 and 7.
    w.Face({{5, 5}, {6, 6}, {7, 7}});
    // The same triangle again with a normal in each corner, so that the form with three numbers
    // per corner is read as well.
    w.Line(u"f 5/5/1 6/6/1 7/7/1");
    return w;
}

std::vector<uint8_t> Obj(const ObjWriter& w, ObjWriter::Encoding encoding)
{
    std::vector<uint8_t> out;
    std::string error;
    Checked(w.Build(encoding, out, error), error);
    return out;
}

std::vector<uint8_t> Wav(const WavWriter& writer)
{
    std::vector<uint8_t> out;
    std::string error;
    Checked(writer.Build(out, error), error);
    return out;
}

// A few periods of a square wave, so that the samples are not all alike.
std::vector<int16_t> Samples(size_t count)
{
    // The sign changes every 8 samples, which makes a period of 16. The 64 samples of the mono
    // seed hold four periods and the 32 of the data-first seed two.
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = (i / 8) % 2 ? 12000 : -12000;
    return samples;
}

JpegWriterOptions JpegOptions(bool progressive, bool fullChroma, int quality)
{
    JpegWriterOptions o;
    o.progressive = progressive;
    o.fullChroma = fullChroma;
    o.quality = quality;
    return o;
}

// The demo's own files, as the targets read them: a group byte (the file's element count, as its
// meshes have a group an element), then the file after its RawHeader.
void AddDemoSeeds(const fs::path& root)
{
    DemoData demo;
    std::string error;
    // The virgin profile in the archive is the one the game itself writes, in a folder of its own.
    const fs::path work = root / "demodata-work";
    // The second step runs only if the first succeeded, and both report through the same string.
    // The result is kept until the folder is gone, so that a failed build leaves no work folder
    // among the seed folders either.
    const bool built = demo.Build(work, error) && WriteDemoWithEngineProfile(demo, work, error);
    std::error_code ignored;
    fs::remove_all(work, ignored);
    Checked(built, error);
    if (!built)
        return;
    // An entry's bytes after its header: the version, the signature's length and the signature.
    const auto body = [&](const std::string& entry) -> std::vector<uint8_t> {
        // The signature's length is a 32-bit number at offset 2, so the body starts at 6 plus that
        // length: a signature of 20 bytes puts it at 26. A header of 0 stands for an entry that is
        // absent or shorter than those 6 bytes.
        const std::vector<uint8_t>* file = demo.Archive().Find(entry);
        const size_t header = file && file->size() >= 6 ? 6 + size_t{ReadLE32(&(*file)[2])} : 0;
        // Four bytes beyond the header are demanded because save reads the element count from the
        // start of the body. The check also keeps a stated length larger than the entry from
        // moving the start past its end.
        if (!header || file->size() < header + 4) {
            Checked(false, "the demo has no " + entry);
            return {};
        }
        return {file->begin() + static_cast<std::ptrdiff_t>(header), file->end()};
    };
    // Puts the group byte in front of an entry's body and saves the result. It relies on the body
    // beginning with its element count, so the profile, which has no group byte, doesn't go
    // through here.
    const auto save = [&](const std::string& target, const std::string& entry, const std::string& name) {
        const std::vector<uint8_t> file = body(entry);
        // Already reported by body, so the other entries are still tried.
        if (file.empty())
            return;
        // The count has 32 bits and the group byte 8, so it is held at 255: a file of 300 elements
        // gets 255, where a plain cast would give 44.
        std::vector<uint8_t> seed{static_cast<uint8_t>(std::min<uint32_t>(ReadLE32(file.data()), 255))};
        seed.insert(seed.end(), file.begin(), file.end());
        Save(root / target, name, seed);
    };
    // The index in DEMO_LEVEL_KINDS is also the number in the entry's name, so the kinds must stay
    // in the order of the archive's levels. Each level goes to the target for the part common to
    // all levels and to the one for its own kind.
    for (size_t i = 0; i < DEMO_LEVEL_KINDS.size(); ++i) {
        const std::string entry = "_raw.full.Win32/_level_" + std::to_string(i) + ".raw";
        const std::string name = "demo-level-" + std::to_string(i);
        if (DEMO_LEVEL_KINDS[i] == SCREEN_LEVEL_HIDDEN_OBJECTS) {
            save("level", entry, name);
            save("holevel", entry, name);
        } else {
            save("level", entry, name);
            // The sliding-block target is the fallback and not a tested case: a kind added to the
            // demo without a branch here would land in its corpus.
            save(DEMO_LEVEL_KINDS[i] == SCREEN_LEVEL_CLICK_SCORE   ? "clickscore"
                 : DEMO_LEVEL_KINDS[i] == SCREEN_LEVEL_TILE_PUZZLE ? "tilelevel"
                                                                   : "slidinglevel",
                 entry, name);
        }
    }
    save("tooltip", "_raw.full.Win32/_tooltip_0.raw", "demo-tooltip-0");
    for (int menu = 0; menu < 2; ++menu)
        save("menu", "_raw.full.Win32/_menu_" + std::to_string(menu) + ".raw", "demo-menu-" + std::to_string(menu));
    // Of another construction than the profile target's, so it also tries the totals' refusals.
    if (const std::vector<uint8_t> profile = body("_raw.full.Win32/_profile.full.raw"); !profile.empty())
        Save(root / "profile", "demo-virgin", profile);
}

} // namespace

// Returns 2 for wrong arguments, 1 if something could not be built or written, and 0 once the
// corpora are complete. The blocks below are mostly independent, but some share data made further
// up: plainPng, plainJpeg, definition and layered.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const fs::path root = argv[1];

    // Fonts: a glyph table and a charset on a 16 x 16 grid, and the DejaVu face when it is there.
    {
        std::vector<GlyphRect> grid(256);
        // Cell i stands in column i % 16 and row i / 16, in texture units from 0 to 1. Cell 17
        // starts at 0.0625 in both directions and ends at 0.125; cell 255 ends exactly at 1.
        for (size_t i = 0; i < grid.size(); ++i) {
            const float u = float(i % 16) / 16, v = float(i / 16) / 16;
            grid[i] = {u, v, u + 1.0f / 16, v + 1.0f / 16};
        }
        const GlyphHeader header{16, {0, 0, 0}, 256.0f, 256.0f};
        std::vector<uint8_t> out;
        std::string error;
        Checked(GlyphWriter::Build(grid, header, out, error), error);
        Save(root / "glyph", "grid", out);
        std::vector<CharsetWriterPage> pages(2);
        // The first page has the codes 0 to 39 and the second 0x400 to 0x427, so the ranges are
        // apart and a lookup has to pick the right page. Both pages use the same 256 cells, far
        // more than the 40 codes.
        for (size_t p = 0; p < pages.size(); ++p) {
            pages[p].mask = p ? 2 : 0x1F;
            for (char16_t c = 0; c < 40; ++c)
                pages[p].codes.push_back(static_cast<char16_t>(0x400 * p + c));
            pages[p].rects = grid;
            pages[p].header = header;
        }
        Checked(CharsetWriter::Build(pages, 2, out, error), error);
        Save(root / "charset", "two-pages", out);
        // The first page is kept with its mask and cells but loses its codes, which gives a page
        // that lists no characters.
        pages.resize(1);
        pages[0].codes.clear();
        Checked(CharsetWriter::Build(pages, 0, out, error), error);
        Save(root / "charset", "one-page", out);
        // The font belongs to the machine and may be missing. The stream then yields no bytes, the
        // seed is left out and the run still counts as good; the folder is made either way, so
        // that the target finds its corpus.
        std::ifstream face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        // The extra brackets around the first iterator are needed: without them the line would
        // declare a function named ttf.
        const std::vector<uint8_t> ttf((std::istreambuf_iterator<char>(face)), std::istreambuf_iterator<char>());
        fs::create_directories(root / "ttf");
        if (!ttf.empty())
            Save(root / "ttf", "dejavu-sans", ttf);
    }

    const fs::path tga = root / "tga";
    Save(tga, "2x2", golden::kTga2x2);
    Save(tga, "2x2-rle", golden::kTgaRle2x2);
    Save(tga, "128-rle", golden::kTgaRle128);
    Save(tga, "8x8-24", Tga(Drawing(8, 8, 3), false));
    Save(tga, "16x8-32-rle", Tga(Drawing(16, 8, 4), true));

    const fs::path png = root / "png";
    // Kept in a variable because the archive seeds below pack this picture again, once whole and
    // once cut in two.
    const std::vector<uint8_t> plainPng = Png(Drawing(8, 8, 3));
    Save(png, "rgb", plainPng);
    Save(png, "rgba-filters", Png(Drawing(9, 7, 4), PngOptions(8, false, false, -1)));
    // A 4-bit palette has room for 16 colours, and this drawing has 10: three plain blocks, and
    // seven more from rows 1 to 7 of the gradient on the right. A larger drawing could have too
    // many.
    Save(png, "palette", Png(Drawing(8, 8, 3), PngOptions(4, true, false, 0)));
    // The fourth channel makes the difference here. A PNG palette holds only red, green and blue,
    // so alpha has to travel in a tRNS chunk beside it.
    Save(png, "palette-trns", Png(Drawing(8, 8, 4), PngOptions(8, true, false, 1)));
    Save(png, "16bit", Png(Drawing(5, 5, 4), PngOptions(16, false, false, 4)));
    // Neither side is a multiple of 8, so the interlacing passes have uneven sizes: the first
    // takes columns 0 and 8 of rows 0 and 8, which is 2 x 2 pixels.
    Save(png, "interlaced", Png(Drawing(11, 9, 3), PngOptions(8, false, true, -1)));
    // Thirteen pixels of one bit fill one byte and five bits of the next, so each row ends with
    // three unused bits.
    Save(png, "grey-1bit", Png(Drawing(13, 3, 1), PngOptions(1, false, false, 2)));
    Save(png, "grey-alpha", Png(Drawing(6, 6, 2), PngOptions(8, false, false, 3)));

    const fs::path jpeg = root / "jpeg";
    const std::vector<uint8_t> plainJpeg = Jpeg(Drawing(16, 16, 3), JpegOptions(false, true, 90));
    Save(jpeg, "baseline", plainJpeg);
    Save(jpeg, "progressive", Jpeg(Drawing(16, 16, 3), JpegOptions(true, true, 80)));
    Save(jpeg, "subsampled", Jpeg(Drawing(24, 16, 3), JpegOptions(false, false, 75)));
    Save(jpeg, "grey", Jpeg(Drawing(8, 8, 1), JpegOptions(false, true, 90)));

    // Only the size of a RAW picture can be wrong, and a seed of the one right size (192 KB) would
    // slow every run down to its copy: small seeds only. The unit tests load whole ones.
    const fs::path raw = root / "raw";
    {
        std::vector<uint8_t> out;
        std::string error;
        Checked(RawWriter::Build(Drawing(256, 256, 3), out, error), error);
        // One full row: 256 pixels of three bytes, 768 in all, so the data ends on a pixel and on
        // a row.
        Save(raw, "row", std::vector<uint8_t>(out.begin(), out.begin() + 256 * 3));
        // 1000 bytes are 333 pixels and one byte more, so this one ends inside a pixel and inside
        // the second row.
        Save(raw, "short", std::vector<uint8_t>(out.begin(), out.begin() + 1000));
    }

    const fs::path mesh = root / "mesh";
    // The same mesh goes through each version the seeds cover, so the files differ in layout and
    // not in content.
    Save(mesh, "v16-16bit", Mesh3dx(SeedMesh(1), 16));
    Save(mesh, "v16-32bit", Mesh3dx(SeedMesh(0), 16));
    Save(mesh, "v8", Mesh3dx(SeedMesh(0), 8));
    Save(mesh, "v4", Mesh3dx(SeedMesh(0), 4));
    Save(mesh, "v2", Mesh3dx(SeedMesh(0), 2));
    {
        // Only the mask is narrowed; the vertices and groups keep the rest of their values. This
        // covers the other end from the full mesh, a file with a single component.
        Mesh positions = SeedMesh(1);
        positions.components = Mesh3dxWriter::kPosition;
        Save(mesh, "v16-positions", Mesh3dx(positions, 16));
    }

    const fs::path obj = root / "obj";
    Save(obj, "utf16", Obj(SeedObj(ObjWriter::kCinemaBanner), ObjWriter::Encoding::Utf16LE));
    Save(obj, "utf16-mark", Obj(SeedObj(ObjWriter::kExporterBanner), ObjWriter::Encoding::Utf16LEWithMark));
    Save(obj, "8bit", Obj(SeedObj(ObjWriter::kCinemaBanner), ObjWriter::Encoding::Bytes));

    const fs::path pak = root / "pak";
    {
        PakWriter writer;
        writer.Add("a.tga", golden::kTga2x2);
        writer.Add("b.png", plainPng);
        writer.Add("c.jpg", plainJpeg);
        writer.Add("settings.txt", std::string_view("[WORLD]\nKEY = 1\n"));
        std::vector<uint8_t> archive;
        std::string error;
        Checked(writer.Build(archive, error), error);
        Save(pak, "pictures", archive);

        // An entry cut short, with the rest of its picture after it.
        std::vector<uint8_t> cut;
        // The entry states half the picture's size and the next line puts the other half right
        // behind it. A picture of 101 bytes gives an entry of 50 with 51 after it. A reader that
        // ran past the entry would find a whole valid picture, and the overrun would go unnoticed
        // as a success.
        PakWriter::AppendRawEntry(cut, "textures/e.png", plainPng.data(), static_cast<uint32_t>(plainPng.size() / 2));
        cut.insert(cut.end(), plainPng.begin() + static_cast<std::ptrdiff_t>(plainPng.size() / 2), plainPng.end());
        Save(pak, "cut-entry", cut);
    }

    const fs::path wav = root / "wav";
    {
        WavWriter mono(WavFormat::Pcm(1, 22050, 16));
        mono.SetSamples16(Samples(64));
        Save(wav, "mono16", Wav(mono));

        WavWriter stereo(WavFormat::Pcm(2, 11025, 8));
        stereo.SetData(std::vector<uint8_t>(48, 0x90));
        // The chunk is 15 bytes long, an odd number. RIFF keeps chunks on even offsets with a pad
        // byte that the size doesn't count, and a reader that forgets it looks for the next chunk
        // one byte too early.
        stereo.AddChunk("LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 0});
        Save(wav, "stereo8-list", Wav(stereo));

        // With the samples ahead of the format, a reader can't rely on knowing the format by the
        // time it meets the data, and has to remember where the data was.
        WavWriter dataFirst(WavFormat::Pcm(2, 44100, 16));
        dataFirst.SetSamples16(Samples(32));
        dataFirst.SetDataFirst(true);
        Save(wav, "data-first", Wav(dataFirst));

        WavFormat adpcm = WavFormat::Pcm(1, 22050, 4);
        // Pcm sets the fields up for plain samples, so the tag, the block size and the extra bytes
        // are replaced afterwards. The extra bytes are what cbSize counts, and they give the
        // target's loop over FormatExtra something to read.
        adpcm.formatTag = 2;
        adpcm.blockAlign = 256;
        adpcm.extra = {0xF4, 0x01, 0x07, 0x00, 0x00, 0x01, 0x00, 0x00};
        WavWriter extra(adpcm);
        // 256 bytes, exactly one block of the size set above.
        extra.SetData(std::vector<uint8_t>(256, 0x11));
        Save(wav, "adpcm-extra", Wav(extra));

        // The data chunk claims more than the file holds.
        std::vector<uint8_t> cut = Wav(mono);
        // The mono seed holds 64 samples of two bytes, 128 in all. Cutting 40 off the end leaves
        // 88, while the chunk's header still says 128.
        cut.resize(cut.size() - 40);
        Save(wav, "data-cut", cut);
    }

    const fs::path strings = root / "strings";
    {
        std::vector<uint8_t> out;
        std::string error;
        // The third string is split in two literals because a hexadecimal escape takes in the hex
        // digits that follow: joined, the d of the second part would become part of the escape
        // before it.
        Checked(StringsFileWriter::Build({"", "Tarvimond",
                                          "Cr\xC3\xA9"
                                          "dits|line",
                                          "#page\\L=1\\"},
                                         out, error),
                error);
        Save(strings, "plain", out);
        FontCodeMap codes;
        for (char16_t c = 32; c < 256; ++c)
            codes[c] = c;
        // One character outside the plain range, with a code that differs from its own value, so
        // that a mix-up of character and code would show. The first indexed string below contains
        // it, written as UTF-8.
        codes[u'\u0416'] = 0x0105;
        Checked(StringsFileWriter::BuildIndexed({"a \xD0\x96", "b"}, codes, out, error), error);
        Save(strings, "indexed", out);
        Checked(StringsFileWriter::BuildSymbols(codes, out, error), error);
        Save(strings, "symbols", out);
    }

    // Level bodies: one arrow element of group 1, two views with actions and an exit, then the two
    // profile records of a level in the arrows phase; and the same common part alone.
    const fs::path level = root / "level";
    {
        LayeredDefinition definition;
        definition.elements = {{0, 1, 0x03, 4, {10, 10, 0}, 5}, {0, 6, 0x03, -1, {50, 50, 0}, 20}};
        LevelCommonPart part;
        part.exits = {{1, 0}};
        part.views.resize(2);
        for (LevelViewCommon& view : part.views)
            view.exitSounds = {0};
        part.views[0].entry = {3, 1, 0, 0};
        part.views[0].entryActions[0] = {ElementReference(false, 0, 0)};
        part.views[0].entryActions[5] = {0};
        part.views[0].leaveActions[2] = {ActionPair(1, 0)};
        part.views[0].ambient[0] = {1.0f, 2.0f, 0, 1};
        // The body starts with the group byte, and the writers then append in the order in which
        // the file is read: the layered definition first, the common part after it.
        std::vector<uint8_t> body{2};
        std::string error;
        Checked(SceneDescriptionWriter::AppendLayered(body, definition, error), error);
        Checked(LevelFileWriter::AppendCommon(body, part, error), error);
        // Saved before the records are added. The body then keeps growing, so the second seed is
        // this one plus the records.
        Save(level, "common", body);
        // Record 1: two elements' state, phase 6, view 0, intro -1, one id, flags, V 2 and six texts.
        AppendLE32(body, 2);
        for (int e = 0; e < 2; ++e) {
            AppendLE32(body, 0x03);
            AppendLEFloat(body, 1.0f);
        }
        // In the order of the note above: phase 6, view 0, no intro as all bits set, then a list
        // of one id, which is 7. The fourth word is the length of that list and must agree with
        // the ids after it.
        for (const uint32_t word : {6u, 0u, 0xFFFFFFFFu, 1u, 7u})
            AppendLE32(body, word);
        AppendLE8(body, 0);
        AppendLE8(body, 0);
        // The number of views, as in part.views. The six texts that follow are three for each
        // view, so both have to change together.
        AppendLE32(body, 2);
        for (int t = 0; t < 6; ++t)
            LevelFileWriter::AppendText(body, {});
        // Record 2: no snapshot, two ambient timers, two stars, the second current.
        AppendLE32(body, 0);
        for (int a = 0; a < 2; ++a) {
            AppendLEFloat(body, 0.0f);
            AppendLEFloat(body, 1.0f);
            AppendLE8(body, 0);
        }
        // The count comes before the current star's index, which starts at 0: 1 is the second of
        // two. Each star is then 20 bytes: a place of three floats, a 32-bit word and one more
        // float.
        AppendLE16(body, 2);
        AppendLE16(body, 1);
        for (int star = 0; star < 2; ++star) {
            for (const float f : {50.0f, 50.0f, 0.0f})
                AppendLEFloat(body, f);
            AppendLE32(body, 0x0B);
            AppendLEFloat(body, 0.5f);
        }
        Save(level, "with-records", body);
    }

    const fs::path options = root / "options";
    {
        OptionsFile file;
        file.names = {u"Ann", u"", std::u16string(32, u'z')};
        file.login = u"bob";
        file.email = u"bob@example.test";
        std::vector<uint8_t> out;
        std::string error;
        Checked(OptionsFileWriter::Build(file, out, error), error);
        Save(options, "plain", out);
        // The same file is changed and not built anew, so the names, the login and the address are
        // those of the first seed and the difference lies in these three fields.
        file.olderPassword = u"pw";
        file.language = 40;
        file.musicVolume = 7.0f;
        Checked(OptionsFileWriter::Build(file, out, error), error);
        Save(options, "older", out);
    }

    // Blobs sealed under the protect target's fixed key: no password, a short one and a full one.
    {
        // Must come before the first CryptProtectData call, which would otherwise seal under
        // another key than the target opens with. The folder it returns holds the key, so it is
        // removed after the last blob is sealed.
        const fs::path config = UseFixedProtectKey(fs::temp_directory_path());
        const std::u16string passwords[] = {u"", u"p w", std::u16string(12, u'\u00e9')};
        int n = 0;
        for (const std::u16string& password : passwords) {
            // The password is sealed as UTF-16 units, low byte first and with no terminator: the
            // 12 letters of the last one make 24 bytes, and the empty one makes a blob of length
            // zero.
            std::vector<uint8_t> plain;
            for (const char16_t unit : password)
                AppendLE16(plain, unit);
            DATA_BLOB in{static_cast<DWORD>(plain.size()), plain.data()};
            DATA_BLOB out{};
            // A failure here ends the run at once, unlike a failed writer, so the seeds after this
            // point are not made.
            if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
                std::fprintf(stderr, "fuzz_seeds: cannot seal\n");
                return 1;
            }
            // The output buffer is allocated by CryptProtectData and belongs to the caller. Its
            // bytes are copied into the seed before LocalFree gives it back.
            Save(root / "protect", "sealed-" + std::to_string(n++),
                 std::vector<uint8_t>(out.pbData, out.pbData + out.cbData));
            LocalFree(out.pbData);
        }
        fs::remove_all(config);
    }

    const fs::path switches = root / "switches";
    Save(switches, "demo", SwitchFileWriter::Build(SwitchFile{}));
    Save(switches, "developer", SwitchFileWriter::Build(SwitchFile{2, 1, 1, 1, 0, 1}));

    // Score service replies: the choice byte (odd: a score request; the next bits, the finished
    // games), then the body.
    const fs::path replies = root / "webscoring";
    // The target takes bit 0 as the request and bit 1 + n as game n finished. 0x03 is a score
    // request with game 0 finished, 0x7F one with games 0 to 5, and 0x41 one with game 5 alone;
    // 0x00 is an account request with none.
    const auto reply = [](uint8_t choice, std::string_view body) {
        std::vector<uint8_t> bytes{choice};
        bytes.insert(bytes.end(), body.begin(), body.end());
        return bytes;
    };
    Save(replies, "account-1", reply(0x00, "1"));
    Save(replies, "account-2", reply(0x00, "2"));
    Save(replies, "account-refused", reply(0x00, "-2"));
    Save(replies, "score-accepted", reply(0x03, "1"));
    Save(replies, "score-more", reply(0x7F, "2"));
    Save(replies, "score-refused", reply(0x03, "-3"));
    // The same reply as the accepted one with a line end after it, as a server script may well
    // send.
    Save(replies, "score-newline", reply(0x03, "1\n"));
    Save(replies, "score-page", reply(0x41, "<html>404</html>"));

    // The construction the profile target is made of: 3 levels, 2 tooltips, 40 elements, 5 views.
    const fs::path profile = root / "profile";
    {
        ProfileFile file;
        file.tooltipCount = 2;
        file.elementTotal = 40;
        file.viewTotal = 5;
        // One time for each of the three levels; the list has to match the construction, as have
        // the totals above it.
        file.levelTimes = {ProfileFileTime::Never(), {10.0f, 1, 0}, {}};
        Save(profile, "unstarted", ProfileFileWriter::Build(file));
        // Builds on the unstarted file, so that one must be saved first. Level 2 and view 4 are
        // the highest indexes that three levels and five views allow.
        file.started = 1;
        file.currentLevel = 2;
        file.requestedView = 4;
        file.zoom = 2.0f;
        file.waitingPopupText = 19;
        file.worldParts = {1, 2, 3, 4};
        Save(profile, "started", ProfileFileWriter::Build(file));
    }

    const fs::path tables = root / "tables";
    {
        ConstructionFile file;
        file.levelKinds = {0x4001, 0x4002, 0x4004};
        file.tooltipCount = 1;
        Save(tables, "construction", ConstructionWriter::Build(file, "Tarvimond"));
        // The braces set the ids to zero. Without them the array would hold whatever was in
        // memory, and the seed would differ from run to run.
        std::array<int32_t, TutorialTableWriter::kTexts> ids{};
        Save(tables, "tutorial", TutorialTableWriter::Build(ids, "Tarvimond"));
    }

    const fs::path sounds = root / "sounds";
    {
        std::vector<uint8_t> out;
        std::string error;
        Checked(StringsFileWriter::Build({"sounds/click.wav", "sounds/found.wav", "a\\b.wav"}, out, error), error);
        Save(sounds, "names", out);
    }

    // The HUD's profile parts: frames and time factor bytes, the hint's part, the toolbar's.
    {
        const fs::path hud = root / "hud";
        std::vector<uint8_t> bytes = {40, 0x14};
        HudFileWriter::AppendHintState(bytes, 12.0f, 2);
        ToolbarState toolbar;
        // One fewer than the four items below, so the toolbar has more than it can show at once.
        toolbar.maxVisible = 3;
        toolbar.centre = 1;
        toolbar.items = {{0, 3, 1, 0.0f, 0.0f, 0.0f},
                         {1, 1, 0, 0.5f, 0.0f, 0.0f},
                         {2, 1, 2, 1.0f, 0.0f, 0.0f},
                         {3, 2, 4, 0.2f, 0.0f, 12.0f}};
        HudFileWriter::AppendToolbarState(bytes, toolbar);
        Save(hud, "four-items", bytes);
        std::vector<uint8_t> fresh = {1, 4};
        HudFileWriter::AppendNewGameStates(fresh, 0);
        Save(hud, "new-game", fresh);
    }

    // The screens: a definition of three elements with its state records, and menus.
    LayeredDefinition definition;
    definition.elements = {{0, 1, 0x03, 10, {50, 50, 0}, 20}, {0, 8, 0x43, 11, {0, 0, 0}, 5}, {1, 2, 0x07, -1, {}, 0}};
    // A permutation of the three element indexes, each once, and different from the order in which
    // the elements are listed, so that the two orders can't be confused unnoticed.
    definition.order = {2, 0, 1};
    std::vector<uint8_t> layered;
    {
        std::string error;
        Checked(SceneDescriptionWriter::AppendLayered(layered, definition, error), error);
    }
    const fs::path screens = root / "layered";
    std::vector<uint8_t> records = {3, 0x21};
    records.insert(records.end(), layered.begin(), layered.end());
    // One pair of flags and a float for each of the three elements. The second list, after its own
    // count, has flags alone.
    for (uint32_t flags : {0x07u, 0x13u, 0x0Du}) {
        AppendLE32(records, flags);
        AppendLEFloat(records, 0.5f);
    }
    AppendLE32(records, 3);
    for (uint32_t flags : {0x03u, 0x43u, 0x03u})
        AppendLE32(records, flags);
    Save(screens, "three-elements", records);
    Save(screens, "empty", {0, 0, 0, 0, 0x80, 0x44, 0, 0, 0x40, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});

    const fs::path menus = root / "menu";
    MenuPart menu;
    menu.layers = {{0, 0, 0, 0, 0.0f, 0.0f, 0.0f}, {1, 0, 1, 0, 0.05f, 10.0f, 20.0f}, {2, 1, 1, 0, 0.1f, 30.0f, 40.0f}};
    menu.offsetX = 512.0f;
    menu.offsetY = 384.0f;
    std::vector<uint8_t> body = {3};
    body.insert(body.end(), layered.begin(), layered.end());
    SceneDescriptionWriter::AppendMenu(body, menu);
    Save(menus, "three-layers", body);
    // The group byte stays at 1 although the definition has no element and the menu no layer, so
    // the empty lists are read with a mesh present.
    std::vector<uint8_t> none = {1};
    {
        std::string error;
        Checked(SceneDescriptionWriter::AppendLayered(none, LayeredDefinition{}, error), error);
    }
    SceneDescriptionWriter::AppendMenu(none, MenuPart{});
    Save(menus, "no-layer", none);

    // A hidden-object level: a group byte, then the body of a two-view level whose first view
    // plays two phases of objects, a ghost, a link and a quiz, followed by its profile record.
    {
        LayeredDefinition scene;
        const int32_t types[] = {11, 0, 1, 1, 1, 8, 6};
        // Seven elements in a row, 10 apart, from x = 20 to x = 80. The fourth value goes round
        // through 10, 11 and 12, so several elements share one.
        for (int32_t i = 0; i < 7; ++i)
            scene.elements.push_back({0, types[i], 0x03, 10 + i % 3, {20.0f + 10.0f * i, 50.0f, 0.0f}, 10.0f});
        LevelCommonPart common;
        common.exits = {{6, 1}};
        common.views.resize(2);
        common.views[0].exitSounds = {0};
        common.views[1].exitSounds = {0xFFFF};
        common.views[0].entry = {4, 1, 0, 0};
        std::vector<HoViewPart> views(2);
        // A reference into the vector, which has its full size already. Adding a view after this
        // line could move the elements and leave v dangling.
        HoViewPart& v = views[0];
        v.firstPhase = 0;
        v.link = {ActionPair(4, 0)};
        // The phases form a chain: the view starts with 0, which leads to 1, which leads to 7. The
        // second view starts with 6 and so skips the object phases.
        v.phases[0].nextPhase = 1;
        v.phases[1].shuffle = 1;
        v.phases[1].ghosts = 1;
        v.phases[1].nextPhase = 7;
        v.question = 3;
        // Answers 0 and 2 are filled and 1 is left at its defaults, so there is a gap in the list.
        // The right answer branches to a view and the other one to a level.
        v.answers[0].text = 5;
        v.answers[0].right = 1;
        v.answers[0].branches[0].view = 1;
        v.answers[2].text = 6;
        v.answers[2].branches[1].level = 1;
        views[1].firstPhase = 6;
        std::vector<uint8_t> body;
        std::string error;
        Checked(SceneDescriptionWriter::AppendLayered(body, scene, error), error);
        Checked(LevelFileWriter::AppendCommon(body, common, error), error);
        // One part for each view, in the order of common.views; both lists have two entries, and
        // the count comes from the common part.
        for (const HoViewPart& view : views)
            Checked(HiddenObjectsViewWriter::Append(body, view, error), error);
        const fs::path levels = root / "holevel";
        std::vector<uint8_t> bytes = {0x17};
        bytes.insert(bytes.end(), body.begin(), body.end());
        Save(levels, "two-views", bytes);
        // Its profile record as a new game leaves it: layered state, phase 14, view 0, no intro
        // text or queue, three texts per view, then the link state and nine texts per view.
        AppendLE32(bytes, 7);
        for (int32_t i = 0; i < 7; ++i) {
            AppendLE32(bytes, 0x03);
            AppendLEFloat(bytes, 1.0f);
        }
        for (const uint32_t word : {14u, 0u, 0xFFFFFFFFu, 0u})
            AppendLE32(bytes, word);
        AppendLE8(bytes, 0);
        AppendLE8(bytes, 0);
        AppendLE32(bytes, 2);
        // Two views with three texts each. The loop of 18 further down is the same two views with
        // nine each.
        for (int i = 0; i < 6; ++i)
            LevelFileWriter::AppendText(bytes, ViewTextRecord{});
        AppendLE32(bytes, 0xFFFFFFFFu);
        AppendLE8(bytes, 0);
        AppendLE8(bytes, 1);
        AppendLE32(bytes, 2);
        for (int i = 0; i < 18; ++i)
            LevelFileWriter::AppendText(bytes, ViewTextRecord{});
        Save(levels, "two-views-and-profile", bytes);
    }

    // A click-and-score level: a group byte, then the body of a level of six cells in two kinds
    // (one view free, one in a 3 x 2 grid), followed by its profile records.
    {
        LayeredDefinition scene;
        scene.elements.push_back({0, 11, 0x01, -1, {512.0f, 384.0f, 0.0f}, 0.0f});
        ClickScoreLevelPart part;
        ClickScoreViewPart free;
        // Each cell gets its own element at the same place. The background added above is element
        // 0, so cell c belongs to element c + 1; another element put before the loop would shift
        // this.
        for (int32_t c = 0; c < 6; ++c) {
            const float x = 20.0f + 15.0f * static_cast<float>(c);
            scene.elements.push_back({0, 0, 0x03, -1, {x, 50.0f, 0.0f}, 10.0f});
            part.cells.push_back({c + 1, static_cast<uint8_t>(c != 2), {x, 50.0f, 0.0f}});
            // The first three cells are of kind 0 and the last three of kind 1, indexes into the
            // two kinds below.
            free.cellKinds.push_back(c < 3 ? 0 : 1);
        }
        free.kinds = {{-5, 10, 0, 0.5f, 0.5f, {4, 0, 0, 0}, 0}, {0, -10, 1, 0.0f, 1.0f, {5, 0, 0, 0}, 3}};
        free.nextView = 1;
        free.roundLost = {6, 0, 0, 0};
        free.spawnDelayMin = 0;
        free.spawnCountLimit = 6;
        // Copied once the free view is complete, so the kinds, the cells and the spawn values are
        // the same and the grid fields and the next view are what differs. Three columns by two
        // rows match the six cells.
        ClickScoreViewPart grid = free;
        grid.grid = 1;
        grid.gridColumns = 3;
        grid.gridRows = 2;
        grid.nextView = -1;
        part.views = {free, grid};
        LevelCommonPart common;
        // As many views as the click-and-score part has, since the body holds the common part of
        // each view and its own part in separate places.
        common.views.resize(2);
        std::vector<uint8_t> body = {0x37};
        std::string error;
        Checked(SceneDescriptionWriter::AppendLayered(body, scene, error), error);
        Checked(LevelFileWriter::AppendCommon(body, common, error), error);
        Checked(ClickScoreWriter::AppendPart(body, part, error), error);
        Save(root / "clickscore", "two-views", body);

        // The saved part on the fuzz target's level: no snapshot, the ambient timers, no stars,
        // then six slots (two out), the score, the won flag and the round-lost text.
        for (const uint8_t gridded : {0, 1}) {
            std::vector<uint8_t> saved = {gridded};
            AppendLE32(saved, 0);
            for (int a = 0; a < 2; ++a) {
                AppendLEFloat(saved, 1.0f);
                AppendLEFloat(saved, 40.0f);
                AppendLE8(saved, 0);
            }
            AppendLE16(saved, 0);
            AppendLE16(saved, 0xFFFF);
            ClickScoreSaved slots;
            // One slot for each of the six cells. Those not set below keep their defaults, so
            // slots that are out lie between slots that are not.
            slots.slots.resize(6);
            slots.slots[1] = {2, 0.5f, 2, 1};
            slots.slots[4] = {4, 0.75f, 1, 3};
            slots.score = 15;
            ClickScoreWriter::AppendSaved(saved, slots);
            Save(root / "clickscoresave", gridded ? "grid" : "free", saved);
        }
    }

    // The sliding-block level: its body after a byte of 11 groups, and the same followed by its
    // saved part; the saved part alone for the target that reads it on a fixed level.
    {
        std::vector<uint8_t> bytes = {0x0B};
        // The level and its saved part come from the header that the fuzz targets share, so the
        // seeds stay in step with the level they are read on.
        const std::vector<uint8_t> body = SlidingBlockBody();
        bytes.insert(bytes.end(), body.begin(), body.end());
        Save(root / "slidinglevel", "key-board", bytes);
        const std::vector<uint8_t> saved = SlidingBlockSaved();
        bytes.insert(bytes.end(), saved.begin(), saved.end());
        Save(root / "slidinglevel", "key-board-and-saved", bytes);
        Save(root / "slidingsaved", "start", saved);
    }

    // The tile puzzle: a 3 x 3 board with a blank, its 21 buttons and the four tools it can
    // take, then its saved part; and the saved part alone, after the base's empty record.
    {
        LayeredDefinition scene;
        scene.elements.push_back({0, 11, 0x01, -1, {50.0f, 50.0f, 0.0f}, 50.0f});
        scene.elements.push_back({0, 12, 0x01, -1, {50.0f, 50.0f, 0.0f}, 50.0f});
        TilePuzzleButtons buttons;
        buttons.backgroundElement = 0;
        buttons.boardElement = 1;
        // The 21 buttons follow the two panels, so button i is element 2 + i, from 2 to 22. Its
        // centre is repeated in the button table and must be the place given to the element.
        for (int32_t i = 0; i < 21; ++i) {
            scene.elements.push_back({0, 4, 0x03, -1, {120.0f, 5.0f * i, 0.0f}, 2.0f});
            buttons.elements[static_cast<size_t>(i)] = 2 + i;
            buttons.centres[static_cast<size_t>(i)] = {120.0f, 5.0f * i, 0.0f};
        }
        LevelCommonPart common;
        common.views.resize(1);
        TilePuzzleViewPart view;
        // The tiles are numbered from 0 to 8, so the blank is the last of the nine.
        view.blankTile = 8;
        view.modes = 0x7F;
        view.shuffleMoves = 6;
        view.hintReward = 1;
        view.columnFlags = {0, 1, 0};
        std::vector<uint8_t> body;
        std::string error;
        Checked(SceneDescriptionWriter::AppendLayered(body, scene, error), error);
        Checked(LevelFileWriter::AppendCommon(body, common, error), error);
        TilePuzzleWriter::AppendButtons(body, buttons);
        Checked(TilePuzzleWriter::AppendView(body, view, error), error);
        // 0x17 is 23, the number of elements in the scene: the two panels and the 21 buttons.
        std::vector<uint8_t> bytes = {0x17};
        bytes.insert(bytes.end(), body.begin(), body.end());
        Save(root / "tilelevel", "three-by-three", bytes);
        std::vector<uint8_t> saved;
        AppendLE32(saved, 0);
        // Two ambient timers of nine bytes, each two floats and a flag, all zero. Then come no
        // stars, and 0xFFFF for no current one.
        saved.insert(saved.end(), 18, 0);
        AppendLE16(saved, 0);
        AppendLE16(saved, 0xFFFF);
        TilePuzzleSavedPart part;
        // Cell k holds tile k + 1, and the last cell tile 0. Each tile occurs exactly once, as on
        // a real board, but none is at home, and the blank tile 8 lies in cell 7. The casts are
        // needed because the sums are int and braces refuse to narrow.
        for (uint16_t k = 0; k < 9; ++k)
            part.tiles.push_back(
                {static_cast<uint16_t>((k + 1) % 9), static_cast<uint8_t>(k % 2), static_cast<uint8_t>(k % 4), 0});
        part.selectedCell = 2;
        // One flag for each of the 21 buttons, in the order of the button table.
        part.buttonShown = {1, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0};
        TilePuzzleWriter::AppendSavedPart(saved, part);
        bytes.insert(bytes.end(), saved.begin(), saved.end());
        Save(root / "tilelevel", "three-by-three-and-saved", bytes);
        Save(root / "tilesave", "mixed", saved);
    }

    // The menu dialog: a state byte, an input byte, then the body.
    const fs::path dialogs = root / "menudialog";
    const auto dialog = [&](const std::string& name, uint8_t state, uint8_t input, const MenuDialogFile& file) {
        std::vector<uint8_t> bytes = {state, input};
        const std::vector<uint8_t> body = MenuDialogWriter::BuildBody(file);
        bytes.insert(bytes.end(), body.begin(), body.end());
        Save(dialogs, name, bytes);
    };
    MenuDialogFile items;
    // Each item gets a string of its own, so a mix-up of two items would show. The dialog without
    // strings has -1 in the same places.
    for (size_t i = 0; i < items.itemStrings.size(); ++i)
        items.itemStrings[i] = static_cast<int32_t>(i);
    items.clickSound = 0;
    items.textBorder = 12.0f;
    items.buttonBorder = 10.0f;
    dialog("every-item", 0x37, 120, items);
    dialog("charset-started", 0xFF, 140, items);
    MenuDialogFile missing;
    missing.itemStrings.fill(-1);
    dialog("no-strings", 0x00, 0, missing);
    MenuDialogFile wrong = items;
    // The items are those of the full dialog; only the count written for them is wrong.
    wrong.statedCount = 106;
    dialog("wrong-count", 0x10, 60, wrong);
    // Popup texts: the mode byte, three integers, sixteen page turns, then the text's units.
    const fs::path popups = root / "popup";
    // The layout has fixed sizes up to the text: 1 + 12 + 16 = 29 bytes. The text fills the rest
    // without length or terminator, so the five units of the first seed make a file of 39 bytes.
    const auto popup = [](uint8_t mode, const std::u16string& text) {
        std::vector<uint8_t> bytes = {mode};
        // A small number, a negative one and one that doesn't fit in 16 bits. The cast keeps the
        // bits of -5, which are written as 0xFFFFFFFB.
        for (const int32_t n : {3, -5, 70000})
            AppendLE32(bytes, static_cast<uint32_t>(n));
        for (const uint8_t turn : {0, 0, 1, 1, 1, 0, 0, 0, 2, 0x81, 0x40, 3, 0, 0, 1, 4})
            bytes.push_back(turn);
        for (const char16_t c : text)
            AppendLE16(bytes, c);
        return bytes;
    };
    Save(popups, "three-pages", popup(0, u"A#B#C"));
    Save(popups, "starts-with-a-break", popup(0, u"#A#B"));
    Save(popups, "markup", popup(0, u"\\L=1,S=s.wav\\First page|two lines#\\L=3\\Second#\\S=../x.wav\\Third"));
    // The mode is made of a lowest bit for the charset and a number above it: 2 << 1 is 4, and 3
    // << 1 | 1 is 7, as the shift binds before the or. The texts mix ordinary conversions with
    // ones a formatter must not follow blindly, and the last one ends in a lone percent sign.
    Save(popups, "format", popup(2 << 1, u"%d of %d, %s%n and 100%%#page %d"));
    Save(popups, "charset-format", popup(3 << 1 | 1, u"%d$ of %d#%"));

    // The more-games settings: a part of the game settings, a NUL, the more-games file.
    const fs::path moreGames = root / "moregames";
    const auto moreGamesFile = [](int count) {
        SettingsTextWriter w;
        w.Section("MORE_GAMES");
        w.Key("ENABLE_MORE_GAMES", "1");
        for (int n = 1; n <= count; ++n) {
            // The entries count from 1. The second is switched off and the third points at a local
            // file instead of a web page, so a seed with three or more entries has each of these
            // cases.
            w.Key("MORE_GAMES_" + std::to_string(n) + "_ENABLE", n == 2 ? "0" : "1");
            w.Key("MORE_GAMES_" + std::to_string(n) + "_URL",
                  n == 3 ? "file:///etc/passwd" : "https://example.org/game" + std::to_string(n));
        }
        return w.Text();
    };
    const auto moreGamesSeed = [](const std::string& game, const std::string& file) {
        std::vector<uint8_t> bytes(game.begin(), game.end());
        // The NUL divides the two texts, so the first must not contain one. With no game settings
        // the seed simply begins with it.
        bytes.push_back(0);
        bytes.insert(bytes.end(), file.begin(), file.end());
        return bytes;
    };
    Save(moreGames, "built-in-game-settings", moreGamesSeed("", moreGamesFile(18)));
    {
        SettingsTextWriter game;
        game.Section("MORE_GAMES");
        game.Key("MORE_GAMES_TEXTURE_FILE_NAME_WIN32", "textures.Desktop/more_games.png");
        game.Key("MORE_GAMES_ROW_COUNT", "4");
        game.Key("MORE_GAMES_LINE_COUNT", "8");
        // Far more than the six entries described below, so the reader also has to cope with
        // entries that have no keys.
        game.Key("MORE_GAMES_COUNT", "300");
        for (int n = 1; n <= 6; ++n) {
            game.Key("MORE_GAMES_" + std::to_string(n) + "_ROW", std::to_string(n % 4));
            game.Key("MORE_GAMES_" + std::to_string(n) + "_LINE", std::to_string(n / 4));
            game.Key("MORE_GAMES_" + std::to_string(n) + "_APP_NAME", n == 4 ? "Tarvimond" : "Game");
        }
        Save(moreGames, "300-entries", moreGamesSeed(game.Text(), moreGamesFile(6)));
    }

    // The overlays: a group byte, then the body of a timer (with a profile record after it), a
    // labels file or a tooltip.
    const fs::path timers = root / "timer";
    std::vector<uint8_t> timer = {1};
    timer.insert(timer.end(), layered.begin(), layered.end());
    OverlayWriter::AppendTimer(timer, {900.0f, 40.0f, 0.0f, 32.0f});
    // The state is derived from the definition whose bytes were put in above, so the number of
    // element states agrees with the elements.
    OverlayWriter::AppendTimerState(timer, {OverlayWriter::InitialState(definition), 0.5f, 2, 300.0f});
    Save(timers, "running", timer);

    const fs::path labels = root / "labels";
    LabelsFile labelRecords;
    labelRecords.records = {{0, 20, 512.0f, 384.0f, 0.0f, 2}, {2, 0, 0.0f, 0.0f, 0.0f, 0}, {7, 0, 0.0f, 0.0f, 0.0f, 1}};
    std::vector<uint8_t> label = {3};
    label.insert(label.end(), layered.begin(), layered.end());
    OverlayWriter::AppendLabels(label, labelRecords);
    Save(labels, "three-labels", label);

    const fs::path tooltips = root / "tooltip";
    TooltipFile tooltip;
    tooltip.slide = 220.0f;
    tooltip.triggers = {{1, 0, 7, 10}, {2, 0, 8, -1}, {-1, 0, 0, 3}};
    tooltip.finalText = 12;
    tooltip.setView = {0x0001};
    tooltip.show = {0x000D, 0x8001};
    tooltip.enable = {0x8002};
    tooltip.doneSound = 1;
    tooltip.clickSound = 0;
    std::vector<uint8_t> panel = {0x33};
    panel.insert(panel.end(), layered.begin(), layered.end());
    {
        std::string error;
        Checked(OverlayWriter::AppendTooltip(panel, tooltip, error), error);
    }
    Save(tooltips, "two-entries", panel);

    // Comes last and adds to folders that exist by now. Its names start with "demo-", so they
    // don't replace the seeds made above.
    AddDemoSeeds(root);

    if (g_failed)
        return 1;
    // The mark is written only after a run without failures, so a build can take it as the sign
    // that the corpora were made. The temporary stream closes the file at the end of the line.
    std::ofstream(root / ".made") << "made\n";
    return 0;
}
