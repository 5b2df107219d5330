/*
 * Makes the menu dialog's data: a file that ties each dialog item to a string id, the nine pieces
 * of the dialog frame, and the button, flag and logo pictures, all drawn by code.
 * AddMenuDialogStrings must have run on each language first, since AddMenuDialog takes the start
 * of the texts from there and refuses languages that disagree. The drawing functions paint on a
 * Canvas from back to front and return its picture, while those that write text need a font face
 * and can fail. AddMenuDialog adds the results to the pak and stops at the first failure, leaving
 * earlier entries in it.
 */
#include "tools/demodata/DemoMenuDialog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "tools/datakit/MenuDialogWriter.h"
#include "tools/demodata/DemoPictures.h"

namespace {

constexpr const char* APP_NAME = "Tarvimond";
constexpr float TEXT_BORDER = 12.0f;
constexpr float BUTTON_BORDER = 10.0f;

// The texts of the items the dialogs show, in the demo's three languages.
struct ItemText {
    // The index into the file's itemStrings, so it must lie within that array and appear once: of
    // two rows with one item, the later would win. Numbers may be skipped, as 4 and 5 are, and
    // such items have no text.
    int32_t item;
    const char* en;
    const char* fr;
    const char* ru;
};
// clang-format off
constexpr ItemText ITEM_TEXTS[] = {
    {2, "Play", "Jouer", "Играть"},
    {3, "Score account", "Compte des scores", "Счёт очков"},
    {6, "Profiles", "Profils", "Профили"},
    {7, "Options", "Options", "Настройки"},
    {8, "More games", "Autres jeux", "Другие игры"},
    {9, "Quit", "Quitter", "Выход"},
    {12, "New story", "Nouvelle histoire", "Новая история"},
    {13, "Continue the story", "Continuer l'histoire", "Продолжить историю"},
    {14, "New timed game", "Nouvelle partie chronométrée", "Новая игра на время"},
    {15, "Continue the timed game", "Continuer la partie chronométrée", "Продолжить игру на время"},
    {16, "Watch the ending", "Voir la fin", "Смотреть финал"},
    {20, "Account:", "Compte :", "Аккаунт:"},
    {21, "Web site", "Site web", "Сайт"},
    {22, "Send the scores", "Envoyer les scores", "Отправить очки"},
    {23, "Sending...", "Envoi en cours...", "Отправка..."},
    {24, "Scores sent", "Scores envoyés", "Очки отправлены"},
    {25, "Account accepted", "Compte accepté", "Аккаунт принят"},
    {26, "Welcome!", "Bienvenue !", "Добро пожаловать!"},
    {27, "This login is taken", "Cet identifiant est pris", "Этот логин занят"},
    {28, "This e-mail is taken", "Cette adresse est prise", "Этот адрес занят"},
    {29, "Scores refused", "Scores refusés", "Очки отклонены"},
    {30, "No connection", "Pas de connexion", "Нет соединения"},
    {31, "Login", "Identifiant", "Логин"},
    {32, "Password", "Mot de passe", "Пароль"},
    {33, "E-mail", "Adresse e-mail", "Эл. почта"},
    {38, "_", "_", "_"},
    {39, "Music", "Musique", "Музыка"},
    {40, "Sounds", "Sons", "Звуки"},
    {42, "Languages", "Langues", "Языки"},
    {43, "Credits", "Générique", "Титры"},
    {44, "Legal texts", "Mentions légales", "Правовая информация"},
    {45, "Play in a window", "Jouer en fenêtre", "Играть в окне"},
    {46, "Play full screen", "Jouer en plein écran", "Во весь экран"},
    {47, "Player 1", "Joueur 1", "Игрок 1"},
    {48, "Player 2", "Joueur 2", "Игрок 2"},
    {49, "Player 3", "Joueur 3", "Игрок 3"},
    {51, "Your name:", "Votre nom :", "Ваше имя:"},
    {52, "Leave the game?", "Quitter le jeu ?", "Выйти из игры?"},
    {53, "Delete this profile?", "Effacer ce profil ?", "Удалить профиль?"},
    {54, "Restart the story?", "Recommencer l'histoire ?", "Начать историю заново?"},
    {55, "Restart the timed game?", "Recommencer la partie ?", "Начать игру заново?"},
    {56, "Play the story again?", "Rejouer l'histoire ?", "Сыграть историю снова?"},
    {57, "Play the timed game again?", "Rejouer la partie ?", "Сыграть на время снова?"},
    {60, "Set up a score account?", "Créer un compte des scores ?", "Создать аккаунт?"},
    {61, "Send the scores?", "Envoyer les scores ?", "Отправить очки?"},
    {62, "Log out?", "Se déconnecter ?", "Выйти из аккаунта?"},
    {64, "Yes", "Oui", "Да"},
    {65, "No", "Non", "Нет"},
    {66, "Yes", "Oui", "Да"},
    {67, "No", "Non", "Нет"},
    // Each language under its own name, in its own letters: the charset font keeps its Cyrillic
    // page for the Latin languages too.
    {68, "English", "English", "English"},
    {69, "Français", "Français", "Français"},
    {70, "Español", "Español", "Español"},
    {71, "Deutsch", "Deutsch", "Deutsch"},
    {72, "Italiano", "Italiano", "Italiano"},
    {73, "Nihongo", "Nihongo", "Nihongo"},
    {74, "Zhongwen", "Zhongwen", "Zhongwen"},
    {75, "Hangugeo", "Hangugeo", "Hangugeo"},
    {76, "Русский", "Русский", "Русский"},
    {77, "Nederlands", "Nederlands", "Nederlands"},
    {78, "Português", "Português", "Português"},
    {79, "Svenska", "Svenska", "Svenska"},
};
// clang-format on

// The frame: a golden rim, a dark line, then the dark blue body, by the distance from the outer
// edge. Edges vary only across their band and the body not at all, since the textures clamp.
constexpr uint32_t FRAME_SIDE = 16;

// Draws one piece of the frame from a function that gives a point's distance from the outer edge.
// Since all nine pieces take colour and opacity from that distance alone, their bands line up
// where the pieces meet.
Picture FramePart(const std::function<float(float x, float y)>& distance)
{
    return Picture::Make(FRAME_SIDE, FRAME_SIDE, 4, [&](uint32_t x, uint32_t y, uint32_t c) -> uint8_t {
        // Measured at the middle of the pixel. In the upper edge, rows 0 to 2 are at 0.5, 1.5 and
        // 2.5 and become gold, row 3 at 3.5 is the dark line, and row 4 at 4.5 already belongs to
        // the body.
        const float d = distance(x + 0.5f, y + 0.5f);
        const Rgb color = d < 3.0f ? Rgb{236, 200, 110} : d < 4.5f ? Rgb{110, 70, 30} : Rgb{34, 40, 92};
        // The first factor smooths the outer curve: nothing from half a pixel outside, full from
        // half a pixel inside. The second makes the body slightly transparent while the rim stays
        // solid, so a body pixel gets 0.92 * 255, rounded to 235.
        const float alpha = std::clamp(d + 0.5f, 0.0f, 1.0f) * (d < 4.5f ? 1.0f : 0.92f);
        return c == 3 ? static_cast<uint8_t>(std::lround(alpha * 255.0f)) : color[c];
    });
}

bool AddFrame(PakWriter& pak, std::string& error)
{
    constexpr float S = FRAME_SIDE;
    // The arguments are the inner corner of the piece, the centre of a quarter circle of radius S.
    // In the upper left piece, pixel (0, 0) is about 21.9 from (16, 16), which gives -5.9 and so
    // nothing drawn. Next to the upper edge the distance comes close to y, which is the edge's own
    // function.
    const auto corner = [](float cx, float cy) {
        return [=](float x, float y) { return S - std::hypot(x - cx, y - cy); };
    };
    // The straight edges depend on a single coordinate, so stretching them along the other does
    // not show. The body's constant S is well past the bands and gives one even colour.
    const std::pair<const char*, Picture> parts[] = {
        {"dlg_up_left", FramePart(corner(S, S))},
        {"dlg_up", FramePart([](float, float y) { return y; })},
        {"dlg_up_right", FramePart(corner(0, S))},
        {"dlg_left", FramePart([](float x, float) { return x; })},
        {"dlg_body", FramePart([](float, float) { return S; })},
        {"dlg_right", FramePart([](float x, float) { return S - x; })},
        {"dlg_bottom_left", FramePart(corner(S, 0))},
        {"dlg_bottom", FramePart([](float, float y) { return S - y; })},
        {"dlg_bottom_right", FramePart(corner(0, 0))},
    };
    for (const auto& [name, picture] : parts)
        if (!AddPng(pak, std::string("textures.Desktop/") + name + ".png", picture, error))
            return false;
    return true;
}

constexpr Rgb WHITE{255, 255, 255};

// A cross of two strokes centred on (cx, cy).
void Cross(Canvas& canvas, float cx, float cy, float half, float width, const Rgb& color)
{
    canvas.Paint(color, 1.0f, Segment(cx - half, cy - half, cx + half, cy + half, width));
    canvas.Paint(color, 1.0f, Segment(cx + half, cy - half, cx - half, cy + half, width));
}

// An arrow across (cx, cy), pointing right (direction 1) or left (-1).
void Arrow(Canvas& canvas, float cx, float cy, float direction)
{
    // The direction only mirrors the offsets. At x 192 with 1 the tip is at 220 and the back at
    // 164; at x 64 with -1 the tip is at 36 and the back at 92. Other values would stretch the
    // arrow.
    const float tip = cx + 28.0f * direction, back = cx - 28.0f * direction, head = cx + 4.0f * direction;
    canvas.Paint(WHITE, 1.0f, Segment(back, cy, tip, cy, 14.0f));
    canvas.Paint(WHITE, 1.0f, Segment(head, cy - 24.0f, tip, cy, 14.0f));
    canvas.Paint(WHITE, 1.0f, Segment(head, cy + 24.0f, tip, cy, 14.0f));
}

// Close, next and previous in 2 x 2 cells; the badge and the small button in 4 x 4 cells (2, 2)
// and (3, 3). The small button is the timer's, whose middle is set a few pixels in from the
// screen's top right corner: it is drawn in the part of its cell that shows on the screen.
Picture NavAtlas()
{
    Canvas canvas(256, 256);
    // Each round button is a disc, a rim and a sign, in that order, as each covers part of the one
    // before. The middles are 64 and 192, those of the 128-pixel cells.
    canvas.Paint({170, 40, 40}, 1.0f, Disc(64, 64, 54));
    canvas.Paint({236, 200, 110}, 1.0f, Ring(64, 64, 52, 5));
    Cross(canvas, 64, 64, 24, 13, WHITE);
    canvas.Paint({40, 130, 60}, 1.0f, Disc(192, 64, 54));
    canvas.Paint({236, 200, 110}, 1.0f, Ring(192, 64, 52, 5));
    Arrow(canvas, 192, 64, 1.0f);
    canvas.Paint({40, 130, 60}, 1.0f, Disc(64, 192, 54));
    canvas.Paint({236, 200, 110}, 1.0f, Ring(64, 192, 52, 5));
    Arrow(canvas, 64, 192, -1.0f);
    // The badge fills the cell from 128 to 192 both ways, with its middle at 160; the two strokes
    // after it form a tick.
    canvas.Paint({236, 190, 60}, 1.0f, Disc(160, 160, 26));
    canvas.Paint(WHITE, 1.0f, Segment(146, 160, 156, 171, 7));
    canvas.Paint(WHITE, 1.0f, Segment(156, 171, 175, 148, 7));
    // The cell runs from 192 to 256, with its middle at 224, but the button is moved left and down
    // to (212, 235). With a radius of 19 it covers 193 to 231 and 216 to 254, so it still stays
    // inside its cell and clear of the neighbouring ones.
    canvas.Paint({190, 40, 40}, 1.0f, Disc(212, 235, 19));
    canvas.Paint(WHITE, 1.0f, Ring(212, 235, 17, 3));
    Cross(canvas, 212, 235, 7, 5, WHITE);
    return canvas.picture;
}

Picture SliderCell()
{
    Canvas canvas(32, 64);
    // The rim is what remains visible of this box once the lighter one, 4 pixels smaller on each
    // side, is painted over it.
    canvas.Paint({200, 160, 70}, 1.0f, Box(2, 2, 30, 62, 6));
    canvas.Paint({252, 236, 170}, 1.0f, Box(6, 6, 26, 58, 4));
    return canvas.picture;
}

// Fails only if the text cannot be written with the face, and then leaves out as it was.
bool Collection(const char* face, Picture& out, std::string& error)
{
    Canvas canvas(128, 128);
    // Small enough to stay on the screen at the foot of it.
    canvas.Paint({30, 110, 120}, 1.0f, Disc(64, 64, 46));
    canvas.Paint({236, 200, 110}, 1.0f, Ring(64, 64, 44, 5));
    if (!canvas.Write(face, U"WEB", 30, 64, 64, WHITE, error))
        return false;
    out = canvas.picture;
    return true;
}

// The three slots' icons and the rename button.
bool ProfilesAtlas(const char* face, Picture& out, std::string& error)
{
    Canvas canvas(256, 256);
    const Rgb colours[3] = {{40, 90, 190}, {40, 150, 70}, {210, 120, 30}};
    for (int i = 0; i < 3; ++i) {
        // Fills the 128-pixel cells row by row: slot 0 at (64, 64), slot 1 at (192, 64) and slot 2
        // at (64, 192). The fourth cell, at (192, 192), is left for the rename button.
        const float cx = 64.0f + 128.0f * (i % 2), cy = 64.0f + 128.0f * (i / 2);
        canvas.Paint(colours[i], 1.0f, Disc(cx, cy, 54));
        canvas.Paint({236, 200, 110}, 1.0f, Ring(cx, cy, 52, 5));
        // The string is one character long, '1', '2' or '3'. The round brackets matter: in braces
        // the 1 would be taken as a character of its own.
        if (!canvas.Write(face, std::u32string(1, U'1' + i), 72, static_cast<int32_t>(cx), static_cast<int32_t>(cy),
                          WHITE, error))
            return false;
    }
    // A pencil on a grey disc.
    canvas.Paint({90, 90, 100}, 1.0f, Disc(192, 192, 54));
    canvas.Paint({236, 200, 110}, 1.0f, Ring(192, 192, 52, 5));
    // Shaft, point and rubber lie on one slanting line, where x + y is 384, and share their end
    // points, (168, 216) and (214, 170). Moving one stroke means moving the others.
    canvas.Paint({240, 200, 60}, 1.0f, Segment(168, 216, 214, 170, 16));
    canvas.Paint({60, 40, 20}, 1.0f, Segment(160, 224, 168, 216, 8));
    canvas.Paint({230, 120, 120}, 1.0f, Segment(214, 170, 222, 162, 16));
    out = canvas.picture;
    return true;
}

// Timed (a clock) and story (a book) in the upper cells; the play screen's star in the lower left
// one; the lower right one stays empty.
Picture ModesAtlas()
{
    Canvas canvas(256, 256);
    canvas.Paint({245, 240, 225}, 1.0f, Disc(64, 64, 52));
    canvas.Paint({60, 50, 40}, 1.0f, Ring(64, 64, 50, 7));
    canvas.Paint({60, 50, 40}, 1.0f, Segment(64, 64, 64, 30, 7));
    canvas.Paint({60, 50, 40}, 1.0f, Segment(64, 64, 88, 76, 7));
    canvas.Paint({170, 40, 40}, 1.0f, Disc(64, 64, 6));
    canvas.Paint({120, 60, 30}, 1.0f, Box(140, 28, 244, 104, 6));
    // The pages start 6 pixels above the cover and end 8 above its lower edge, and the gap between
    // them, from 190 to 194, lets the cover show as the spine.
    canvas.Paint({250, 245, 230}, 1.0f, Box(146, 22, 190, 96, 3));
    canvas.Paint({250, 245, 230}, 1.0f, Box(194, 22, 238, 96, 3));
    // Five lines of writing on each page, at y 36, 48, 60, 72 and 84; the next would be at 96, the
    // lower edge of the pages.
    for (float y = 36; y < 90; y += 12) {
        canvas.Paint({150, 140, 120}, 1.0f, Segment(152, y, 184, y, 2));
        canvas.Paint({150, 140, 120}, 1.0f, Segment(200, y, 232, y, 2));
    }
    // A pale glow behind the star, partly transparent, so it comes before the two star shapes.
    canvas.Paint({255, 250, 210}, 0.6f, Disc(64, 192, 60));
    canvas.Paint({250, 190, 40}, 1.0f, Star(64, 194, 56));
    canvas.Paint({255, 230, 120}, 1.0f, Star(64, 194, 30));
    return canvas.picture;
}

// A flag's colour at (u, v), both 0 to 1 across it.
Rgb FlagAt(int language, float u, float v)
{
    const auto stripes = [](float t, const Rgb& a, const Rgb& b, const Rgb& c) {
        return t < 1 / 3.0f ? a : t < 2 / 3.0f ? b : c;
    };
    // The flags are drawn 52 pixels wide and 36 high, about 1.5 to 1, so u is stretched by 1.5 to
    // keep a disc round. The radius is measured in heights of the flag.
    const auto inDisc = [&](float cu, float cv, float r) { return std::hypot((u - cu) * 1.5f, v - cv) < r; };
    // The cases follow the order of the language names at items 68 to 79, so a language added or
    // moved there needs the same done here and in the atlas.
    switch (language) {
    case 0: { // a saltire and a cross on blue
        const float du = (u - 0.5f) * 1.5f, dv = v - 0.5f;
        // The red cross is tested before the white, which is wider and becomes its border. On the
        // upper edge, u 0.55 is red and u 0.6 is white, being 0.1 from the middle, between 0.07
        // and 0.12.
        if (std::fabs(u - 0.5f) < 0.07f || std::fabs(dv) < 0.1f)
            return {200, 16, 46};
        if (std::fabs(u - 0.5f) < 0.12f || std::fabs(dv) < 0.17f || std::fabs(std::fabs(du) - std::fabs(dv)) < 0.1f)
            return WHITE;
        return {1, 33, 105};
    }
    case 1:
        return stripes(u, {0, 85, 164}, WHITE, {239, 65, 53});
    case 2:
        return v < 0.25f || v > 0.75f ? Rgb{198, 11, 30} : Rgb{255, 196, 0};
    case 3:
        return stripes(v, {20, 20, 20}, {221, 0, 0}, {255, 206, 0});
    case 4:
        return stripes(u, {0, 146, 70}, WHITE, {206, 43, 55});
    case 5:
        return inDisc(0.5f, 0.5f, 0.3f) ? Rgb{188, 0, 45} : WHITE;
    case 6:
        return inDisc(0.2f, 0.3f, 0.15f) ? Rgb{255, 222, 0} : Rgb{222, 41, 16};
    case 7:
        return inDisc(0.5f, 0.5f, 0.25f) ? (v < 0.5f ? Rgb{205, 46, 58} : Rgb{0, 71, 160}) : WHITE;
    case 8:
        return stripes(v, WHITE, {0, 57, 166}, {213, 43, 30});
    case 9:
        return stripes(v, {174, 28, 40}, WHITE, {33, 70, 139});
    case 10:
        // The disc sits on the line between the two colours at u 0.4, so it must be tested before
        // them.
        return inDisc(0.4f, 0.5f, 0.2f) ? Rgb{255, 230, 0} : u < 0.4f ? Rgb{0, 102, 0} : Rgb{255, 0, 0};
    // Meant for language 11, the last the atlas asks for; any other number would get this flag
    // too.
    default:
        return (u > 0.3f && u < 0.45f) || (v > 0.4f && v < 0.6f) ? Rgb{254, 204, 0} : Rgb{0, 106, 167};
    }
}

// The twelve languages' flags in 4 x 4 cells: the left half row by row, then the right half.
Picture LangsAtlas()
{
    Canvas canvas(256, 256);
    for (int language = 0; language < 12; ++language) {
        // Languages 0 to 7 fill the two left columns and 8 to 11 the upper half of the two right
        // ones. Language 5 goes to column 1, row 2, and language 9 to column 3, row 0.
        const int column = language < 8 ? language % 2 : 2 + language % 2;
        const int row = language < 8 ? language / 2 : (language - 8) / 2;
        // The margins of 6 and 14 centre the 52 x 36 flag in its 64-pixel cell.
        const float x0 = 64.0f * column + 6.0f, y0 = 64.0f * row + 14.0f, x1 = x0 + 52.0f, y1 = y0 + 36.0f;
        // The dark border reaches 2 pixels beyond the flag, and the flag's pixels then replace its
        // middle.
        canvas.Paint({40, 40, 40}, 1.0f, Box(x0 - 2, y0 - 2, x1 + 2, y1 + 2, 5));
        for (uint32_t y = static_cast<uint32_t>(y0); y < static_cast<uint32_t>(y1); ++y)
            for (uint32_t x = static_cast<uint32_t>(x0); x < static_cast<uint32_t>(x1); ++x) {
                // The half pixel samples the middle of each pixel, which keeps u and v strictly
                // between 0 and 1: across the width they run from 0.5 / 52 to 51.5 / 52.
                const Rgb color = FlagAt(language, (x + 0.5f - x0) / (x1 - x0), (y + 0.5f - y0) / (y1 - y0));
                uint8_t* p = canvas.picture.At(x, y);
                std::copy(color.begin(), color.end(), p);
                // The colour is written straight into the picture and not through Paint, so the
                // opacity has to be set by hand as well.
                p[3] = 255;
            }
    }
    return canvas.picture;
}

// A screen on a stand.
Picture PlatformLogo()
{
    Canvas canvas(128, 128);
    canvas.Paint({60, 60, 70}, 1.0f, Box(10, 16, 118, 92, 8));
    canvas.Paint({70, 140, 220}, 1.0f, Box(18, 24, 110, 84, 3));
    // The neck starts at the lower edge of the casing, at 92, and ends inside the foot, which is
    // painted over it from 106.
    canvas.Paint({60, 60, 70}, 1.0f, Box(54, 92, 74, 108));
    canvas.Paint({60, 60, 70}, 1.0f, Box(34, 106, 94, 116, 4));
    return canvas.picture;
}

// A credits logo: a name on a rounded square, graded.
bool CreditsLogo(const char* face, const std::vector<std::u32string>& lines, const Rgb& top, const Rgb& bottom,
                 Picture& out, std::string& error)
{
    Canvas canvas(256, 256);
    const Picture grade = VerticalGradient(256, 256, top, bottom);
    // The black is never seen: this box is there for its opacity, which gives the logo its rounded
    // shape.
    canvas.Paint({0, 0, 0}, 1.0f, Box(8, 8, 248, 248, 36));
    // Copies the three colour bytes of each pixel and leaves the fourth, the opacity, alone. The
    // gradient therefore shows inside the rounded square while the corners stay transparent.
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x)
            std::copy(grade.At(x, y), grade.At(x, y) + 3, canvas.picture.At(x, y));
    // A shape made from another one: the value is positive where the depth inside the box is
    // between 0 and 6.5, so what gets painted is a band along the edge, following its round
    // corners.
    canvas.Paint({236, 200, 110}, 1.0f, [](float x, float y) {
        const float inside = Box(8, 8, 248, 248, 36)(x, y);
        return std::min(inside, 6.5f - inside);
    });
    // Centres the lines round y 128. One line is written at 128 itself; two start at 128 - 56 / 2,
    // which is 100, and the second is at 156.
    const int32_t step = 56, first = 128 - step * static_cast<int32_t>(lines.size() - 1) / 2;
    for (size_t i = 0; i < lines.size(); ++i)
        if (!canvas.Write(face, lines[i], 44, 128, first + step * static_cast<int32_t>(i), WHITE, error))
            return false;
    out = canvas.picture;
    return true;
}

} // namespace

// Has to run once for each language with the same number of main strings before it, as
// AddMenuDialog checks. Codes other than "fr" and "ru" get English.
void AddMenuDialogStrings(DemoLanguage& language)
{
    // Read before the loop, while the size is still the index the first row will get.
    language.menuDialogStrings = language.main.size();
    const bool french = std::strcmp(language.code, "fr") == 0, russian = std::strcmp(language.code, "ru") == 0;
    // Item 76 is in Cyrillic in every language, so each one also gets a plain spelling for it.
    // That entry is stored under the current size of main, which is the index of the name only as
    // long as the name has not been appended yet.
    for (const ItemText& text : ITEM_TEXTS) {
        // The fonts of one page have no Cyrillic letters.
        if (text.item == 76)
            language.plainMain[language.main.size()] = "Russkiy";
        language.main.emplace_back(french ? text.fr : russian ? text.ru : text.en);
    }
}

bool AddMenuDialog(PakWriter& pak, const char* face, int16_t clickSound, std::string& error)
{
    const std::vector<DemoLanguage>& languages = DemoLanguages();
    const size_t first = languages.front().menuDialogStrings;
    // The dialog file holds one id an item for all languages, so the block of texts must start at
    // the same index in each; otherwise some language would show the wrong words on the buttons.
    for (const DemoLanguage& language : languages)
        if (language.menuDialogStrings != first) {
            error = std::string("the menu dialog's texts start elsewhere in ") + language.code;
            return false;
        }
    MenuDialogFile file;
    // Items without a row in the table keep -1, so this must come before the loop that sets the
    // others.
    file.itemStrings.fill(-1);
    // The id comes from the row and not from the item's number. Item 6 is in the third row, so
    // itemStrings[6] becomes first + 2.
    for (size_t i = 0; i < std::size(ITEM_TEXTS); ++i)
        file.itemStrings[static_cast<size_t>(ITEM_TEXTS[i].item)] = static_cast<int32_t>(first + i);
    file.clickSound = clickSound;
    file.textBorder = TEXT_BORDER;
    file.buttonBorder = BUTTON_BORDER;
    pak.Add("_raw.full.Win32/_menu_dialog.raw", MenuDialogWriter::Build(file, APP_NAME));

    Picture collection, profiles, editor, graph, developer;
    // These pictures need the font or can fail in another way, so they are all made before the
    // first of them is added. The frame and the dialog file are in the pak by then and stay there
    // if one fails.
    if (!AddFrame(pak, error) || !Collection(face, collection, error) || !ProfilesAtlas(face, profiles, error) ||
        !CreditsLogo(face, {U"VESTRA"}, {70, 40, 130}, {30, 70, 160}, editor, error) ||
        !CreditsLogo(face, {U"MIRAVEL"}, {150, 60, 40}, {220, 140, 50}, graph, error) ||
        !CreditsLogo(face, {U"ZIRAK", U"PERVANO"}, {20, 100, 100}, {20, 50, 40}, developer, error))
        return false;
    // Pointers to the local pictures above, which saves copying them and holds as long as both
    // live in this function.
    const std::pair<const char*, const Picture*> pictures[] = {
        {"textures/buttons.tpx.png", &collection}, {"textures/buttons.profiles.png", &profiles},
        {"textures/logo_editor.png", &editor},     {"textures/logo_graph.png", &graph},
        {"textures/logo_dev.png", &developer},
    };
    for (const auto& [name, picture] : pictures)
        if (!AddPng(pak, name, *picture, error))
            return false;
    // These pictures contain no text and cannot fail while being drawn, so they are drawn as they
    // are added. The chain stops at the first that cannot be added, and error tells why.
    return AddPng(pak, "textures/buttons.nav.png", NavAtlas(), error) &&
           AddPng(pak, "textures/buttons.slider.png", SliderCell(), error) &&
           AddPng(pak, "textures/buttons.modes.png", ModesAtlas(), error) &&
           AddPng(pak, "textures/buttons.langs.png", LangsAtlas(), error) &&
           AddPng(pak, "textures.Desktop/logo.windows.128x128.png", PlatformLogo(), error);
}
