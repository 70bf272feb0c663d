#ifndef VELMORA_TEST_PROGRAMS_H
#define VELMORA_TEST_PROGRAMS_H

// Programs of this build that tests start (velmora, blatool, the test program
// itself for death tests). In a cross build they are the target's programs:
// they run under the same user-mode emulator that runs the tests, named by
// VELMORA_TEST_EMULATOR (the emulator's words separated by spaces; empty in a
// native build).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"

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

// One word for a shell command line, quoted so that nothing in it is special.
inline std::string Quote(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The leak checker's settings for the programs tests start (sanitizer builds
// only read them): the driver's own leaks are known and suppressed.
inline std::string LeakOptions()
{
#ifdef VELMORA_TEST_DATA
    return "LSAN_OPTIONS=" +
           Quote(std::string("suppressions=") + VELMORA_TEST_DATA +
                 "/scenes/velmora-lsan.supp:print_suppressions=0:use_tls=0") +
           " ";
#else
    return "";
#endif
}

// What a program started by a test did: its exit status (-1 when it did not
// exit, a signal for instance) and both streams.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs a shell command line with the leak options in front, capturing both
// streams through two files in dir, which are removed afterwards.
inline Outcome RunCaptured(const std::string& line, const std::string& dir)
{
    const std::string out = dir + "/.stdout", err = dir + "/.stderr";
    const std::string command = LeakOptions() + line + " >" + Quote(out) + " 2>" + Quote(err);
    Outcome run;
    const int raw = std::system(command.c_str());
    run.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = testsupport::ReadAll(out);
    run.err = testsupport::ReadAll(err);
    unlink(out.c_str());
    unlink(err.c_str());
    return run;
}

// Runs a program of this build (under the emulator in a cross build) with
// the arguments, each passed as one word.
inline Outcome RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& dir)
{
    std::string line = Command(program);
    for (const std::string& a : args)
        line += " " + Quote(a);
    return RunCaptured(line, dir);
}

}  // namespace testprog

#endif
