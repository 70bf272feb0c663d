#ifndef BLATOOL_PIXELFONT_H
#define BLATOOL_PIXELFONT_H

// The pixel font that blatool bundles, so that a new package has a font for
// its labels before the developer bakes one of their own: 5 x 7 cells drawn
// at twice their size, white (labels colour it). Lower-case letters use the
// capitals' cells.
#include <string>

#include "Screenshot.h"

namespace blatool {

// Writes NAME.fnt (text form) and NAME_0.png into folder.
bool WritePixelFont(const std::string& folder, const std::string& name, std::string& error);

// Layout facts the font file states, for whoever places text with it.
enum {
    kPixelFontLineHeight = 18,
    kPixelFontAdvance = 12,
};

}  // namespace blatool

#endif
