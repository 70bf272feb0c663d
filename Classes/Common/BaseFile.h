#ifndef BOO_BASEFILE_H
#define BOO_BASEFILE_H

// Every file the engine reads or writes. The engine never opens files itself:
// the context hands out IBaseFile objects (in the game, whole files held in
// memory), so loaders work the same on every host and on in-memory buffers.
namespace boo {

enum SEEK_TYPE : int {
    SEEK_TYPE_BEGIN = 0,    // position = offset
    SEEK_TYPE_END = 1,      // position = size - offset
    SEEK_TYPE_CURRENT = 2,  // position = position + offset
};

enum OPEN_TYPE : int {
    OPEN_TYPE_READ = 1,
};

class IBaseFile {
public:
    virtual ~IBaseFile() { }
    virtual unsigned long GetSize() = 0;
    virtual unsigned long Read(void* buffer, unsigned long count) = 0;
    virtual unsigned long Write(const void* buffer, unsigned long count) = 0;
    virtual long Seek(long offset, SEEK_TYPE origin) = 0;
    virtual char* GetLine(char* buffer, unsigned long length) = 0;
};

class CBaseFile : public IBaseFile {
public:
    ~CBaseFile() override { }
    // Reads up to length - 1 bytes, stopping after a newline (which is kept).
    char* GetLine(char* buffer, unsigned long length) override;
};

// The reading and seeking of a file held in memory, for CFileBuffer and
// CMemoryFile alike: reads stop at the end and a position outside the block
// reads nothing; seeking from the end counts back from it.
unsigned long ReadFromBlock(const unsigned char* data, unsigned long size, long& position, void* buffer,
                            unsigned long count);
long SeekInBlock(long position, unsigned long size, long offset, SEEK_TYPE origin);

class CFileBuffer : public CBaseFile {
public:
    CFileBuffer() : m_pbData(nullptr), m_ulSize(0), m_lPosition(0) { }
    // Takes ownership of data, which must come from new unsigned char[].
    CFileBuffer(unsigned char* data, unsigned long size) : m_pbData(data), m_ulSize(size), m_lPosition(0) { }
    ~CFileBuffer() override { delete[] m_pbData; }
    CFileBuffer(const CFileBuffer&) = delete;
    CFileBuffer& operator=(const CFileBuffer&) = delete;

    unsigned long GetSize() override { return m_ulSize; }
    unsigned long Read(void* buffer, unsigned long count) override;
    unsigned long Write(const void* buffer, unsigned long count) override;
    long Seek(long offset, SEEK_TYPE origin) override;

    // Replaces the content (freeing the old one) and rewinds.
    void Attach(unsigned char* data, unsigned long size);
    const unsigned char* GetBuffer() const { return m_pbData; }
    long GetPosition() const { return m_lPosition; }

protected:
    unsigned char* m_pbData;
    unsigned long m_ulSize;
    long m_lPosition;
};

}  // namespace boo

#endif
