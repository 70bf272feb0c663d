#ifndef VELMORA_TEST_DISK_FILE_H
#define VELMORA_TEST_DISK_FILE_H

// A file the engine's savers write into (documents written as packages for
// the player to play); it only writes, from the start.
#include <cstdio>
#include <string>

#include "BaseFile.h"

namespace testsupport {

class DiskFile : public boo::CBaseFile {
public:
    explicit DiskFile(const std::string& path) : f_(fopen(path.c_str(), "wb")) { }
    ~DiskFile() override
    {
        if (f_)
            fclose(f_);
    }
    unsigned long GetSize() override { return 0; }
    unsigned long Read(void*, unsigned long) override { return 0; }
    unsigned long Write(const void* b, unsigned long n) override { return f_ ? (unsigned long)fwrite(b, 1, n, f_) : 0; }
    long Seek(long, boo::SEEK_TYPE) override { return 0; }

private:
    FILE* f_;
};

}  // namespace testsupport

#endif
