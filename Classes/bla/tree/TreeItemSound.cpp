/*
 * Ties a sound symbol to a named script object. Activation registers the object, and deactivation
 * unregisters it and stops the symbol; Play starts the symbol only while the clip permits sound.
 * Removal runs the deactivation itself and then sets the removed mark, which makes later
 * deactivations do nothing.
 */
#include "TreeItemSound.h"

#include "LasObjectTable.h"
#include "TreeItemMovieClip.h"

namespace bla {

TreeItemSound::TreeItemSound(TreeItem* parent, TreeItemMovieClip* clip, const char* name, const SOUND_DATA& sound)
    : TreeItem(parent, clip), name_(name ? name : "")
{
    sound_.effectType = sound.effectType;
    sound_.symbolId = sound.symbolId;
    sound_.looping = sound.looping;
    sound_.reserved = sound.reserved;
    sound_.pan = sound.pan;
    sound_.freq = sound.freq;
}

TreeItemSound* TreeItemSound::Clone()
{
    return new TreeItemSound(parent_, clip_, name_.c_str(), sound_);
}

ISymbolSound* TreeItemSound::GetSymbol() const
{
    // A missing symbol or one of another type gives null, and Play and Stop then do nothing.
    ISymbol* symbol = sound_.symbolId;
    return symbol && symbol->GetType() == SYMBOL_TYPE_SOUND ? static_cast<ISymbolSound*>(symbol) : nullptr;
}

void TreeItemSound::Play()
{
    ISymbolSound* symbol = GetSymbol();
    if (symbol && clip_ && clip_->SoundPlayable())
        symbol->Play(&sound_);
}

void TreeItemSound::Stop()
{
    if (ISymbolSound* symbol = GetSymbol())
        symbol->Stop();
}

TreeItemSound* TreeItemSound::Duplicate(const char* name)
{
    if (!clip_)
        return nullptr;
    TreeItemSound* copy = Clone();
    // Activation registers the copy under its name, so the new name must be set before it.
    copy->SetName(name);
    copy->OnMsg(MSG_ACTIVATE, 0, 0);
    copy->OnMsg(MSG_LOAD, 0, 0);
    clip_->AddChild(copy);
    return copy;
}

void TreeItemSound::remove()
{
    if (removed_)
        return;
    // The mark must follow this call: with it already set, the handler would skip unregistering
    // and stopping.
    OnMsg(MSG_DEACTIVATE, 0, 0);
    removed_ = true;
}

void TreeItemSound::OnMsg(int message, int, int)
{
    switch (message) {
    case MSG_ACTIVATE:
        if (lua_State* L = GetLuaState())
            lasCreateShape(L, -1, this, StrSymbolType(SYMBOL_TYPE_SOUND), name_.c_str());
        break;
    case MSG_DEACTIVATE:
        if (removed_)
            break;
        if (lua_State* L = GetLuaState())
            lasRemoveShape(L, -1, this, name_.c_str());
        Stop();
        break;
    case MSG_REMOVE:
        remove();
        break;
    default:
        break;
    }
}

}  // namespace bla
