// Fuzzes a whole document played by a player: the input is the first
// document (every library it imports is the input again); it is loaded, its
// tree built and ticked, with touches in between, and the player closed. The
// document's frame scripts run under the player's limits (a short watchdog and
// a small memory budget), so a script the fuzzer writes cannot stall it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "BlaPlayer.h"
#include "BlaRsrcMgr.h"
#include "LasState.h"
#include "FuzzContext.h"

namespace {

class Player : public bla::CBlaPlayer {
public:
    ~Player() override { Close(); }
    void OnError(const char*) override { }
    void OnTrace(const char*) override { }
    void OnCommand(const char*, const std::vector<int>&) override { }
    void OnPreRenderLayer(bla::LayerEntry*, bla::IRenderer*) override { }
    void OnPostRenderLayer(bla::LayerEntry*, bla::IRenderer*) override { }
};

struct FuzzContext : fuzz::Context {
    FuzzContext()
    {
        makeSymbols = true;
        resolution = 480.0f;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzContext context;
    bla::SetContext(&context);
    context.input.assign(data, data + size);
    las::setScriptTimeout(0.25);
    {
        Player player;
        las::setMemoryLimit(player.GetLuaState(), size_t(32) << 20);
        player.Load("velmora.bla");
        for (int tick = 0; tick < 12; ++tick) {
            if (tick % 4 == 1)
                player.SetMouseState(float(tick * 7), float(tick * 5), tick % 8 == 1, false);
            player.Run(1.0f / 30.0f);
        }
    }
    bla::GetBlaRsrcMgr()->ReleaseAll();
    bla::SetContext(nullptr);
    return 0;
}
