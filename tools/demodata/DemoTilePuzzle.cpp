/*
 * Paints the level's four pictures in code, lays them out as quads, and packs the pictures, a
 * display mesh, a collision mesh and the level file. One list of quads fixes the numbering: a
 * quad's place in it is also its element's index and the group whose texture corners SetUV
 * rewrites, so quads and elements must grow in step. AddTilePuzzleStrings appends the texts to a
 * language and notes where they start; SetTilePuzzleTutorial and AddDemoTilePuzzle read that
 * start, so the strings have to be appended before either runs.
 */
#include "tools/demodata/DemoTilePuzzle.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "tools/datakit/Mesh3dxWriter.h"
#include "tools/datakit/QuadMesh.h"
#include "tools/datakit/TilePuzzleWriter.h"
#include "tools/demodata/DemoLanguage.h"
#include "tools/demodata/DemoPictures.h"

namespace {

constexpr const char* APP_NAME = "Tarvimond";
constexpr const char* RAW = "_raw.full.Win32/";
constexpr int32_t BT = 4, BG = 11, FG = 12;
constexpr uint32_t SHOWN = 0x01, ACTIVE = 0x02;
constexpr uint16_t MODES = 0x37; // slide, both axes, swap, turn

// The board: 3 x 3 cells of 160 units, the picture 3 x 128 pixels.
constexpr int CELLS = 3;
// Centre and side in scene units: the board covers x 130 to 610 and y 134 to 614. Room() paints
// its frame to fit at half this scale, so moving the board means repainting the frame.
constexpr float BOARD_X = 370.0f, BOARD_Y = 374.0f, BOARD_SIDE = 480.0f;
constexpr uint32_t PICTURE_SIDE = 384, CELL_PIXELS = PICTURE_SIDE / CELLS;
// The buttons: one column at the right, 7 rows of the atlas, 3 states each.
constexpr float BUTTON_X = 800.0f, BUTTON_TOP = 130.0f, BUTTON_STEP = 82.0f, BUTTON_SIDE = 68.0f;
// The atlas has room for 4 columns and 8 rows of 64 pixels; the buttons fill 3 columns and 7 rows,
// and the rest stays unused.
constexpr uint32_t ATLAS_CELL = 64, ATLAS_WIDTH = 256, ATLAS_HEIGHT = 512;

constexpr const char* BACKGROUND = "textures/tiles_room.png";
constexpr const char* BOARD = "textures/tiles_board.png";
constexpr const char* PICTURE = "textures/tiles_picture.png";
constexpr const char* ATLAS = "textures/tiles_buttons.png";

// The order is fixed twice: it indexes TEXTS, and SetTilePuzzleTutorial adds it to 18 to find the
// table entry. A value put in the middle would move each later text to another entry.
enum TileText : int32_t {
    T_INTRO,
    T_STARS,
    T_SWAP,
    T_SLIDE,
    T_SHIFT,
    T_TURN,
    T_FLIP,
    T_SHUFFLE,
    T_PREVIEW,
    T_SOLVE,
    T_COUNT
};

struct Translation {
    const char* en;
    const char* fr;
    const char* ru;
};

// clang-format off
constexpr Translation TEXTS[T_COUNT] = {
    // The title page, then the help.
    {"The tile puzzle|Put the picture together again.|$Solved by hand it gives %d hint (you hold at most %d)."
     "#The numbers of dots and the corner marks show where each tile belongs.",
     "Le taquin|Reconstituez l'image.|$Résolu à la main, il donne %d indice (%d au plus)."
     "#Le nombre de points et les coins marqués montrent où va chaque pièce.",
     "Пятнашки|Соберите картинку снова.|$Решённая самостоятельно, она даёт %d подсказку (не более %d)."
     "#Число точек и метки в углах показывают, где место каждой плитки."},
    {"A star may hide on the board.|$Click it for one more hint.",
     "Une étoile peut se cacher sur le plateau.|$Cliquez-la pour un indice de plus.",
     "На поле может прятаться звезда.|$Нажмите на неё, чтобы получить подсказку."},
    {"Swap: click one tile, then another, and they change places.",
     "Échanger : cliquez une pièce, puis une autre, elles changent de place.",
     "Обмен: нажмите одну плитку, затем другую, и они поменяются местами."},
    {"Slide: click or drag a tile in line with the gap to move it in.",
     "Glisser : cliquez ou tirez une pièce alignée avec le trou.",
     "Сдвиг: нажмите или перетащите плитку рядом с пустой клеткой."},
    {"Shift: drag a row or a column; what leaves one side comes in at the other.",
     "Décaler : tirez une ligne ou une colonne ; ce qui sort d'un côté entre de l'autre.",
     "Прокрутка: тяните ряд или столбец; ушедшее с одного края входит с другого."},
    {"Turn: click a tile to turn it a quarter.",
     "Tourner : cliquez une pièce pour la tourner d'un quart.",
     "Поворот: нажмите плитку, чтобы повернуть её на четверть."},
    {"Flip: click a tile to show its other side.",
     "Retourner : cliquez une pièce pour voir son autre face.",
     "Переворот: нажмите плитку, чтобы увидеть её обратную сторону."},
    {"Shuffle: mix the tiles again.", "Mélanger : brassez de nouveau les pièces.", "Перемешать: смешайте плитки снова."},
    {"Preview: opens with hint %d and shows the finished picture.",
     "Aperçu : s'ouvre avec l'indice %d et montre l'image finie.",
     "Образец: открывается подсказкой %d и показывает готовую картинку."},
    {"Solve: opens with hint %d and puts every tile home.",
     "Résoudre : s'ouvre avec l'indice %d et remet chaque pièce en place.",
     "Решить: открывается подсказкой %d и ставит все плитки на места."},
};
// clang-format on

constexpr Rgb GOLD{226, 182, 72}, GREY{150, 150, 160}, DIM{70, 70, 78}, INK{30, 24, 20};

// A 3 x 3 picture whose tiles show where they belong: a colour each, a mark in their top-left
// corner that shows a turn, dots that count them, and one ring across them all.
Picture PuzzlePicture()
{
    constexpr Rgb PALETTE[CELLS * CELLS] = {{214, 80, 64},  {230, 150, 60}, {232, 206, 80},
                                            {120, 190, 90}, {70, 160, 150}, {70, 120, 200},
                                            {120, 90, 190}, {190, 90, 170}, {150, 150, 150}};
    Canvas canvas(PICTURE_SIDE, PICTURE_SIDE);
    // Cells count row by row from the top left: k = 5 gives column 2 and row 1, so its corner is
    // at (256, 128).
    for (uint32_t k = 0; k < CELLS * CELLS; ++k) {
        const auto x = static_cast<float>(k % CELLS * CELL_PIXELS), y = static_cast<float>(k / CELLS * CELL_PIXELS);
        const float side = static_cast<float>(CELL_PIXELS);
        canvas.Paint(PALETTE[k], 1.0f, Box(x, y, x + side, y + side));
        canvas.Paint(Mix(PALETTE[k], {255, 255, 255}, 0.35f), 1.0f, Box(x + 4, y + 4, x + side - 4, y + side - 4, 6));
        // Two strokes meet at the tile's top-left corner. After a quarter turn they meet at
        // another corner, so a turned tile can be told from an upright one.
        canvas.Paint(INK, 1.0f, Segment(x + 18, y + 16, x + 18, y + 56, 8));
        canvas.Paint(INK, 1.0f, Segment(x + 18, y + 16, x + 50, y + 16, 8));
        // Tile k gets k + 1 dots, five to a row, with the second row 12 pixels above the first.
        // Tile 8 has nine: five below and four above.
        for (uint32_t d = 0; d <= k; ++d)
            canvas.Paint(
                INK, 1.0f,
                Disc(x + 28 + 12.0f * static_cast<float>(d % 5), y + side - 30 + 12.0f * (d / 5 ? -1.0f : 0.0f), 4.5f));
    }
    // Painted after the tiles so that it runs over their edges: a piece of the arc continues on
    // the neighbour only when both tiles are in place.
    const float c = static_cast<float>(PICTURE_SIDE) / 2.0f;
    canvas.Paint({255, 250, 230}, 0.9f, Ring(c, c, 150.0f, 10.0f));
    return canvas.picture;
}

// The room behind the board: a square picture whose top three quarters are the scene, so that
// the mask ring's mapping (position / 1024) meets the background's.
Picture Room()
{
    Canvas canvas(512, 512);
    // The gradient replaces the canvas's whole picture, so it must come before the frame and the
    // panel and have the canvas's size.
    canvas.picture = VerticalGradient(512, 512, {64, 84, 110}, {28, 36, 52});
    // One pixel here is two scene units: the inner box below spans x 124 to 616 and y 112 to 636,
    // just round the board's 130 to 610 and 134 to 614.
    canvas.Paint({90, 64, 44}, 1.0f, Box(50, 44, 320, 330, 8)); // the frame around the board
    canvas.Paint({40, 30, 24}, 1.0f, Box(62, 56, 308, 318, 4));
    // In scene units the panel is x 720 to 900 and y 80 to 700; the button column takes x 766 to
    // 834 and y 96 to 656 of it.
    canvas.Paint({60, 70, 90}, 1.0f, Box(360, 40, 450, 350, 10)); // the buttons' panel
    return canvas.picture;
}

// The board under the tiles: the cells as dark slots, so that the blank shows one.
Picture BoardPicture()
{
    Canvas canvas(PICTURE_SIDE, PICTURE_SIDE);
    canvas.Paint({34, 26, 22}, 1.0f, Box(0, 0, PICTURE_SIDE, PICTURE_SIDE));
    for (uint32_t k = 0; k < CELLS * CELLS; ++k) {
        const auto x = static_cast<float>(k % CELLS * CELL_PIXELS), y = static_cast<float>(k / CELLS * CELL_PIXELS);
        // The margin of 6 on each side leaves a dark bar 12 pixels wide between neighbouring
        // slots.
        canvas.Paint({54, 44, 38}, 1.0f, Box(x + 6, y + 6, x + CELL_PIXELS - 6, y + CELL_PIXELS - 6, 8));
    }
    return canvas.picture;
}

// Row b of the atlas is button b, column s its state: selected (gold rim), selectable (grey rim),
// unavailable or locked (dim, crossed or with a lock).
Picture ButtonAtlas()
{
    Canvas canvas(ATLAS_WIDTH, ATLAS_HEIGHT);
    for (uint32_t b = 0; b < 7; ++b)
        for (uint32_t s = 0; s < 3; ++s) {
            const auto x = static_cast<float>(s * ATLAS_CELL), y = static_cast<float>(b * ATLAS_CELL);
            // Preview and solve (b 5 and 6) are open in state 0 alone, the other buttons in states
            // 0 and 1.
            const bool open = b >= 5 ? s == 0 : s < 2;
            // Only rows 0 to 3 have a grey rim, since they are tools that can be selected. Shuffle
            // (b = 4) is gold in both open states: b = 4, s = 1 gives gold, b = 2, s = 1 grey, and
            // b = 5, s = 1 dim.
            const Rgb rim = b >= 4 ? (open ? GOLD : DIM) : s == 0 ? GOLD : s == 1 ? GREY : DIM;
            const Rgb ink = open ? Rgb{245, 240, 225} : Rgb{110, 110, 118};
            canvas.Paint(rim, 1.0f, Box(x + 2, y + 2, x + 62, y + 62, 10));
            // The face colour comes back in the turn and flip cases, which cut their shapes by
            // painting over them with it; a change here must be made there too.
            canvas.Paint({40, 44, 56}, 1.0f, Box(x + 7, y + 7, x + 57, y + 57, 7));
            const float cx = x + 32, cy = y + 32;
            switch (b) {
            case 0: // slide: an arrow into a slot
                canvas.Paint(ink, 1.0f, Segment(cx - 16, cy, cx + 12, cy, 6));
                canvas.Paint(ink, 1.0f, Segment(cx + 2, cy - 10, cx + 14, cy, 5));
                canvas.Paint(ink, 1.0f, Segment(cx + 2, cy + 10, cx + 14, cy, 5));
                break;
            case 1: // swap: two crossing arrows
                canvas.Paint(ink, 1.0f, Segment(cx - 16, cy - 8, cx + 16, cy - 8, 5));
                canvas.Paint(ink, 1.0f, Segment(cx - 16, cy + 8, cx + 16, cy + 8, 5));
                canvas.Paint(ink, 1.0f, Disc(cx + 16, cy - 8, 5));
                canvas.Paint(ink, 1.0f, Disc(cx - 16, cy + 8, 5));
                break;
            case 2: // turn: a ring with a notch
                canvas.Paint(ink, 1.0f, Ring(cx, cy, 15, 5));
                // Blanks the ring's upper right quarter; the disc then marks the open end at the
                // right.
                canvas.Paint({40, 44, 56}, 1.0f, Box(cx, cy - 20, cx + 20, cy));
                canvas.Paint(ink, 1.0f, Disc(cx + 15, cy, 5));
                break;
            case 3: // flip: half a disc
                canvas.Paint(ink, 1.0f, Disc(cx, cy, 16));
                canvas.Paint({40, 44, 56}, 1.0f, Box(cx, cy - 17, cx + 17, cy + 17));
                break;
            case 4: // shuffle: a zigzag
                canvas.Paint(ink, 1.0f, Segment(cx - 16, cy + 10, cx - 5, cy - 10, 5));
                canvas.Paint(ink, 1.0f, Segment(cx - 5, cy - 10, cx + 5, cy + 10, 5));
                canvas.Paint(ink, 1.0f, Segment(cx + 5, cy + 10, cx + 16, cy - 10, 5));
                break;
            case 5: // preview: an eye
                canvas.Paint(ink, 1.0f, Ring(cx, cy, 15, 4));
                canvas.Paint(ink, 1.0f, Disc(cx, cy, 6));
                break;
            default: // solve: a tick
                canvas.Paint(ink, 1.0f, Segment(cx - 14, cy, cx - 4, cy + 12, 6));
                canvas.Paint(ink, 1.0f, Segment(cx - 4, cy + 12, cx + 16, cy - 12, 6));
                break;
            }
            // Tested first, so that a locked button in state 2 gets the lock and not the red
            // stroke as well.
            if (!open && b >= 5) { // locked
                canvas.Paint({200, 170, 80}, 1.0f, Box(cx + 6, cy + 6, cx + 24, cy + 22, 2));
                // The shackle is a full ring centred on the top edge of the lock's body. Both have
                // one colour, so its lower half merges into the body and only the arch shows.
                canvas.Paint({200, 170, 80}, 1.0f, Ring(cx + 15, cy + 6, 6, 3));
            } else if (s == 2) { // unavailable
                canvas.Paint({180, 60, 60}, 1.0f, Segment(cx - 18, cy - 18, cx + 18, cy + 18, 4));
            }
        }
    return canvas.picture;
}

// Gives one quad its part of a texture. The corners go top left, top right, bottom left, bottom
// right, which must be the vertex order of BuildQuadMesh; group 2 writes vertices 8 to 11. Nothing
// checks that the group exists.
void SetUV(Mesh& mesh, size_t group, float u0, float v0, float u1, float v1)
{
    const float corners[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
    for (size_t k = 0; k < 4; ++k)
        mesh.vertices[4 * group + k].uv = {corners[k][0], corners[k][1]};
}

// Adds nothing to the pak when the mesh can't be built; the bytes are moved in, not copied.
bool AddMesh(PakWriter& pak, const std::string& name, const Mesh& mesh, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!Mesh3dxWriter::Build(mesh, 16, bytes, error))
        return false;
    pak.Add(name, std::move(bytes));
    return true;
}

// The first language stands for all of them, which AddDemoTilePuzzle makes sure of before it
// builds the level.
size_t FirstText() { return DemoLanguages().front().tilePuzzleStrings; }

} // namespace

void AddTilePuzzleStrings(DemoLanguage& language)
{
    // Taken before the appending, so it is the index of the first text: with 40 strings already
    // there it is 40, and the texts take 40 to 49.
    language.tilePuzzleStrings = language.main.size();
    const bool french = std::strcmp(language.code, "fr") == 0, russian = std::strcmp(language.code, "ru") == 0;
    // A language whose code is neither fr nor ru gets the English text.
    for (const Translation& text : TEXTS)
        language.main.emplace_back(french ? text.fr : russian ? text.ru : text.en);
}

void SetTilePuzzleTutorial(std::array<int32_t, 50>& table)
{
    // If the texts start at 40, entry 18 gets 40 (the title page) and entry 27 gets 49 (solve).
    for (int32_t t = T_INTRO; t <= T_SOLVE; ++t)
        table[static_cast<size_t>(18 + t)] = static_cast<int32_t>(FirstText()) + t;
}

bool AddDemoTilePuzzle(PakWriter& pak, const std::function<int16_t(const char*)>& sound, DemoLevelTotals& totals,
                       std::string& error)
{
    const std::vector<DemoLanguage>& languages = DemoLanguages();
    // The tutorial table holds one set of indices, taken from the first language. A language whose
    // texts start elsewhere would show wrong strings, so the build stops before anything is
    // packed.
    for (const DemoLanguage& language : languages)
        if (language.tilePuzzleStrings != languages.front().tilePuzzleStrings) {
            error = std::string("the tile puzzle's texts start elsewhere in ") + language.code;
            return false;
        }
    if (!AddPng(pak, BACKGROUND, Room(), error) || !AddPng(pak, BOARD, BoardPicture(), error) ||
        !AddPng(pak, PICTURE, PuzzlePicture(), error) || !AddPng(pak, ATLAS, ButtonAtlas(), error))
        return false;

    // e0 the room, e1 the board, e2 + 3b + s state s of button b.
    std::vector<QuadSpec> quads = {{BACKGROUND, 512, 384, 1024, 768},
                                   {BOARD, BOARD_X, BOARD_Y, BOARD_SIDE, BOARD_SIDE}};
    LayeredDefinition definition;
    // The last value is 640, half the diagonal of the 1024 x 768 room; the board and the buttons
    // use half their side instead.
    definition.elements.push_back({0, BG, SHOWN, -1, {512, 384, 0}, 640});
    definition.elements.push_back({0, FG, SHOWN, -1, {BOARD_X, BOARD_Y, 0}, BOARD_SIDE / 2});
    TilePuzzleButtons buttons;
    buttons.backgroundElement = 0;
    buttons.boardElement = 1;
    for (int b = 0; b < 7; ++b)
        for (int s = 0; s < 3; ++s) {
            // A button's three states lie on the same spot; b = 6 puts them at y = 130 + 6 * 82 =
            // 622.
            const float y = BUTTON_TOP + BUTTON_STEP * static_cast<float>(b);
            const size_t state = static_cast<size_t>(3 * b + s);
            // Read before the push below, so it is the index the new quad will get: b = 1, s = 2
            // is state 5 and element 7.
            buttons.elements[state] = static_cast<int32_t>(quads.size());
            buttons.centres[state] = {BUTTON_X, y, 0.0f};
            quads.push_back({ATLAS, BUTTON_X, y, BUTTON_SIDE, BUTTON_SIDE});
            definition.elements.push_back({0, BT, SHOWN | ACTIVE, -1, {BUTTON_X, y, 0}, BUTTON_SIDE / 2});
        }
    Mesh display = BuildQuadMesh(quads);
    // The room's picture is square but the scene is 4 to 3, so only its top 384 of 512 rows are
    // shown, without stretching.
    SetUV(display, 0, 0.0f, 0.0f, 1.0f, 0.75f);
    for (int b = 0; b < 7; ++b)
        for (int s = 0; s < 3; ++s) {
            // For b = 1, s = 2 the cell starts at u = 128 / 256 = 0.5 and v = 64 / 512 = 0.125 and
            // ends at 0.75 and 0.25.
            const float u0 = static_cast<float>(s * ATLAS_CELL) / ATLAS_WIDTH;
            const float v0 = static_cast<float>(b * ATLAS_CELL) / ATLAS_HEIGHT;
            SetUV(display, static_cast<size_t>(2 + 3 * b + s), u0, v0,
                  u0 + static_cast<float>(ATLAS_CELL) / ATLAS_WIDTH,
                  v0 + static_cast<float>(ATLAS_CELL) / ATLAS_HEIGHT);
        }

    const auto id = [&](const char* name) {
        const int16_t index = sound(name);
        // The sign is tested before the cast, which would turn -1 into 65535. A missing sound
        // leaves the level without it and does not fail the build.
        return index < 0 ? LEVEL_NO_SOUND : static_cast<uint16_t>(index);
    };
    LevelCommonPart common;
    // One common part, to go with the single view handed to BuildLevel.
    common.views = {LevelViewCommon{}};
    TilePuzzleViewPart view;
    view.columns = CELLS;
    view.rows = CELLS;
    // Tile 8, the last of the nine when counted from 0.
    view.blankTile = CELLS * CELLS - 1;
    view.modes = MODES;
    view.selectionColor = 0xFFFFE060u;
    view.shuffleMoves = 20;
    view.picture = PICTURE;
    view.drawBoard = 1;
    // Level 2, the number DemoSlidingBlock.h gives its own level.
    view.nextLevel = DEMO_TILE_PUZZLE_LEVEL + 1;
    view.moveSound = id("sounds/tile_move.wav");
    view.solvedSound = id("sounds/tile_solved.wav");
    view.hintReward = 1;

    const std::string stem = std::string(RAW) + "_level_" + std::to_string(DEMO_TILE_PUZZLE_LEVEL);
    std::vector<uint8_t> file;
    // Both meshes come from the same quads in the same order, so a quad has the same place in
    // each. SetUV changed only the display mesh.
    if (!AddMesh(pak, stem + ".obj.3dx", display, error) ||
        !AddMesh(pak, stem + ".col.3dx", BuildCollisionQuadMesh(quads), error) ||
        !TilePuzzleWriter::BuildLevel(APP_NAME, definition, common, buttons, {view}, file, error))
        return false;
    pak.Add(stem + ".raw", std::move(file));
    // Added up last, so a failed build leaves the totals untouched, though pictures and meshes
    // packed before the failure stay in the pak.
    totals.elements += static_cast<uint32_t>(definition.elements.size());
    totals.views += static_cast<uint32_t>(common.views.size());
    return true;
}
