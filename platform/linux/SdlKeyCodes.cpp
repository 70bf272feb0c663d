/*
 * Maps key codes both ways between SDL and the scripts. Runs of consecutive codes (letters,
 * digits, F1 to F12) are converted by arithmetic, the rest by table lookup. The ranges and the
 * table do not overlap on the script side, so each code has one SDL key it plays back as, or none.
 */
#include "SdlKeyCodes.h"

#include <SDL.h>

namespace platform {

namespace {

struct KeyPair {
    SDL_Keycode sdl;
    int code;
};

// Keys with a code of their own; letters, digits and function keys follow by
// rule below. Where two SDL keys give one code (left and right Shift), the
// first is the one a recorded code plays back as.
const KeyPair kKeys[] = {
    {SDLK_BACKSPACE, 8},   {SDLK_TAB, 9},           {SDLK_CLEAR, 12},         {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},   {SDLK_LSHIFT, 16},       {SDLK_RSHIFT, 16},        {SDLK_LCTRL, 17},
    {SDLK_RCTRL, 17},      {SDLK_LALT, 18},         {SDLK_RALT, 18},          {SDLK_PAUSE, 19},
    {SDLK_CAPSLOCK, 20},   {SDLK_ESCAPE, 27},       {SDLK_SPACE, 32},         {SDLK_PAGEUP, 33},
    {SDLK_PAGEDOWN, 34},   {SDLK_END, 35},          {SDLK_HOME, 36},          {SDLK_LEFT, 37},
    {SDLK_UP, 38},         {SDLK_RIGHT, 39},        {SDLK_DOWN, 40},          {SDLK_SELECT, 41},
    {SDLK_EXECUTE, 43},    {SDLK_PRINTSCREEN, 44},  {SDLK_INSERT, 45},        {SDLK_DELETE, 46},
    {SDLK_HELP, 47},       {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107},      {SDLK_KP_MINUS, 109},
    {SDLK_KP_PERIOD, 110}, {SDLK_KP_DIVIDE, 111},   {SDLK_NUMLOCKCLEAR, 144},
};

// Indexed by digit, because SDL numbers the keypad's 0 after its 9 and no plain offset would work.
const SDL_Keycode kKeypadDigits[10] = {SDLK_KP_0, SDLK_KP_1, SDLK_KP_2, SDLK_KP_3, SDLK_KP_4,
                                       SDLK_KP_5, SDLK_KP_6, SDLK_KP_7, SDLK_KP_8, SDLK_KP_9};

}  // namespace

int ScriptKeyFromSdl(int sdlKeycode)
{
    const SDL_Keycode key = SDL_Keycode(sdlKeycode);
    // SDL letters carry lower-case codes, the scripts' upper-case ones: SDLK_d, 100, becomes 68.
    if (key >= SDLK_a && key <= SDLK_z)
        return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9)
        return '0' + (key - SDLK_0);
    // SDLK_F5 gives 116. F13 and up are not consecutive with F12 in SDL and end at -1.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return 112 + (key - SDLK_F1);
    for (int i = 0; i < 10; ++i)
        if (key == kKeypadDigits[i])
            return 96 + i;
    for (const KeyPair& pair : kKeys)
        if (pair.sdl == key)
            return pair.code;
    return -1;
}

int SdlKeyFromScript(int code)
{
    if (code >= 'A' && code <= 'Z')
        return SDLK_a + (code - 'A');
    if (code >= '0' && code <= '9')
        return SDLK_0 + (code - '0');
    if (code >= 112 && code <= 123)
        return SDLK_F1 + (code - 112);
    // 96 to 105 are keypad 0 to 9, so 100 picks SDLK_KP_4.
    if (code >= 96 && code <= 105)
        return kKeypadDigits[code - 96];
    for (const KeyPair& pair : kKeys)
        if (pair.code == code)
            return pair.sdl;
    return SDLK_UNKNOWN;
}

}  // namespace platform
