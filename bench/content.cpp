// Content reads: a lookup in the archive directory, and whole-file reads from
// the archive, the package zip and the content folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

#include "ResourceFiles.h"
#include "TinyFileSystem.h"

namespace {

// The archive header built below holds this count in two bytes, so it must stay at or below 65535.
const int kFiles = 2000;
const size_t kFileSize = 4096;

std::string NameOf(int i)
{
    char name[64];
    // Zero padding to five digits makes alphabetical order equal to numeric order. Names come out
    // 26 characters long, well inside the 80-byte name field of a directory record.
    std::snprintf(name, sizeof(name), "media/image/tile_%05d.png", i);
    return name;
}

// Builds, once per process, a package zip that carries a stored archive of the
// same files, and a content folder.
struct Fixture {
    std::string dir;
    std::string zip;
    std::string folder;
    // Byte position of the stored archive inside the zip.
    long offset = 0;

    Fixture()
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/velmora-bench-XXXXXX";
        dir = mkdtemp(pattern);
        zip = dir + "/game.zip";
        folder = dir + "/content";
        const std::string data(kFileSize, 'd');

        // Four header bytes, then one 88-byte record per file: 80 for the name, 4 for the offset,
        // 4 for the size. The zero fill also terminates each name. For 2000 files the directory
        // ends at byte 176004.
        std::string archive(4 + 88 * kFiles, '\0');
        // The count goes in low byte first: 2000 is 0x07D0, so 0xD0 is followed by 0x07.
        archive[2] = static_cast<char>(kFiles & 0xFF);
        archive[3] = static_cast<char>(kFiles >> 8);
        for (int i = 0; i < kFiles; ++i) {  // names sort in index order
            const std::string name = NameOf(i);
            std::memcpy(&archive[4 + 88 * i], name.data(), name.size());
            // Offsets count from the end of the directory, not from the start of the archive: file
            // 3 is at 12288. The data appended below must therefore follow index order.
            const unsigned int off = static_cast<unsigned int>(i * kFileSize);
            const unsigned int size = static_cast<unsigned int>(kFileSize);
            std::memcpy(&archive[4 + 88 * i + 80], &off, 4);  // little-endian host
            std::memcpy(&archive[4 + 88 * i + 84], &size, 4);
        }
        for (int i = 0; i < kFiles; ++i)
            archive += data;

        zipFile z = zipOpen64(zip.c_str(), APPEND_STATUS_CREATE);
        zip_fileinfo info;
        std::memset(&info, 0, sizeof(info));
        for (int i = 0; i < kFiles; ++i) {
            const std::string entry = "assets/" + NameOf(i);
            zipOpenNewFileInZip64(z, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 0);
            zipWriteInFileInZip(z, data.data(), static_cast<unsigned>(data.size()));
            zipCloseFileInZip(z);
        }
        // Method 0 stores the archive uncompressed, so its bytes lie in one piece in the zip and
        // can be addressed by a plain file offset. The single files above are deflated.
        zipOpenNewFileInZip64(z, "content.tfs", &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0);
        zipWriteInFileInZip(z, archive.data(), static_cast<unsigned>(archive.size()));
        zipCloseFileInZip(z);
        zipClose(z, nullptr);

        FILE* f = std::fopen(zip.c_str(), "rb");
        std::string bytes;
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            bytes.append(buffer, n);
        std::fclose(f);
        // Finds the archive by its first 92 bytes, the header and the first record. This works
        // only because the entry is stored and the zip has been closed, so everything is on disk.
        offset = static_cast<long>(bytes.find(archive.substr(0, 4 + 88)));

        mkdir(folder.c_str(), 0755);
        mkdir((folder + "/media").c_str(), 0755);
        mkdir((folder + "/media/image").c_str(), 0755);
        // ReadLoop cycles through the first 16 names only, so the folder needs no more files than
        // these.
        for (int i = 0; i < 16; ++i) {
            FILE* out = std::fopen((folder + "/" + NameOf(i)).c_str(), "wb");
            std::fwrite(data.data(), 1, data.size(), out);
            std::fclose(out);
        }
    }
    ~Fixture()
    {
        std::string command = "rm -rf '" + dir + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", dir.c_str());
    }
};

Fixture& GetFixture()
{
    // Built on the first call and destroyed at normal process exit, which is when the temporary
    // directory is removed.
    static Fixture fixture;
    return fixture;
}

void BM_ArchiveLookup(benchmark::State& state)
{
    Fixture& f = GetFixture();
    TinyFileSystem archive;
    archive.Load(f.zip.c_str(), f.offset);
    std::vector<std::string> names;
    // Every seventh name gives 286 lookups spread over the whole directory, prepared here so that
    // formatting names is not timed.
    for (int i = 0; i < kFiles; i += 7)
        names.push_back(NameOf(i));
    size_t i = 0;
    for (auto _ : state) {
        unsigned long offset = 0, size = 0;
        benchmark::DoNotOptimize(archive.GetFileInfo(names[i].c_str(), offset, size));
        i = (i + 1) % names.size();
    }
}
BENCHMARK(BM_ArchiveLookup);

void ReadLoop(benchmark::State& state)
{
    int i = 0;
    for (auto _ : state) {
        unsigned long size = 0;
        unsigned char* data = ResourceFiles::GetFileData(NameOf(i).c_str(), "rb", &size);
        benchmark::DoNotOptimize(data);
        // The caller owns the returned buffer; freeing it is part of the measured time.
        delete[] data;
        i = (i + 1) % 16;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFileSize);
}

void BM_ReadFromArchive(benchmark::State& state)
{
    // The resource path is shared static state, so each read benchmark sets its own before calling
    // ReadLoop. Here the offset points at the archive within the zip.
    ResourceFiles::SetResourcePath(GetFixture().zip.c_str(), GetFixture().offset);
    ResourceFiles::SetRelativePath("assets");
    ReadLoop(state);
}
BENCHMARK(BM_ReadFromArchive);

void BM_ReadFromZip(benchmark::State& state)
{
    // The same zip with offset 0, so the reads use its own deflated entries, whose names start
    // with "assets/".
    ResourceFiles::SetResourcePath(GetFixture().zip.c_str(), 0);
    ResourceFiles::SetRelativePath("assets");
    ReadLoop(state);
}
BENCHMARK(BM_ReadFromZip);

void BM_ReadFromFolder(benchmark::State& state)
{
    ResourceFiles::SetResourcePath(GetFixture().folder.c_str(), 0);
    ReadLoop(state);
}
BENCHMARK(BM_ReadFromFolder);

}  // namespace

BENCHMARK_MAIN();
