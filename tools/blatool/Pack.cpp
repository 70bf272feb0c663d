/*
 * Packs a folder into a zip whose entries lie under assets/, on request with a second, stored copy
 * of the same files as one archive entry. PackCommand parses the options, runs the package check
 * and calls WritePackage, which walks the folder, sorts the files, writes a temporary zip, reads
 * the archive's offset back and renames the result over the target. The sorted file list ties the
 * steps together: both copies are written from it and held to the sizes seen during the walk.
 * Errors travel as a false result with one message in a Failure.
 */
#include "Pack.h"

#include "PackageCheck.h"

#include "TinyFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <unzip.h>
#include <zip.h>

const char* const kPackArchiveEntry = "content.tfs";

namespace {

const char* const kUsage = "usage: blatool pack DIR OUT.zip [--archive] [--force]";

struct SourceFile {
    std::string name;  // relative to DIR, '/'-separated
    std::string path;  // on disk
    unsigned long long size;
};

// Collects failures as one line; the first one wins since later ones are
// usually consequences.
class Failure {
public:
    // The result is always false, so a failing step can report and leave in one statement: return
    // failure.Set(...).
    bool Set(const std::string& message)
    {
        if (message_.empty())
            message_ = message;
        return false;
    }
    const std::string& Message() const { return message_; }

private:
    std::string message_;
};

std::string ErrnoText()
{
    return std::strerror(errno);
}

typedef std::set<std::pair<dev_t, ino_t>> InodeSet;

// Files no game reads: dot files and folders (.DS_Store, .git, editor swap
// files such as .name.swp) and editor backups.
bool IsLeftOut(const std::string& name)
{
    // The dot rule also drops "." and "..", which keeps the walk from climbing out of DIR. name
    // must not be empty, since its first and last characters are read.
    const size_t n = name.size();
    return name[0] == '.' || name[n - 1] == '~' || (n > 4 && name.compare(n - 4, 4, ".swp") == 0);
}

// Walks DIR depth first. Directories reached through symbolic links are
// followed, but a directory already on the walk is not entered again, so a link
// loop cannot make the walk endless.
bool CollectFiles(const std::string& dir, const std::string& prefix, InodeSet& onWalk, const struct stat* exclude,
                  std::vector<SourceFile>& files, Failure& failure)
{
    DIR* handle = opendir(dir.c_str());
    if (!handle)
        return failure.Set(dir + ": " + ErrnoText());
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart. The
    // value is saved before closedir, which may change it.
    errno = 0;
    while (struct dirent* item = readdir(handle)) {
        if (!IsLeftOut(item->d_name))
            names.push_back(item->d_name);
    }
    const int readError = errno;
    // Closed before descending, so only one directory is open at a time however deep the tree is.
    closedir(handle);
    if (readError != 0) {
        errno = readError;
        return failure.Set(dir + ": " + ErrnoText());
    }

    for (const std::string& name : names) {
        const std::string path = dir + "/" + name;
        const std::string relative = prefix.empty() ? name : prefix + "/" + name;
        struct stat info;
        // stat follows links, so a linked file is packed with its content, and a dangling link
        // fails the whole run.
        if (stat(path.c_str(), &info) != 0)
            return failure.Set(path + ": " + ErrnoText());
        if (S_ISDIR(info.st_mode)) {
            const std::pair<dev_t, ino_t> key(info.st_dev, info.st_ino);
            if (onWalk.count(key))
                continue;
            // onWalk holds only the directories between DIR and the current one. A link back to a
            // parent is skipped, but a folder reached from two places is packed both times,
            // because its key is removed after the visit.
            onWalk.insert(key);
            const bool ok = CollectFiles(path, relative, onWalk, exclude, files, failure);
            onWalk.erase(key);
            if (!ok)
                return false;
        } else if (S_ISREG(info.st_mode)) {
            if (exclude && info.st_dev == exclude->st_dev && info.st_ino == exclude->st_ino)
                continue;  // an earlier package written into DIR itself
            SourceFile file;
            file.name = relative;
            file.path = path;
            file.size = static_cast<unsigned long long>(info.st_size);
            files.push_back(file);
        }
    }
    return true;
}

zip_fileinfo FixedFileInfo()
{
    // A fixed date (the earliest a zip can hold) makes packages of the same
    // content byte-identical.
    zip_fileinfo info;
    // The zeroed fields count too: month 0 is January, and a zero dosDate makes the zip writer
    // take the date from tmz_date.
    std::memset(&info, 0, sizeof(info));
    info.tmz_date.tm_year = 1980;
    info.tmz_date.tm_mday = 1;
    return info;
}

bool WriteToEntry(zipFile zip, const void* data, unsigned long long size, Failure& failure)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        // The zip writer takes the length as an unsigned int, so larger blocks go in pieces of at
        // most 1 GiB: 2.5 GiB is written as 1, 1 and 0.5.
        const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
        if (zipWriteInFileInZip(zip, bytes, chunk) != ZIP_OK)
            return failure.Set("cannot write to the package");
        bytes += chunk;
        size -= chunk;
    }
    return true;
}

// Copies one source file into the open entry; the file must still have the
// size it had when the directory was walked, since the archive directory was
// laid out from those sizes.
bool CopyFileToEntry(zipFile zip, const SourceFile& file, Failure& failure)
{
    FILE* in = std::fopen(file.path.c_str(), "rb");
    if (!in)
        return failure.Set(file.path + ": " + ErrnoText());
    std::vector<unsigned char> buffer(1 << 16);
    unsigned long long total = 0;
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
        if (n == 0)
            break;
        total += n;
        // A file that grew is stopped before its surplus bytes are written; one that shrank is
        // caught after the loop by total != file.size.
        if (total > file.size) {
            ok = false;
            break;
        }
        if (!WriteToEntry(zip, buffer.data(), n, failure)) {
            std::fclose(in);
            return false;
        }
    }
    // fread returns 0 at the end and on an error alike, and the stream can only be asked which it
    // was before it is closed.
    const bool readError = std::ferror(in) != 0;
    std::fclose(in);
    if (readError)
        return failure.Set(file.path + ": read error");
    if (!ok || total != file.size)
        return failure.Set(file.path + ": changed while packing");
    return true;
}

bool AddFileEntry(zipFile zip, const SourceFile& file, Failure& failure)
{
    const std::string entry = "assets/" + file.name;
    const zip_fileinfo info = FixedFileInfo();
    // Sizes from 0xffffffff up do not fit the 32-bit fields of a plain zip entry, so the zip64
    // form has to be chosen when the entry is opened.
    const int zip64 = file.size >= 0xffffffffULL ? 1 : 0;
    if (zipOpenNewFileInZip64(zip, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, zip64) != ZIP_OK)
        return failure.Set("cannot add " + entry + " to the package");
    const bool copied = CopyFileToEntry(zip, file, failure);
    // The entry is closed even when copying failed, so the zip itself can still be closed. The
    // copy's own message is the one reported.
    const bool closed = zipCloseFileInZip(zip) == ZIP_OK;
    if (!copied)
        return false;
    if (!closed)
        return failure.Set("cannot finish " + entry + " in the package");
    return true;
}

// Writes the low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
void PutU32(unsigned char* p, unsigned long value)
{
    p[0] = static_cast<unsigned char>(value);
    p[1] = static_cast<unsigned char>(value >> 8);
    p[2] = static_cast<unsigned char>(value >> 16);
    p[3] = static_cast<unsigned char>(value >> 24);
}

// The archive: 4-byte header (2 bytes unused, the entry count), the sorted
// 88-byte directory, then every file's bytes in directory order. Stored, not
// deflated, so that its bytes lie in the package at a fixed offset.
bool AddArchiveEntry(zipFile zip, const std::vector<SourceFile>& files, Failure& failure)
{
    if (files.size() > 0xffff)
        return failure.Set("too many files for the archive (at most 65535)");
    // The zero fill ends each name and pads it to its field. The count is stored low byte first:
    // 300 files give 0x2C, 0x01.
    std::vector<unsigned char> directory(TinyFileSystem::HEADER_SIZE + TinyFileSystem::ENTRY_SIZE * files.size(), 0);
    directory[2] = static_cast<unsigned char>(files.size());
    directory[3] = static_cast<unsigned char>(files.size() >> 8);
    // Offsets count from the end of the directory, not from the start of the archive: sizes 10, 20
    // and 5 give offsets 0, 10 and 30. The copy loop below must therefore write the files in this
    // same order.
    unsigned long long offset = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const SourceFile& file = files[i];
        // A name as long as the field is refused too, which leaves room for the terminating zero.
        if (file.name.size() >= TinyFileSystem::NAME_SIZE)
            return failure.Set(file.name + ": name too long for the archive (at most 79 bytes)");
        if (offset > 0xffffffffULL || file.size > 0xffffffffULL)
            return failure.Set("content too large for the archive (4 GiB)");
        unsigned char* raw = &directory[TinyFileSystem::HEADER_SIZE + TinyFileSystem::ENTRY_SIZE * i];
        std::memcpy(raw, file.name.data(), file.name.size());
        PutU32(raw + TinyFileSystem::NAME_SIZE, static_cast<unsigned long>(offset));
        PutU32(raw + TinyFileSystem::NAME_SIZE + 4, static_cast<unsigned long>(file.size));
        offset += file.size;
    }
    const unsigned long long total = directory.size() + offset;
    const zip_fileinfo info = FixedFileInfo();
    if (zipOpenNewFileInZip64(zip, kPackArchiveEntry, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0,
                              total >= 0xffffffffULL ? 1 : 0) != ZIP_OK)
        return failure.Set("cannot add the archive to the package");
    bool ok = WriteToEntry(zip, directory.data(), directory.size(), failure);
    for (size_t i = 0; ok && i < files.size(); ++i)
        ok = CopyFileToEntry(zip, files[i], failure);
    const bool closed = zipCloseFileInZip(zip) == ZIP_OK;
    if (!ok)
        return false;
    if (!closed)
        return failure.Set("cannot finish the archive in the package");
    return true;
}

// Where the stored archive's bytes begin in the written package, read back
// through the zip reader, and checked by loading the archive's directory from
// there.
bool FindArchiveOffset(const std::string& package, size_t count, long long& offset, Failure& failure)
{
    unzFile zip = unzOpen64(package.c_str());
    if (!zip)
        return failure.Set("cannot read back the package");
    bool ok = unzLocateFile(zip, kPackArchiveEntry, 1) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK;
    if (ok) {
        // The position is available only while the entry is open. Since the entry is stored, it is
        // where the archive's own first byte lies.
        offset = static_cast<long long>(unzGetCurrentFileZStreamPos64(zip));
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    if (!ok || offset <= 0)
        return failure.Set("cannot find the archive in the written package");
    TinyFileSystem check;
    if (!check.Load(package.c_str(), static_cast<long>(offset)) || check.GetEntries().size() != count)
        return failure.Set("the archive in the written package does not read back");
    return true;
}

// files and archiveOffset are results, the offset being set only when withArchive is true. An
// existing package under out is replaced only after the steps before the rename have succeeded.
bool WritePackage(const std::string& dir, const std::string& out, bool withArchive, long long& archiveOffset,
                  std::vector<SourceFile>& files, Failure& failure)
{
    struct stat dirInfo;
    if (stat(dir.c_str(), &dirInfo) != 0)
        return failure.Set(dir + ": " + ErrnoText());
    if (!S_ISDIR(dirInfo.st_mode))
        return failure.Set(dir + ": not a directory");

    struct stat outInfo;
    const bool outExists = stat(out.c_str(), &outInfo) == 0;
    if (outExists && S_ISDIR(outInfo.st_mode))
        return failure.Set(out + ": is a directory");

    files.clear();
    InodeSet onWalk;
    onWalk.insert(std::make_pair(dirInfo.st_dev, dirInfo.st_ino));
    // The walk ends before the temporary file is created, so a target inside DIR does not get its
    // own temporary file packed.
    if (!CollectFiles(dir, "", onWalk, outExists ? &outInfo : nullptr, files, failure))
        return false;
    // strcmp compares bytes, so the order depends on neither readdir nor the locale: "Z.png" comes
    // before "a.png". The zip entries and the archive directory both take it from here.
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; });

    // Written next to the target and renamed over it only when complete, so a
    // failure never leaves a half-written package under the target's name.
    std::string temporary = out + ".tmpXXXXXX";
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0)
        return failure.Set(out + ": " + ErrnoText());
    // mkstemp creates the file for its owner only, and the rename would keep that mode. The mask
    // can be read only by setting it, so it is set and put back at once; a mask of 022 gives mode
    // 0644.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);

    bool ok = true;
    zipFile zip = zipOpen64(temporary.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        ok = failure.Set(out + ": cannot create the package");
    for (size_t i = 0; ok && i < files.size(); ++i)
        ok = AddFileEntry(zip, files[i], failure);
    if (ok && withArchive)
        ok = AddArchiveEntry(zip, files, failure);
    // zipClose runs after a failure too, since it frees the handle, and testing ok last lets the
    // earlier message stand. It also writes the zip's central directory, so the offset can be read
    // back only after this.
    if (zip && zipClose(zip, nullptr) != ZIP_OK && ok)
        ok = failure.Set(out + ": cannot finish the package");
    // Done under the temporary name, so a package that does not read back never reaches the
    // target. Renaming moves no bytes, and the offset stays valid.
    if (ok && withArchive)
        ok = FindArchiveOffset(temporary, files.size(), archiveOffset, failure);
    if (ok && rename(temporary.c_str(), out.c_str()) != 0)
        ok = failure.Set(out + ": " + ErrnoText());
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

}  // namespace

// Returns 2 for bad usage, 1 when the check or the packing fails and 0 for success or help.
int PackCommand(int argc, char** argv)
{
    std::vector<std::string> operands;
    bool withArchive = false, force = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--archive") {
            withArchive = true;
        } else if (arg == "--force") {
            force = true;
        } else if (arg == "--help" || arg == "-h") {
            std::printf("%s\n", kUsage);
            return 0;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "blatool pack: unknown option %s (%s)\n", arg.c_str(), kUsage);
            return 2;
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.size() != 2) {
        std::fprintf(stderr, "blatool pack: expected DIR and OUT.zip (%s)\n", kUsage);
        return 2;
    }

    // What check finds would fail on the device. A source that is no folder
    // and an output that is one are reported by the packing itself, before
    // anything is checked.
    struct stat info, outInfo;
    const bool outIsFolder = stat(operands[1].c_str(), &outInfo) == 0 && S_ISDIR(outInfo.st_mode);
    // --force skips the check itself, not just its verdict.
    if (!force && !outIsFolder && stat(operands[0].c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
        const int problems = blatool::CheckPackage(operands[0]);
        if (problems > 0 && !force) {
            std::fprintf(
                stderr,
                "blatool pack: %s: %d problem%s found by check; nothing packed (--force packs without checking)\n",
                operands[0].c_str(), problems, problems == 1 ? "" : "s");
            return 1;
        }
    }

    Failure failure;
    long long offset = 0;
    std::vector<SourceFile> files;
    if (!WritePackage(operands[0], operands[1], withArchive, offset, files, failure)) {
        std::fprintf(stderr, "blatool pack: %s\n", failure.Message().c_str());
        return 1;
    }
    if (withArchive)
        std::printf("archive offset: %lld\n", offset);
    // total counts the source bytes once, while packed is the size of the finished zip, or 0 if it
    // cannot be read. With --archive the content is in the zip twice, so packed can exceed total.
    unsigned long long total = 0;
    for (const SourceFile& file : files) {
        std::printf("%12llu  assets/%s\n", file.size, file.name.c_str());
        total += file.size;
    }
    struct stat written;
    const unsigned long long packed = stat(operands[1].c_str(), &written) == 0 ? written.st_size : 0;
    std::printf("%zu file%s, %llu bytes, in %s (%llu bytes)\n", files.size(), files.size() == 1 ? "" : "s", total,
                operands[1].c_str(), packed);
    return 0;
}
