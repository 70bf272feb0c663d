#ifndef VELMORA_DOCUMENTCHECK_H
#define VELMORA_DOCUMENTCHECK_H

#include <string>

namespace velmora {

// Loads the first document once more on its own, through the engine context,
// to tell a good start from one that left the player with a missing or
// partial document (the shell carries on either way). False with a one-line
// reason in error.
bool CheckFirstDocument(const char* name, std::string& error);

}  // namespace velmora

#endif
