#ifndef MY_FILE_H
#define MY_FILE_H

#include "BaseFile.h"
#include "BlaObject.h"

// The game's file: the whole file is read from the package when it is opened
// and then served from memory. Created and freed with the engine allocator.
class MyFile : public boo::CFileBuffer, public bla::BlaObject {
public:
    MyFile() { }
    ~MyFile() override { }

    // Leading slashes are dropped: callers build paths as resource path + "/" +
    // relative path, and the resource path is empty. The mode is not used.
    bool Open(const char* path, boo::OPEN_TYPE mode);
};

#endif
