// Leaks inside the system's window, GL and audio libraries (they keep what
// they load for the process) are not the player's. A sanitizer build of the
// player runs clean in a window without every user having to know the
// suppression list; other builds never call this.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libEGL_mesa\n"
           "leak:libGLX_mesa\n"
           "leak:swrast_dri\n"
           "leak:libLLVM\n"
           "leak:libgallium\n"
           "leak:libglapi\n"
           "leak:libdrm\n"
           "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libX11\n"
           "leak:libSDL2\n"
           "leak:libasound\n"
           "leak:libpulse\n";
}

// The list above is expected to match; saying so on every exit is noise.
extern "C" const char* __lsan_default_options();

extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
