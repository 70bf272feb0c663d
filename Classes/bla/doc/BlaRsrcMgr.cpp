#include "BlaRsrcMgr.h"

#include <cstring>

#include "BlaBinary.h"
#include "Context.h"
#include "Symbol.h"

namespace bla {

namespace {

// Created when the library is loaded, destroyed at process exit.
CBlaRsrcMgr s_blaRsrcMgr;

// How many library loads are running inside each other right now.
int s_loadNesting = 0;

}  // namespace

BOOL BlaRsrc::ReLoad()
{
    IContext* context = GetContext();
    if (!context || s_loadNesting >= kMaxLibraryNesting)
        return FALSE;
    boo::IBaseFile* file = context->OpenFile(GetFileName(), boo::OPEN_TYPE_READ);
    if (!file)
        return FALSE;
    ++s_loadNesting;
    const BOOL ok = LoadFromFile(file);
    --s_loadNesting;
    delete file;
    return ok;
}

BOOL BlaRsrc::LoadFromFile(boo::IBaseFile* file)
{
    // A document already attached would be lost; the new one replaces it.
    UnLoad();
    BlaData* data = new BlaData();
    m_pcData = data;
    // Loading may register further libraries; nothing of this entry is touched
    // after it, so the result does not depend on where the entry lives.
    return LoadFile(file, data);
}

void BlaRsrc::UnLoad()
{
    // Cleared before the document goes: deleting it releases its own import
    // libraries, and a library that imports this one comes back here.
    BlaData* data = m_pcData;
    m_pcData = nullptr;
    delete data;
}

CBlaRsrcMgr::~CBlaRsrcMgr()
{
    ReleaseAll();
}

BOOL CBlaRsrcMgr::ReloadData(BlaRsrc* data)
{
    return data->ReLoad();
}

void CBlaRsrcMgr::UnloadData(BlaRsrc* data)
{
    data->UnLoad();
}

BlaData* CBlaRsrcMgr::Get(BlaHandle handle)
{
    BlaRsrc* entry = Acquire(handle);
    return entry ? entry->GetData() : nullptr;
}

unsigned int CBlaRsrcMgr::GetRefCount(BlaHandle handle) const
{
    const unsigned int index = handle.GetIndex();
    if (handle.IsNull() || index >= m_handleMgr.GetLastDataIndex() || !m_handleMgr.CanAccess(index) ||
        m_handleMgr.GetHandle(index).GetMagic() != handle.GetMagic())
        return 0;
    return m_handleMgr.GetRef(index);
}

CBlaRsrcMgr* GetBlaRsrcMgr()
{
    return CBlaRsrcMgr::GetSingletonPtr();
}

BlaHandle LoadLib(const char* name)
{
    CBlaRsrcMgr* manager = GetBlaRsrcMgr();
    if (!manager->HasRoom())
        return BlaHandle();
    BlaHandle handle = manager->Add(name, 0, 0);
    if (manager->GetRefCount(handle) >= 0xFFFFu) {
        manager->Release(handle);
        return BlaHandle();
    }
    return handle;
}

BOOL FreeLib(BlaHandle handle)
{
    // Documents held by static objects may outlive the manager at process
    // exit; the manager has unloaded everything by then.
    if (!CBlaRsrcMgr::Exists())
        return FALSE;
    return GetBlaRsrcMgr()->Release(handle);
}

SymbolPtr GetSymbol(BlaHandle handle, const char* name)
{
    if (handle.IsNull())
        return SymbolPtr();
    BlaData* data = GetBlaRsrcMgr()->Get(handle);
    if (!data || !name)
        return SymbolPtr();
    for (const SymbolEntry& entry : data->symbols_)
        if (std::strcmp(entry.first.name, name) == 0)
            return entry.second;
    return SymbolPtr();
}

}  // namespace bla
