#ifndef VELMORA_TEST_FILES_H
#define VELMORA_TEST_FILES_H

// Files for tests: scratch folders below the build tree that go with their
// object, whole-file reads and writes, and joined trace lines. Every test
// folder uses these instead of a copy of its own.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef VELMORA_BINARY_DIR
#error "test programs define VELMORA_BINARY_DIR"
#endif

namespace testsupport {

// Creates path and its missing parents; true when it exists afterwards.
inline bool MakeDirs(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mkdir(path.c_str(), 0755);
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Removes a file or a folder with everything in it; links are removed, not
// followed.
inline void RemoveTree(const std::string& path)
{
    if (path.empty())
        return;
    // Entries that cannot be removed are left; the walk goes on with the rest.
    auto removeOne = [](const char* name, const struct stat*, int, struct FTW*) {
        std::remove(name);
        return 0;
    };
    nftw(path.c_str(), removeOne, 16, FTW_DEPTH | FTW_PHYS);
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes bytes to path, making its folders; false when it cannot.
inline bool WriteFile(const std::string& path, const std::string& bytes)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0)
        MakeDirs(path.substr(0, slash));
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

inline bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    return WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

inline std::string Join(const std::vector<std::string>& lines, const char* separator = "|")
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += separator;
        text += lines[i];
    }
    return text;
}

// A fresh folder below <build>/test-scratch, named after what it is for and
// removed with everything in it when the object goes.
class ScratchDir {
public:
    explicit ScratchDir(const char* name = "scratch")
    {
        const std::string base = std::string(VELMORA_BINARY_DIR) + "/test-scratch";
        MakeDirs(base);
        std::string pattern = base + "/" + name + "-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data()))
            throw std::runtime_error("cannot make a scratch folder below " + base);
        path_ = buffer.data();
    }
    ~ScratchDir() { RemoveTree(path_); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Writes a file below the folder, making its folders.
    void Write(const std::string& relative, const std::string& bytes) const
    {
        WriteFile(path_ + "/" + relative, bytes);
    }
    void Write(const std::string& relative, const std::vector<unsigned char>& bytes) const
    {
        WriteFile(path_ + "/" + relative, bytes);
    }

private:
    std::string path_;
};

}  // namespace testsupport

#endif
