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

// The same, with the lines below a priority dropped: the bridge logs every
// touch at debug priority, which drowns a console. The players use it.
class ThresholdLog : public ILog {
public:
    explicit ThresholdLog(LogPriority threshold) : threshold_(threshold) { }
    void Write(LogPriority priority, const char* tag, const char* message) override
    {
        if (priority >= threshold_)
            out_.Write(priority, tag, message);
    }

private:
    LogPriority threshold_;
    StderrLog out_;
};

}  // namespace platform

#endif
