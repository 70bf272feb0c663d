#ifndef SYMBOL_MOVIE_CLIP_H
#define SYMBOL_MOVIE_CLIP_H

#include "BlaObject.h"
#include "Symbol.h"

// The game's movie clip symbol: the document side is complete as it is; this
// class only gives it the engine allocator.
class CSymbolMovieClip : public bla::CBaseSymbolMovieClip, public bla::BlaObject {
public:
    CSymbolMovieClip() { }
    ~CSymbolMovieClip() override;
};

#endif
