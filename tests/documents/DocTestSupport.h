/*
 * Gives the document tests an environment without real media or devices, along with helpers that
 * build, save, load and inspect documents. TestContext supplies files and creates the recording
 * symbols, and ScopedContext makes it the current context while a test runs. The Add helpers nest
 * from scene to layer to frame to shape, each returning a pointer to what it added so the caller
 * can fill it in further. The live-symbol count and the list of failing media names are shared
 * state, so tests that change the list must clear it.
 */
#ifndef DOC_TEST_SUPPORT_H
#define DOC_TEST_SUPPORT_H

// A small engine context for document tests: files come from an in-memory
// table (falling back to a folder), and symbols are the document-side base
// classes with media loading that only records what it was asked for.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BlaBinary.h"
#include "BlaRsrcMgr.h"
#include "BlaTypes.h"
#include "Context.h"
#include "Symbol.h"

namespace doctest {

typedef std::vector<BYTE> Bytes;

// Counts live symbols so tests can see when the last holder let go.
inline int& LiveSymbols()
{
    // A static inside an inline function is one object for the whole program, so test files that
    // include this header share the count.
    static int count = 0;
    return count;
}

// Media names for which LoadFromFileName fails.
inline std::vector<std::string>& FailingMedia()
{
    static std::vector<std::string> names;
    return names;
}

// The match is on the exact name, and an empty list lets each load succeed.
inline BOOL MediaLoads(const char* name)
{
    for (const std::string& failing : FailingMedia())
        if (failing == name)
            return FALSE;
    return TRUE;
}

class TestImage : public bla::CBaseSymbolImage, public bla::BlaObject {
public:
    TestImage() { ++LiveSymbols(); }
    ~TestImage() override { --LiveSymbols(); }
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(0, 0, 10, 20); }
    BOOL LoadFromFileName(const char* name) override
    {
        // The name is recorded before the result is decided, so failed attempts are listed too.
        loads.push_back(name);
        return MediaLoads(name);
    }
    std::vector<std::string> loads;
};

class TestSound : public bla::CBaseSymbolSound, public bla::BlaObject {
public:
    TestSound() { ++LiveSymbols(); }
    ~TestSound() override { --LiveSymbols(); }
    boo::TSRECT<float> GetBound() const override { return boo::TSRECT<float>(); }
    void Play(const bla::SOUND_DATA*) override { }
    void Stop() override { }
    BOOL LoadFromFileName(const char* name) override
    {
        loads.push_back(name);
        return MediaLoads(name);
    }
    std::vector<std::string> loads;
};

class TestClip : public bla::CBaseSymbolMovieClip, public bla::BlaObject {
public:
    TestClip() { ++LiveSymbols(); }
    ~TestClip() override { --LiveSymbols(); }
};

class TestContext : public bla::BaseContext {
public:
    explicit TestContext(const std::string& folder = std::string()) : m_folder(folder) { }

    void AddFile(const std::string& name, const Bytes& bytes) { m_files[name] = bytes; }
    void RemoveFile(const std::string& name) { m_files.erase(name); }
    int opens = 0;

    boo::IBaseFile* OpenFile(const char* path, boo::OPEN_TYPE) override
    {
        // Attempts are counted before the lookup, so files that are not found count as well.
        ++opens;
        auto it = m_files.find(path);
        // The in-memory table wins over a file of the same name in the folder. Each call returns a
        // new file object, which the caller has to delete.
        if (it != m_files.end())
            return new bla::CMemoryFile(it->second);
        // Without a folder the disk is not touched, so an unknown name fails the same way on each
        // machine.
        if (m_folder.empty())
            return nullptr;
        std::ifstream in(m_folder + "/" + path, std::ios::binary);
        if (!in)
            return nullptr;
        // The extra parentheses keep this from being parsed as a function declaration.
        Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return new bla::CMemoryFile(bytes);
    }
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry*) override { return nullptr; }
    bla::ISymbol* CreateSymbolImage() override { return new TestImage(); }
    bla::ISymbol* CreateSymbolSound() override { return new TestSound(); }
    bla::ISymbol* CreateSymbolMovieClip() override { return new TestClip(); }
    std::string GetDocumentPath() override { return m_folder; }
    std::string GetTemporaryPath() override { return m_folder; }
    std::string GetResourcePath() override { return std::string(); }
    void GetDeviceResolution(float& width, float& height) override
    {
        width = 480;
        height = 320;
    }

private:
    std::string m_folder;
    std::map<std::string, Bytes> m_files;
};

// Installs a context for the lifetime of a test and restores the previous one.
class ScopedContext {
public:
    // The previous context is read in the initializer, before SetContext replaces it. Nested
    // scopes must therefore end in reverse order, and the context must outlive this object.
    explicit ScopedContext(bla::IContext* context) : m_previous(bla::GetContext()) { bla::SetContext(context); }
    ~ScopedContext() { bla::SetContext(m_previous); }

private:
    bla::IContext* m_previous;
};

// --- building documents ---------------------------------------------------------

inline void SetName(char* field, size_t size, const char* name)
{
    // Clearing the whole field keeps the padding predictable for byte comparisons and leaves a
    // terminator after a long name. A 64-byte field keeps 63 characters, and size must be at least
    // 1.
    std::memset(field, 0, size);
    std::strncpy(field, name, size - 1);
}

// A guid of 0 means that saving will assign one. The type in the header comes from the symbol
// itself, so the two agree.
template <typename T>
T* AddSymbol(bla::BlaData& data, const char* name, DWORD guid = 0)
{
    T* symbol = new T();
    symbol->SetName(name);
    bla::SYMBOL_HEADER header;
    SetName(header.name, sizeof(header.name), name);
    header.symbolType = static_cast<DWORD>(symbol->GetType());
    header.guid = guid;
    data.symbols_.emplace_back(header, bla::SymbolPtr(symbol));
    return symbol;
}

inline bla::LayerEntry* AddLayer(bla::SceneEntry& scene, const char* name)
{
    bla::LayerEntry* layer = new bla::LayerEntry();
    SetName(layer->layer_.name, sizeof(layer->layer_.name), name);
    scene.layers_.push_back(layer);
    return layer;
}

inline bla::FrameEntry* AddFrame(bla::LayerEntry& layer, const char* name, DWORD length = 1)
{
    bla::FrameEntry* frame = new bla::FrameEntry();
    SetName(frame->frame_.name, sizeof(frame->frame_.name), name);
    frame->frame_.length = length;
    layer.frames_.push_back(frame);
    return frame;
}

// T must be the struct that belongs to type, because the cast is unchecked. The returned pointer
// stays good as the frame grows, since the list holds pointers to entries.
template <typename T>
T* AddShape(bla::FrameEntry& frame, DWORD type)
{
    bla::ShapeEntry* entry = new bla::ShapeEntry();
    entry->shape_ = bla::CreateShape(static_cast<int>(type));
    frame.shapes_.push_back(entry);
    return static_cast<T*>(entry->shape_);
}

// This does not add the symbol to the document's table, and saving a reference to a symbol outside
// the table aborts.
inline bla::SHAPE_SYMBOL* AddInstance(bla::FrameEntry& frame, bla::ISymbol* symbol)
{
    bla::SHAPE_SYMBOL* shape = AddShape<bla::SHAPE_SYMBOL>(frame, bla::SHAPE_TYPE_SYMBOL);
    shape->symbolId = symbol;
    return shape;
}

// A failed save marks the test as failed but does not stop it, and the bytes written so far are
// returned. The document is not const because saving refreshes its counts and guids.
inline Bytes Save(bla::BlaData& data, int asXml = 0)
{
    bla::CMemoryFile file;
    EXPECT_TRUE(bla::SaveFile(&file, &data, asXml));
    return file.GetBytes();
}

// The result is handed back unchecked, so tests can also expect a load to fail.
inline BOOL Load(const Bytes& bytes, bla::BlaData& data)
{
    bla::CMemoryFile file(bytes);
    return bla::LoadFile(&file, &data);
}

inline Bytes ReadFixture(const std::string& name)
{
    // A missing fixture yields an empty vector, not an error.
    std::ifstream in(std::string(VELMORA_TEST_DATA) + "/documents/fixtures/" + name, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Overwrites four bytes in place, lowest byte first. The vector does not grow, so offset + 4 must
// not exceed its size.
inline void Put32(Bytes& bytes, size_t offset, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<BYTE>(value >> (8 * i));
}

inline DWORD Get32(const Bytes& bytes, size_t offset)
{
    DWORD v = 0;
    // The bytes 30 00 00 00 in hex give 48. The cast to DWORD comes before the shift so that a
    // high top byte is not shifted into the sign bit of an int.
    for (int i = 0; i < 4; ++i)
        v |= static_cast<DWORD>(bytes[offset + i]) << (8 * i);
    return v;
}

}  // namespace doctest

#endif
