/*
 * Builds the texts of the demo's three languages, once, on the first call of DemoLanguages. Each
 * language function lays down the named slots of the main and common strings and the list of
 * credits; the menu and level modules then add their own texts to the record. Callers share one
 * constant list in the order English, French, Russian.
 */
#include "tools/demodata/DemoLanguage.h"

#include "tools/demodata/DemoClickScore.h"
#include "tools/demodata/DemoLevels.h"
#include "tools/demodata/DemoMenuDialog.h"
#include "tools/demodata/DemoSlidingBlock.h"
#include "tools/demodata/DemoTilePuzzle.h"

namespace {

std::vector<std::string> Main(const char* creditsLast, const char* title)
{
    // Slots without a text here are empty strings. The vector has its full MAIN_COUNT from the
    // start, so that texts appended later come after the named slots.
    std::vector<std::string> strings(MAIN_COUNT);
    strings[MAIN_CREDITS_LAST] = creditsLast;
    strings[MAIN_TITLE] = title;
    return strings;
}

std::vector<std::string> Commons(const char* creditsMiddle)
{
    std::vector<std::string> strings(COMMON_COUNT);
    strings[COMMON_CREDITS_MIDDLE] = creditsMiddle;
    return strings;
}

DemoLanguage English()
{
    // The credits have 19 entries in each language. The two literals of the thanks join into one
    // entry; a comma between them would make it 20.
    return {
        "en",
        false,
        Main("© Tarvimond demo, made from code alone", "Tarvimond: The Lost Keepsakes"),
        Commons("Thank you for playing!"),
        {
            "CREDITS",
            "",
            "Game design",
            "Mirela Hollow",
            "",
            "Programming",
            "Teodor Vance|Lina Okaro",
            "",
            "Pictures",
            "Sana Brightwell",
            "",
            "Sounds",
            "Jonas Quillby",
            "",
            "Letters",
            "DejaVu Sans",
            "",
            // The credits stand right of the middle: short lines keep clear of the screen's right edge.
            // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line of the credits, split for the source
            "Thanks to all who played the first versions|and searched wholeheartedly for the last|hidden object "
            "long after midnight",
            "",
        },
    };
}

DemoLanguage French()
{
    // The text has to stay within Latin-1 to have codes in the charset font: é is U+00E9, but an œ
    // (U+0153) would have none.
    return {
        "fr",
        false,
        Main("© Démo de Tarvimond, faite de code seul", "Tarvimond : Les Souvenirs perdus"),
        Commons("Merci d'avoir joué !"),
        {
            "GÉNÉRIQUE",
            "",
            "Conception du jeu",
            "Mirela Hollow",
            "",
            "Programmation",
            "Teodor Vance|Lina Okaro",
            "",
            "Images",
            "Sana Brightwell",
            "",
            "Sons",
            "Jonas Quillby",
            "",
            "Lettres",
            "DejaVu Sans",
            "",
            // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line of the credits, split for the source
            "Merci à tous ceux qui ont joué|aux versions d'essai et cherché|inlassablement le dernier objet "
            "caché|bien après minuit",
            "",
        },
    };
}

DemoLanguage Russian()
{
    // The true sets charsetOnly, so AddStrings writes the indexed files alone. The Cyrillic
    // letters take their codes from page 1, U+0400 to U+045F.
    return {
        "ru",
        true,
        Main("© Демо Tarvimond, сделано из кода", "Тарвимонд: Потерянные сокровища"),
        Commons("Спасибо за игру!"),
        {
            "ТИТРЫ",
            "",
            "Замысел игры",
            "Mirela Hollow",
            "",
            "Программа",
            "Teodor Vance|Lina Okaro",
            "",
            "Картинки",
            "Sana Brightwell",
            "",
            "Звуки",
            "Jonas Quillby",
            "",
            "Шрифт",
            "DejaVu Sans",
            "",
            // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line of the credits, split for the source
            "Спасибо всем, кто играл в первые версии|и искал последний спрятанный предмет|долго после "
            "полуночи",
            "",
        },
    };
}

} // namespace

const std::vector<DemoLanguage>& DemoLanguages()
{
    // A local static is initialised once, even with several threads, and the lambda finishes the
    // records before anyone sees them. The reference returned stays valid until the program ends.
    static const std::vector<DemoLanguage> languages = [] {
        std::vector<DemoLanguage> all = {English(), French(), Russian()};
        for (DemoLanguage& language : all) {
            // Keep one order for all languages: AddClickScoreStrings appends to the main strings,
            // so its places depend on what was added before it.
            AddMenuDialogStrings(language);
            AddLevelStrings(language);
            AddSlidingBlockStrings(language);
            AddTilePuzzleStrings(language);
            AddClickScoreStrings(language);
        }
        return all;
    }();
    return languages;
}
