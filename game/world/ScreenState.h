// The screens of the game world: the value of its m_nState, m_nPrevState and m_nNextState.
#pragma once

#include <cstdint>

// Numbers the screens without a gap from 0 to 34, so a zeroed state variable reads as STATE_NONE.
// The menu run (5 to 10) and the outro run (18 to 23) share one layout, 13 apart: fade, open, a
// state of their own, zoom, slide, then the screen itself.
enum ScreenState : int32_t {
    STATE_NONE = 0,
    STATE_LOGO_1 = 1,
    STATE_LOGO_2 = 2,
    STATE_LOGO_3 = 3,
    STATE_LOGO_4 = 4,
    STATE_MENU_FADE = 5,
    STATE_MENU_OPEN = 6,
    STATE_MENU_REOPEN = 7, // reserved; nothing enters it
    STATE_MENU_ZOOM = 8,
    STATE_MENU_SLIDE = 9,
    STATE_MENU = 10,
    STATE_LANGUAGE = 11,
    STATE_MORE_GAMES_LOAD = 12,
    STATE_MORE_GAMES = 13,
    STATE_CREDITS_LOAD = 14,
    STATE_CREDITS = 15,
    STATE_LEGALS_LOAD = 16,
    STATE_LEGALS = 17,
    STATE_OUTRO_FADE = 18,
    STATE_OUTRO_OPEN = 19,
    STATE_OUTRO_MESSAGE = 20,
    STATE_OUTRO_ZOOM = 21,
    STATE_OUTRO_SLIDE = 22,
    STATE_OUTRO = 23,
    STATE_LEVEL_FADE = 24,
    STATE_LEVEL_LOAD = 25,
    STATE_LEVEL_ENTER = 26,
    STATE_LEVEL_INTRO = 27,
    STATE_LEVEL_ENTER_DIRECT = 28,
    STATE_MESSAGE = 29,
    STATE_PLAY = 30,
    STATE_PREVIEW = 31,
    STATE_ABUSE = 32,
    STATE_PAUSE = 33,
    STATE_TUTORIAL = 34,
};
