/*
 * Overrides the player's callbacks: OnError passes its message to OnTrace, which does nothing, and
 * OnCommand forwards the command string without its integer arguments.
 */
#include "MyBlaPlayer.h"

#include "JniHelper.h"

MyBlaPlayer::MyBlaPlayer(void* owner) : owner_(owner) { }

MyBlaPlayer::~MyBlaPlayer()
{
    Close();
}

void MyBlaPlayer::OnError(const char* message)
{
    OnTrace(message);
}

void MyBlaPlayer::OnTrace(const char*) { }

void MyBlaPlayer::OnCommand(const char* command, const std::vector<int>&)
{
    if (command)
        sendBlaCommand(command);
}

void MyBlaPlayer::OnPreRenderLayer(bla::LayerEntry*, bla::IRenderer*) { }

void MyBlaPlayer::OnPostRenderLayer(bla::LayerEntry*, bla::IRenderer*) { }
