#ifndef BLATOOL_COMMANDLINE_H
#define BLATOOL_COMMANDLINE_H

// What every authoring command shares: one error line on stderr named after
// the command, the usage on stdout for --help, and the exit statuses
// (0 success, 1 failure, 2 bad usage).
#include <string>
#include <vector>

namespace blatool {

int CommandFail(const char* command, const std::string& message);
int CommandUsage(const char* command, const std::string& problem, const char* usage);
// "--help" or "-h" anywhere prints the usage on stdout.
bool CommandWantsHelp(int argc, char** argv, const char* usage);

// A whole non-negative decimal number, or false.
bool ParseCount(const std::string& text, int& value);
// "WxH" with both sides positive.
bool ParseSize(const std::string& text, int& width, int& height);
// "A-B" (or a single "A"), A <= B, both non-negative.
bool ParseRange(const std::string& text, long& first, long& last);

bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Creates the folder and those above it.
bool MakeFolders(const std::string& path, std::string& error);
bool WriteTextFile(const std::string& path, const std::string& text, std::string& error);
// The last component of a path, and that without its extension.
std::string BaseName(const std::string& path);
std::string StemOf(const std::string& path);

// Text with &, <, > and the quotes written as XML entities.
std::string XmlEscape(const std::string& text);

// The package folder that holds path (the folder above "media"), or empty.
std::string PackageFolderOf(const std::string& path);

}  // namespace blatool

#endif
