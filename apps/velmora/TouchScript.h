#ifndef VELMORA_TOUCHSCRIPT_H
#define VELMORA_TOUCHSCRIPT_H

#include <string>
#include <vector>

namespace velmora {

enum TouchKind { kTouchDown, kTouchMove, kTouchUp, kRightDown, kRightUp, kKeyDown, kKeyUp };

struct TouchEvent {
    long frame;
    TouchKind kind;
    float x, y;   // view pixels, origin top left (touches and the right button)
    int pointer;  // touches
    int key;      // keys: a code of the scripts' key table
};

// A recorded input session, one event a line:
//   FRAME down|move|up X Y [POINTER]
//   FRAME rdown|rup X Y
//   FRAME keydown|keyup CODE
// Blank lines and lines starting with '#' are skipped. Events keep file order
// within a frame and are sorted by frame.
class TouchScript {
public:
    // False with "FILE:LINE: reason" in error for an unreadable file or line.
    bool Load(const char* path, std::string& error);
    bool Parse(const std::string& text, const char* name, std::string& error);

    // Hands out, in order, the events due before frame (those with a frame
    // number not above it) that were not handed out yet.
    template <typename F>
    void Deliver(long frame, F&& deliver)
    {
        while (next_ < events_.size() && events_[next_].frame <= frame)
            deliver(events_[next_++]);
    }

    const std::vector<TouchEvent>& GetEvents() const { return events_; }

    // The line Parse reads back as event (without the line end).
    static std::string Format(const TouchEvent& event);

private:
    std::vector<TouchEvent> events_;
    size_t next_ = 0;
};

// Hands one scripted event to the bridge, as the host's own input would
// arrive (the desktop player and the web page both replay scripts this way).
void DeliverToBridge(const TouchEvent& event);

}  // namespace velmora

#endif
