/*
 * Forwards report lines to sink_ while holding back repeats; swallowing_ carries the decision made
 * for a message over to the stack lines that follow it.
 */
#include "ErrorRepeats.h"

namespace platform {

void ErrorRepeats::Report(const char* line)
{
    const std::string text = line ? line : "";
    // rfind from position 0 can match only there, making this a prefix test.
    const bool stackLine = text.rfind("\t", 0) == 0 || text.rfind("->\t", 0) == 0;
    if (stackLine) {
        if (!swallowing_)
            sink_(text);
        return;
    }
    if (haveLast_ && text == last_) {
        ++repeats_;
        swallowing_ = true;
        return;
    }
    Flush();
    last_ = text;
    haveLast_ = true;
    swallowing_ = false;
    sink_(text);
}

void ErrorRepeats::Flush()
{
    if (repeats_)
        sink_("(repeated " + std::to_string(repeats_) + " times)");
    repeats_ = 0;
    swallowing_ = false;
    haveLast_ = false;
}

}  // namespace platform
