#ifndef TINY_FILE_SYSTEM_H
#define TINY_FILE_SYSTEM_H

#include <string>
#include <vector>

// A read-only archive with a sorted, fixed-width directory that the package may
// carry at a known offset. Only the directory is kept in memory; every read
// opens the package file anew so that no file handle stays open.
class TinyFileSystem {
public:
    enum { NAME_SIZE = 80, ENTRY_SIZE = 88, HEADER_SIZE = 4 };

    struct ENTRY {
        char name[NAME_SIZE];
        unsigned int offset;
        unsigned int size;

        bool operator<(const ENTRY& other) const;
    };

    TinyFileSystem();

    bool Load(const char* path, long offset);
    void Unload();

    bool GetFileInfo(const char* name, unsigned long& offset, unsigned long& size) const;
    bool ReadFile(unsigned long offset, unsigned long size, void* buffer) const;

    // Whether [offset, offset + size) of the data area lies inside the package
    // file as it was when the directory was loaded. Lets callers refuse an entry
    // that a truncated or forged directory points past the end before they
    // allocate a buffer of its size.
    bool IsInFile(unsigned long offset, unsigned long size) const;

    const std::vector<ENTRY>& GetEntries() const { return entries_; }
    long GetDataBase() const { return dataBase_; }

private:
    std::vector<ENTRY> entries_;
    std::string path_;
    long dataBase_;
    long long fileSize_;
};

#endif
