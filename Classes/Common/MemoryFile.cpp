/*
 * Implements a growable in-memory file whose reads and seeks share the block helpers of
 * CFileBuffer, while its writes enlarge the vector.
 */
#include "MemoryFile.h"

#include <cstring>

namespace boo {

unsigned long CMemoryFile::Read(void* buffer, unsigned long count)
{
    return ReadFromBlock(m_bytes.data(), static_cast<unsigned long>(m_bytes.size()), m_lPosition, buffer, count);
}

unsigned long CMemoryFile::Write(const void* buffer, unsigned long count)
{
    if (m_lPosition < 0)
        return 0;
    // A write past the end fills the gap with zeros: size 4, position 10 and count 2 give 12
    // bytes.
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
    m_lPosition = SeekInBlock(m_lPosition, static_cast<unsigned long>(m_bytes.size()), offset, origin);
    return m_lPosition;
}

}  // namespace boo
