/*
 * Opens files for writing when their names lie below one of a given list of folders. The list
 * comes from the context, and callers pass it back in, so nothing is stored here. Names are
 * compared as lists of parts, not as raw text. Opening applies that comparison twice: to the name
 * as given, then to the name with the links in its folder resolved.
 */
#include "WritablePath.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "Context.h"

namespace xmlmodule {

namespace {

// The parts of a path between slashes; false for "." and ".." parts.
bool SplitPlain(const std::string& path, std::vector<std::string>& parts)
{
    parts.clear();
    size_t begin = 0;
    // With <= a trailing slash yields one last empty part, which is dropped like those of repeated
    // slashes: "/a//b/" gives a and b.
    while (begin <= path.size()) {
        size_t end = path.find('/', begin);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(begin, end - begin);
        if (part == "." || part == "..")
            return false;
        if (!part.empty())
            parts.push_back(part);
        begin = end + 1;
    }
    return true;
}

std::string Join(const std::vector<std::string>& parts, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i)
        out += "/" + parts[i];
    return out;
}

bool IsPrefix(const std::vector<std::string>& folder, const std::vector<std::string>& path)
{
    // An equal length is refused too, so the folder itself is no match. Comparing whole parts
    // keeps "/data/app" from matching "/data/application/x".
    if (folder.size() >= path.size())
        return false;
    for (size_t i = 0; i < folder.size(); ++i)
        if (folder[i] != path[i])
            return false;
    return true;
}

// The folder of path with symbolic links resolved; empty when it does not exist.
std::string RealFolder(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return std::string();
    return resolved;
}

}  // namespace

std::vector<std::string> GetWritableFolders()
{
    std::vector<std::string> folders;
    bla::IContext* context = bla::GetContext();
    if (!context)
        return folders;
    const std::string documents = context->GetDocumentPath();
    const std::string temporary = context->GetTemporaryPath();
    if (!documents.empty())
        folders.push_back(documents);
    if (!temporary.empty() && temporary != documents)
        folders.push_back(temporary);
    return folders;
}

bool IsWritablePath(const std::string& name, const std::vector<std::string>& folders,
                    std::string& out)
{
    // A zero byte would end the name early once it is passed on as a C string.
    if (name.empty() || name[0] != '/' || name.find('\0') != std::string::npos)
        return false;
    std::vector<std::string> parts;
    if (!SplitPlain(name, parts))
        return false;
    for (const std::string& folder : folders) {
        std::vector<std::string> folderParts;
        // A folder given relative to somewhere else cannot be compared.
        if (folder.empty() || folder[0] != '/' || !SplitPlain(folder, folderParts))
            continue;
        if (IsPrefix(folderParts, parts)) {
            out = Join(parts, parts.size());
            return true;
        }
    }
    return false;
}

FILE* OpenWritableFile(const std::string& name, const std::vector<std::string>& folders)
{
    std::string path;
    if (!IsWritablePath(name, folders, path))
        return nullptr;
    // Joined paths start with a slash, so one is always found. For a name directly below the root
    // the folder part is empty, and realpath fails on it.
    const std::string::size_type slash = path.rfind('/');
    // Only the folder is resolved, as the file itself may not exist yet.
    const std::string parent = RealFolder(path.substr(0, slash));
    if (parent.empty())
        return nullptr;
    // A link inside the folder must not lead the file out of it.
    std::string inside;
    std::vector<std::string> realFolders;
    // The folders are resolved as well: if "/w" links to "/real/w", the target "/real/w/a" would
    // not match "/w".
    for (const std::string& folder : folders) {
        const std::string real = RealFolder(folder);
        if (!real.empty())
            realFolders.push_back(real);
    }
    const std::string target = parent + path.substr(slash);
    if (!IsWritablePath(target, realFolders, inside))
        return nullptr;
    // Not blocking: a named pipe without reader fails instead of waiting, and
    // anything but a plain file is refused below.
    const int fd = open(inside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0)
        return nullptr;
    struct stat st;
    // Asks about the open descriptor, not the path, so the file tested is the one that will be
    // written.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    // On success the stream owns the descriptor and fclose releases both.
    FILE* file = fdopen(fd, "w");
    if (!file)
        close(fd);
    return file;
}

}  // namespace xmlmodule
