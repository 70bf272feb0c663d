#ifndef PLATFORM_LINUX_QUIETSTDERR_H
#define PLATFORM_LINUX_QUIETSTDERR_H

namespace platform {

// Points the process's stderr at /dev/null for the scope. System libraries
// probed for a device that may not be there (ALSA without a sound card,
// Wayland without a runtime folder) print their complaints straight to
// stderr; the caller reports the outcome itself, once, through the log.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};

}  // namespace platform

#endif
