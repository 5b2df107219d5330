/*
 * Builds the demo's click-and-score level: its texts, pictures, meshes and level file.
 * AddClickScoreStrings has to run for the languages first, because it records where the texts
 * start; SetClickScoreTutorialTexts and AddDemoClickScore turn that start into string ids.
 * AddDemoClickScore then paints the pictures, fills the level records and adds the results to the
 * pak. The painted rings, the quads, the elements and the cells all take their places from
 * DemoClickScoreX and DemoClickScoreY, so a spot is moved there and nowhere else.
 */
#include "tools/demodata/DemoClickScore.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "tools/datakit/ClickScoreWriter.h"
#include "tools/datakit/Mesh3dxWriter.h"
#include "tools/datakit/QuadMesh.h"
#include "tools/demodata/DemoLanguage.h"
#include "tools/demodata/DemoPictures.h"

namespace {

constexpr const char* APP_NAME = "Tarvimond";
constexpr const char* RAW = "_raw.full.Win32/";
constexpr int32_t XO = 0, BG = 11;
constexpr uint32_t SHOWN = 0x01, ACTIVE = 0x02;
// A pop-up is drawn 72 wide, so its half side is 36; the element's radius of 40 reaches a little
// past that.
constexpr float POPUP_SIDE = 72.0f;
constexpr float POPUP_RADIUS = 40.0f;

// The values are the row numbers of TEXTS and are added to the first string index to make ids. A
// new text needs its name and its row at the same place, before T_COUNT. With a row too few, the
// last one would hold null pointers, from which AddClickScoreStrings cannot make strings.
enum ClickScoreText : int32_t { T_INTRO, T_GOOD, T_BAD, T_LOST, T_REWARD, T_BONUS, T_PAGE, T_CLOSING, T_COUNT };

// One text in its three languages; a row must fill all of them, since AddClickScoreStrings picks
// one pointer without checking it.
struct Translation {
    const char* en;
    const char* fr;
    const char* ru;
};

// The kinds' texts: the numbers are the hit points, then the miss points; '$' parts the lines, and
// a line break before it keeps a wrapped line from running across it.
// clang-format off
constexpr Translation TEXTS[T_COUNT] = {
    {"The gem meadow|Click the green gems before they fade, leave the red thorns.",
     "Le pré aux gemmes|Cliquez les gemmes vertes avant qu'elles s'effacent, laissez les épines rouges.",
     "Луг самоцветов|Щёлкайте зелёные камни, пока они не исчезли, не трогайте красные шипы."},
    // Both lines above the gem: a second part would stand over it.
    {"A green gem gives %d points.|Let it fade and you lose %d.",
     "Une gemme verte rapporte %d points.|Si elle s'efface, vous en perdez %d.",
     "Зелёный камень даёт %d очков.|Если он исчезнет, вы теряете %d."},
    {"A red thorn costs %d points when clicked.", "Une épine rouge coûte %d points si on la clique.",
     "Красный шип отнимает %d очков, если по нему щёлкнуть."},
    {"Too many points lost: the round starts again.", "Trop de points perdus : la manche recommence.",
     "Слишком много очков потеряно: раунд начинается заново."},
    // The tutorial: the reward (hints, then the most) with the score's rule on a second page, the
    // bonus, the star page in two parts, and the last pages, past the kinds.
    {"Click the green gems, leave the red thorns.|$A won round gives %d hint, up to %d.#Reach the score at "
     "the top to win.|Fall too low and the round starts again.",
     "Cliquez les gemmes vertes, laissez les épines rouges.|$Une manche gagnée donne %d indice, jusqu'à %d."
     "#Atteignez le score du haut pour gagner.|Tombez trop bas et la manche recommence.",
     "Щёлкайте зелёные камни, не трогайте красные шипы.|$Выигранный раунд даёт %d подсказку, до %d."
     "#Наберите счёт вверху, чтобы победить.|Опуститесь слишком низко, и раунд начнётся заново."},
    {"The hint adds %d points, once a round.", "L'indice ajoute %d points, une fois par manche.",
     "Подсказка добавляет %d очков, один раз за раунд."},
    {"A star may hide in the meadow.|$Click it for one more hint.",
     "Une étoile peut se cacher dans le pré.|$Cliquez-la pour un indice de plus.",
     "На лугу может прятаться звезда.|$Нажмите на неё, чтобы получить подсказку."},
    {"\\L=2\\That is all: close this guide and play.", "\\L=2\\C'est tout : fermez ce guide et jouez.",
     "\\L=2\\Вот и всё: закройте руководство и играйте."},
};
// clang-format on

Picture Meadow()
{
    // Painted shapes blend over an alpha channel: the sky's gradient is made opaque with one.
    Canvas canvas(512, 384);
    // The blend factor runs from 0 in the top row to 1 in row 383, the last one.
    canvas.picture = Picture::Make(512, 384, 4, [](uint32_t, uint32_t y, uint32_t c) {
        return c < 3 ? Mix({150, 200, 240}, {70, 130, 60}, static_cast<float>(y) / 383.0f)[c] : uint8_t{255};
    });
    // Painted before the rings, which would otherwise be covered. The canvas is half as large as
    // the 1024 x 768 quad that shows it, so the rings use halved positions: cell 0 at 200, 330 is
    // painted at 100, 165.
    canvas.Paint({90, 150, 70}, 1.0f, Box(0, 200, 512, 384));
    // A ring of soil where each spot stands, so that the player sees where pop-ups come.
    for (uint32_t c = 0; c < DEMO_CLICK_SCORE_CELLS; ++c)
        canvas.Paint({110, 84, 50}, 0.8f, Ring(DemoClickScoreX(c) / 2.0f, DemoClickScoreY(c) / 2.0f, 22.0f, 4.0f));
    return canvas.picture;
}

// Paints the picture of one pop-up kind, a green star for true and a red thorn for false. Shapes
// are laid over each other in call order, so the large disc comes first and the small details
// last.
Picture Gem(bool good)
{
    Canvas canvas(64, 64);
    if (good) {
        canvas.Paint({30, 150, 60}, 1.0f, Disc(32, 32, 26));
        canvas.Paint({80, 230, 110}, 1.0f, Star(32, 32, 22));
        canvas.Paint({220, 255, 220}, 1.0f, Disc(26, 24, 5));
    } else {
        canvas.Paint({150, 20, 20}, 1.0f, Disc(32, 32, 26));
        for (int k = 0; k < 4; ++k) {
            // A quarter of pi plus steps of half of pi puts the spikes on the diagonals, at 45,
            // 135, 225 and 315 degrees. The first one ends near 51.8, 51.8.
            const float a = 0.785398f + 1.570796f * static_cast<float>(k);
            canvas.Paint({240, 70, 60}, 1.0f, Segment(32, 32, 32 + 28 * std::cos(a), 32 + 28 * std::sin(a), 8));
        }
        // Comes last to cover the point where the four spikes meet.
        canvas.Paint({60, 0, 0}, 1.0f, Disc(32, 32, 8));
    }
    return canvas.picture;
}

// Adds the mesh to the pak only once it has been built; on failure the pak is unchanged and error
// is left to the builder.
bool AddMesh(PakWriter& pak, const std::string& name, const Mesh& mesh, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!Mesh3dxWriter::Build(mesh, 16, bytes, error))
        return false;
    pak.Add(name, std::move(bytes));
    return true;
}

} // namespace

// Sets four entries of the table and leaves the others alone. It must run after
// AddClickScoreStrings. The ids come from the first language but serve all of them, which holds
// only while the texts start at the same index everywhere; AddDemoClickScore checks that.
void SetClickScoreTutorialTexts(std::array<int32_t, TutorialTableWriter::kTexts>& table)
{
    const auto first = static_cast<int32_t>(DemoLanguages().front().clickScoreStrings);
    // If the texts start at 120, T_REWARD, the fifth row, gets id 124.
    table[DEMO_TUTORIAL_REWARD] = first + T_REWARD;
    table[DEMO_TUTORIAL_BONUS] = first + T_BONUS;
    table[DEMO_TUTORIAL_PAGE] = first + T_PAGE;
    table[DEMO_TUTORIAL_CLOSING] = first + T_CLOSING;
}

// Three columns at x 200, 500 and 800 and two rows at y 330 and 560: cell 4 stands at 500, 560.
// The layout has room for six cells; cell 6 would land on cell 3.
float DemoClickScoreX(uint32_t cell) { return 200.0f + 300.0f * static_cast<float>(cell % 3); }
float DemoClickScoreY(uint32_t cell) { return cell < 3 ? 330.0f : 560.0f; }

void AddClickScoreStrings(DemoLanguage& language)
{
    // Taken before anything is appended, so it is the index of the first text. A second call for
    // the same language would append the texts again and move the start.
    language.clickScoreStrings = language.main.size();
    // Any code other than "fr" and "ru" gets the English texts.
    const bool french = std::strcmp(language.code, "fr") == 0, russian = std::strcmp(language.code, "ru") == 0;
    for (const Translation& text : TEXTS)
        language.main.emplace_back(french ? text.fr : russian ? text.ru : text.en);
}

// Stops at the first step that fails. Entries added before that stay in the pak, so a caller
// should give the pak up on false; the totals are changed only after everything has worked.
bool AddDemoClickScore(PakWriter& pak, const std::function<int16_t(const char*)>& sound, DemoLevelTotals& totals,
                       std::string& error)
{
    const std::vector<DemoLanguage>& languages = DemoLanguages();
    // The level file stores one number for each text whatever the language, so an id must mean the
    // same text in every list. A language with one string more before these would show the wrong
    // ones.
    for (const DemoLanguage& language : languages)
        if (language.clickScoreStrings != languages.front().clickScoreStrings) {
            error = std::string("the click-and-score texts start elsewhere in ") + language.code;
            return false;
        }
    const size_t first = languages.front().clickScoreStrings;
    const auto text = [first](ClickScoreText t) { return static_cast<int32_t>(first) + t; };
    const auto id = [&](const char* name) {
        const int16_t index = sound(name);
        // A negative index from the lookup becomes the "no sound" value instead of being cast to a
        // large number.
        return index < 0 ? LEVEL_NO_SOUND : static_cast<uint16_t>(index);
    };
    constexpr const char* INTRO = "textures/intro_score.jpg";
    // Painted once and used twice, as the level's own picture and as the base of the intro
    // picture.
    const Picture meadow = Meadow();
    if (!AddPng(pak, "textures/score_meadow.png", meadow, error) ||
        !AddPng(pak, "textures/score_good.png", Gem(true), error) ||
        !AddPng(pak, "textures/score_bad.png", Gem(false), error) || !AddJpeg(pak, INTRO, IntroPicture(meadow), error))
        return false;

    // Element 0 the meadow, elements 1 to 6 the pop-ups, each drawn only while it is out.
    std::vector<QuadSpec> quads = {{"textures/score_meadow.png", 512, 384, 1024, 768}};
    // Elements and quads are added in step, so that number c + 1 is the same pop-up in both lists.
    LayeredDefinition definition;
    definition.elements.push_back({0, BG, SHOWN, -1, {512.0f, 384.0f, 0.0f}, 0.0f});
    ClickScoreLevelPart part;
    ClickScoreViewPart view;
    for (uint32_t c = 0; c < DEMO_CLICK_SCORE_CELLS; ++c) {
        // The three cells of the upper row are gems and those of the lower row thorns.
        const bool good = c < 3;
        const float x = DemoClickScoreX(c), y = DemoClickScoreY(c);
        quads.push_back({good ? "textures/score_good.png" : "textures/score_bad.png", x, y, POPUP_SIDE, POPUP_SIDE});
        definition.elements.push_back({0, XO, SHOWN | ACTIVE, -1, {x, y, 0.0f}, POPUP_RADIUS});
        // The cell names its element by number, and element 0 is the meadow, so cell 0 points to
        // element 1.
        part.cells.push_back({static_cast<int32_t>(c + 1), 1, {x, y, 0.0f}});
        // An index into view.kinds below, where the gem is 0 and the thorn 1; reordering that list
        // means changing this line.
        view.cellKinds.push_back(good ? 0 : 1);
    }
    part.counterX = 512.0f;
    part.counterY = 60.0f;
    const uint16_t pop = id("sounds/pop.wav");
    view.spawnDelayMin = 1;
    view.spawnDelayMax = 2;
    view.spawnCountLimit = 3;
    view.shownMin = 1;
    view.shownMax = 3;
    view.nextLevel = DEMO_CLICK_SCORE_LEVEL + 1;
    view.targetScore = DEMO_CLICK_SCORE_TARGET;
    view.bonusPoints = 10;
    // Counted from 0, two clicked thorns or four faded gems bring the score to -20.
    view.floorScore = -20;
    view.bonusDuration = 1.0f;
    view.missSound = id("sounds/miss.wav");
    // Each kind starts with the points for letting it fade, then those for a click: -5 and 10 for
    // the gem, 0 and -10 for the thorn. The gem's text speaks of both numbers, the thorn's only of
    // the click.
    view.kinds = {{-5, 10, pop, 0.4f, 0.6f, {text(T_GOOD), 0, 0, 0}, 0},
                  {0, -10, pop, 0.4f, 0.6f, {text(T_BAD), 0, 0, 0}, 3}};
    view.roundLost = {text(T_LOST), 0, 0, 0};
    view.hintReward = 1;
    part.views = {view};

    // The common part gets one view entry, to match the single view in part.views.
    LevelCommonPart common;
    LevelViewCommon entry;
    entry.intro = {text(T_INTRO), 0, 0, 0};
    // The same name under which the intro picture was added above, so the level finds it in the
    // pak.
    entry.background = INTRO;
    common.views = {entry};
    // The two meshes and the level file share this stem and differ only in their endings.
    const std::string stem = std::string(RAW) + "_level_" + std::to_string(DEMO_CLICK_SCORE_LEVEL);
    std::vector<uint8_t> file;
    // Both meshes are built from the same quads, so the collision shapes stay in line with what is
    // drawn.
    if (!AddMesh(pak, stem + ".obj.3dx", BuildQuadMesh(quads), error) ||
        !AddMesh(pak, stem + ".col.3dx", BuildCollisionQuadMesh(quads), error) ||
        !ClickScoreWriter::BuildLevel(APP_NAME, definition, common, part, file, error))
        return false;
    pak.Add(stem + ".raw", std::move(file));
    // Seven elements here, the meadow and six pop-ups, are added to what other levels have
    // counted.
    totals.elements += static_cast<uint32_t>(definition.elements.size());
    totals.views += static_cast<uint32_t>(common.views.size());
    return true;
}
