#ifndef BLA_TWEEN_CHECK_H
#define BLA_TWEEN_CHECK_H

// What makes a key frame's motion tween do nothing, or something else than
// its author meant, in the author's words: an unknown type, path motion
// without a path, a speed outside the range the curve is made for, and
// symbol shapes with no matching shape in the next key frame. The player
// warns of these once per key frame; blatool check lists them.
#include <string>
#include <vector>

namespace bla {

struct FrameEntry;

// The speed range over which the speed-adjusted time stays within 0 to 1.
const int kMinTweenSpeed = -100;
const int kMaxTweenSpeed = 100;

// next is the key frame that follows in the layer, null when none does.
// Empty for a key frame without a tween.
std::vector<std::string> TweenProblems(const FrameEntry& frame, const FrameEntry* next);

}  // namespace bla

#endif
