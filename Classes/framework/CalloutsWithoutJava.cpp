// The Java call-outs for a host without a JVM (the desktop player, tests).
// They live in the engine rather than in platform/ because engine code calls
// them and the engine library comes after the platform library on link lines.
// They are weak so that the JNI bridge, when it is linked into the same
// program, supplies the real ones.
#include "JniHelper.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#define VELMORA_WEAK __attribute__((weak))

extern "C" VELMORA_WEAK void sendBlaCommand(const char* command)
{
    // The desktop player has no activity to act on commands; showing them is
    // all it can do for a developer.
    if (command)
        std::fprintf(stderr, "command: %s\n", command);
}

extern "C" VELMORA_WEAK void showMessageBoxJNI(const char* message, const char* title)
{
    if (!message)
        return;
    std::fprintf(stderr, "message box [%s]: %s\n", title ? title : "", message);
}

extern "C" VELMORA_WEAK char* getCurrentLanguageJNI()
{
    // The language part of the locale ("de" of "de_DE.UTF-8").
    const char* locale = std::getenv("LANG");
    if (!locale)
        return nullptr;
    size_t length = 0;
    while (length < 8 &&
           ((locale[length] >= 'a' && locale[length] <= 'z') || (locale[length] >= 'A' && locale[length] <= 'Z')))
        ++length;
    // The C and POSIX locales name no language.
    if (length == 0 || (length == 1 && locale[0] == 'C') || (length == 5 && std::strncmp(locale, "POSIX", 5) == 0))
        return nullptr;
    char* language = new char[length + 1];
    std::memcpy(language, locale, length);
    language[length] = '\0';
    return language;
}

extern "C" VELMORA_WEAK void setKeyboardStateJNI(bool) { }

extern "C" VELMORA_WEAK void enableAelerometerJNI() { }

extern "C" VELMORA_WEAK void disableAelerometerJNI() { }
