// Cost of one tweened key frame step and of measuring a scene.
#include <benchmark/benchmark.h>

#include <vector>

#include "BlaTypes.h"
#include "MotionTween.h"
#include "Transform.h"

namespace {

// Times one tween step over count shapes that move from a default line to one shifted in x, turned
// and recoloured. The second argument selects the tween type, and the path data stays empty.
void BM_MakeMotionTween(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<bla::SHAPE_LINE> from(count), to(count);
    std::vector<bla::SHAPE*> shapes, targets;
    for (int i = 0; i < count; ++i) {
        to[i].x = 100.0f + i;
        to[i].rotateAngle = 90.0f;
        to[i].color = 0xFF00FF00u;
        shapes.push_back(&from[i]);
        targets.push_back(&to[i]);
    }
    // The pointers collected above refer into from and to, so neither vector may grow after the
    // loop.
    bla::FRAME frame;
    frame.motionTweenType = static_cast<INT32>(state.range(1));
    const std::vector<BYTE> path;
    float t = 0.0f;
    for (auto _ : state) {
        // Put x back before the step, so the distance to the target does not shrink from one
        // iteration to the next.
        for (auto& s : from)
            s.x = 0.0f;
        // Walk t through the tween in steps of 0.01 and start again near 1, so the timing averages
        // over its whole course.
        t = t < 0.99f ? t + 0.01f : 0.0f;
        bla::MakeMotionTween(frame, t, shapes, targets, path);
        benchmark::DoNotOptimize(from.data());
    }
    // Count shapes rather than calls, so the rate reads as cost per shape.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_MakeMotionTween)->Args({64, 1})->Args({64, 20})->Args({64, 28});

void BM_SceneShapeBound(benchmark::State& state)
{
    bla::SceneEntry scene;
    scene.layers_.push_back(new bla::LayerEntry);
    bla::FrameEntry* frame = new bla::FrameEntry;
    scene.layers_[0]->frames_.push_back(frame);
    for (int i = 0; i < state.range(0); ++i) {
        bla::SHAPE_CIRCLE c;
        c.x = static_cast<float>(i);
        c.rotateAngle = 30.0f;
        c.radius = 5.0f;
        frame->shapes_.push_back(new bla::ShapeEntry(&c));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(bla::GetSceneShapeBound(&scene));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SceneShapeBound)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
