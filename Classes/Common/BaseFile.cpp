#include "BaseFile.h"

#include <cstring>

namespace boo {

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

unsigned long CFileBuffer::Read(void* buffer, unsigned long count)
{
    const unsigned long pos = static_cast<unsigned long>(m_lPosition);
    if (pos >= m_ulSize)
        return 0;
    unsigned long n = count;
    if (n >= m_ulSize - pos)
        n = m_ulSize - pos;
    std::memcpy(buffer, m_pbData + pos, n);
    m_lPosition += static_cast<long>(n);
    return n;
}

unsigned long CFileBuffer::Write(const void* buffer, unsigned long count)
{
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
    switch (origin) {
    case SEEK_TYPE_BEGIN:
        m_lPosition = offset;
        break;
    case SEEK_TYPE_END:
        m_lPosition = static_cast<long>(m_ulSize) - offset;
        break;
    case SEEK_TYPE_CURRENT:
        m_lPosition += offset;
        break;
    default:
        break;
    }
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
