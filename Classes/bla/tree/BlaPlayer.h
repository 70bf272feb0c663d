#ifndef BLA_PLAYER_H
#define BLA_PLAYER_H

// Plays one animation document: owns the script state and the display tree,
// keeps the clock that steps the tree in whole ticks, renders it and takes the
// host's input state. The host derives from it and implements the hooks.
#include <set>
#include <string>
#include <vector>

#include "BooMath.h"
#include "BooTypes.h"
#include "Handle.h"

struct lua_State;

namespace bla {

struct tagBla;
struct BlaData;
struct LayerEntry;
class IRenderer;
class TreeItemRoot;
class CTimeLineController;

class CBlaPlayer {
public:
    typedef std::vector<int> TablePath;

    CBlaPlayer();
    // Calls Close() unless the derived destructor already did.
    virtual ~CBlaPlayer();

    virtual void OnError(const char* message) = 0;
    // What Warn reports; a host that tells warnings from errors overrides it.
    virtual void OnWarning(const char* message) { OnError(message); }
    virtual void OnTrace(const char* message) = 0;
    virtual void OnCommand(const char* command, const std::vector<int>& args) = 0;
    virtual void OnPreRenderLayer(LayerEntry* layer, IRenderer* renderer) = 0;
    virtual void OnPostRenderLayer(LayerEntry* layer, IRenderer* renderer) = 0;

    void AddLuaPath(const char* folder);
    // Empties the module search paths (package.path and package.cpath), so
    // that only the folders added afterwards are searched; preloaded modules
    // stay. A desktop host does this so that no module of the host machine
    // can be found.
    void ClearLuaPaths();
    // Bytes the script state holds.
    size_t GetScriptMemory() const;

    // Reports a problem the engine can live with (a name nothing answers to,
    // a shape scripts cannot reach) through OnWarning, the first time only:
    // the same key (by default the text) again says nothing new.
    void Warn(const std::string& message);
    void Warn(const std::string& key, const std::string& message);

    // Both return false when the document is outside what the display tree can
    // show; the reason goes to OnError and the tree stays empty.
    bool Load(const char* name);
    bool Load(boo::Handle<tagBla> handle);
    BlaData* GetData() const;
    // The file name the document was loaded under ("" without one).
    const char* GetDocumentName() const;

    // Ticks one Run steps at most; a longer step drops the time beyond them.
    enum { kMaxTicksPerRun = 1000 };

    bool Run(float dt);
    void ProcessNextFrame(float interval);
    void Render(IRenderer* renderer);
    float GetTime() const { return time_; }

    bool SetScene(const char* name);
    CTimeLineController* GetTimeLineController();
    void SetCamera(const boo::TPOINT<float>& scale, float rotation, const boo::TPOINT<float>& translation);
    void SetViewport(const boo::TPOINT<float>& scale, float rotation, const boo::TPOINT<float>& translation);

    void SetMouseState(float x, float y, bool down, bool rightDown);
    void SetKeyState(int key, bool down);
    void SetAccelerateState(float x, float y, float z);

    bool EnterTable(TablePath& path, const char* name, bool create);
    bool LeaveTable(TablePath& path);
    const char* GetValueToString(const TablePath& path, const char* key);
    double GetValueToNumber(const TablePath& path, const char* key);
    void SetValueFromString(const TablePath& path, const char* key, const char* value);
    void SetValueFromNumber(const TablePath& path, const char* key, double value);
    double CallTableMember(const TablePath& path, const char* name);
    double CallTableMember(const TablePath& path, const char* name, double argument);

    TreeItemRoot* GetRoot() const { return root_; }
    lua_State* GetLuaState() const { return L_; }
    // Whether a hook has called the player again while another call runs.
    bool IsReentered() const { return calls_ > 1; }

protected:
    // Tears the tree down (onUnload handlers run), closes the script state and
    // releases the document. Handlers may trace or fail while the tree goes, and
    // their reports are virtual calls: a derived class calls this first in its
    // destructor, while its hooks still exist. Calling it twice does nothing.
    void Close();

private:
    // The script layer's error sink: hands what it reports to OnError.
    static void ReportError(void* owner, const char* message);
    CBlaPlayer(const CBlaPlayer&) = delete;
    CBlaPlayer& operator=(const CBlaPlayer&) = delete;

    // Pushes the current table of the path (the globals for an empty one).
    void PushCurrentTable(const TablePath& path);

    float time_;
    float accumulator_;
    boo::Handle<tagBla> handle_;
    TreeItemRoot* root_;
    lua_State* L_;
    // Keeps the text GetValueToString returned alive until the next call.
    std::string lastString_;
    bool hasLastString_;
    std::set<std::string> warned_;
    // One tick of the root, for Run and ProcessNextFrame.
    void StepRoot(float interval);

    // Calls of the player under way. A hook that calls the player again while
    // a tick runs may take items out of the tree whose code is still running
    // further up the stack; those are deleted when the outermost call returns.
    struct TreeCall;
    int calls_;
};

}  // namespace bla

#endif
