#ifndef BLATOOL_TOOLFILES_H
#define BLATOOL_TOOLFILES_H

// Files and the engine context for the document commands: documents and their
// import libraries are read from one folder on disk, and output is built in
// memory and put in place only when complete.
#include <string>
#include <vector>

#include "BaseFile.h"
#include "Context.h"
#include "Symbol.h"

namespace blatool {

// An in-memory file that grows as it is written, for building output.
class CMemoryFile : public boo::CBaseFile {
public:
    CMemoryFile() : m_lPosition(0) { }

    unsigned long GetSize() override { return static_cast<unsigned long>(m_vData.size()); }
    unsigned long Read(void* buffer, unsigned long count) override;
    unsigned long Write(const void* buffer, unsigned long count) override;
    long Seek(long offset, boo::SEEK_TYPE origin) override;

    const std::vector<unsigned char>& GetData() const { return m_vData; }

private:
    std::vector<unsigned char> m_vData;
    long m_lPosition;
};

// The whole file at path, or false with a reason.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out, std::string& error);

// Writes a temporary file beside path and renames it over path, so a failure
// never leaves a partial file behind.
bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& data, std::string& error);

// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path);

// Image and sound symbols that keep their media file names without loading the
// media: the tools only read and write documents.
class CToolSymbolImage : public bla::CBaseSymbolImage {
public:
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(); }
    BOOL LoadFromFileName(const char*) override { return TRUE; }
};

class CToolSymbolSound : public bla::CBaseSymbolSound {
public:
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(); }
    void Play(const bla::SOUND_DATA*) override { }
    void Stop() override { }
    BOOL LoadFromFileName(const char*) override { return TRUE; }
};

// Opens files by their name only, inside one folder: documents name their
// libraries without directories, and a name from a file must not reach
// anything outside the folder.
class CFileContext : public bla::BaseContext {
public:
    explicit CFileContext(const std::string& folder) : m_strFolder(folder) { }

    boo::IBaseFile* OpenFile(const char* path, boo::OPEN_TYPE mode) override;
    // The tools never draw.
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry*) override { return nullptr; }
    bla::ISymbol* CreateSymbolImage() override { return new CToolSymbolImage(); }
    bla::ISymbol* CreateSymbolSound() override { return new CToolSymbolSound(); }
    bla::ISymbol* CreateSymbolMovieClip() override { return new bla::CBaseSymbolMovieClip(); }
    std::string GetDocumentPath() override { return m_strFolder; }
    std::string GetTemporaryPath() override { return m_strFolder; }
    std::string GetResourcePath() override { return m_strFolder; }
    void GetDeviceResolution(float& width, float& height) override { width = height = 0.0f; }

    // The path OpenFile uses for a name, or empty when the name is refused.
    std::string PathFor(const char* name) const;

private:
    std::string m_strFolder;
};

// Opens files from a package zip's content folder ("assets"), as the player
// reads them, so a packed game can be looked at without unpacking it.
class CPackageContext : public CFileContext {
public:
    explicit CPackageContext(const std::string& zip);
    boo::IBaseFile* OpenFile(const char* path, boo::OPEN_TYPE mode) override;
};

// Whether the file at path is a zip (starts with a local file header).
bool IsZipFile(const std::string& path);

}  // namespace blatool

#endif
