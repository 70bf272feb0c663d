// Hot reload: the cost of rebuilding the built-in demo from its first
// document with fresh texture and font caches, up to its first drawn frame.
// The desktop player promises the new game within 300 ms of a save; the
// watcher itself waits 40 ms for an editor's burst of writes to settle.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "EglView.h"
#include "GameShell.h"
#include "LinuxPlatform.h"
#include "MyBlaPlayer.h"
#include "PlatformBridge.h"
#include "PlatformServices.h"

namespace {

const std::string kDemo = std::string(VELMORA_BINARY_DIR) + "/demo/package";

void BM_ReloadDemoToItsFirstPicture(benchmark::State& state)
{
    platform::InstallLinuxServices(platform::kSoundSilent);
    platform::EglView view;
    if (!view.Create(480, 320)) {
        state.SkipWithError("no EGL surface");
        return;
    }
    bridge::SetPaths("demo", kDemo.c_str(), 0);
    platform::RegisterHostView(&view);
    bridge::SurfaceCreated(480, 320);
    GameShell* shell = GameShell::GetInstance();
    if (!shell->GetPlayer() || !shell->GetPlayer()->GetData()) {
        state.SkipWithError("the demo package is not built");
        return;
    }
    for (auto _ : state) {
        shell->ReloadGame();
        bridge::Frame(17);
    }
    shell->DestroyPlayer();
    platform::DetachGLView();
    view.Destroy();
}
BENCHMARK(BM_ReloadDemoToItsFirstPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
