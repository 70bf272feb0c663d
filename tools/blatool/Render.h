#ifndef BLATOOL_RENDER_H
#define BLATOOL_RENDER_H

#include <string>
#include <vector>

#include "Screenshot.h"

// "blatool render PACKAGE|DOC --frames A-B [--size WxH] OUT": plays a
// document headless and writes the pictures of ticks A to B as numbered
// PNGs (OUT a folder), one contact sheet (OUT.png) or an animated GIF
// (OUT.gif); argv[0] is the command name.
int RenderCommand(int argc, char** argv);

namespace blatool {

// Frames side by side in rows of the given number of columns, with a gap.
platform::RgbaPicture ContactSheet(const std::vector<platform::RgbaPicture>& frames, int columns, int gap);

// An animated GIF that loops, with one palette for all frames; delay in
// hundredths of a second.
bool WriteAnimatedGif(const std::string& path, const std::vector<platform::RgbaPicture>& frames, int delay,
                      std::string& error);

}  // namespace blatool

#endif
