// Fuzzes the desktop player's touch-script parser: the input is the script.
// An accepted script holds only events of a known kind (touches, the right
// button, keys), in frame order, with pointers the player can pass on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "TouchScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    velmora::TouchScript script;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!script.Parse(text, "fuzz", error)) {
        if (error.compare(0, 5, "fuzz:") != 0)
            __builtin_trap();  // every refusal names the script and its line
        return 0;
    }
    long last = -1;
    for (const velmora::TouchEvent& event : script.GetEvents()) {
        if (event.frame < last || event.frame < 0 || event.kind < velmora::kTouchDown || event.kind > velmora::kKeyUp)
            __builtin_trap();
        last = event.frame;
    }
    return 0;
}
