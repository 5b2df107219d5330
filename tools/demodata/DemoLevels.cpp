/*
 * Builds the demo's first and last levels, both of the hidden-object kind, and puts their
 * pictures, meshes and level files into the pak. AddLevelStrings must have run on each language
 * beforehand: it appends the texts and records where they start, and the other functions turn a
 * LevelText into a string id by adding that start. AddDemoLevels describes a scene as a list of
 * SceneObject, and AddLevel makes the meshes and the element list from that one list. A position
 * in the list is therefore the element number that exits, links and actions refer to. The first
 * failure ends the work, with its reason in error.
 */
#include "tools/demodata/DemoLevels.h"

#include <cmath>
#include <cstring>

#include "tools/datakit/HiddenObjectsViewWriter.h"
#include "tools/datakit/LevelFileWriter.h"
#include "tools/datakit/Mesh3dxWriter.h"
#include "tools/datakit/QuadMesh.h"
#include "tools/demodata/DemoLanguage.h"
#include "tools/demodata/DemoPictures.h"

namespace {

// Goes into both level files through BuildLevel. DemoMenuDialog.cpp has its own constant with the
// same text for the dialog file, so a change here has to be made there too.
constexpr const char* APP_NAME = "Tarvimond";
// The folder of the level files inside the pak, with its closing slash, since AddLevel appends the
// file name directly.
constexpr const char* RAW = "_raw.full.Win32/";

// Object types and element flags as the level files store them.
constexpr int32_t XO = 0, HO = 1, CO = 2, BO = 3, AO = 6, GO = 8, BG = 11;
// Bits to be combined: an element with SHOWN alone is drawn without taking part, like the
// backgrounds, and one with 0 starts out hidden, like the study's frame.
constexpr uint32_t SHOWN = 0x01, ACTIVE = 0x02;
// Indices in the same numbering as HoViewPart::phases, whose entries 0 to 3 are the searches. They
// serve as firstPhase, nextPhase and linkPhase, so they must stay apart from those four.
constexpr int32_t PHASE_ARROWS = 6, PHASE_QUIZ = 7, PHASE_ENTER = 14;

// The levels' texts, in the order they follow the other main strings.
enum LevelText : int32_t {
    // The first text has to be 0, because Texts adds the enum's value to the start of the block.
    // The order here is the order of the rows in TEXTS: a text inserted in one place needs its row
    // at the same place in the other, or each later id shows its neighbour's words.
    T_KEY,
    T_CUP,
    T_COIN,
    T_RING,
    T_DOOR,
    T_GEM_A,
    T_GEM_B,
    T_LAMP,
    T_FEATHER,
    T_BELL,
    T_STUDY_INTRO,
    T_STUDY_ENTRY,
    T_STUDY_LEAVE,
    T_TIME_OUT,
    T_GEMS_DONE,
    T_LINK,
    T_QUESTION,
    T_ANSWER_LAMP,
    T_ANSWER_KEY,
    T_ANSWER_CUP,
    T_RIGHT,
    T_WRONG,
    T_ARROWS,
    T_GARDEN_INTRO,
    T_GARDEN_DONE,
    T_TOOLTIP_GEM_A,
    T_TOOLTIP_GEM_B,
    T_TOOLTIP_DONE,
    T_GARDEN_END,
    // The kind's tutorial, one text a step: what the step shows, said while it shows.
    T_TUTORIAL_WELCOME,
    T_TUTORIAL_BAR_SAMPLE, // drawn in the bar itself
    T_TUTORIAL_BAR,
    T_TUTORIAL_MENUBAR, // one line beside each of the four buttons
    T_TUTORIAL_TOOLTIP,
    T_TUTORIAL_TIMER,
    T_TUTORIAL_ABUSE,
    T_TUTORIAL_HINT_CHARGE,
    T_TUTORIAL_HINT_USE,
    T_TUTORIAL_STARS, // its two parts above and below the star
    T_TUTORIAL_END,
    // Gives TEXTS its size. A row too many does not compile, but a missing row would leave null
    // pointers at the end of the table, from which AddLevelStrings would build strings, so count
    // both when adding a text.
    T_COUNT
};

// One text in the three languages. The columns of a row carry the same marks, the '|' breaks and
// the prefix between backslashes, so a change of layout in one column belongs in the other two as
// well.
struct Translation {
    const char* en;
    const char* fr;
    const char* ru;
};

// clang-format off
constexpr Translation TEXTS[T_COUNT] = {
    {"key", "clé", "ключ"},
    {"cup", "tasse", "чашка"},
    {"coin", "pièce", "монета"},
    {"ring", "bague", "кольцо"},
    {"door", "porte", "дверь"},
    {"green gem", "gemme verte", "зелёный камень"},
    {"blue gem", "gemme bleue", "синий камень"},
    {"lamp", "lampe", "лампа"},
    {"feather", "plume", "перо"},
    {"bell", "cloche", "колокольчик"},
    {"The study|Someone hid the keepsakes here. Find them one by one.",
     "Le bureau|Quelqu'un a caché les souvenirs ici. Trouvez-les un par un.",
     "Кабинет|Кто-то спрятал здесь сокровища. Найдите их одно за другим."},
    {"The keepsakes are somewhere in this room. Look closely!",
     "Les souvenirs sont quelque part dans cette pièce. Regardez bien !",
     "Сокровища где-то в этой комнате. Смотрите внимательно!"},
    {"On to the garden.", "En route pour le jardin.", "Теперь в сад."},
    {"Time is up: the room starts again.", "Le temps est écoulé : la pièce recommence.",
     "Время вышло: комната начинается заново."},
    {"Both gems are back in their case.", "Les deux gemmes sont de retour dans leur écrin.",
     "Оба камня снова в шкатулке."},
    {"The door creaks open and shut again.", "La porte grince, s'ouvre et se referme.",
     "Дверь скрипнула, открылась и снова закрылась."},
    {"Which keepsake opens the case?|Choose one, then press next.",
     "Quel souvenir ouvre l'écrin ?|Choisissez-en un, puis suivant.",
     "Какое сокровище открывает шкатулку?|Выберите одно и нажмите «далее»."},
    {"The lamp", "La lampe", "Лампа"},
    {"The key", "La clé", "Ключ"},
    {"The cup", "La tasse", "Чашка"},
    {"Right: the key fits the lock.", "Exact : la clé ouvre la serrure.", "Верно: ключ подходит к замку."},
    {"No, that one does not fit. Look again.", "Non, celui-là ne va pas. Cherchez encore.",
     "Нет, это не подходит. Посмотрите ещё раз."},
    {"Follow the arrow to the garden.", "Suivez la flèche vers le jardin.", "Идите по стрелке в сад."},
    {"The garden|Two last things wait among the flowers.",
     "Le jardin|Deux dernières choses attendent parmi les fleurs.",
     "Сад|Две последние вещи ждут среди цветов."},
    {"All keepsakes are found. The arrow leads home.",
     "Tous les souvenirs sont retrouvés. La flèche ramène à la maison.",
     "Все сокровища найдены. Стрелка ведёт домой."},
    {"The green gem is back in the case.", "La gemme verte est de retour dans l'écrin.",
     "Зелёный камень снова в шкатулке."},
    {"The blue gem is back in the case.", "La gemme bleue est de retour dans l'écrin.",
     "Синий камень снова в шкатулке."},
    {"The case is full: a picture appears on the wall.", "L'écrin est plein : un tableau paraît au mur.",
     "Шкатулка полна: на стене появилась картина."},
    {"The story is done: every keepsake is home again. Thank you for playing!",
     "L'histoire est finie : chaque souvenir est rentré à la maison. Merci d'avoir joué !",
     "История окончена: все сокровища снова дома. Спасибо за игру!"},
    {"\\L=1\\Welcome to the study!|This guide shows the play screen, one part at a time.",
     "\\L=1\\Bienvenue dans le bureau !|Ce guide montre l'écran de jeu, une partie à la fois.",
     "\\L=1\\Добро пожаловать в кабинет!|Это руководство показывает экран игры по частям."},
    {"key      cup      coin", "clé      tasse      pièce", "ключ      чашка      монета"},
    {"\\L=1\\The bar at the bottom names the objects to find. Click one in the picture and its name leaves the "
     "bar.",
     "\\L=1\\La barre du bas nomme les objets à trouver. Cliquez-en un dans l'image et son nom quitte la barre.",
     "\\L=1\\Панель внизу называет предметы, которые нужно найти. Щёлкните предмет на картинке, и его название "
     "исчезнет."},
    {"Back to the menu; your game is kept.|Zoom in on the picture, and out again.|Grey when a room cannot be "
     "zoomed.|This guide again, whenever you like.",
     "Retour au menu ; la partie est gardée.|Zoomer sur l'image, puis revenir.|Gris quand une pièce ne se zoome "
     "pas.|Ce guide, quand vous voulez.",
     "В меню; игра сохранится.|Приблизить картинку и отдалить.|Серая, если комнату не приблизить.|Это "
     "руководство, когда захотите."},
    {"\\L=1\\The tab at the left edge opens a case. The gems you find go back into it.",
     "\\L=1\\L'onglet du bord gauche ouvre un écrin. Les gemmes trouvées y retournent.",
     "\\L=1\\Вкладка у левого края открывает шкатулку. Найденные камни возвращаются в неё."},
    {"\\L=1\\In a timed game the clock at the top right counts down. Find everything before it stops, or the "
     "room starts again.",
     "\\L=1\\En partie chronométrée, l'horloge en haut à droite décompte. Trouvez tout avant la fin, sinon la "
     "pièce recommence.",
     "\\L=1\\В игре на время часы вверху справа идут назад. Найдите всё, пока они не остановились, иначе "
     "комната начнётся заново."},
    // Drawn over the red screen, which hides any panel.
    {"Clicking all over the picture at random turns the screen red and stops the game for a moment.",
     "Cliquer partout au hasard rougit l'écran et arrête le jeu un moment.",
     "Если щёлкать по картинке наугад, экран краснеет и игра ненадолго останавливается."},
    {"\\L=1\\The hint at the bottom left fills up with time, as the three above show.",
     "\\L=1\\L'indice en bas à gauche se remplit avec le temps, comme le montrent les trois du haut.",
     "\\L=1\\Подсказка внизу слева заполняется со временем, как показывают три вверху."},
    {"\\L=1\\The number on the hint counts the hints you hold. Click the hint to see where an object hides.",
     "\\L=1\\Le nombre sur l'indice compte vos indices. Cliquez l'indice pour voir où se cache un objet.",
     "\\L=1\\Число на подсказке показывает, сколько их у вас. Щёлкните подсказку, чтобы увидеть, где прячется "
     "предмет."},
    {"Stars hide in the rooms.|$Click one for a hint, or for more time in a timed game.",
     "Des étoiles se cachent dans les pièces.|$Cliquez-en une pour un indice, ou du temps en partie chronométrée.",
     "В комнатах прячутся звёзды.|$Щёлкните звезду, чтобы получить подсказку или время в игре на время."},
    {"\\L=1\\That is all. Good luck in your search!", "\\L=1\\C'est tout. Bonne chance dans vos recherches !",
     "\\L=1\\Вот и всё. Удачи в поисках!"},
};
// clang-format on

// The string ids of the levels' texts, which every language puts at the same place.
struct Texts {
    // The index of T_KEY in a language's main strings, as AddLevelStrings recorded it.
    size_t first;

    // With first at 50, T_COIN, which is 2, gives 52 and T_TUTORIAL_MENUBAR, which is 32, gives
    // 82. The result is an id for the level files and not an index into TEXTS.
    int32_t operator()(LevelText text) const { return static_cast<int32_t>(first) + text; }
    // A text shown once, the first time its view is entered.
    ViewTextRecord Once(LevelText text) const { return ViewTextRecord{(*this)(text), 0, 0, 0}; }
};

// An object of the scene: its element, and the quad that draws it and that a click hits.
struct SceneObject {
    int32_t type;
    uint32_t flags;
    int32_t label; // a text, or -1
    QuadSpec quad;
};

// Keeps the order of the objects, so that element i is still object i. The quad's x and y are
// taken as its middle, and everything lies at depth 0.
LayeredDefinition Definition(const std::vector<SceneObject>& objects)
{
    LayeredDefinition definition;
    for (const SceneObject& object : objects) {
        SceneElement element;
        element.type = object.type;
        element.flags = object.flags;
        element.label = object.label;
        element.centre = {object.quad.x, object.quad.y, 0.0f};
        // Half the diagonal, the smallest circle round the middle that holds the whole quad. A 56
        // x 56 object gets about 39.6, the 96 x 160 door about 93.3 and the 1024 x 768 background
        // 640.
        element.radius = std::hypot(object.quad.width, object.quad.height) / 2.0f;
        definition.elements.push_back(element);
    }
    return definition;
}

// Adds nothing to the pak when the mesh cannot be built; error then comes from the writer. The
// bytes are moved into the pak, so they must not be used after the Add.
bool AddMesh(PakWriter& pak, const std::string& name, const Mesh& mesh, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!Mesh3dxWriter::Build(mesh, 16, bytes, error))
        return false;
    pak.Add(name, std::move(bytes));
    return true;
}

// The level's file and its two meshes, group i drawing and hitting element i.
bool AddLevel(PakWriter& pak, int level, const std::vector<SceneObject>& objects, const LevelCommonPart& common,
              const std::vector<HoViewPart>& views, std::string& error)
{
    // One quad an object, none skipped, not even for an element that starts hidden. Leaving one
    // out would shift the groups after it, and a click would then reach the wrong element.
    std::vector<QuadSpec> quads;
    quads.reserve(objects.size());
    for (const SceneObject& object : objects)
        quads.push_back(object.quad);
    // For level 0 this gives "_raw.full.Win32/_level_0", to which the endings .obj.3dx, .col.3dx
    // and .raw are added.
    const std::string stem = std::string(RAW) + "_level_" + std::to_string(level);
    std::vector<uint8_t> file;
    // The order of the conditions is the order of the work: drawing mesh, collision mesh, then the
    // level file. If a later step fails, the meshes already added stay in the pak, so after a
    // false the pak is incomplete.
    if (!AddMesh(pak, stem + ".obj.3dx", BuildQuadMesh(quads), error) ||
        !AddMesh(pak, stem + ".col.3dx", BuildCollisionQuadMesh(quads), error) ||
        !HiddenObjectsViewWriter::BuildLevel(APP_NAME, Definition(objects), common, views, file, error))
        return false;
    pak.Add(stem + ".raw", std::move(file));
    return true;
}

// Pictures: each object on a 64 x 64 square of transparent black, the scenes graded.

Picture Icon(const std::function<void(Canvas&)>& draw, uint32_t width = 64, uint32_t height = 64)
{
    // The drawing function works in the picture's own pixels. The default 64 x 64 suits the square
    // objects, which At scales to their side in the scene. The door asks for 96 x 160, the size of
    // its quad, so that it is not distorted.
    Canvas canvas(width, height);
    draw(canvas);
    return canvas.picture;
}

constexpr Rgb GOLD{226, 182, 72}, DARK_GOLD{150, 110, 40}, SILVER{200, 204, 214}, WOOD{120, 74, 40};

struct NamedPicture {
    const char* name;
    Picture picture;
};

Picture StudyRoom()
{
    Canvas room(512, 384);
    // Replaces the canvas's whole picture, so it has to come before the first Paint and have the
    // canvas's size. The scene stretches the 512 x 384 pixels over 1024 x 768 units, two units a
    // pixel. The lamp at (200, 112) is thus at pixel (100, 56), just above the shelf whose top
    // edge is at 60.
    room.picture = VerticalGradient(512, 384, {92, 70, 58}, {46, 30, 24});
    room.Paint({70, 44, 30}, 1.0f, Box(0, 280, 512, 384));
    room.Paint({60, 40, 28}, 1.0f, Box(40, 60, 200, 76, 2));    // a shelf
    room.Paint({60, 40, 28}, 1.0f, Box(330, 120, 480, 136, 2)); // another
    room.Paint({110, 90, 70}, 0.6f, Box(210, 30, 300, 110, 4)); // a window's light
    return room.picture;
}

Picture Garden()
{
    Canvas canvas(512, 384);
    canvas.picture = VerticalGradient(512, 384, {120, 170, 220}, {60, 140, 70});
    // Twelve flowers, 40 pixels apart from x 30 to x 470, in three rows taken in turn. Flower 5 is
    // at x 230 and, as 5 % 3 is 2, at y 340; being odd it is pink, while the even ones are yellow.
    for (int i = 0; i < 12; ++i)
        canvas.Paint(i % 2 ? Rgb{220, 90, 120} : Rgb{240, 210, 80}, 1.0f,
                     Disc(30.0f + 40.0f * i, 300.0f + 20.0f * (i % 3), 9.0f));
    return canvas.picture;
}

// The names are those the scenes' quads use, so a renamed picture must be renamed in AddDemoLevels
// too. The two scenes come in as arguments because the intro pictures are made from them as well.
// The gems are missing from the list since the study borrows the tooltip's pictures for them.
std::vector<NamedPicture> Pictures(const Picture& room, const Picture& garden)
{
    return {
        {"textures/level_study.png", room},
        {"textures/level_garden.png", garden},
        {"textures/obj_key.png", Icon([](Canvas& c) {
             // The ring of radius 10 round x 18 reaches x 28, where the shaft begins; the short
             // stroke down from the shaft is the tooth.
             c.Paint(GOLD, 1.0f, Ring(18, 32, 10, 6));
             c.Paint(GOLD, 1.0f, Segment(28, 32, 58, 32, 6));
             c.Paint(GOLD, 1.0f, Segment(50, 32, 50, 42, 5));
         })},
        {"textures/obj_cup.png", Icon([](Canvas& c) {
             c.Paint({236, 236, 244}, 1.0f, Box(14, 18, 44, 54, 6));
             c.Paint({236, 236, 244}, 1.0f, Ring(46, 34, 9, 5));
             // Painted last, as the band has to lie over the white body; it stops at x 44, the
             // body's right edge, and leaves the handle white.
             c.Paint({70, 110, 200}, 1.0f, Box(14, 28, 44, 34));
         })},
        {"textures/obj_coin.png", Icon([](Canvas& c) {
             c.Paint(GOLD, 1.0f, Disc(32, 32, 24));
             c.Paint(DARK_GOLD, 1.0f, Ring(32, 32, 17, 3));
         })},
        {"textures/obj_ring.png", Icon([](Canvas& c) {
             c.Paint(SILVER, 1.0f, Ring(32, 36, 18, 6));
             c.Paint({200, 40, 60}, 1.0f, Disc(32, 14, 7));
         })},
        {"textures/obj_door.png", Icon(
                                      [](Canvas& c) {
                                          c.Paint(WOOD, 1.0f, Box(4, 4, 92, 156, 6));
                                          // The two panels and the knob lie over the wood, so the
                                          // wood is painted first.
                                          c.Paint({90, 54, 30}, 1.0f, Box(14, 14, 82, 74, 3));
                                          c.Paint({90, 54, 30}, 1.0f, Box(14, 86, 82, 146, 3));
                                          c.Paint(GOLD, 1.0f, Disc(76, 84, 5));
                                      },
                                      96, 160)},
        {"textures/obj_lamp.png", Icon([](Canvas& c) {
             c.Paint({255, 236, 140}, 1.0f, Disc(32, 24, 16));
             c.Paint(DARK_GOLD, 1.0f, Box(26, 38, 38, 58, 2));
         })},
        {"textures/obj_ghost.png", Icon([](Canvas& c) {
             // The body is partly transparent and lets the room show through; the eyes come after
             // it at full strength to stay dark.
             c.Paint({230, 236, 255}, 0.7f, Disc(32, 26, 18));
             c.Paint({230, 236, 255}, 0.7f, Box(14, 26, 50, 56, 4));
             c.Paint({40, 40, 60}, 1.0f, Disc(25, 24, 3));
             c.Paint({40, 40, 60}, 1.0f, Disc(39, 24, 3));
         })},
        {"textures/obj_arrow.png", Icon([](Canvas& c) {
             // The shaft ends at x 44, inside the head, whose two strokes meet at (58, 32). The
             // arrow points right, and both levels use it for their exit.
             c.Paint({60, 170, 80}, 1.0f, Segment(8, 32, 44, 32, 14));
             c.Paint({60, 170, 80}, 1.0f, Segment(40, 14, 58, 32, 10));
             c.Paint({60, 170, 80}, 1.0f, Segment(40, 50, 58, 32, 10));
         })},
        {"textures/obj_badge.png", Icon([](Canvas& c) { c.Paint(GOLD, 1.0f, Star(32, 32, 28)); })},
        {"textures/obj_frame.png", Icon([](Canvas& c) {
             c.Paint(GOLD, 1.0f, Box(4, 4, 60, 60, 4));
             c.Paint({80, 120, 170}, 1.0f, Box(12, 12, 52, 52));
             c.Paint({240, 240, 200}, 1.0f, Disc(40, 24, 6));
         })},
        {"textures/obj_feather.png", Icon([](Canvas& c) {
             c.Paint({250, 250, 250}, 1.0f, Segment(14, 54, 50, 10, 10));
             c.Paint({150, 150, 160}, 1.0f, Segment(10, 58, 48, 12, 2));
         })},
        {"textures/obj_bell.png", Icon([](Canvas& c) {
             c.Paint(GOLD, 1.0f, Disc(32, 30, 18));
             c.Paint(GOLD, 1.0f, Box(14, 30, 50, 48, 2));
             c.Paint(DARK_GOLD, 1.0f, Disc(32, 52, 5));
         })},
    };
}

// A square quad with its middle at (x, y), in scene units. The side is that of the quad and not of
// the picture, so a coin of 40 units still uses its 64-pixel picture.
QuadSpec At(const char* texture, float x, float y, float side = 56.0f) { return {texture, x, y, side, side}; }

} // namespace

// Has to run once for each language, after the same number of other main strings, or AddDemoLevels
// refuses the languages. A code other than "fr" and "ru" gets the English texts.
void AddLevelStrings(DemoLanguage& language)
{
    // Taken before the loop appends anything: with 50 strings already there, T_KEY gets id 50 and
    // T_TUTORIAL_END, the last, gets 89.
    language.levelStrings = language.main.size();
    const bool french = std::strcmp(language.code, "fr") == 0, russian = std::strcmp(language.code, "ru") == 0;
    for (const Translation& text : TEXTS)
        language.main.emplace_back(french ? text.fr : russian ? text.ru : text.en);
}

// Writes just the entries listed and leaves the others as the caller set them, among them 5, 6, 7,
// 9 and 11, which lie between the listed ones. The start is read from the first language, so its
// level texts must already be in place.
void SetHiddenObjectsTutorial(std::array<int32_t, 50>& table)
{
    const Texts text{DemoLanguages().front().levelStrings};
    // The welcome, the bar's sample and text, then the texts of steps 3 to 10.
    const std::pair<size_t, LevelText> entries[] = {
        {2, T_TUTORIAL_WELCOME},   {3, T_TUTORIAL_BAR_SAMPLE}, {4, T_TUTORIAL_BAR},    {8, T_TUTORIAL_MENUBAR},
        {10, T_TUTORIAL_TOOLTIP},  {12, T_TUTORIAL_TIMER},     {13, T_TUTORIAL_ABUSE}, {14, T_TUTORIAL_HINT_CHARGE},
        {15, T_TUTORIAL_HINT_USE}, {16, T_TUTORIAL_STARS},     {17, T_TUTORIAL_END},
    };
    // Here level is a text of the enum, not the number of a level.
    for (const auto& [entry, level] : entries)
        table[entry] = text(level);
}

// The values are given by position: the text for the first gem, for the second, then the one for
// the full case. Like the tutorial, it relies on the start recorded in the first language.
DemoTooltipTexts StudyTooltipTexts()
{
    const Texts text{DemoLanguages().front().levelStrings};
    return {text(T_TOOLTIP_GEM_A), text(T_TOOLTIP_GEM_B), text(T_TOOLTIP_DONE)};
}

// Checks the languages before it adds anything, then adds pictures, intros and the two levels in
// turn. It stops at the first failure, and what was added up to then stays in the pak.
bool AddDemoLevels(PakWriter& pak, const std::function<int16_t(const char*)>& sound, DemoLevelTotals& totals,
                   std::string& error)
{
    const std::vector<DemoLanguage>& languages = DemoLanguages();
    // The level files hold a single id for a text, whatever the language, so the texts must start
    // at the same index in all of them. If English started at 50 and French at 51, id 52 would be
    // the coin in one and the cup in the other.
    for (const DemoLanguage& language : languages)
        if (language.levelStrings != languages.front().levelStrings) {
            error = std::string("the levels' texts start elsewhere in ") + language.code;
            return false;
        }
    const Texts Text{languages.front().levelStrings};
    // Each scene is drawn once and used twice, as the level's background and as the source of its
    // intro picture.
    const Picture room = StudyRoom(), flowers = Garden();
    for (NamedPicture& picture : Pictures(room, flowers))
        if (!AddPng(pak, picture.name, picture.picture, error))
            return false;
    // Behind each level's intro while it loads.
    constexpr const char* STUDY_INTRO = "textures/intro_study.jpg";
    constexpr const char* GARDEN_INTRO = "textures/intro_garden.jpg";
    // The names given here are the ones the views' background fields repeat further down; both
    // sides use the same constants so that they cannot drift apart.
    if (!AddJpeg(pak, STUDY_INTRO, IntroPicture(room), error) ||
        !AddJpeg(pak, GARDEN_INTRO, IntroPicture(flowers), error))
        return false;
    // Turns the sound table's signed index into the level file's unsigned one. An index of 7 stays
    // 7, and -1 becomes LEVEL_NO_SOUND, so a sound that is not in the table leaves the level
    // silent at that point and does not stop the build.
    const auto id = [&](const char* name) {
        const int16_t index = sound(name);
        return index < 0 ? LEVEL_NO_SOUND : static_cast<uint16_t>(index);
    };
    const uint16_t found = id("sounds/found.wav"), allFound = id("sounds/all_found.wav"),
                   ghost = id("sounds/ghost.wav"), exit = id("sounds/exit.wav"), timeOut = id("sounds/time_out.wav"),
                   ambient = id("sounds/ambient.wav"), right = id("sounds/quiz_right.wav"),
                   wrong = id("sounds/quiz_wrong.wav");

    // The study. Element i is group i of both meshes; the gems are the tooltip's own pictures.
    const std::vector<SceneObject> study = {
        {BG, SHOWN, -1, {"textures/level_study.png", 512, 384, 1024, 768}},
        {XO, SHOWN | ACTIVE, Text(T_KEY), At("textures/obj_key.png", 180, 520)},
        {XO, SHOWN | ACTIVE, Text(T_CUP), At("textures/obj_cup.png", 760, 300)},
        {HO, SHOWN | ACTIVE, Text(T_COIN), At("textures/obj_coin.png", 300, 250, 40)},
        {HO, SHOWN | ACTIVE, Text(T_COIN), At("textures/obj_coin.png", 880, 560, 40)},
        {HO, SHOWN | ACTIVE, Text(T_RING), At("textures/obj_ring.png", 520, 620, 44)},
        {HO, SHOWN | ACTIVE, Text(T_DOOR), {"textures/obj_door.png", 640, 210, 96, 160}},
        {CO, SHOWN | ACTIVE, Text(T_GEM_A), At("textures/tooltip_gem_a.png", 420, 430, 44)},
        {CO, SHOWN | ACTIVE, Text(T_GEM_B), At("textures/tooltip_gem_b.png", 960, 180, 44)},
        // On the shelf, in view: a bonus object is found by looking, like the others.
        {BO, SHOWN | ACTIVE, Text(T_LAMP), At("textures/obj_lamp.png", 200, 112, 64)},
        {GO, SHOWN | ACTIVE, -1, At("textures/obj_ghost.png", 700, 480)},
        {AO, SHOWN | ACTIVE, -1, At("textures/obj_arrow.png", 960, 680, 72)},
        {XO, SHOWN, -1, At("textures/obj_badge.png", 512, 60, 48)},
        {XO, 0, -1, At("textures/obj_frame.png", 300, 120, 64)},
    };

    LevelCommonPart studyCommon;
    // Element 11 is the arrow, counted from the background at 0. The study is level 0, so the exit
    // leads to level 1. An object inserted before the arrow in the list would need this number
    // changed, along with the STUDY_ constants and the numbers for the door and the badge.
    studyCommon.exits = {{11, DEMO_STUDY_LEVEL + 1}};
    LevelViewCommon search;
    search.intro = Text.Once(T_STUDY_INTRO);
    search.background = STUDY_INTRO;
    search.entry = Text.Once(T_STUDY_ENTRY);
    // The slot says what is done and the list says to what: the 0 is the number of the tooltip
    // that collects the gems.
    search.entryActions[5] = {0}; // the tooltip opens
    // Written out by hand because Once puts 0 in the second field, for a text shown a single time,
    // and this record carries 1.
    search.timeOut = {Text(T_TIME_OUT), 1, 0, 0};
    search.timeOutSound = timeOut;
    search.leave = Text.Once(T_STUDY_LEAVE);
    search.leaveActions[0] = {0}; // and closes
    search.ambient[0] = {30.0f, 90.0f, ambient, 1};
    search.exitSounds = {exit};
    // The quiz would cover the tooltip and its first click would close it: the tooltip closes
    // when the quiz comes and opens again in the room after it, until that room is left. Leaving
    // the search shows its hidden objects again: in this room what was found stays gone.
    LevelViewCommon arrows;
    arrows.entry = Text.Once(T_ARROWS);
    // All that the search can find, named by the constants of the header, which must agree with
    // the positions in the study list. The door is not in it, being a link and not something to
    // find, and so it stays in the room.
    SceneActionEntries searched;
    for (const int32_t element :
         {STUDY_KEY, STUDY_CUP, STUDY_COIN_A, STUDY_COIN_B, STUDY_RING, STUDY_GEM_A, STUDY_GEM_B, STUDY_LAMP})
        searched.push_back(ElementReference(false, DEMO_STUDY_LEVEL, static_cast<uint32_t>(element)));
    // The same list goes into two slots, since hiding and disabling are separate actions here.
    arrows.entryActions[1] = searched; // hidden
    arrows.entryActions[2] = searched; // and disabled
    arrows.entryActions[5] = {0};
    arrows.leaveActions[0] = {0};
    arrows.exitSounds = {exit};
    // The order gives the views their numbers, search 0 and arrows 1. The quiz's branches use
    // these numbers, and the kind's parts are passed to AddLevel in the same order, phases for the
    // search and exitView for the arrows.
    studyCommon.views = {search, arrows};

    HoViewPart phases;
    // The search runs through phases 0, 1, 2 and 3 and then the quiz, each naming its successor in
    // nextPhase. The numbers match the object types: XO is 0 for the key and the cup, HO 1 for the
    // coins, the ring and the door, CO 2 for the gems and BO 3 for the lamp.
    phases.firstPhase = 0;
    phases.maxToolbarIds = 2;
    phases.link = {ActionPair(6, 0)}; // the door: it fades out and back, then the phase starts again
    phases.linkPhase = PHASE_ENTER;
    phases.linkText = Text.Once(T_LINK);
    phases.phases[0].nextPhase = 1;
    // Works on the two coins, which are separate elements with the same label T_COIN.
    phases.phases[1].shuffle = 1;
    phases.phases[1].nextPhase = 2;
    phases.phases[2].done = Text.Once(T_GEMS_DONE);
    phases.phases[2].nextPhase = 3;
    phases.phases[3].ghosts = 1;
    phases.phases[3].nextPhase = PHASE_QUIZ;
    // On phase 3 because the quiz comes straight after it, and the tooltip 0 has to be closed by
    // then.
    phases.phases[3].closeTooltip = {0};
    phases.ghostClickSound = ghost;
    phases.clickSounds = {found, found, found, found};
    phases.allFoundSounds = {allFound, allFound, allFound, allFound};
    phases.question = Text(T_QUESTION);
    // A right answer leads to the arrows, a wrong one plays the view again.
    const HoQuizBranch toArrows{Text(T_RIGHT), {}, {}, {}, {}, {}, {}, 1, -1, right};
    const HoQuizBranch again{Text(T_WRONG), {}, {}, {}, {}, {}, {}, 0, -1, wrong};
    // Each answer carries both branches in the same order, and the number after its text tells the
    // right one: 1 for the key, 0 for the lamp and the cup. Another right answer needs only these
    // flags changed.
    phases.answers[0] = {Text(T_ANSWER_LAMP), 0, {toArrows, again}};
    phases.answers[1] = {Text(T_ANSWER_KEY), 1, {toArrows, again}};
    phases.answers[2] = {Text(T_ANSWER_CUP), 0, {toArrows, again}};
    HoViewPart exitView;
    // This view starts directly at the arrows, with nothing to search.
    exitView.firstPhase = PHASE_ARROWS;
    // Element 12 is the badge, which is shown but not active.
    exitView.pin = {ActionPair(12, 0)};

    // The garden: two objects, then its arrow ends the game.
    const std::vector<SceneObject> garden = {
        {BG, SHOWN, -1, {"textures/level_garden.png", 512, 384, 1024, 768}},
        {HO, SHOWN | ACTIVE, Text(T_FEATHER), At("textures/obj_feather.png", 260, 540)},
        {HO, SHOWN | ACTIVE, Text(T_BELL), At("textures/obj_bell.png", 780, 420)},
        {AO, SHOWN | ACTIVE, -1, At("textures/obj_arrow.png", 960, 680, 72)},
    };
    LevelCommonPart gardenCommon;
    // Element 3 is the garden's arrow. The target is one past the last level: with five levels the
    // garden is 4 and this is 5, which no level has, and so the game ends.
    gardenCommon.exits = {{3, DEMO_GARDEN_LEVEL + 1}};
    LevelViewCommon gardenView;
    gardenView.intro = Text.Once(T_GARDEN_INTRO);
    gardenView.background = GARDEN_INTRO;
    // The outro shows it: the story is over.
    gardenView.leave = Text.Once(T_GARDEN_END);
    gardenView.exitSounds = {exit};
    gardenCommon.views = {gardenView};
    HoViewPart gardenPhases;
    // Both things to find are of type HO, so the view starts at phase 1 and skips phase 0, which
    // would have nothing to find. From there it goes to the arrows in the same view, without a
    // quiz between.
    gardenPhases.firstPhase = 1;
    gardenPhases.phases[1].done = Text.Once(T_GARDEN_DONE);
    gardenPhases.phases[1].nextPhase = PHASE_ARROWS;
    // Copied from the study's part, which must therefore be filled in before this point.
    gardenPhases.clickSounds = phases.clickSounds;
    gardenPhases.allFoundSounds = phases.allFoundSounds;

    if (!AddLevel(pak, DEMO_STUDY_LEVEL, study, studyCommon, {phases, exitView}, error) ||
        !AddLevel(pak, DEMO_GARDEN_LEVEL, garden, gardenCommon, {gardenPhases}, error))
        return false;
    // Set only once both levels are in the pak, and replacing what the caller had there. All
    // elements count, backgrounds and arrows included: 14 and 4 make 18, and the views are 2 and
    // 1, so 3.
    totals.elements = static_cast<uint32_t>(study.size() + garden.size());
    totals.views = static_cast<uint32_t>(studyCommon.views.size() + gardenCommon.views.size());
    return true;
}
