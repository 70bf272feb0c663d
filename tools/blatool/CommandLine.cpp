/*
 * Shared helpers for the tool's commands: reporting, strict number parsing, file system checks and
 * path and XML text handling. Parsers and writers return false on failure, and the reporting
 * functions turn a problem into an exit code that a command can return directly. The parsers write
 * their outputs only on success, so a caller's defaults survive bad input. Size and range parsing
 * both build on the digit-only count parser and inherit its limits.
 */
#include "CommandLine.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ToolFiles.h"

namespace blatool {

int CommandFail(const char* command, const std::string& message)
{
    std::fprintf(stderr, "blatool %s: %s\n", command, message.c_str());
    return 1;
}

int CommandUsage(const char* command, const std::string& problem, const char* usage)
{
    // One line: the usage's first line is enough to see what was expected.
    const std::string text = usage;
    // When the usage has no line break, find gives npos and substr keeps the whole text.
    std::fprintf(stderr, "blatool %s: %s (%s)\n", command, problem.c_str(), text.substr(0, text.find('\n')).c_str());
    return 2;
}

bool CommandWantsHelp(int argc, char** argv, const char* usage)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s\n", usage);
            return true;
        }
    }
    return false;
}

bool ParseCount(const std::string& text, int& value)
{
    // Nine digits at most, so the largest value, 999999999, fits a 32-bit int and atoi cannot
    // overflow. Signs and spaces fail the digit test below.
    if (text.empty() || text.size() > 9)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    value = std::atoi(text.c_str());
    return true;
}

bool ParseSize(const std::string& text, int& width, int& height)
{
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    int w = 0, h = 0;
    // In "640x480x2" the second part is "480x2", which the digit test refuses; "x480" fails on its
    // empty first part.
    if (!ParseCount(text.substr(0, x), w) || !ParseCount(text.substr(x + 1), h) || w <= 0 || h <= 0 || w > 16384 ||
        h > 16384)
        return false;
    width = w;
    height = h;
    return true;
}

// A single number is a range of one: "5" gives 5 to 5, and "3-7" gives 3 to 7. "7-3" is refused as
// reversed, "-5" for its empty start.
bool ParseRange(const std::string& text, long& first, long& last)
{
    const size_t dash = text.find('-');
    int a = 0, b = 0;
    if (dash == std::string::npos) {
        if (!ParseCount(text, a))
            return false;
        b = a;
    } else if (!ParseCount(text.substr(0, dash), a) || !ParseCount(text.substr(dash + 1), b)) {
        return false;
    }
    if (a > b)
        return false;
    first = a;
    last = b;
    return true;
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& path, std::string& error)
{
    if (path.empty() || FolderExists(path))
        return true;
    const size_t slash = path.find_last_of('/');
    // Parents come first, so "a/b/c" creates "a", then "a/b". A slash at position 0 ends the
    // recursion at the root.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), error))
        return false;
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& error)
{
    std::string reason;
    if (!WriteFileAtomically(path, std::vector<unsigned char>(text.begin(), text.end()), reason)) {
        error = "cannot write " + path + ": " + reason;
        return false;
    }
    return true;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOf(const std::string& path)
{
    const std::string base = BaseName(path);
    const size_t dot = base.find_last_of('.');
    // A leading dot is part of the name, so ".hidden" stays whole, while "ui.tar.plist" loses only
    // ".plist".
    return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

std::string XmlEscape(const std::string& text)
{
    std::string out;
    // A single pass over the input, so the "&" of an inserted entity is not escaped again.
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string PackageFolderOf(const std::string& path)
{
    // Walk up from the file's folder to the folder whose child is "media".
    std::string folder = FolderOf(path);
    for (int depth = 0; depth < 16; ++depth) {
        if (BaseName(folder) == "media")
            return FolderOf(folder);
        const std::string up = FolderOf(folder);
        // Stops where going up changes nothing; the depth limit bounds the walk in any case. An
        // empty result means no "media" folder was found.
        if (up == folder || folder == "." || folder == "/")
            break;
        folder = up;
    }
    return std::string();
}

}  // namespace blatool
