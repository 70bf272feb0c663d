#ifndef MY_BLA_PLAYER_H
#define MY_BLA_PLAYER_H

// The game's player: script commands go to the platform, traces and script
// errors are dropped.
#include "BlaPlayer.h"

class MyBlaPlayer : public bla::CBlaPlayer {
public:
    explicit MyBlaPlayer(void* owner);
    ~MyBlaPlayer() override;

    void OnError(const char* message) override;
    void OnTrace(const char* message) override;
    void OnCommand(const char* command, const std::vector<int>& args) override;
    void OnPreRenderLayer(bla::LayerEntry* layer, bla::IRenderer* renderer) override;
    void OnPostRenderLayer(bla::LayerEntry* layer, bla::IRenderer* renderer) override;

    void* GetOwner() const { return owner_; }

private:
    void* owner_;
};

#endif
