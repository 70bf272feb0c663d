#include "TinyFileSystem.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

unsigned int ReadU32(const unsigned char* p)
{
    return static_cast<unsigned int>(p[0]) | (static_cast<unsigned int>(p[1]) << 8) |
           (static_cast<unsigned int>(p[2]) << 16) | (static_cast<unsigned int>(p[3]) << 24);
}

// Names in a stored directory need not be terminated inside their field, so
// every comparison is bounded by the field width. For well-formed names this
// orders exactly like strcmp.
int CompareNames(const char* a, const char* b)
{
    return std::strncmp(a, b, TinyFileSystem::NAME_SIZE);
}

}  // namespace

bool TinyFileSystem::ENTRY::operator<(const ENTRY& other) const
{
    return CompareNames(name, other.name) < 0;
}

TinyFileSystem::TinyFileSystem() : dataBase_(0), fileSize_(0) { }

bool TinyFileSystem::Load(const char* path, long offset)
{
    Unload();
    path_ = path ? path : "";
    if (!path || offset < 0)
        return false;

    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;

    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return false;
    }
    fileSize_ = static_cast<long long>(info.st_size);

    unsigned char header[HEADER_SIZE];
    if (fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0 ||
        std::fread(header, 1, sizeof(header), file) != sizeof(header)) {
        std::fclose(file);
        return false;
    }
    const unsigned int count = static_cast<unsigned int>(header[2]) | (static_cast<unsigned int>(header[3]) << 8);
    // Where the data area would start. Kept even when the directory turns out to
    // be short, so that entries read so far can never point inside the file.
    dataBase_ = offset + HEADER_SIZE + static_cast<long>(count) * ENTRY_SIZE;

    // The count is a 16-bit field, but there is no reason to reserve room for
    // entries the file cannot hold.
    const long long available = fileSize_ - offset - HEADER_SIZE;
    const long long fit = available > 0 ? available / ENTRY_SIZE : 0;
    entries_.reserve(static_cast<size_t>(fit < count ? fit : count));

    bool complete = true;
    for (unsigned int i = 0; i < count; ++i) {
        unsigned char raw[ENTRY_SIZE];
        if (std::fread(raw, 1, sizeof(raw), file) != sizeof(raw)) {
            complete = false;
            break;
        }
        ENTRY entry;
        std::memcpy(entry.name, raw, NAME_SIZE);
        entry.offset = ReadU32(raw + NAME_SIZE);
        entry.size = ReadU32(raw + NAME_SIZE + 4);
        entries_.push_back(entry);
    }
    std::fclose(file);
    return complete;
}

void TinyFileSystem::Unload()
{
    entries_.clear();
    std::vector<ENTRY>().swap(entries_);
    dataBase_ = 0;
    fileSize_ = 0;
}

bool TinyFileSystem::GetFileInfo(const char* name, unsigned long& offset, unsigned long& size) const
{
    if (!name)
        return false;
    const size_t length = std::strlen(name);
    if (length >= NAME_SIZE)
        return false;  // no entry can hold it
    ENTRY key;
    std::memset(key.name, 0, sizeof(key.name));
    std::memcpy(key.name, name, length);

    // First entry not less than the key. Written out rather than taken from
    // <algorithm>: a stored directory may be unsorted, which only makes some
    // names unfindable here, never undefined.
    size_t low = 0;
    size_t high = entries_.size();
    while (low < high) {
        const size_t mid = low + (high - low) / 2;
        if (entries_[mid] < key)
            low = mid + 1;
        else
            high = mid;
    }
    if (low == entries_.size() || CompareNames(entries_[low].name, key.name) != 0)
        return false;
    offset = entries_[low].offset;
    size = entries_[low].size;
    return true;
}

bool TinyFileSystem::IsInFile(unsigned long offset, unsigned long size) const
{
    if (dataBase_ < 0 || dataBase_ > fileSize_)
        return false;
    const unsigned long long room = static_cast<unsigned long long>(fileSize_ - dataBase_);
    return offset <= room && size <= room - offset;
}

bool TinyFileSystem::ReadFile(unsigned long offset, unsigned long size, void* buffer) const
{
    FILE* file = std::fopen(path_.c_str(), "rb");
    if (!file)
        return false;
    const unsigned long long position = static_cast<unsigned long long>(dataBase_) + offset;
    bool ok = position <= 0x7fffffffffffffffULL && fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
    if (ok && size > 0)
        ok = std::fread(buffer, 1, size, file) == size;
    std::fclose(file);
    return ok;
}
