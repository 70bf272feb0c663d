#ifndef BLA_DOCUMENT_CHECK_H
#define BLA_DOCUMENT_CHECK_H

// What the display tree can show. A document outside these limits is refused
// when the player loads it instead of being half-shown or crashing the tree:
// every symbol shape names an image or a movie clip, every scene lasts at least
// one tick, clips do not contain themselves, polylines hold the points they
// count, the clock rates are positive, and the whole tree stays of a size that
// can be built.
#include <string>

namespace bla {

struct BlaData;

// Largest number of tree items one document may expand to, counting every
// instance of every nested clip.
const double kMaxTreeItems = 4.0e6;
// Deepest nesting of movie clips inside each other.
const int kMaxShownClipNesting = 256;

// True when the tree can show data; otherwise false with the reason in error.
bool CheckDocument(const BlaData* data, std::string& error);

}  // namespace bla

#endif
