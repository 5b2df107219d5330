// The demo's texts, one table per language, at the string ids the game reads.
#pragma once

#include <map>
#include <string>
#include <vector>

// Main strings.
enum MainString : int {
    MAIN_CREDITS_LAST = 0, // the last line of the credits
    MAIN_TITLE = 1,        // the window title and the first line the credits add
    MAIN_COUNT
};

// Commons strings.
enum CommonString : int {
    COMMON_CREDITS_MIDDLE = 0, // between the title and the last line of the credits
    COMMON_COUNT
};

struct DemoLanguage {
    const char* code;
    // Written only for the charset font, which alone has the pages the language needs.
    bool charsetOnly;
    std::vector<std::string> main;    // MAIN_COUNT strings
    std::vector<std::string> commons; // COMMON_COUNT strings
    std::vector<std::string> credits; // one line each; '|' breaks a line too
    size_t menuDialogStrings = 0;     // the first of the menu dialog's texts in main
    size_t levelStrings = 0;          // the first of the levels' texts in main
    size_t slidingBlockStrings = 0;   // the first of the sliding-block level's texts in main
    size_t tilePuzzleStrings = 0;     // the first of the tile puzzle's texts in main
    size_t clickScoreStrings = 0;     // the first of the click-and-score level's
    // For the strings file of the fonts of one 256-glyph page: the main strings, by index, that
    // hold letters beyond it, in letters it has.
    std::map<size_t, std::string> plainMain = {};
};

const std::vector<DemoLanguage>& DemoLanguages();
