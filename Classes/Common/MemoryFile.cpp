#include "MemoryFile.h"

#include <cstring>

namespace boo {

unsigned long CMemoryFile::Read(void* buffer, unsigned long count)
{
    if (m_lPosition < 0 || static_cast<unsigned long>(m_lPosition) >= m_bytes.size())
        return 0;
    const unsigned long left = static_cast<unsigned long>(m_bytes.size()) - static_cast<unsigned long>(m_lPosition);
    const unsigned long n = count < left ? count : left;
    std::memcpy(buffer, m_bytes.data() + m_lPosition, n);
    m_lPosition += static_cast<long>(n);
    return n;
}

unsigned long CMemoryFile::Write(const void* buffer, unsigned long count)
{
    if (m_lPosition < 0)
        return 0;
    const size_t end = static_cast<size_t>(m_lPosition) + count;
    if (end > m_bytes.size())
        m_bytes.resize(end);
    if (count != 0)
        std::memcpy(m_bytes.data() + m_lPosition, buffer, count);
    m_lPosition = static_cast<long>(end);
    return count;
}

long CMemoryFile::Seek(long offset, SEEK_TYPE origin)
{
    switch (origin) {
    case SEEK_TYPE_BEGIN:
        m_lPosition = offset;
        break;
    case SEEK_TYPE_END:
        m_lPosition = static_cast<long>(m_bytes.size()) - offset;
        break;
    case SEEK_TYPE_CURRENT:
        m_lPosition += offset;
        break;
    default:
        break;
    }
    return m_lPosition;
}

}  // namespace boo
