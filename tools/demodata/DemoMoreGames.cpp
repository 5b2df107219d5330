/*
 * Fills the pak with one settings file, one atlas picture and one or two string files per
 * language, tied together by a game's place in NAMES. That place picks its tile in the atlas, its
 * entries in a language's texts and, with one added, its number in the settings. AddMoreGames
 * drives the work: it adds the settings first, then draws and encodes the atlas, then flattens
 * each language's texts into a list and writes it. A failure stops it at once with false, and the
 * entries added up to then stay in the pak.
 */
#include "tools/demodata/DemoMoreGames.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <vector>

#include "platform/win32/WideChar.h"
#include "tools/datakit/PngWriter.h"
#include "tools/datakit/SettingsTextWriter.h"
#include "tools/demodata/DemoPictures.h"

namespace {

// The compiled-in layout: 18 games in an atlas of 4 columns and 8 rows.
constexpr int GAMES = 18;
// The atlas comes to 1024 by 2048 pixels, with 32 cells for 18 games. They fill four rows and two
// cells of the fifth.
constexpr uint32_t COLUMNS = 4, ROWS = 8;
// Large enough that at 1024 x 768 three tiles fill a page, so that the five shown make two.
constexpr uint32_t TILE = 256;
// Held in a byte, so it cannot go past 255. At 120 the letter takes up less than half of a tile's
// height.
constexpr uint8_t LETTER_PIXELS = 120;

// Expects the number counted from 1. A caller holding an index into NAMES must add one: index 2,
// Caspiral, is game 3.
bool IsShown(int game)
{
    return std::find(std::begin(DEMO_MORE_GAMES_SHOWN), std::end(DEMO_MORE_GAMES_SHOWN), game) !=
           std::end(DEMO_MORE_GAMES_SHOWN);
}

// The collection's names in the order of the compiled-in settings; game 2 is this one.
constexpr const char* NAMES[GAMES] = {"Ombrelune",  "Tarvimond",  "Caspiral",  "Velmoraine", "Quendrith", "Astolvane",
                                      "Brivenmoor", "Corvessine", "Delmarith", "Eskovane",   "Falquenor", "Grismovel",
                                      "Halvorine",  "Istravel",   "Jorvandel", "Kelmisand",  "Lumevarre", "Morvistel"};

std::string MoreGamesSettings()
{
    SettingsTextWriter w;
    w.Section("MORE_GAMES");
    w.Key("ENABLE_MORE_GAMES", "1");
    for (int game = 1; game <= GAMES; ++game) {
        const std::string n = std::to_string(game);
        w.Key("MORE_GAMES_" + n + "_ENABLE", IsShown(game) ? "1" : "0");
        if (IsShown(game)) {
            // The page is the name in lower case, so game 1 gives "ombrelune". It goes into the
            // address unescaped, so a shown name must be plain letters.
            std::string page = NAMES[game - 1];
            // The parameter is unsigned char because tolower is undefined for negative values
            // other than EOF, which a plain char could hold.
            std::transform(page.begin(), page.end(), page.begin(), [](unsigned char c) { return std::tolower(c); });
            w.Key("MORE_GAMES_" + n + "_URL", "https://example.org/games/" + page);
        }
    }
    return w.Text();
}

// Each game's tile: its own hue graded down, a lighter frame, and its initial set large.
bool MoreGamesAtlas(const char* face, Picture& atlas, std::string& error)
{
    atlas = Picture::Make(COLUMNS * TILE, ROWS * TILE, 3, [](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        // Cells count along the row first: pixel (300, 600) lies in column 1 of row 2, which is
        // game 9 counted from 0.
        const uint32_t game = (y / TILE) * COLUMNS + x / TILE;
        // The cells after the last game stay black.
        if (game >= static_cast<uint32_t>(GAMES))
            return 0;
        // The cast comes before the division, as whole numbers would give 0 for every game. The 18
        // hues divide a full turn evenly.
        const float hue = static_cast<float>(game) / GAMES * 6.2831853f;
        // The cosine keeps each channel between 20 and 220, so the cast to a byte cannot overflow.
        // Shifts of about a third of a turn make the channels peak at different hues.
        const Rgb top{static_cast<uint8_t>(120 + 100 * std::cos(hue)),
                      static_cast<uint8_t>(120 + 100 * std::cos(hue - 2.1f)),
                      static_cast<uint8_t>(120 + 100 * std::cos(hue + 2.1f))};
        const Rgb bottom = Mix(top, Rgb{16, 16, 32}, 0.7f);
        const uint32_t u = x % TILE, v = y % TILE;
        const bool frame = u < 10 || v < 10 || u >= TILE - 10 || v >= TILE - 10;
        const Rgb colour = frame ? Mix(top, Rgb{255, 255, 255}, 0.6f) : Mix(top, bottom, static_cast<float>(v) / TILE);
        return colour[c];
    });
    for (int game = 0; game < GAMES; ++game) {
        TextBand letter;
        // Takes a single byte as the whole character, which holds only while the names begin with
        // an ASCII letter.
        const std::u32string initial(1, static_cast<char32_t>(NAMES[game][0]));
        if (!SetText(face, initial, LETTER_PIXELS, letter, error))
            return false;
        // Signed copies keep the position arithmetic in int32_t. Game 5, counted from 0, is in
        // column 1 of row 1, so its letter is placed at (384, 384), the middle of its tile.
        const auto tile = static_cast<int32_t>(TILE), columns = static_cast<int32_t>(COLUMNS);
        Stamp(atlas, letter, game % columns * tile + tile / 2, game / columns * tile + tile / 2, Rgb{255, 250, 235});
    }
    return true;
}

// One language's texts, with both arrays indexed from 0 like NAMES. A shorter initialiser leaves
// the remaining entries null, so an empty list of captions falls back to the names throughout.
struct MoreGamesTexts {
    // Becomes part of the names of the language's string files.
    const char* code;
    // True leaves the language with the indexed file alone, without the plain one.
    bool charsetOnly;
    const char* captions[GAMES]; // null: the game's name
    const char* details[GAMES];  // null: the language's line for the others
    const char* other;
};

// A detail text starts with the game's name on a line of its own; '#' starts a page and the
// first game's first page plays a sound.
const MoreGamesTexts TEXTS[] = {
    {"en",
     false,
     {},
     {"\\S=sounds/found.wav\\Ombrelune|Search a moonlit manor for the keepsakes of a vanished painter.#"
      "Forty scenes, two ways to play and a puzzle in every wing.",
      nullptr, "Caspiral|Climb a spiral city of clockmakers and set its great bell ringing again.",
      "Velmoraine|Sail the lakes of Velmoraine and chart the islands the maps forgot.#"
      "Every harbour hides a tile puzzle of its own.",
      "Quendrith|A village fair, a lost ribbon and a dozen suspects.",
      "Astolvane|Follow the comet over Astolvane and gather the stars it scattered."},
     "Another game of the collection."},
    {"fr",
     false,
     {},
     {"\\S=sounds/found.wav\\Ombrelune|Fouillez un manoir au clair de lune à la recherche des souvenirs "
      "d'un peintre disparu.#Quarante scènes, deux façons de jouer et une énigme dans chaque aile.",
      nullptr, "Caspiral|Gravissez la cité en spirale des horlogers et faites de nouveau sonner sa grande cloche.",
      "Velmoraine|Naviguez sur les lacs de Velmoraine et dessinez les îles que les cartes ont oubliées.#"
      "Chaque port cache un puzzle qui lui est propre.",
      "Quendrith|Une fête de village, un ruban perdu et une douzaine de suspects.",
      "Astolvane|Suivez la comète au-dessus d'Astolvane et rassemblez les étoiles qu'elle a semées."},
     "Un autre jeu de la collection."},
    {"ru",
     true,
     {"Омбрелюн", nullptr, "Каспирал", "Вельморейн", "Квендрит", "Астолвейн"},
     {"\\S=sounds/found.wav\\Омбрелюн|Обыщите залитую луной усадьбу в поисках памятных вещей "
      "исчезнувшего художника.#Сорок сцен, два режима игры и загадка в каждом крыле.",
      nullptr, "Каспирал|Поднимитесь в спиральный город часовщиков и заставьте его большой колокол зазвонить снова.",
      "Вельморейн|Плывите по озёрам Вельморейна и нанесите на карту забытые острова.#"
      "В каждой гавани спрятана своя головоломка.",
      "Квендрит|Деревенская ярмарка, потерянная лента и дюжина подозреваемых.",
      "Астолвейн|Следуйте за кометой над Астолвейном и соберите рассыпанные ею звёзды."},
     "Ещё одна игра коллекции."},
};

// Interleaves the texts: the caption of game n, counted from 0, lands at 2n and its detail at 2n +
// 1, making 36 strings. A change to this order would shift what each index means.
std::vector<std::string> Strings(const MoreGamesTexts& texts)
{
    std::vector<std::string> strings;
    for (int game = 0; game < GAMES; ++game) {
        strings.emplace_back(texts.captions[game] ? texts.captions[game] : NAMES[game]);
        // Without a detail of its own a game gets its name, the line break '|' and the shared
        // line. In English, game 2 reads "Tarvimond|Another game of the collection."
        strings.push_back(texts.details[game] ? texts.details[game] : std::string(NAMES[game]) + "|" + texts.other);
    }
    return strings;
}

} // namespace

bool AddMoreGames(PakWriter& pak, const FontCodeMap& codes, const char* face, std::string& error)
{
    pak.Add("HiddenObjects.MoreGames.Win32.ini", MoreGamesSettings());
    Picture atlas;
    std::vector<uint8_t> bytes;
    // The atlas must be complete before it is encoded, and || keeps that order and skips the
    // encoding if a letter could not be set.
    if (!MoreGamesAtlas(face, atlas, error) || !PngWriter::Build(atlas, {}, bytes, error))
        return false;
    pak.Add("textures.Desktop/more_games.png", std::move(bytes));
    for (const MoreGamesTexts& texts : TEXTS) {
        const std::vector<std::string> strings = Strings(texts);
        const std::string name = std::string("strings/_strings.") + texts.code + ".moregames";
        if (!StringsFileWriter::BuildIndexed(strings, codes, bytes, error))
            return false;
        // The move gives the buffer away, so bytes must be filled by the next build before it is
        // used again.
        pak.Add(name + ".utf8.indexed.ucs2.raw", std::move(bytes));
        // Must come after the indexed file is added, since Russian gets that one and skips only
        // the plain file below.
        if (texts.charsetOnly)
            continue;
        if (!StringsFileWriter::Build(strings, bytes, error))
            return false;
        pak.Add(name + ".utf8.ucs2.raw", std::move(bytes));
    }
    return true;
}
