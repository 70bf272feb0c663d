/*
 * Builds the two name lists from the header's constants; each ends with a null pointer, so code
 * walking a list stops there and needs no count.
 */
#include "ClipHandlers.h"

namespace bla {

const char* const kClipHandlers[] = {
    handler::kOnLoad,       handler::kOnUnload,    handler::kOnEnterFrame, handler::kOnBeginScene,
    handler::kOnEndScene,   handler::kOnMouseMove, handler::kOnMouseDown,  handler::kOnMouseUp,
    handler::kOnMouseRDown, handler::kOnMouseRUp,  handler::kOnRollOver,   handler::kOnRollOut,
    handler::kOnKeyDown,    handler::kOnKeyUp,     handler::kOnAccelerate, nullptr,
};

const char* const kClipGlobals[] = {"this", "parent", "root", nullptr};

}  // namespace bla
