/*
 * Turns input script text into a list of events ordered by frame, and events back into text. Load
 * reads a file and passes it to Parse, which fills events_ and rewinds next_; Deliver then moves
 * next_ forward as frames pass, handing each event to a callback. DeliverToBridge makes the
 * matching bridge call for one event. Parse and Format share the word table and the kind tests, so
 * both agree on which fields a line has.
 */
#include "TouchScript.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "PlatformBridge.h"

namespace velmora {

namespace {

struct Kind {
    const char* word;
    TouchKind kind;
};

// Read in both directions: Parse looks up the word, WordOf the kind. A kind without an entry would
// be written as "?", which Parse rejects.
const Kind kKinds[] = {
    {"down", kTouchDown}, {"move", kTouchMove},  {"up", kTouchUp},  {"rdown", kRightDown},
    {"rup", kRightUp},    {"keydown", kKeyDown}, {"keyup", kKeyUp},
};

const char* WordOf(TouchKind kind)
{
    for (const Kind& k : kKinds)
        if (k.kind == kind)
            return k.word;
    return "?";
}

// A number read as a word and converted whole: a stream read of an
// out-of-range number fails on the last word of a line exactly like a missing
// one, and would pass as 0.
bool ReadInt(std::istream& fields, bool& present, int& value)
{
    std::string word;
    present = bool(fields >> word);
    // A missing word is no error and leaves value alone, so an omitted POINTER stays 0; the caller
    // checks present where the number is required.
    if (!present)
        return true;
    char* end = nullptr;
    errno = 0;
    const long v = strtol(word.c_str(), &end, 10);
    // "12x" stops at the x and fails. The INT range is tested apart from errno because long can be
    // wider than int: 3000000000 then converts without an error but does not fit.
    if (errno != 0 || *end != '\0' || v < INT_MIN || v > INT_MAX)
        return false;
    value = int(v);
    return true;
}

bool IsKey(TouchKind kind)
{
    return kind == kKeyDown || kind == kKeyUp;
}
bool IsTouch(TouchKind kind)
{
    return kind == kTouchDown || kind == kTouchMove || kind == kTouchUp;
}

}  // namespace

bool TouchScript::Load(const char* path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string(path) + ": cannot read the input script";
        return false;
    }
    std::stringstream text;
    // An empty file leaves text empty, which Parse accepts as a script without events.
    text << in.rdbuf();
    return Parse(text.str(), path, error);
}

bool TouchScript::Parse(const std::string& text, const char* name, std::string& error)
{
    // Done before any line is read, so a failed Parse has already dropped the previous script and
    // may leave the events before the bad line, unsorted.
    events_.clear();
    next_ = 0;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // The file is opened in binary and getline cuts only at the newline, so a CRLF file leaves
        // a carriage return here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A comment may be indented, but '#' after an event is not one: it ends up as an
        // unexpected word below.
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const std::string where = std::string(name) + ":" + std::to_string(number) + ": ";
        std::istringstream fields(line);
        TouchEvent event {0, kTouchDown, 0.0f, 0.0f, 0, 0};
        std::string word, extra;
        if (!(fields >> event.frame >> word) || event.frame < 0) {
            error = where + "want FRAME down|move|up X Y [POINTER], FRAME rdown|rup X Y or FRAME keydown|keyup CODE";
            return false;
        }
        const Kind* kind = nullptr;
        for (const Kind& k : kKinds)
            if (word == k.word)
                kind = &k;
        if (!kind) {
            error = where + "unknown event \"" + word + "\"";
            return false;
        }
        event.kind = kind->kind;
        bool present = false;
        // Each branch reads just the fields of its kind. The right button has no pointer, so in "5
        // rdown 10 20 1" the 1 is left over and refused as an extra word.
        if (IsKey(event.kind)) {
            if (!ReadInt(fields, present, event.key) || !present || event.key < 0 || event.key > 255) {
                error = where + "want a key CODE from 0 to 255";
                return false;
            }
        } else if (!(fields >> event.x >> event.y)) {
            error = where + "want X Y after \"" + word + "\"";
            return false;
        } else if (IsTouch(event.kind) && !ReadInt(fields, present, event.pointer)) {
            error = where + "bad POINTER";
            return false;
        }
        if (fields >> extra) {
            error = where + "unexpected \"" + extra + "\"";
            return false;
        }
        events_.push_back(event);
    }
    // Deliver stops at the first event above its frame, so a late line with a low frame must move
    // forward. The stable sort keeps a down before its up when both are on frame 7.
    std::stable_sort(events_.begin(), events_.end(),
                     [](const TouchEvent& a, const TouchEvent& b) { return a.frame < b.frame; });
    return true;
}

std::string TouchScript::Format(const TouchEvent& event)
{
    // The longest line is a touch: about 20 characters of frame, 15 for each coordinate and 11 of
    // pointer, well inside the buffer. Nine significant digits bring a float back exactly.
    char line[128];
    if (IsKey(event.kind))
        snprintf(line, sizeof line, "%ld %s %d", event.frame, WordOf(event.kind), event.key);
    else if (IsTouch(event.kind))
        snprintf(line, sizeof line, "%ld %s %.9g %.9g %d", event.frame, WordOf(event.kind), double(event.x),
                 double(event.y), event.pointer);
    else
        snprintf(line, sizeof line, "%ld %s %.9g %.9g", event.frame, WordOf(event.kind), double(event.x),
                 double(event.y));
    return line;
}

void DeliverToBridge(const TouchEvent& event)
{
    switch (event.kind) {
    case kTouchDown:
        bridge::TouchBegan(event.pointer, event.x, event.y);
        break;
    case kTouchMove:
        // The bridge takes moves as arrays, so a single event is passed as arrays of length one.
        bridge::TouchesMoved(1, &event.pointer, &event.x, &event.y);
        break;
    case kTouchUp:
        bridge::TouchEnded(event.pointer, event.x, event.y);
        break;
    case kRightDown:
    case kRightUp:
        bridge::RightButton(event.x, event.y, event.kind == kRightDown);
        break;
    case kKeyDown:
    case kKeyUp:
        bridge::KeyChanged(event.key, event.kind == kKeyDown);
        break;
    }
}

}  // namespace velmora
