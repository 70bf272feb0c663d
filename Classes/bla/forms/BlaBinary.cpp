/*
 * Walks the movie clips of a loaded document depth first and clears the symbol references that
 * would close a cycle or exceed kMaxClipNesting. Each clip's height is remembered once its frames
 * are done, so heavily shared clips are walked only once. LoadFile runs this after either reader,
 * once references are pointers.
 */
#include "BlaBinary.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "BlaRsrcMgr.h"
#include "BooAssert.h"
#include "BooString.h"
#include "Symbol.h"

namespace bla {

// --- clip nesting ---------------------------------------------------------------------------

namespace {

class NestingLimiter {
public:
    explicit NestingLimiter(BlaData* data) : m_pData(data) { }

    // Height of a clip: 1 + the largest height among the clips it instances.
    int Visit(CBaseSymbolMovieClip* clip, int depth)
    {
        auto done = m_height.find(clip);
        if (done != m_height.end())
            return done->second;
        // Marked before its frames are walked, so a clip that instances itself is caught. If A and
        // B instance each other and A is visited first, B loses its reference to A.
        m_onPath.insert(clip);
        int height = 1;
        ForEachFrame(clip->sceneEntry_, [&](FrameEntry& frame) {
            ForEachSymbolShape(frame, [&](SHAPE_SYMBOL& s) {
                CBaseSymbolMovieClip* child = AsClip(s.symbolId);
                if (!child)
                    return;
                if (m_onPath.count(child) || depth + 1 >= kMaxClipNesting) {
                    Cut(&s, child, m_onPath.count(child) > 0);
                    return;
                }
                const int h = Visit(child, depth + 1);
                // Only a remembered height can fail here: a clip of height 10 instanced from depth
                // 60 would reach 60 + 1 + 10 = 71, above 64.
                if (depth + 1 + h > kMaxClipNesting) {
                    Cut(&s, child, false);
                    return;
                }
                if (h + 1 > height)
                    height = h + 1;
            });
        });
        m_onPath.erase(clip);
        m_height[clip] = height;
        return height;
    }

    static CBaseSymbolMovieClip* AsClip(ISymbol* symbol)
    {
        if (!symbol || symbol->GetType() != SYMBOL_TYPE_MOVIECLIP)
            return nullptr;
        return dynamic_cast<CBaseSymbolMovieClip*>(symbol);
    }

private:
    // Kept with the document, so that checks can say why the shape shows nothing.
    void Cut(SHAPE_SYMBOL* shape, const CBaseSymbolMovieClip* clip, bool containsItself)
    {
        // Recorded under the shape's address before the reference is cleared; the shape itself
        // stays in its frame.
        m_pData->cutClips_[shape] = BlaData::CutClip {clip, containsItself};
        shape->symbolId = nullptr;
    }

    BlaData* m_pData;
    std::unordered_map<CBaseSymbolMovieClip*, int> m_height;
    std::unordered_set<CBaseSymbolMovieClip*> m_onPath;
};

}  // namespace

void LimitClipNesting(BlaData* data)
{
    if (!data)
        return;
    NestingLimiter limiter(data);
    for (SymbolEntry& entry : data->symbols_)
        if (CBaseSymbolMovieClip* clip = NestingLimiter::AsClip(entry.second.GetPtr()))
            limiter.Visit(clip, 0);
}

}  // namespace bla
