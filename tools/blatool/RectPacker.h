#ifndef BLATOOL_RECTPACKER_H
#define BLATOOL_RECTPACKER_H

// Packs rectangles onto square-ish power-of-two pages with the MaxRects
// method (best short side fit). The result depends only on the input sizes
// and their order, so the same images always give the same atlas.
#include <string>
#include <vector>

namespace blatool {

struct PackRect {
    int width = 0, height = 0;  // the space asked for, padding included
    int page = -1;              // filled in by PackPages
    int x = 0, y = 0;
};

struct PageSize {
    int width = 0, height = 0;
};

// One page being filled: the free space is kept as maximal rectangles.
class MaxRectsBin {
public:
    MaxRectsBin(int width, int height);

    // Places a width x height rectangle; false when it fits nowhere.
    bool Insert(int width, int height, int& x, int& y);

private:
    struct Rect {
        int x, y, w, h;
    };
    void SplitFreeRects(const Rect& used);
    void PruneFreeRects();

    std::vector<Rect> m_vFree;
    std::vector<Rect> m_vAdded;  // pieces of the last split, until pruned
};

// Places every rectangle on pages no larger than maxSize x maxSize (a power
// of two). Rectangles are tried largest first; each page is the smallest
// power-of-two size that holds what it carries. Fails with a reason when a
// rectangle is larger than a page.
bool PackPages(std::vector<PackRect>& rects, int maxSize, std::vector<PageSize>& pages, std::string& error);

bool IsPowerOfTwo(int n);

}  // namespace blatool

#endif
