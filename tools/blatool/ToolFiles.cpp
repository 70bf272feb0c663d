/*
 * Moves files between disk and memory for the tools and gives the engine a way to open documents.
 * ReadWholeFile and WriteFileAtomically handle whole byte vectors and report failure as false plus
 * a reason that leaves out the path. The folder context turns a requested name into a path with
 * PathFor, reads it through ReadWholeFile and hands the engine a CFileBuffer. The package context
 * replaces only the opening step and takes its bytes from ResourceFiles, which its constructor
 * sets up first. Both contexts report a failed open as null, without the reason.
 */
#include "ToolFiles.h"

#include "ResourceFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "BlaObject.h"
#include "BooString.h"

namespace blatool {

unsigned long CMemoryFile::Read(void* buffer, unsigned long count)
{
    // Seek stores positions without checking them, so a negative one or one past the end is caught
    // here and reads as end of file.
    if (m_lPosition < 0 || static_cast<unsigned long>(m_lPosition) >= m_vData.size())
        return 0;
    const unsigned long pos = static_cast<unsigned long>(m_lPosition);
    unsigned long n = count;
    // A read across the end is cut short: with 10 bytes, position 8 and count 5, n becomes 2.
    if (n > m_vData.size() - pos)
        n = static_cast<unsigned long>(m_vData.size() - pos);
    std::memcpy(buffer, m_vData.data() + pos, n);
    m_lPosition += static_cast<long>(n);
    return n;
}

unsigned long CMemoryFile::Write(const void* buffer, unsigned long count)
{
    if (m_lPosition < 0)
        return 0;
    const unsigned long pos = static_cast<unsigned long>(m_lPosition);
    // Grows the data only when the write passes its end. With 10 bytes, a write of 5 at position 8
    // gives 13; one at position 12 gives 17, and resize fills bytes 10 and 11 with zeros.
    if (pos + count > m_vData.size())
        m_vData.resize(pos + count);
    if (count)
        std::memcpy(m_vData.data() + pos, buffer, count);
    m_lPosition += static_cast<long>(count);
    return count;
}

long CMemoryFile::Seek(long offset, boo::SEEK_TYPE origin)
{
    switch (origin) {
    case boo::SEEK_TYPE_BEGIN:
        m_lPosition = offset;
        break;
    case boo::SEEK_TYPE_END:
        // The offset counts back from the end: with 100 bytes, an offset of 10 lands on 90.
        m_lPosition = static_cast<long>(m_vData.size()) - offset;
        break;
    case boo::SEEK_TYPE_CURRENT:
        m_lPosition += offset;
        break;
    }
    return m_lPosition;
}

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // The reason is taken before close, which may change errno.
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? "is a directory" : "not a regular file";
        ::close(fd);
        return false;
    }
    out.clear();
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        // Appending until read returns 0 means the size from fstat is not relied on. After a read
        // error, out keeps the bytes gathered so far.
        out.insert(out.end(), buffer, buffer + n);
    }
    ::close(fd);
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& data, std::string& error)
{
    // The temporary file shares the target's folder because rename cannot cross file systems.
    // mkstemp overwrites the X's in place, hence the writable, null-terminated copy.
    std::string temp = path + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    temp = name.data();
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        // write may take fewer bytes than asked, so the next round continues from done.
        done += static_cast<size_t>(n);
    }
    // mkstemp makes the file private; output files get the usual permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // The data must reach the disk before the rename makes it visible under the final name.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // "/a.zip" would otherwise be cut to an empty string.
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string CFileContext::PathFor(const char* name) const
{
    if (!name)
        return std::string();
    const char* file = boo::FileUtil::GetOnlyFileName(name);
    // These leftovers name the folder itself, its parent or nothing, so they are refused with an
    // empty path.
    if (!*file || std::strcmp(file, ".") == 0 || std::strcmp(file, "..") == 0)
        return std::string();
    return m_strFolder + "/" + file;
}

boo::IBaseFile* CFileContext::OpenFile(const char* path, boo::OPEN_TYPE)
{
    const std::string full = PathFor(path);
    if (full.empty())
        return nullptr;
    std::vector<unsigned char> bytes;
    std::string error;
    if (!ReadWholeFile(full, bytes, error))
        return nullptr;
    // An empty file still gets a one-byte allocation, but its size is passed on as 0.
    unsigned char* data = new unsigned char[bytes.empty() ? 1 : bytes.size()];
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    return new boo::CFileBuffer(data, static_cast<unsigned long>(bytes.size()));
}

CPackageContext::CPackageContext(const std::string& zip) : CFileContext(FolderOf(zip))
{
    ResourceFiles::SetResourcePath(zip.c_str(), 0);
    ResourceFiles::SetRelativePath("assets");
}

boo::IBaseFile* CPackageContext::OpenFile(const char* path, boo::OPEN_TYPE)
{
    unsigned long size = 0;
    unsigned char* data = path ? ResourceFiles::GetFileData(path, "rb", &size) : nullptr;
    return data ? new boo::CFileBuffer(data, size) : nullptr;
}

// A file that cannot be opened or has fewer than four bytes counts as no zip, as does an archive
// without entries, which starts with a different record.
bool IsZipFile(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    unsigned char magic[4] = {};
    const bool zip =
        std::fread(magic, 1, 4, file) == 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4;
    std::fclose(file);
    return zip;
}

}  // namespace blatool
