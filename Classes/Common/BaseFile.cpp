/*
 * Implements line reading on top of a class's own Read, and a fixed memory block with a cursor.
 * CFileBuffer hands its block and position to two free functions that do the arithmetic:
 * ReadFromBlock advances the position through its reference, while SeekInBlock returns the new one
 * for the caller to store. Seeking does not clamp, so reads and writes check the position
 * themselves.
 */
#include "BaseFile.h"

#include <cstring>

namespace boo {

// Null is returned only when the first Read already finds the end; a last line without a newline
// still comes back. A length of 1 gives an empty string and consumes nothing.
char* CBaseFile::GetLine(char* buffer, unsigned long length)
{
    unsigned long stored = 0;
    bool ended = false;
    while (stored + 1 < length) {
        char c;
        if (Read(&c, 1) == 0) {
            ended = true;
            break;
        }
        buffer[stored++] = c;
        if (c == '\n')
            break;
    }
    if (ended && stored == 0)
        return nullptr;
    if (length > 0)
        buffer[stored] = '\0';
    return buffer;
}

unsigned long ReadFromBlock(const unsigned char* data, unsigned long size, long& position, void* buffer,
                            unsigned long count)
{
    if (position < 0 || static_cast<unsigned long>(position) >= size)
        return 0;
    const unsigned long pos = static_cast<unsigned long>(position);
    // Comparing with size - pos instead of adding pos + count cannot wrap for a huge count.
    const unsigned long n = count < size - pos ? count : size - pos;
    if (n != 0)
        std::memcpy(buffer, data + pos, n);
    position += static_cast<long>(n);
    return n;
}

long SeekInBlock(long position, unsigned long size, long offset, SEEK_TYPE origin)
{
    switch (origin) {
    case SEEK_TYPE_BEGIN:
        return offset;
    case SEEK_TYPE_END:
        // Size 100 and offset 4 give 96.
        return static_cast<long>(size) - offset;
    case SEEK_TYPE_CURRENT:
        return position + offset;
    default:
        return position;
    }
}

unsigned long CFileBuffer::Read(void* buffer, unsigned long count)
{
    return ReadFromBlock(m_pbData, m_ulSize, m_lPosition, buffer, count);
}

unsigned long CFileBuffer::Write(const void* buffer, unsigned long count)
{
    // A negative position turns into a huge unsigned value here, so the next test rejects it too.
    const unsigned long pos = static_cast<unsigned long>(m_lPosition);
    if (pos >= m_ulSize)
        return 0;
    unsigned long n = count;
    if (n > m_ulSize - pos)
        n = m_ulSize - pos;
    std::memcpy(m_pbData + pos, buffer, n);
    m_lPosition += static_cast<long>(n);
    return n;
}

long CFileBuffer::Seek(long offset, SEEK_TYPE origin)
{
    m_lPosition = SeekInBlock(m_lPosition, m_ulSize, offset, origin);
    return m_lPosition;
}

void CFileBuffer::Attach(unsigned char* data, unsigned long size)
{
    delete[] m_pbData;
    m_pbData = data;
    m_ulSize = size;
    m_lPosition = 0;
}

}  // namespace boo
