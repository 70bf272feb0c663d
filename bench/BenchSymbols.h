#ifndef BENCH_SYMBOLS_H
#define BENCH_SYMBOLS_H

// Symbols for benchmark contexts: they load nothing, so the measurements cover
// the engine's own work only.
#include "Symbol.h"

namespace bench {

class Image : public bla::CBaseSymbolImage {
public:
    explicit Image(float size = 0.0f) : size_(size) { }
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(0, 0, size_, size_); }
    BOOL LoadFromFileName(const char*) override { return TRUE; }

private:
    float size_;
};

class Sound : public bla::CBaseSymbolSound {
public:
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(); }
    void Play(const bla::SOUND_DATA*) override { }
    void Stop() override { }
    BOOL LoadFromFileName(const char*) override { return TRUE; }
};

class Clip : public bla::CBaseSymbolMovieClip { };

}  // namespace bench

#endif
