#ifndef VELMORA_TEST_PROGRAMS_H
#define VELMORA_TEST_PROGRAMS_H

// Programs of this build that tests start (velmora, blatool, the test program
// itself for death tests). In a cross build they are the target's programs:
// they run under the same user-mode emulator that runs the tests, named by
// VELMORA_TEST_EMULATOR (the emulator's words separated by spaces; empty in a
// native build).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#ifndef VELMORA_TEST_EMULATOR
#define VELMORA_TEST_EMULATOR ""
#endif

namespace testprog {

inline std::vector<std::string> EmulatorWords()
{
    std::vector<std::string> words;
    std::istringstream in(VELMORA_TEST_EMULATOR);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

inline bool Emulated()
{
    return !EmulatorWords().empty();
}

// The argument vector that starts program: the emulator's words, then program.
inline std::vector<std::string> Argv(const std::string& program)
{
    std::vector<std::string> argv = EmulatorWords();
    argv.push_back(program);
    return argv;
}

// The same as shell words, each in single quotes (no word holds a quote).
inline std::string Command(const std::string& program)
{
    std::string line;
    for (const std::string& w : Argv(program))
        line += (line.empty() ? "'" : " '") + w + "'";
    return line;
}

// Death tests that must not fork a process with driver threads re-execute the
// test program. An emulated program cannot be re-executed (the kernel does not
// know its format), so there the child is forked; the rasteriser runs on the
// calling thread in tests, so the fork copies no driver thread.
inline void UseReexecutingDeathTests()
{
    if (!Emulated())
        GTEST_FLAG_SET(death_test_style, "threadsafe");
}

}  // namespace testprog

#endif
