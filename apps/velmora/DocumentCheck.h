#ifndef VELMORA_DOCUMENTCHECK_H
#define VELMORA_DOCUMENTCHECK_H

#include <string>
#include <vector>

namespace velmora {

// Loads the first document once more on its own, through the engine context,
// to tell a good start from one that left the player with a missing or
// partial document (the shell carries on either way). False with a one-line
// reason in error.
bool CheckFirstDocument(const char* name, std::string& error);

// For a first document in the XML form, what the reader passed over or read
// in part, one line each: "velmora.bla: line 12: ...".
std::vector<std::string> LintFirstDocument(const char* name);

}  // namespace velmora

#endif
