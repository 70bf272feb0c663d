#ifndef PLATFORM_LINUX_ERRORREPEATS_H
#define PLATFORM_LINUX_ERRORREPEATS_H

#include <functional>
#include <string>

namespace platform {

// Collapses a script error that comes again and again (a handler failing on
// every tick) into its first report and a count. Lines arrive as the player
// reports them: a message, then its call-stack lines, which start with a tab (the innermost level
// with "->" and a tab).
// A message equal to the one before it is swallowed with its call stack;
// when another message comes, or at Flush, "(repeated N times)" tells how
// many reports were swallowed.
class ErrorRepeats {
public:
    typedef std::function<void(const std::string&)> Sink;

    explicit ErrorRepeats(Sink sink) : sink_(std::move(sink)) { }

    void Report(const char* line);
    // Writes the pending count, if any; the next message is new again.
    void Flush();

private:
    Sink sink_;
    std::string last_;
    bool haveLast_ = false;
    bool swallowing_ = false;
    unsigned long repeats_ = 0;
};

}  // namespace platform

#endif
