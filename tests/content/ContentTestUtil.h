#ifndef CONTENT_TEST_UTIL_H
#define CONTENT_TEST_UTIL_H

// Builders for the content sources the tests read: archives laid out byte by
// byte, package zips written with minizip, and scratch folders.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <zip.h>

#include "JniHelper.h"
#include "ResourceFiles.h"
#include "TestFiles.h"

namespace content_test {

typedef std::pair<std::string, std::string> NamedData;  // name, bytes

using testsupport::RemoveTree;
using testsupport::WriteFile;
using TempDir = testsupport::ScratchDir;

inline std::string ReadWholeFile(const std::string& path)
{
    std::string data;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return data;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        data.append(buffer, n);
    std::fclose(file);
    return data;
}

inline void PutU32(std::string& out, size_t at, unsigned int value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// An archive with the entries in the order given (the caller decides whether
// they are sorted) and their data packed in that order.
inline std::string BuildArchive(const std::vector<NamedData>& files)
{
    std::string out(4 + 88 * files.size(), '\0');
    out[2] = static_cast<char>(files.size() & 0xFF);
    out[3] = static_cast<char>((files.size() >> 8) & 0xFF);
    std::string data;
    for (size_t i = 0; i < files.size(); ++i) {
        const size_t at = 4 + 88 * i;
        std::memcpy(&out[at], files[i].first.data(), std::min<size_t>(files[i].first.size(), 80));
        PutU32(out, at + 80, static_cast<unsigned int>(data.size()));
        PutU32(out, at + 84, static_cast<unsigned int>(files[i].second.size()));
        data += files[i].second;
    }
    return out + data;
}

// A zip of the given entries (names used as given), deflated or stored.
inline bool WriteZip(const std::string& path, const std::vector<NamedData>& entries, bool deflate = true)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const NamedData& entry : entries) {
        zip_fileinfo info;
        std::memset(&info, 0, sizeof(info));
        ok = ok && zipOpenNewFileInZip64(zip, entry.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         deflate ? Z_DEFLATED : 0, deflate ? Z_DEFAULT_COMPRESSION : 0, 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, entry.second.data(), static_cast<unsigned>(entry.second.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    ok = zipClose(zip, nullptr) == ZIP_OK && ok;
    return ok;
}

// Reads a file through the resource files; "<null>" when it is not found.
inline std::string Fetch(const char* path, unsigned long* sizeOut = nullptr)
{
    unsigned long size = 12345;
    unsigned char* data = ResourceFiles::GetFileData(path, "rb", &size);
    if (sizeOut)
        *sizeOut = size;
    if (!data)
        return "<null>";
    std::string result(reinterpret_cast<char*>(data), size);
    delete[] data;
    return result;
}

// Puts the process-wide content state back to "nothing set".
inline void ResetContentState()
{
    ResourceFiles::SetResourcePath("", 0);
    ResourceFiles::SetRelativePath("assets");
    setPackageNameJNI(nullptr);
}

inline int CountOpenFiles()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

}  // namespace content_test

#endif
