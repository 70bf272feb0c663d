#ifndef PLATFORM_LINUX_STDERRLOG_H
#define PLATFORM_LINUX_STDERRLOG_H

#include "PlatformServices.h"

namespace platform {

// The platform log on Linux: one line per message on standard error, in the
// "D/tag: message" form of the device log.
class StderrLog : public ILog {
public:
    void Write(LogPriority priority, const char* tag, const char* message) override;

    static char PriorityLetter(LogPriority priority);
};

}  // namespace platform

#endif
