#ifndef BOO_MEMORY_FILE_H
#define BOO_MEMORY_FILE_H

// A growing in-memory file, for saving a document to memory (and reading it
// back from the same object after Seek(0, SEEK_TYPE_BEGIN)). Unlike
// CFileBuffer, which holds a fixed block it was handed, it owns a vector that
// writes past the end extend.
#include <vector>

#include "BaseFile.h"
#include "BooTypes.h"

namespace boo {

class CMemoryFile : public CBaseFile {
public:
    CMemoryFile() : m_lPosition(0) { }
    explicit CMemoryFile(const std::vector<BYTE>& bytes) : m_bytes(bytes), m_lPosition(0) { }

    unsigned long GetSize() override { return static_cast<unsigned long>(m_bytes.size()); }
    unsigned long Read(void* buffer, unsigned long count) override;
    unsigned long Write(const void* buffer, unsigned long count) override;
    long Seek(long offset, SEEK_TYPE origin) override;

    const std::vector<BYTE>& GetBytes() const { return m_bytes; }

private:
    std::vector<BYTE> m_bytes;
    long m_lPosition;
};

}  // namespace boo

#endif
