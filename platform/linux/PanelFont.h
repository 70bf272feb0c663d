#ifndef PLATFORM_LINUX_PANELFONT_H
#define PLATFORM_LINUX_PANELFONT_H

namespace platform {

// The error panel's own font: 5 x 7 pixel glyphs for printable ASCII, compiled
// into the program, so a report can be shown when the package's fonts are the
// very thing that is broken.
struct PanelFont {
    static const int kGlyphWidth = 5;
    static const int kGlyphHeight = 7;
    // Advance from one character cell to the next, and from line to line.
    static const int kCellWidth = 6;
    static const int kCellHeight = 9;

    // Whether the pixel (x, y) of the glyph of c is lit; y counts rows from the
    // top. Characters outside printable ASCII are drawn as '?'.
    static bool IsLit(char c, int x, int y);
};

}  // namespace platform

#endif
