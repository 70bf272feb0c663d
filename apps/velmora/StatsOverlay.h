#ifndef VELMORA_STATSOVERLAY_H
#define VELMORA_STATSOVERLAY_H

#include <string>
#include <vector>

namespace velmora {

// Draws lines of text in the top left corner of the surface over a dark,
// half-transparent panel, with a small built-in pixel font (digits, capital
// letters and a few signs), straight through GL ES 1.1 after the game's frame.
// The shell's projection maps GL pixels, which the overlay uses as they are.
void DrawStatsOverlay(const std::vector<std::string>& lines, int surfaceWidth, int surfaceHeight);

}  // namespace velmora

#endif
