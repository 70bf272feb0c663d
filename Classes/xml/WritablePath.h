#ifndef XML_WRITABLE_PATH_H
#define XML_WRITABLE_PATH_H

// Scripts name the files they write as device paths. They may only write
// below the game's own writable folders, so a name is accepted only as an
// absolute path inside one of them, without "." or ".." parts that could lead
// out again.
#include <cstdio>
#include <string>
#include <vector>

namespace xmlmodule {

// The folders scripts may write in: the context's document and temporary
// folders (both the application's writable folder in the game). Empty
// without a context or when the folders are not known yet.
std::vector<std::string> GetWritableFolders();

// True when name is an absolute path strictly below one of folders, made of
// plain parts only (no "." or ".." parts, no empty parts apart from repeated
// slashes); out is then the path with repeated slashes folded.
bool IsWritablePath(const std::string& name, const std::vector<std::string>& folders,
                    std::string& out);

// Opens name for writing (created or emptied) when IsWritablePath accepts it,
// its folder exists and, with symbolic links resolved, still lies inside the
// same writable folder, and name itself is not a symbolic link. Null
// otherwise; the caller closes the file.
FILE* OpenWritableFile(const std::string& name, const std::vector<std::string>& folders);

}  // namespace xmlmodule

#endif
