#ifndef BLA_RSRCMGR_H
#define BLA_RSRCMGR_H

// The one process-wide library of loaded documents: the document the player
// shows and the libraries documents import. Documents are registered by file
// name (letter case ignored), loaded on first access and unloaded when their
// last user releases them.
#include "BlaTypes.h"
#include "FileData.h"
#include "ResourceController.h"
#include "Singleton.h"

namespace bla {

class CBlaRsrcMgr;

// One cache entry: the file name and the owned document.
struct BlaRsrc : public boo::FILE_DATA<BlaData, CBlaRsrcMgr, 256> {
    // Opens the file through the engine context and loads it.
    BOOL ReLoad();
    void UnLoad();
    // Attaches a new document at once and loads it from file; a document that
    // fails to load stays attached with what was read.
    BOOL LoadFromFile(boo::IBaseFile* file);
};

class CBlaRsrcMgr : public boo::CResourceController<BlaRsrc, BlaHandle>, public boo::CSingleton<CBlaRsrcMgr> {
public:
    CBlaRsrcMgr() { }
    ~CBlaRsrcMgr() override;

    BOOL ReloadData(BlaRsrc* data) override;
    void UnloadData(BlaRsrc* data) override;

    // The document, loading it if needed; null when none could be created.
    BlaData* Get(BlaHandle handle);

    // References held on the entry (0 for a free slot).
    unsigned int GetRefCount(BlaHandle handle) const;
    // Whether Add can take a new entry.
    bool HasRoom() const { return !m_handleMgr.IsFull(); }
};

CBlaRsrcMgr* GetBlaRsrcMgr();

// Registers a library by name (not loaded yet); one more reference when it exists.
// Documents name their libraries, so a file can ask for any number of them: a
// null handle when the manager has no slot left or the entry's 16-bit
// reference count is exhausted, instead of breaking the manager's preconditions.
BlaHandle LoadLib(const char* name);
// TRUE when the entry was removed and its document unloaded.
BOOL FreeLib(BlaHandle handle);
// The library's symbol whose table name equals name exactly; empty when none.
SymbolPtr GetSymbol(BlaHandle handle, const char* name);

// Libraries that import libraries are loaded inside each other's loading; past
// this depth a library does not load, so a long chain of files cannot exhaust
// the stack.
enum { kMaxLibraryNesting = 16 };
// A document imports at most this many libraries, which keeps the manager's
// 16-bit reference counts and slot indices out of reach of a single file.
enum { kMaxImportLibraries = 4096 };

}  // namespace bla

#endif
