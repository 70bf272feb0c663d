// File data access for the package: the archive, the zip under the folder
// prefix, and a content folder during development.
#include "ResourceFiles.h"

#include "BooAssert.h"
#include "JniHelper.h"
#include "TinyFileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

namespace {

struct State {
    std::string resourcePath;
    long resourceOffset = 0;
    std::string relativePath;
    TinyFileSystem archive;
    std::string writeableFolder;
};

State& GetState()
{
    static State state;
    return state;
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A content-folder path must stay inside the folder whatever the caller passes:
// no absolute path, no ".." component, no empty name.
bool IsContainedPath(const char* path)
{
    if (!path || !*path || *path == '/')
        return false;
    const char* component = path;
    for (;;) {
        const char* end = std::strchr(component, '/');
        const size_t length = end ? static_cast<size_t>(end - component) : std::strlen(component);
        if (length == 2 && component[0] == '.' && component[1] == '.')
            return false;
        if (!end)
            return true;
        component = end + 1;
    }
}

unsigned char* ReadFromFolder(const std::string& folder, const char* path, unsigned long* size)
{
    if (!IsContainedPath(path))
        return nullptr;
    const std::string full = folder + "/" + path;
    // Non-blocking, so that a FIFO in the folder cannot stall the open; it is
    // then refused as not a regular file.
    const int fd = open(full.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    const unsigned long length = static_cast<unsigned long>(info.st_size);
    unsigned char* buffer = new (std::nothrow) unsigned char[length];
    if (!buffer) {
        close(fd);
        return nullptr;
    }
    unsigned long done = 0;
    while (done < length) {
        const ssize_t n = read(fd, buffer + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<unsigned long>(n);
    }
    close(fd);
    if (done != length) {
        delete[] buffer;
        return nullptr;
    }
    *size = length;
    return buffer;
}

// Deflate cannot expand data by more than about 1032:1; an entry whose declared
// size is beyond that (or whose stored size differs from its compressed size)
// lies, and is refused before anything of its declared size is allocated.
bool IsPlausibleEntry(const unz_file_info64& info, unsigned long long zipSize)
{
    if (info.flag & 1)
        return false;  // encrypted: we hold no password
    if (info.compressed_size > zipSize)
        return false;
    if (info.compression_method == 0)
        return info.uncompressed_size == info.compressed_size;
    if (info.compression_method == Z_DEFLATED)
        return info.uncompressed_size / 1032 <= info.compressed_size + 1;
    return false;
}

unsigned char* ReadFromZip(const std::string& zipPath, const std::string& name, unsigned long* size)
{
    struct stat fileInfo;
    if (stat(zipPath.c_str(), &fileInfo) != 0 || !S_ISREG(fileInfo.st_mode))
        return nullptr;
    unzFile zip = unzOpen64(zipPath.c_str());
    if (!zip)
        return nullptr;

    unsigned char* buffer = nullptr;
    bool ok = false;
    unz_file_info64 info;
    // Case-sensitive comparison (1): entry names are exact.
    if (unzLocateFile(zip, name.c_str(), 1) == UNZ_OK &&
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        IsPlausibleEntry(info, static_cast<unsigned long long>(fileInfo.st_size)) &&
        info.uncompressed_size <= static_cast<unsigned long long>(~0UL) && unzOpenCurrentFile(zip) == UNZ_OK) {
        const unsigned long length = static_cast<unsigned long>(info.uncompressed_size);
        buffer = new (std::nothrow) unsigned char[length];
        unsigned long done = 0;
        while (buffer && done < length) {
            const unsigned long chunk = length - done > 0x40000000UL ? 0x40000000UL : length - done;
            const int n = unzReadCurrentFile(zip, buffer + done, static_cast<unsigned>(chunk));
            if (n <= 0)
                break;
            done += static_cast<unsigned long>(n);
        }
        // Closing checks the CRC once the whole entry was read.
        const int closed = unzCloseCurrentFile(zip);
        ok = buffer && done == length && closed == UNZ_OK;
        if (ok)
            *size = length;
    }
    unzClose(zip);
    if (!ok) {
        delete[] buffer;
        return nullptr;
    }
    return buffer;
}

// A name of the archive directory: printable text ending within its field.
bool IsEntryName(const char (&name)[TinyFileSystem::NAME_SIZE])
{
    for (size_t i = 0; i < sizeof(name); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == 0)
            return i > 0;
        if (c < 0x20 || c >= 0x7f)
            return false;
    }
    return false;
}

// Android package names are dotted identifiers. Anything else (a slash, a
// lone "." or "..") would make the writable folder point elsewhere.
bool IsUsablePackageName(const char* name)
{
    if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return false;
    for (const char* p = name; *p; ++p) {
        const char c = *p;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '.' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

// mkdir -p: true when folder exists as a directory afterwards.
bool MakeFolders(const std::string& folder)
{
    if (IsDirectory(folder))
        return true;
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        mkdir(folder.substr(0, slash).c_str(), 0755);
    mkdir(folder.c_str(), 0755);
    return IsDirectory(folder);
}

}  // namespace

namespace ResourceFiles {

void SetResourcePath(const char* path, long offset)
{
    State& state = GetState();
    state.resourcePath = path ? path : "";
    state.resourceOffset = offset;
    state.archive.Unload();
    if (offset != 0 && !IsDirectory(state.resourcePath))
        state.archive.Load(state.resourcePath.c_str(), offset);
}

std::string GetResourcePath()
{
    return GetState().resourcePath;
}

long GetResourceOffset()
{
    return GetState().resourceOffset;
}

void SetRelativePath(const char* pszRelativePath)
{
    BOO_ASSERT(pszRelativePath != __null);
    std::string folder = pszRelativePath;
    if (folder.empty() || folder[folder.size() - 1] != '/')
        folder += '/';
    GetState().relativePath = folder;
}

std::string GetRelativePath()
{
    return GetState().relativePath;
}

unsigned char* GetFileData(const char* path, const char* mode, unsigned long* size)
{
    (void)mode;
    unsigned long ignored = 0;
    if (!size)
        size = &ignored;
    *size = 0;
    if (!path)
        return nullptr;

    State& state = GetState();
    unsigned long offset = 0;
    unsigned long length = 0;
    if (state.archive.GetFileInfo(path, offset, length)) {
        // The archive wins when it lists the path. An entry that reaches past
        // the end of the package is reported as missing rather than handed
        // out with undefined contents.
        if (!state.archive.IsInFile(offset, length))
            return nullptr;
        unsigned char* buffer = new (std::nothrow) unsigned char[length];
        if (!buffer)
            return nullptr;
        if (!state.archive.ReadFile(offset, length, buffer)) {
            delete[] buffer;
            return nullptr;
        }
        *size = length;
        return buffer;
    }

    if (state.resourcePath.empty())
        return nullptr;
    if (IsDirectory(state.resourcePath))
        return ReadFromFolder(state.resourcePath, path, size);
    return ReadFromZip(state.resourcePath, state.relativePath + path, size);
}

std::string DescribeArchiveProblem()
{
    State& state = GetState();
    struct stat info;
    if (state.resourceOffset == 0 || state.resourcePath.empty() || IsDirectory(state.resourcePath) ||
        stat(state.resourcePath.c_str(), &info) != 0)
        return std::string();
    if (state.resourceOffset < 0 || static_cast<long long>(state.resourceOffset) >= info.st_size)
        return "the archive offset " + std::to_string(state.resourceOffset) + " lies outside the package (" +
               std::to_string(static_cast<long long>(info.st_size)) + " bytes)";
    // The directory has no magic number; bytes that are not one read as
    // entries with names that are no text or data outside the package.
    bool plausible = false;
    for (const TinyFileSystem::ENTRY& entry : state.archive.GetEntries())
        plausible = plausible || (IsEntryName(entry.name) && state.archive.IsInFile(entry.offset, entry.size));
    if (!plausible)
        return "there is no archive at offset " + std::to_string(state.resourceOffset) + " of the package";
    return std::string();
}

std::string DescribeUnreadable(const char* path)
{
    State& state = GetState();
    struct stat info;
    const bool folder = IsDirectory(state.resourcePath);
    if (state.resourcePath.empty() || !path || stat(state.resourcePath.c_str(), &info) != 0)
        return std::string();
    const std::string archive = DescribeArchiveProblem();
    if (!archive.empty())
        return archive;
    unsigned long offset = 0, length = 0;
    if (state.archive.GetFileInfo(path, offset, length))
        return state.archive.IsInFile(offset, length)
                   ? std::string()
                   : std::string("the archive entry \"") + path + "\" reaches past the end of the package";
    if (folder || !S_ISREG(info.st_mode))
        return std::string();
    unzFile zip = unzOpen64(state.resourcePath.c_str());
    if (!zip)
        return "the package is not a readable zip (its directory is missing or damaged)";
    const std::string name = state.relativePath + path;
    const bool listed = unzLocateFile(zip, name.c_str(), 1) == UNZ_OK;
    unzClose(zip);
    if (!listed)
        return std::string();
    unsigned long size = 0;
    unsigned char* data = ReadFromZip(state.resourcePath, name, &size);
    delete[] data;
    return data ? std::string()
                : "the package entry \"" + name + "\" is damaged (cut short, or its CRC does not match)";
}

void SetWriteableFolder(const char* folder)
{
    std::string path = folder ? folder : "";
    while (path.size() > 1 && path[path.size() - 1] == '/')
        path.erase(path.size() - 1);
    GetState().writeableFolder = path;
}

std::string GetWriteablePath()
{
    const std::string& folder = GetState().writeableFolder;
    if (!folder.empty()) {
        // A folder that cannot be made is still the answer: the game's own
        // attempt to write there then fails where it can report it.
        MakeFolders(folder);
        return folder;
    }
    const char* name = getPackageNameJNI();
    if (!IsUsablePackageName(name))
        return std::string();
    return std::string("/data/data/") + name;
}

const TinyFileSystem& GetArchive()
{
    return GetState().archive;
}

}  // namespace ResourceFiles
