#ifndef BLA_TREE_ITEM_SOUND_H
#define BLA_TREE_ITEM_SOUND_H

// A sound a script added to a clip: named and script-visible, never drawn, and
// playing only on request.
#include <string>

#include "BlaTypes.h"
#include "TreeItem.h"

namespace bla {

class TreeItemSound : public TreeItem {
public:
    TreeItemSound(TreeItem* parent, TreeItemMovieClip* clip, const char* name, const SOUND_DATA& sound);

    void OnMsg(int message, int a, int b) override;
    virtual TreeItemSound* Clone();

    const char* GetName() const { return name_.c_str(); }
    void SetName(const char* name) { name_ = name ? name : ""; }
    ISymbolSound* GetSymbol() const;
    void SetLoop(bool loop) { sound_.looping = loop ? 1 : 0; }
    bool GetLoop() const { return sound_.looping != 0; }
    void Play();
    void Stop();
    TreeItemSound* Duplicate(const char* name);
    void remove();

private:
    std::string name_;
    SOUND_DATA sound_;
};

}  // namespace bla

#endif
