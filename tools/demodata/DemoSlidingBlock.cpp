/*
 * Builds a sliding block level for the archive: its pictures, display and collision meshes, and
 * description. The quad list in AddDemoSlidingBlock is the backbone, because meshes, scene
 * elements and button tables number their parts by its order. The pieces of the board refer to
 * cells of the drawn picture, so BoardPicture and Layout have to change together.
 * AddSlidingBlockStrings must have filled the languages before the tutorial table or the level is
 * made, since both take their text indices from the position it records.
 */
#include "tools/demodata/DemoSlidingBlock.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "tools/datakit/Mesh3dxWriter.h"
#include "tools/datakit/QuadMesh.h"
#include "tools/datakit/SlidingBlockWriter.h"
#include "tools/demodata/DemoLanguage.h"
#include "tools/demodata/DemoPictures.h"

namespace {

constexpr const char* APP_NAME = "Tarvimond";
constexpr const char* RAW = "_raw.full.Win32/";
constexpr const char* PICTURE = "textures/sliding_picture.png";
constexpr const char* ATLAS = "textures/sliding_buttons.png";
constexpr int32_t XO = 0, BT = 4, BG = 11;
constexpr uint32_t SHOWN = 0x01, ACTIVE = 0x02;
constexpr int SIDE = 4;
// The board on the scene, in reference units.
constexpr float BOARD_X = 420.0f, BOARD_Y = 384.0f, BOARD_SIDE = 440.0f;
// The buttons span x 745 to 895, clear of the board's right edge at 640. They stand 134 apart and
// are 96 high, which leaves gaps of 38.
constexpr float BUTTON_X = 820.0f, BUTTON_W = 150.0f, BUTTON_H = 96.0f;
constexpr float BUTTON_Y[3] = {250.0f, 384.0f, 518.0f};

// Offsets into TEXTS, counted from where the texts start in a language's main strings. The five
// tutorial texts are offsets 1 to 5; another one needs the count here and the loop in
// SetSlidingBlockTutorial raised together.
enum SlidingText : int32_t { T_INTRO, T_TUTORIAL_FIRST, T_COUNT = T_TUTORIAL_FIRST + 5 };

// One text in three languages. The wordings of a text carry the same %d marks and the same |, #
// and $ signs in the same order, so a change to these belongs in all three.
struct Translation {
    const char* en;
    const char* fr;
    const char* ru;
};

// clang-format off
constexpr Translation TEXTS[T_COUNT] = {
    {"The locked case|Slide the gold key out of the board to the right.",
     "L'écrin fermé|Faites glisser la clé dorée hors du plateau, vers la droite.",
     "Запертая шкатулка|Выведите золотой ключ с доски вправо."},
    {"Sliding blocks|Free the gold key: it leaves the board on the right.|$Solving the first board gives %d hint; you hold at most %d.#Press a block and drag it along its row or column.|Let go past half a cell and it moves.",
     "Blocs glissants|Libérez la clé dorée : elle sort du plateau par la droite.|$Le premier plateau résolu donne %d indice ; vous en gardez %d au plus.#Appuyez sur un bloc et faites-le glisser le long de sa ligne ou de sa colonne.|Relâchez après une demi-case et il avance.",
     "Скользящие блоки|Освободите золотой ключ: он уходит с доски вправо.|$Решённая первая доска даёт %d подсказку; всего не больше %d.#Нажмите на блок и тяните его вдоль ряда или столбца.|Отпустите дальше половины клетки, и он сдвинется."},
    {"A star may hide on the board.|$Click it for one more hint.",
     "Une étoile peut se cacher sur le plateau.|$Cliquez-la pour un indice de plus.",
     "На доске может прятаться звезда.|$Нажмите на неё, чтобы получить подсказку."},
    {"This button puts the board back as it was.", "Ce bouton remet le plateau comme au début.",
     "Эта кнопка возвращает доску в начало."},
    {"Hint %d opens this button: an easier board.", "L'indice %d ouvre ce bouton : un plateau plus facile.",
     "Подсказка %d открывает эту кнопку: доска попроще."},
    {"Hint %d opens this one: the board is solved for you.", "L'indice %d ouvre celui-ci : le plateau se résout seul.",
     "Подсказка %d открывает эту: доска решается сама."},
};
// clang-format on

size_t FirstText() { return DemoLanguages().front().slidingBlockStrings; }

bool AddMesh(PakWriter& pak, const std::string& name, const Mesh& mesh, std::string& error)
{
    // The entry is added once the mesh is built, so a failed build adds nothing under this name.
    std::vector<uint8_t> bytes;
    if (!Mesh3dxWriter::Build(mesh, 16, bytes, error))
        return false;
    pak.Add(name, std::move(bytes));
    return true;
}

// The picture the pieces are cut from: sixteen tinted squares, each with a mark in its top-left
// corner so that a misplaced piece shows, and the key across the two target cells of row 1.
Picture BoardPicture()
{
    // Four cells of 64 fill the side of 256. Cell (c, r) of this picture is piece c + 4 * r in
    // Layout.
    constexpr float CELL = 64.0f;
    Canvas canvas(256, 256);
    canvas.picture = VerticalGradient(256, 256, {70, 96, 140}, {40, 60, 90});
    for (int r = 0; r < SIDE; ++r)
        for (int c = 0; c < SIDE; ++c) {
            const float x = CELL * static_cast<float>(c), y = CELL * static_cast<float>(r);
            // Column plus row runs from 0 to 6, so the tint goes the whole way from the top-left
            // cell to the bottom-right one.
            const Rgb tint = Mix({90, 150, 200}, {200, 120, 80}, static_cast<float>(c + r) / 6.0f);
            canvas.Paint(tint, 1.0f, Box(x + 3, y + 3, x + CELL - 3, y + CELL - 3, 6));
            // The dot grows with the column and the bar below with the row, so that each square
            // can be told apart: cell (1, 2) has a dot of radius 4 and a bar 30 long.
            canvas.Paint({30, 30, 40}, 1.0f, Disc(x + 12, y + 12, 3.0f + static_cast<float>(c)));
            canvas.Paint({250, 250, 250}, 0.8f, Box(x + 8, y + CELL - 14, x + 8 + 10.0f * (r + 1), y + CELL - 9));
        }
    // The key over cells (2, 1) and (3, 1).
    const Rgb gold{226, 182, 72};
    // Painted after the squares, so it hides the marks of the two cells it covers. It stays within
    // x 128 to 256 and y 64 to 128, the area of pieces 6 and 7, and nothing of it spills onto
    // other pieces.
    canvas.Paint(gold, 1.0f, Box(130, 68, 252, 124, 8));
    canvas.Paint({120, 80, 20}, 1.0f, Ring(160, 96, 16, 7));
    canvas.Paint({120, 80, 20}, 1.0f, Segment(178, 96, 240, 96, 8));
    canvas.Paint({120, 80, 20}, 1.0f, Segment(226, 96, 226, 112, 6));
    // The blocker's plank over cells (2, 2) and (2, 3), the single block's stone in cell (3, 3).
    canvas.Paint({140, 90, 50}, 1.0f, Box(136, 136, 184, 248, 6));
    canvas.Paint({150, 150, 160}, 1.0f, Disc(224, 224, 20));
    return canvas.picture;
}

// The buttons: restart, easier board, solve; in rows available, locked and used.
Picture ButtonAtlas()
{
    // Columns are buttons and rows are states, 64 pixels each. The texture coordinates set in
    // AddDemoSlidingBlock depend on this arrangement.
    Canvas canvas(192, 192);
    const Rgb state[3] = {{80, 170, 90}, {110, 110, 120}, {60, 70, 90}};
    for (int s = 0; s < 3; ++s)
        for (int b = 0; b < 3; ++b) {
            const float x = 64.0f * b, y = 64.0f * s;
            canvas.Paint(state[s], 1.0f, Box(x + 2, y + 8, x + 62, y + 56, 8));
            const Rgb mark = s == 1 ? Rgb{170, 170, 180} : Rgb{250, 250, 240};
            if (b == 0) {
                canvas.Paint(mark, 1.0f, Ring(x + 32, y + 32, 14, 5));
                canvas.Paint(mark, 1.0f, Segment(x + 40, y + 16, x + 48, y + 22, 5));
            } else if (b == 1) {
                canvas.Paint(mark, 1.0f, Box(x + 16, y + 22, x + 48, y + 42, 3));
                canvas.Paint(mark, 1.0f, Segment(x + 20, y + 32, x + 44, y + 32, 3));
            } else {
                canvas.Paint(mark, 1.0f, Segment(x + 18, y + 32, x + 28, y + 42, 5));
                canvas.Paint(mark, 1.0f, Segment(x + 28, y + 42, x + 48, y + 20, 5));
            }
            // Painted last, so that the lock lies over the plate and the greyed mark.
            if (s == 1)
                canvas.Paint({40, 40, 50}, 1.0f, Box(x + 44, y + 36, x + 58, y + 52, 2)); // a lock
        }
    return canvas.picture;
}

Picture Table()
{
    // Half the size of the 1024 by 768 quad it is stretched over, so scene positions are halved
    // here.
    Canvas canvas(512, 384);
    canvas.picture = VerticalGradient(512, 384, {96, 64, 44}, {60, 38, 26});
    // The board's tray, under the board at half scale.
    const float h = BOARD_SIDE / 4.0f + 6.0f;
    // The half side is 110 for the board plus 6, which gives x 94 to 326. On the scene that is 188
    // to 652 around a board from 200 to 640: a rim of 12.
    canvas.Paint({36, 24, 18}, 1.0f, Box(BOARD_X / 2 - h, BOARD_Y / 2 - h, BOARD_X / 2 + h, BOARD_Y / 2 + h, 6));
    return canvas.picture;
}

// (ax, ay) is the top-left cell of the block, and the cells of one block share it. The piece is a
// picture cell, the shape an index into the level's shape list.
BlockCellRecord Cell(int ax, int ay, int piece, int shape, int block, uint16_t flags = 0)
{
    return {static_cast<int16_t>(ax),     static_cast<int16_t>(ay),    static_cast<uint16_t>(piece),
            static_cast<uint16_t>(shape), static_cast<int16_t>(block), flags};
}

// Shape 0 a single cell, 1 a horizontal pair, 2 a vertical pair.
std::vector<BlockCellRecord> Layout(bool blocker)
{
    // Cells not set below keep the record's default values.
    std::vector<BlockCellRecord> cells(SIDE * SIDE);
    const auto at = [&](int c, int r) -> BlockCellRecord& { return cells[static_cast<size_t>(c + r * SIDE)]; };
    // The key starts at the left of row 1 but shows pieces 6 and 7, which are picture cells (2, 1)
    // and (3, 1). Those are also the target cells, so on arrival it stands where the picture has
    // it.
    at(0, 1) = Cell(0, 1, 6, 1, 0, BLOCK_CELL_KEY);
    at(1, 1) = Cell(0, 1, 7, 1, 0, BLOCK_CELL_KEY);
    at(3, 1).flags = BLOCK_CELL_TARGET;
    at(2, 1).flags = BLOCK_CELL_TARGET;
    if (blocker) {
        at(2, 0) = Cell(2, 0, 10, 2, 1);
        // The whole record is replaced here, so the target flag set above has to be given again or
        // this cell would lose it.
        at(2, 1) = Cell(2, 0, 14, 2, 1, BLOCK_CELL_TARGET);
    }
    // The stone shows piece 15, the picture's cell (3, 3), but starts one column to the left.
    // There it fills the lower of the two cells the blocker needs to clear row 1. Without the
    // blocker the key's way is open.
    at(2, 3) = Cell(2, 3, 15, 0, 2);
    return cells;
}

} // namespace

void AddSlidingBlockStrings(DemoLanguage& language)
{
    // Recorded before the texts go in, so text t is at this position plus t. FirstText reads the
    // first language's value for the whole level, so the main strings of the languages have to be
    // equally long at this point.
    language.slidingBlockStrings = language.main.size();
    const bool french = std::strcmp(language.code, "fr") == 0, russian = std::strcmp(language.code, "ru") == 0;
    for (const Translation& text : TEXTS)
        language.main.emplace_back(french ? text.fr : russian ? text.ru : text.en);
}

void SetSlidingBlockTutorial(std::array<int32_t, 50>& table)
{
    // Slots 35 to 39 take the five tutorial texts in order; with the first text at 100 they hold
    // 101 to 105. The other slots are left as they are.
    for (int i = 0; i < 5; ++i)
        table[static_cast<size_t>(35 + i)] = static_cast<int32_t>(FirstText()) + T_TUTORIAL_FIRST + i;
}

bool AddDemoSlidingBlock(PakWriter& pak, const std::function<int16_t(const char*)>& sound, DemoLevelTotals& totals,
                         std::string& error)
{
    constexpr const char* INTRO = "textures/intro_sliding.jpg";
    const Picture table = Table();
    // Each picture goes into the archive as it is made, so after a failure here or later the
    // earlier entries remain; the caller has to give up the whole archive.
    if (!AddPng(pak, "textures/level_sliding.png", table, error) || !AddPng(pak, PICTURE, BoardPicture(), error) ||
        !AddPng(pak, ATLAS, ButtonAtlas(), error) || !AddJpeg(pak, INTRO, IntroPicture(table), error))
        return false;
    const auto id = [&](const char* name) {
        // A negative index is turned into the no-sound value before the cast, which would
        // otherwise make it a large sound number.
        const int16_t index = sound(name);
        return index < 0 ? LEVEL_NO_SOUND : static_cast<uint16_t>(index);
    };

    // The order fixes the element numbers: 0 the table, 1 the board, then from 2 the buttons,
    // three states each. SLIDING_BOARD_ELEMENT and SLIDING_FIRST_BUTTON_ELEMENT have to agree with
    // it.
    std::vector<QuadSpec> quads = {{"textures/level_sliding.png", 512, 384, 1024, 768},
                                   {PICTURE, BOARD_X, BOARD_Y, BOARD_SIDE, BOARD_SIDE}};
    for (int b = 0; b < 3; ++b)
        for (int s = 0; s < 3; ++s)
            quads.push_back({ATLAS, BUTTON_X, BUTTON_Y[b], BUTTON_W, BUTTON_H});
    Mesh display = BuildQuadMesh(quads);
    // Button b's state s is cell (b, s) of the atlas.
    for (int b = 0; b < 3; ++b)
        for (int s = 0; s < 3; ++s) {
            // Four vertices per quad, in the order of the list: button 1 in state 2 is element 7
            // and starts at vertex 28.
            const size_t first = 4 * static_cast<size_t>(SLIDING_FIRST_BUTTON_ELEMENT + 3 * b + s);
            for (size_t k = 0; k < 4; ++k) {
                auto& uv = display.vertices[first + k].uv;
                // The quad's 0 to 1 range is squeezed into one ninth of the atlas. For button 1 in
                // state 2, u runs from 1/3 to 2/3 and v from 2/3 to 1.
                uv = {(static_cast<float>(b) + uv[0]) / 3.0f, (static_cast<float>(s) + uv[1]) / 3.0f};
            }
        }

    LayeredDefinition definition;
    for (size_t e = 0; e < quads.size(); ++e) {
        SceneElement element;
        element.type = e == 0 ? BG : e == 1 ? XO : BT;
        element.flags = e < 2 ? SHOWN : SHOWN | ACTIVE;
        element.label = -1;
        element.centre = {quads[e].x, quads[e].y, 0.0f};
        // Half the diagonal, so the circle reaches the corners: about 311 for the board and 89 for
        // a button.
        element.radius = std::hypot(quads[e].width, quads[e].height) / 2.0f;
        definition.elements.push_back(element);
    }

    LevelCommonPart common;
    LevelViewCommon view;
    view.intro = {static_cast<int32_t>(FirstText()) + T_INTRO, 0, 0, 0};
    view.background = INTRO;
    // One view, matching the single board passed to BuildLevel below.
    common.views = {view};

    SlidingLevelPart level;
    level.backgroundElement = 0;
    level.boardElement = SLIDING_BOARD_ELEMENT;
    for (int e = 0; e < 9; ++e) {
        level.buttonElements[static_cast<size_t>(e)] = SLIDING_FIRST_BUTTON_ELEMENT + e;
        // e counts as 3 * button + state, like the quads, so e / 3 is the button: e = 5 is button
        // 1 in state 2, at y 384.
        level.buttonCentres[static_cast<size_t>(e)] = {BUTTON_X, BUTTON_Y[e / 3], 0.0f};
    }

    SlidingViewPart board;
    board.pictureColumns = board.pictureRows = SIDE;
    board.pieceMask.assign(SIDE * SIDE, 1);
    // A shape's first part lists its further cells as offsets from the top-left one: none, one to
    // the right, one below. The order has to match shape numbers 0, 1 and 2 in Layout.
    board.shapes = {{{}, 3}, {{{1, 0}}, 1}, {{{0, 1}}, 2}};
    board.boardColumns = board.boardRows = SIDE;
    board.startCells = Layout(true);
    // The easier board is the same layout without the blocker.
    board.alternativeCells = Layout(false);
    board.startExit = board.alternativeExit = 4;
    board.picture = PICTURE;
    board.nextLevel = DEMO_SLIDING_BLOCK_LEVEL + 1;
    board.moveSound = id("sounds/block_move.wav");
    board.solvedSound = id("sounds/block_solved.wav");
    board.hintReward = 1;

    const std::string stem = std::string(RAW) + "_level_" + std::to_string(DEMO_SLIDING_BLOCK_LEVEL);
    std::vector<uint8_t> file;
    if (!AddMesh(pak, stem + ".obj.3dx", display, error) ||
        !AddMesh(pak, stem + ".col.3dx", BuildCollisionQuadMesh(quads), error) ||
        !SlidingBlockWriter::BuildLevel(APP_NAME, definition, common, level, {board}, file, error))
        return false;
    pak.Add(stem + ".raw", std::move(file));
    // The totals grow after the last step that can fail, here by 11 elements and one view, so a
    // failed level is not counted.
    totals.elements += static_cast<uint32_t>(quads.size());
    totals.views += static_cast<uint32_t>(common.views.size());
    return true;
}
