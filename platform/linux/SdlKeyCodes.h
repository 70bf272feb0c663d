#ifndef PLATFORM_LINUX_SDLKEYCODES_H
#define PLATFORM_LINUX_SDLKEYCODES_H

// The scripts' key codes are Windows virtual-key codes (A is 65, ESCAPE 27);
// SDL has its own. These translate between the two for the desktop window.

namespace platform {

// The script key code of an SDL key (SDL_Keycode), or -1 for a key the
// scripts' key table has no code for.
int ScriptKeyFromSdl(int sdlKeycode);

// The SDL key (SDL_Keycode) that ScriptKeyFromSdl turns into code; 0
// (SDLK_UNKNOWN) when none does.
int SdlKeyFromScript(int code);

}  // namespace platform

#endif
