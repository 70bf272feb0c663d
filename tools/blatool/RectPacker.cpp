#include "RectPacker.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace blatool {

bool IsPowerOfTwo(int n)
{
    return n > 0 && (n & (n - 1)) == 0;
}

MaxRectsBin::MaxRectsBin(int width, int height)
{
    m_vFree.push_back(Rect {0, 0, width, height});
}

bool MaxRectsBin::Insert(int width, int height, int& x, int& y)
{
    int bestShort = INT_MAX, bestLong = INT_MAX;
    const Rect* best = nullptr;
    for (const Rect& r : m_vFree) {
        if (r.w < width || r.h < height)
            continue;
        const int dw = r.w - width, dh = r.h - height;
        const int shortSide = std::min(dw, dh), longSide = std::max(dw, dh);
        // Ties go to the free rectangle nearest the top left, which keeps
        // pages dense toward the origin and the choice independent of
        // the order the free list happens to be in.
        if (shortSide < bestShort || (shortSide == bestShort && longSide < bestLong) ||
            (shortSide == bestShort && longSide == bestLong && best &&
             (r.y < best->y || (r.y == best->y && r.x < best->x)))) {
            bestShort = shortSide;
            bestLong = longSide;
            best = &r;
        }
    }
    if (!best)
        return false;
    x = best->x;
    y = best->y;
    SplitFreeRects(Rect {x, y, width, height});
    PruneFreeRects();
    return true;
}

void MaxRectsBin::SplitFreeRects(const Rect& used)
{
    // Free rectangles the placement does not touch stay as they are; those
    // it cuts give up to four maximal pieces around it.
    std::vector<Rect> kept, added;
    for (const Rect& f : m_vFree) {
        if (used.x >= f.x + f.w || used.x + used.w <= f.x || used.y >= f.y + f.h || used.y + used.h <= f.y) {
            kept.push_back(f);
            continue;
        }
        if (used.x > f.x)
            added.push_back(Rect {f.x, f.y, used.x - f.x, f.h});
        if (used.x + used.w < f.x + f.w)
            added.push_back(Rect {used.x + used.w, f.y, f.x + f.w - (used.x + used.w), f.h});
        if (used.y > f.y)
            added.push_back(Rect {f.x, f.y, f.w, used.y - f.y});
        if (used.y + used.h < f.y + f.h)
            added.push_back(Rect {f.x, used.y + used.h, f.w, f.y + f.h - (used.y + used.h)});
    }
    m_vFree.swap(kept);
    m_vAdded.swap(added);
}

void MaxRectsBin::PruneFreeRects()
{
    // The untouched rectangles contain none of each other already, so only
    // pairs with a new piece need looking at.
    auto contains = [](const Rect& a, const Rect& b) {
        return b.x >= a.x && b.y >= a.y && b.x + b.w <= a.x + a.w && b.y + b.h <= a.y + a.h;
    };
    std::vector<Rect> pieces;
    for (size_t i = 0; i < m_vAdded.size(); ++i) {
        const Rect& r = m_vAdded[i];
        bool inside = false;
        for (const Rect& f : m_vFree)
            if (contains(f, r)) {
                inside = true;
                break;
            }
        // Of two equal pieces the first is kept.
        for (size_t j = 0; j < m_vAdded.size() && !inside; ++j)
            inside = j != i && contains(m_vAdded[j], r) && (!contains(r, m_vAdded[j]) || j < i);
        if (!inside)
            pieces.push_back(r);
    }
    std::vector<Rect> kept;
    for (const Rect& f : m_vFree) {
        bool inside = false;
        for (const Rect& p : pieces)
            if (contains(p, f)) {
                inside = true;
                break;
            }
        if (!inside)
            kept.push_back(f);
    }
    kept.insert(kept.end(), pieces.begin(), pieces.end());
    m_vFree.swap(kept);
    m_vAdded.clear();
}

namespace {

// Places the listed rectangles, in order, on one page of the given size;
// false as soon as one does not fit.
bool PlaceAll(std::vector<PackRect>& rects, const std::vector<size_t>& order, int w, int h)
{
    MaxRectsBin bin(w, h);
    for (size_t i : order)
        if (!bin.Insert(rects[i].width, rects[i].height, rects[i].x, rects[i].y))
            return false;
    return true;
}

// Page sizes to try, smallest area first, wide before tall.
std::vector<PageSize> CandidateSizes(int maxSize)
{
    std::vector<PageSize> sizes;
    for (int w = 1; w <= maxSize; w *= 2)
        for (int h = 1; h <= maxSize; h *= 2)
            if (w >= h / 2 && h >= w / 2)
                sizes.push_back(PageSize {w, h});
    std::stable_sort(sizes.begin(), sizes.end(), [](const PageSize& a, const PageSize& b) {
        const long long aa = (long long)a.width * a.height, ba = (long long)b.width * b.height;
        if (aa != ba)
            return aa < ba;
        return a.width > b.width;
    });
    return sizes;
}

}  // namespace

bool PackPages(std::vector<PackRect>& rects, int maxSize, std::vector<PageSize>& pages, std::string& error)
{
    pages.clear();
    std::vector<size_t> order(rects.size());
    std::iota(order.begin(), order.end(), size_t(0));
    for (const PackRect& r : rects) {
        if (r.width > maxSize || r.height > maxSize) {
            error = std::to_string(r.width) + "x" + std::to_string(r.height) + " does not fit on a page of at most " +
                    std::to_string(maxSize) + "x" + std::to_string(maxSize);
            return false;
        }
    }
    // Largest first: by the longer side, then the area; equal sizes keep
    // their input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const int la = std::max(rects[a].width, rects[a].height), lb = std::max(rects[b].width, rects[b].height);
        if (la != lb)
            return la > lb;
        return (long long)rects[a].width * rects[a].height > (long long)rects[b].width * rects[b].height;
    });
    const std::vector<PageSize> sizes = CandidateSizes(maxSize);

    std::vector<size_t> left = order;
    while (!left.empty()) {
        const int page = int(pages.size());
        long long area = 0;
        for (size_t i : left)
            area += (long long)rects[i].width * rects[i].height;
        bool done = false;
        for (const PageSize& size : sizes) {
            if ((long long)size.width * size.height < area)
                continue;
            if (PlaceAll(rects, left, size.width, size.height)) {
                for (size_t i : left)
                    rects[i].page = page;
                pages.push_back(size);
                left.clear();
                done = true;
                break;
            }
        }
        if (done)
            break;
        // A full page: whatever fits goes on it, the rest to the next page.
        MaxRectsBin bin(maxSize, maxSize);
        std::vector<size_t> rest;
        for (size_t i : left) {
            if (bin.Insert(rects[i].width, rects[i].height, rects[i].x, rects[i].y))
                rects[i].page = page;
            else
                rest.push_back(i);
        }
        if (rest.size() == left.size()) {
            error = "the images cannot be placed";
            return false;
        }
        // Shrink the full page to the smallest size that still holds its
        // rectangles.
        std::vector<size_t> placed;
        for (size_t i : left)
            if (rects[i].page == page)
                placed.push_back(i);
        long long placedArea = 0;
        for (size_t i : placed)
            placedArea += (long long)rects[i].width * rects[i].height;
        PageSize chosen {maxSize, maxSize};
        for (const PageSize& size : sizes) {
            if ((long long)size.width * size.height < placedArea)
                continue;
            std::vector<PackRect> trial = rects;
            if (PlaceAll(trial, placed, size.width, size.height)) {
                for (size_t i : placed)
                    rects[i] = trial[i];
                chosen = size;
                break;
            }
        }
        pages.push_back(chosen);
        left.swap(rest);
    }
    return true;
}

}  // namespace blatool
