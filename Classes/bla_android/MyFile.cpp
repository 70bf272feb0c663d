/*
 * Fetches the file's bytes in one call and attaches them as the buffer.
 */
#include "MyFile.h"

#include "ResourceFiles.h"

bool MyFile::Open(const char* path, boo::OPEN_TYPE mode)
{
    (void)mode;
    if (!path)
        return false;
    while (*path == '/')
        ++path;
    unsigned long size = 0;
    unsigned char* data = ResourceFiles::GetFileData(path, "rb", &size);
    // Failure returns before Attach, so the current buffer stays untouched.
    if (!data)
        return false;
    Attach(data, size);
    return true;
}
