/*
 * Collects what the frames of a run cost and reports it in two ways. AddFrame takes one call per
 * loop frame in order of time, keeps the samples of drawn frames, and feeds a short window whose
 * means become the overlay text. Summarise later works over all kept samples, and Print puts its
 * result in a table together with the drawn rate.
 */
#include "FrameStats.h"

#include <algorithm>
#include <cmath>

#include "BlaPlayer.h"
#include "TreeItemMovieClip.h"
#include "TreeItemRoot.h"

namespace velmora {

namespace {

// kFrame is computed per sample, so its 95th percentile is that of whole frames and need not equal
// the sum of the three parts' percentiles.
double Value(const FrameSample& s, FrameStats::Row row)
{
    switch (row) {
    case FrameStats::kTick:
        return s.tickMs;
    case FrameStats::kRender:
        return s.renderMs;
    case FrameStats::kFlush:
        return s.flushMs;
    case FrameStats::kFrame:
        return s.FrameMs();
    case FrameStats::kDrawCalls:
        return s.drawCalls;
    case FrameStats::kDisplayItems:
        return s.displayItems;
    case FrameStats::kScriptKb:
        return s.scriptKb;
    default:
        return 0.0;
    }
}

// An invisible clip is skipped with all its contents. The clip passed in is not counted itself:
// one visible child clip holding two visible shapes gives 3.
size_t CountIn(const bla::TreeItemMovieClip& clip)
{
    size_t count = 0;
    for (const std::vector<bla::TreeItemShape*>* list : {&clip.GetDisplayList(), &clip.GetCanvas()}) {
        for (const bla::TreeItemShape* shape : *list) {
            if (!shape || !shape->GetVisible())
                continue;
            ++count;
            if (const bla::TreeItemMovieClip* child = dynamic_cast<const bla::TreeItemMovieClip*>(shape))
                count += CountIn(*child);
        }
    }
    return count;
}

}  // namespace

const char* FrameStats::RowName(Row row)
{
    // Indexed by Row, so the order must follow the enum; a row added there needs its name here.
    static const char* const kNames[kRows] = {"tick ms",    "render ms",     "flush ms",        "frame ms",
                                              "draw calls", "display items", "script memory KB"};
    return row >= 0 && row < kRows ? kNames[row] : "";
}

size_t FrameStats::CountDisplayItems(const bla::CBlaPlayer& player)
{
    return player.GetRoot() ? CountIn(*player.GetRoot()) : 0;
}

void FrameStats::AddFrame(bool drew, const FrameSample& sample, double wall)
{
    ++frames_;
    // Negative means not yet set, so wall times must not be negative. Undrawn frames move
    // lastWall_ too, which lowers the drawn rate.
    if (firstWall_ < 0.0)
        firstWall_ = wall;
    lastWall_ = wall;
    if (!drew)
        return;
    samples_.push_back(sample);

    if (windowStart_ < 0.0)
        windowStart_ = wall;
    ++windowFrames_;
    windowSum_.tickMs += sample.tickMs;
    windowSum_.renderMs += sample.renderMs;
    windowSum_.flushMs += sample.flushMs;
    windowSum_.drawCalls += sample.drawCalls;
    windowSum_.displayItems += sample.displayItems;
    windowSum_.scriptKb += sample.scriptKb;
    const double span = wall - windowStart_;
    // The first drawn frame passes although its span is 0, so the overlay has text at once, with
    // 0.0 FPS. After that, 30 frames over 0.5 seconds show 60.0 FPS.
    if (span < 0.5 && !overlay_.empty())
        return;
    const double n = double(windowFrames_);
    char line[96];
    overlay_.clear();
    snprintf(line, sizeof line, "%.1f FPS  %.2f MS", span > 0.0 ? n / span : 0.0,
             (windowSum_.tickMs + windowSum_.renderMs + windowSum_.flushMs) / n);
    overlay_.push_back(line);
    snprintf(line, sizeof line, "TICK %.2f RENDER %.2f FLUSH %.2f", windowSum_.tickMs / n, windowSum_.renderMs / n,
             windowSum_.flushMs / n);
    overlay_.push_back(line);
    snprintf(line, sizeof line, "%.0f DRAW CALLS  %.0f ITEMS", windowSum_.drawCalls / n, windowSum_.displayItems / n);
    overlay_.push_back(line);
    snprintf(line, sizeof line, "SCRIPT %.1f KB", windowSum_.scriptKb / n);
    overlay_.push_back(line);
    // The frame that closes a window is counted in it, so the next window starts at its time with
    // no frames.
    windowStart_ = wall;
    windowFrames_ = 0;
    windowSum_ = FrameSample();
}

double FrameStats::DrawnPerSecond() const
{
    // With no frames at all the start values give a span of 1 and a rate of 0; a single frame
    // gives a span of 0, which must not be divided by.
    const double span = lastWall_ - firstWall_;
    return span > 0.0 ? double(samples_.size()) / span : 0.0;
}

FrameStats::Summary FrameStats::Summarise() const
{
    Summary summary;
    summary.frames = samples_.size();
    if (samples_.empty())
        return summary;
    std::vector<double> values(samples_.size());
    for (int row = 0; row < kRows; ++row) {
        double sum = 0.0;
        for (size_t i = 0; i < samples_.size(); ++i) {
            values[i] = Value(samples_[i], Row(row));
            sum += values[i];
        }
        // Both the percentile and the maximum below rely on this order. The vector is refilled for
        // the next row, so the samples keep their own order.
        std::sort(values.begin(), values.end());
        summary.mean[row] = sum / double(values.size());
        // Nearest rank: the smallest value that 95 in 100 samples do not exceed.
        const size_t rank = size_t(std::ceil(0.95 * double(values.size())));
        // Ranks count from 1. For 30 samples 28.5 rounds up to rank 29, index 28, the second
        // largest; below 20 samples the result is the maximum.
        summary.p95[row] = values[rank > 0 ? rank - 1 : 0];
        summary.max[row] = values.back();
    }
    return summary;
}

void FrameStats::Print(FILE* out) const
{
    const Summary s = Summarise();
    fprintf(out, "frame statistics: %zu frames, %zu drawn, %.1f fps (drawn frames per second)\n", frames_, s.frames,
            DrawnPerSecond());
    fprintf(out, "%-16s %10s %10s %10s\n", "", "mean", "p95", "max");
    for (int row = 0; row < kRows; ++row)
        fprintf(out, "%-16s %10.3f %10.3f %10.3f\n", RowName(Row(row)), s.mean[row], s.p95[row], s.max[row]);
    fflush(out);
}

}  // namespace velmora
