#ifndef PLATFORM_LINUX_ERRORPANEL_H
#define PLATFORM_LINUX_ERRORPANEL_H

#include <string>
#include <vector>

namespace platform {

// A report drawn over the stage: the lines of a script error (message and
// call stack) or of a start that failed, in the built-in panel font, on a
// dark translucent backing so the game stays visible underneath. It needs
// nothing from the package and draws with GL ES 1.1 fixed-function state
// only, which it restores, so a host draws it after the stage in any frame.
class ErrorPanel {
public:
    ErrorPanel();

    // Adds one line of a report (a message or a call-stack line) and shows
    // the panel; reports that come while it is shown are added below. Lines
    // beyond what is kept are only counted.
    void AddLine(const char* line);
    // Hides the panel and forgets its report.
    void Dismiss();
    bool IsShown() const { return !lines_.empty(); }

    // The last line of the panel, telling how to get rid of it.
    void SetHint(const char* hint) { hint_ = hint ? hint : ""; }

    // The text as laid out on a surface of width x height pixels: the hint,
    // then the report, tabs expanded, long lines wrapped, and a last line
    // counting what did not fit.
    std::vector<std::string> Layout(int width, int height) const;

    // Draws into the current GL context over a width x height pixel surface.
    void Draw(int width, int height) const;

    // Pixel size of one font pixel on a surface of that height.
    static int Scale(int height);
    // Where the panel's text starts, in surface pixels from the top left.
    static const int kMargin = 8;

private:
    std::vector<std::string> lines_;
    size_t dropped_;
    std::string hint_;
};

}  // namespace platform

#endif
