/*
 * Writes each message to standard error as one line that begins with a letter for its priority.
 */
#include "StderrLog.h"

#include <cstdio>

namespace platform {

char StderrLog::PriorityLetter(LogPriority priority)
{
    switch (priority) {
    case kLogVerbose:
        return 'V';
    case kLogDebug:
        return 'D';
    case kLogInfo:
        return 'I';
    case kLogWarn:
        return 'W';
    case kLogError:
        return 'E';
    }
    // A value outside the five cases is labelled like debug.
    return 'D';
}

void StderrLog::Write(LogPriority priority, const char* tag, const char* message)
{
    fprintf(stderr, "%c/%s: %s\n", PriorityLetter(priority), tag ? tag : "", message ? message : "");
}

}  // namespace platform
