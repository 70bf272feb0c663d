#include "TouchScript.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace velmora {

bool TouchScript::Load(const char* path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = std::string(path) + ": cannot read the touch script";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path, error);
}

bool TouchScript::Parse(const std::string& text, const char* name, std::string& error) {
    events_.clear();
    next_ = 0;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream fields(line);
        TouchEvent event{0, kTouchDown, 0.0f, 0.0f, 0};
        std::string kind, extra;
        if (!(fields >> event.frame >> kind >> event.x >> event.y) || event.frame < 0) {
            error = std::string(name) + ":" + std::to_string(number) +
                    ": want FRAME down|move|up X Y [POINTER]";
            return false;
        }
        // The pointer is read as a word and converted whole: a stream read of
        // an out-of-range number fails on the last word of a line exactly like
        // a missing one, and would pass as pointer 0.
        std::string pointer;
        if (fields >> pointer) {
            char* end = nullptr;
            errno = 0;
            const long value = strtol(pointer.c_str(), &end, 10);
            if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) {
                error = std::string(name) + ":" + std::to_string(number) + ": bad POINTER";
                return false;
            }
            event.pointer = int(value);
        }
        if (fields >> extra) {
            error = std::string(name) + ":" + std::to_string(number) + ": unexpected \"" + extra + "\"";
            return false;
        }
        if (kind == "down") {
            event.kind = kTouchDown;
        } else if (kind == "move") {
            event.kind = kTouchMove;
        } else if (kind == "up") {
            event.kind = kTouchUp;
        } else {
            error = std::string(name) + ":" + std::to_string(number) + ": unknown event \"" + kind + "\"";
            return false;
        }
        events_.push_back(event);
    }
    std::stable_sort(events_.begin(), events_.end(),
                     [](const TouchEvent& a, const TouchEvent& b) { return a.frame < b.frame; });
    return true;
}

}  // namespace velmora
