#ifndef VELMORA_CONSOLEPLAYER_H
#define VELMORA_CONSOLEPLAYER_H

#include <string>
#include <vector>

#include "MyBlaPlayer.h"

namespace platform {
class ErrorPanel;
}

namespace velmora {

// The game's player with a console: traces go to stdout, one line each, and
// script errors (with their call stacks) to stderr and to the error panel,
// an error that repeats on every tick once with its count. The shipped player
// drops both; a developer needs to see them. Its module search path holds
// only the package's script folders, as on a device: a module the host
// machine happens to have installed is not found.
class ConsolePlayer : public MyBlaPlayer {
public:
    explicit ConsolePlayer(void* owner) : MyBlaPlayer(owner) { ClearLuaPaths(); }

    void OnTrace(const char* message) override;
    void OnError(const char* message) override;
    // Printed like errors, but the game is not broken: no panel.
    void OnWarning(const char* message) override;

    // Whether traces are printed (they are unless switched off); errors
    // always are.
    static void SetTraceEnabled(bool enabled);
    static MyBlaPlayer* Create(void* owner);
    // Number of script errors reported so far.
    static unsigned int GetErrorCount();

    // While held, errors are kept instead of printed: the start-up decides
    // whether they are printed as they came (ReleaseErrors) or summed up in
    // the one line of a failed start (TakeErrors).
    static void HoldErrors();
    static void ReleaseErrors();
    static std::vector<std::string> TakeErrors();

    // The panel that shows each new error as it is printed; null for none.
    static void SetErrorPanel(platform::ErrorPanel* panel);
    // Reports a problem the host found itself (in the document's file) the
    // way the player reports warnings.
    static void Report(const char* message);
    // Prints the count of an error still repeating; called before exit.
    static void FlushErrors();
};

}  // namespace velmora

#endif
