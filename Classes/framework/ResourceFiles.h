#ifndef RESOURCE_FILES_H
#define RESOURCE_FILES_H

#include <string>

class TinyFileSystem;

// Finds content files by their package-relative path and hands back their whole
// contents. Sources, in order: the archive the package may carry at an offset,
// then the package itself: a zip read under the folder prefix ("assets/"), or,
// for development, a directory that stands for that folder.
namespace ResourceFiles {

// A path naming a directory makes that directory the content folder; no
// archive is loaded then.
void SetResourcePath(const char* path, long offset);
std::string GetResourcePath();
long GetResourceOffset();

void SetRelativePath(const char* pszRelativePath);
std::string GetRelativePath();

// A new buffer the caller frees with delete[], or null with *size 0. mode is
// accepted for the callers' sake and not used.
unsigned char* GetFileData(const char* path, const char* mode, unsigned long* size);

// Why GetFileData finds nothing for path although the package may hold it, in
// words for the developer: an archive offset outside the package or with no
// archive there, a zip whose directory cannot be read, an entry that is cut
// short or fails its CRC. Empty when the package is readable and simply lacks
// the file (or holds it).
std::string DescribeUnreadable(const char* path);
// The archive offset's part of that: empty without an offset or when an
// archive was found there.
std::string DescribeArchiveProblem();

// "/data/data/" followed by the package name; empty while no usable package
// name is known. A host that keeps the game's files elsewhere (the desktop
// player) names the folder with SetWriteableFolder; it is then the answer,
// made (with its parents) when it is first asked for.
std::string GetWriteablePath();
// An absolute folder, or empty to go back to the device's folder.
void SetWriteableFolder(const char* folder);

// The archive that SetResourcePath loaded.
const TinyFileSystem& GetArchive();

}  // namespace ResourceFiles

using ResourceFiles::GetFileData;
using ResourceFiles::GetResourceOffset;
using ResourceFiles::GetWriteablePath;
using ResourceFiles::SetRelativePath;
using ResourceFiles::SetResourcePath;

#endif
