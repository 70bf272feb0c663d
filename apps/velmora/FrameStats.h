#ifndef VELMORA_FRAMESTATS_H
#define VELMORA_FRAMESTATS_H

#include <cstdio>
#include <string>
#include <vector>

namespace bla {
class CBlaPlayer;
}

namespace velmora {

// The cost of one drawn frame.
struct FrameSample {
    double tickMs = 0.0, renderMs = 0.0, flushMs = 0.0;
    double drawCalls = 0.0;
    double displayItems = 0.0;
    double scriptKb = 0.0;
    double FrameMs() const { return tickMs + renderMs + flushMs; }
};

// What a run's frames cost: every drawn frame's sample is kept, so the end of
// the run can tell mean, 95th percentile and maximum; the overlay shows the
// means of the last half second.
class FrameStats {
public:
    enum Row { kTick, kRender, kFlush, kFrame, kDrawCalls, kDisplayItems, kScriptKb, kRows };
    struct Summary {
        double mean[kRows] = {}, p95[kRows] = {}, max[kRows] = {};
        size_t frames = 0;
    };

    // A frame of the loop; drew tells whether it stepped and drew.
    void AddFrame(bool drew, const FrameSample& sample, double wallSeconds);
    // Frames per second drawn over the whole run, and the summary of the samples.
    double DrawnPerSecond() const;
    Summary Summarise() const;
    // The table printed at the end of a run.
    void Print(FILE* out) const;

    // Drawn frames sampled so far.
    size_t DrawnSamples() const { return samples_.size(); }

    // The overlay's lines, recomputed every half second of wall time.
    const std::vector<std::string>& GetOverlayLines() const { return overlay_; }

    static const char* RowName(Row row);

    // The visible items of the tree: every shape in a display list or a
    // canvas, clips included, their contents counted through.
    static size_t CountDisplayItems(const bla::CBlaPlayer& player);

private:
    std::vector<FrameSample> samples_;
    size_t frames_ = 0;
    double firstWall_ = -1.0, lastWall_ = 0.0;
    // The overlay's window.
    double windowStart_ = -1.0;
    size_t windowFrames_ = 0;
    FrameSample windowSum_;
    std::vector<std::string> overlay_;
};

}  // namespace velmora

#endif
