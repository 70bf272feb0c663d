#ifndef BLATOOL_PACKAGECHECK_H
#define BLATOOL_PACKAGECHECK_H

// The checks behind "blatool check" and "blatool pack". Each prints one line
// per problem on stdout and returns how many it found.
#include <string>

namespace blatool {

// What the player needs of the document at path (and, in a package folder,
// the media it names), each line after prefix. -1 with a reason when the
// document does not load.
int CheckDocument(const std::string& path, std::string& error, const std::string& prefix = std::string());

// Compiles every Lua module under the package's script folder
// ("media/script", "common" included) as the player would load it; each
// problem line is "FILE:LINE: the script does not compile: MESSAGE".
int CheckScripts(const std::string& packageFolder);

// Every document at the top of the package folder (its lines begin with
// "NAME: "; one that does not load is one problem), then its scripts.
int CheckPackage(const std::string& packageFolder);

}  // namespace blatool

#endif
