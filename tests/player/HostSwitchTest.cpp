// The host may switch scenes from a hook that a script triggers in the middle
// of a tick; everything the switch takes down must survive until the items
// still on the call stack have returned.
#include "PlayerTestSupport.h"

using namespace ptest;

namespace {

class HostSwitchTest : public PlayerTest {
protected:
    void InstallSwitch()
    {
        lua_State* L = player->GetLuaState();
        lua_pushlightuserdata(L, player.get());
        lua_pushcclosure(
            L,
            [](lua_State* S) -> int {
                static_cast<bla::CBlaPlayer*>(lua_touserdata(S, lua_upvalueindex(1)))->SetScene("two");
                return 0;
            },
            1);
        lua_setglobal(L, "switchNow");
    }
};

}  // namespace

TEST_F(HostSwitchTest, DynamicChildSwitchingAwayItsParentsScene)
{
    struct Case {
        const char* kidScript;
        const char* traces;
        bool pressKey;
    };
    const Case cases[] = {
        // The kid is deleted with its parent's scene while its tick runs.
        {"function this:onEnterFrame() trace('kid') switchNow() end", "kid", false},
        // The kid removed itself; its unload, at its parent's next pass, takes
        // the parent down and with it the list that pass walks.
        {"function this:onEnterFrame() this:Remove() end"
         " function this:onUnload() trace('kid') switchNow() end",
         "kid", false},
        // A load handler: the parent's scene goes while the kid is being added.
        {"function this:onLoad() trace('kid') switchNow() end", "kid", false},
        // Input: the parent's scene goes while the dispatch walks the tree.
        {"function this:onKeyDown() trace('kid') switchNow() return true end", "kid", true},
    };
    for (const Case& c : cases) {
        bla::BlaData data;
        Clip* kid = AddSymbol<Clip>(data, "Kid");
        AddShape<bla::SHAPE_LINE>(*AddFrame(*AddLayer(*kid->GetSceneEntry()), 3, "", c.kidScript), bla::SHAPE_TYPE_LINE,
                                  "part");
        Clip* holder = AddSymbol<Clip>(data, "Holder");
        AddFrame(*AddLayer(*holder->GetSceneEntry()), 3);
        AddInstance(*AddFrame(*AddLayer(*AddScene(data, "one")), 3, "",
                              "function this:onEnterFrame()"
                              " if not added then added = true this.holder:AddSymbol('Kid', 'k') end end"),
                    holder, "holder");
        AddShape<bla::SHAPE_LINE>(*AddFrame(*AddLayer(*AddScene(data, "two")), 3), bla::SHAPE_TYPE_LINE, "two");
        ASSERT_TRUE(Play(data));
        InstallSwitch();
        Step(2);
        if (c.pressKey)
            player->SetKeyState(65, true);
        // Through Run, which dispatches the input after the tick.
        player->Run(1.0f);
        EXPECT_TRUE(player->errors.empty()) << player->errors[0];
        EXPECT_EQ(c.traces, player->Traces()) << c.kidScript;
        EXPECT_EQ(std::vector<std::string> {"two"}, Rendered()) << c.kidScript;
    }
}

namespace {

// Records the messages it gets and its deletion.
class Probe : public bla::TreeItem {
public:
    Probe(std::vector<std::string>& log) : bla::TreeItem(nullptr, nullptr), log_(log) { }
    ~Probe() override { log_.push_back("deleted"); }
    void OnMsg(int message, int, int) override { log_.push_back(std::to_string(message)); }

private:
    std::vector<std::string>& log_;
};

}  // namespace

TEST_F(HostSwitchTest, WithoutReentryRemovedChildrenGoAtOnce)
{
    bla::BlaData data;
    AddFrame(*AddLayer(*AddScene(data, "one")), 3);
    ASSERT_TRUE(Play(data));
    std::vector<std::string> log;
    Probe* probe = new Probe(log);
    Root()->AddChild(probe);
    Step();
    probe->SetRemoved(true);
    // The root's own pass, as from a tick or straight from the host.
    Root()->SendChildrenMsg(bla::TreeItem::MSG_NEXTFRAME, 0, 0);
    EXPECT_EQ((std::vector<std::string> {"3", "2", "deleted"}), log);
    EXPECT_TRUE(Root()->GetChildren().empty());
}
