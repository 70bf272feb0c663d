#include "ConsolePlayer.h"

#include <cstdio>

namespace velmora {

namespace {
bool g_traceEnabled = false;
unsigned int g_errors = 0;
}  // namespace

void ConsolePlayer::OnTrace(const char* message) {
    if (!g_traceEnabled) return;
    fputs(message ? message : "", stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

void ConsolePlayer::OnError(const char* message) {
    ++g_errors;
    fputs(message ? message : "", stderr);
    fputc('\n', stderr);
    fflush(stderr);
}

void ConsolePlayer::SetTraceEnabled(bool enabled) { g_traceEnabled = enabled; }

MyBlaPlayer* ConsolePlayer::Create(void* owner) { return new ConsolePlayer(owner); }

unsigned int ConsolePlayer::GetErrorCount() { return g_errors; }

}  // namespace velmora
