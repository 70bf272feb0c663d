/*
 * Turns the player's reports into lists that a test can read back: errors, traces and commands are
 * appended in order of arrival and stay until they are cleared. The destructor closes the player
 * itself, because once the base destructor runs, virtual calls no longer reach these overrides and
 * the lists are gone.
 */
#ifndef SCRIPT_TEST_PLAYER_H
#define SCRIPT_TEST_PLAYER_H

// A player that keeps what scripts report, for assertions.
#include <string>
#include <vector>

#include "BlaPlayer.h"

class ScriptTestPlayer : public bla::CBlaPlayer {
public:
    // Teardown reports (onUnload) still reach this object.
    ~ScriptTestPlayer() override { Close(); }
    using bla::CBlaPlayer::Close;

    void OnError(const char* message) override { errors.push_back(message); }
    void OnTrace(const char* message) override { traces.push_back(message); }
    void OnCommand(const char* command, const std::vector<int>& args) override
    {
        // The two lists grow together, so commandArgs[i] holds the arguments of commands[i].
        commands.push_back(command);
        commandArgs.push_back(args);
    }
    void OnPreRenderLayer(bla::LayerEntry*, bla::IRenderer*) override { }
    void OnPostRenderLayer(bla::LayerEntry*, bla::IRenderer*) override { }

    void Clear()
    {
        errors.clear();
        traces.clear();
        commands.clear();
        commandArgs.clear();
    }

    std::vector<std::string> errors;
    std::vector<std::string> traces;
    std::vector<std::string> commands;
    std::vector<std::vector<int>> commandArgs;
};

#endif
