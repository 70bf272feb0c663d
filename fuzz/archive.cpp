// Fuzzes the content archive directory and the package reads behind it. The
// input is the package file; its first byte chooses where the archive starts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "ResourceFiles.h"
#include "TinyFileSystem.h"

namespace {

// One in-memory file per process, rewritten for every input.
int PackageFd()
{
    static int fd = memfd_create("velmora-archive-fuzz", 0);
    return fd;
}

void Fetch(const char* name)
{
    unsigned long size = 0;
    unsigned char* data = ResourceFiles::GetFileData(name, "rb", &size);
    if (data && size > 0) {
        // Touch both ends so that a buffer shorter than its reported size shows.
        volatile unsigned char sink = data[0];
        sink = data[size - 1];
        (void)sink;
    }
    delete[] data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = PackageFd();
    if (fd < 0 || size == 0)
        return 0;
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    char path[64];
    std::snprintf(path, sizeof(path), "/proc/self/fd/%d", fd);
    const long offset = 1 + (data[0] & 0x0f);

    TinyFileSystem archive;
    archive.Load(path, offset);
    unsigned long entryOffset = 0;
    unsigned long entrySize = 0;
    size_t looked = 0;
    for (const TinyFileSystem::ENTRY& entry : archive.GetEntries()) {
        if (++looked > 64)
            break;
        char name[TinyFileSystem::NAME_SIZE + 1];
        std::memcpy(name, entry.name, TinyFileSystem::NAME_SIZE);
        name[TinyFileSystem::NAME_SIZE] = '\0';
        if (archive.GetFileInfo(name, entryOffset, entrySize) && archive.IsInFile(entryOffset, entrySize) &&
            entrySize <= 1u << 20) {
            std::string buffer(entrySize, '\0');
            archive.ReadFile(entryOffset, entrySize, &buffer[0]);
        }
    }

    // The same bytes through the resource files: archive first, then the file
    // read as a zip under the folder prefix.
    ResourceFiles::SetResourcePath(path, offset);
    ResourceFiles::SetRelativePath("assets");
    looked = 0;
    for (const TinyFileSystem::ENTRY& entry : ResourceFiles::GetArchive().GetEntries()) {
        if (++looked > 16)
            break;
        char name[TinyFileSystem::NAME_SIZE + 1];
        std::memcpy(name, entry.name, TinyFileSystem::NAME_SIZE);
        name[TinyFileSystem::NAME_SIZE] = '\0';
        Fetch(name);
    }
    Fetch("velmora.bla");
    Fetch(std::string(100, 'a').c_str());
    ResourceFiles::SetResourcePath("", 0);
    return 0;
}
