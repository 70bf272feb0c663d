#ifndef XML_SCRIPT_H
#define XML_SCRIPT_H

// The xml module tests run scripts on a real player's script state, where
// "xml" is a preloaded module, over a scratch folder that the engine context
// gives out as the document and temporary folders.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../scripting/ScriptTestPlayer.h"
#include "Context.h"
#include "Las.h"
#include "TestFiles.h"

namespace xmltest {

using testsupport::Join;

// A scratch folder below the build tree, removed with the object.
class Scratch : public testsupport::ScratchDir {
public:
    explicit Scratch(const char* name) : ScratchDir(name) { }

    // The file's bytes, or "<missing>".
    std::string Read(const std::string& name) const
    {
        if (access((*this / name).c_str(), F_OK) != 0)
            return "<missing>";
        return testsupport::ReadAll(*this / name);
    }
};

// Only the folders matter to the module.
class FolderContext : public bla::BaseContext {
public:
    std::string documents, temporary;

    boo::IBaseFile* OpenFile(const char*, boo::OPEN_TYPE) override { return nullptr; }
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry*) override { return nullptr; }
    bla::ISymbol* CreateSymbolImage() override { return nullptr; }
    bla::ISymbol* CreateSymbolSound() override { return nullptr; }
    bla::ISymbol* CreateSymbolMovieClip() override { return nullptr; }
    std::string GetDocumentPath() override { return documents; }
    std::string GetTemporaryPath() override { return temporary; }
    std::string GetResourcePath() override { return std::string(); }
    void GetDeviceResolution(float& w, float& h) override { w = h = 0.0f; }
};

// Helpers for the test scripts: the module, the folders, a dump of tables
// in key order.
const char* const kPrelude = R"lua(
xml = require 'xml'
function dump(v)
  if type(v) ~= 'table' then return type(v) == 'string' and ('"' .. v .. '"') or tostring(v) end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys, function(a, b)
    if type(a) == type(b) then return a < b end
    return type(a) == 'number'
  end)
  local parts = {}
  for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. dump(v[k]) end
  return '{' .. table.concat(parts, ',') .. '}'
end
)lua";

class XmlTest : public ::testing::Test {
protected:
    XmlTest() : docs("xmldocs"), temp("xmltemp")
    {
        context.documents = docs.Path();
        context.temporary = temp.Path();
        bla::SetContext(&context);
    }
    ~XmlTest() override { bla::SetContext(nullptr); }

    void SetUp() override
    {
        const int top = lua_gettop(L());
        las::dostring(L(), kPrelude);
        ASSERT_EQ(top, lua_gettop(L()));
        ASSERT_TRUE(player.errors.empty()) << Join(player.errors, "\n");
        // Scripts find the folders as globals.
        lua_pushstring(L(), docs.Path().c_str());
        lua_setglobal(L(), "DOCS");
        lua_pushstring(L(), temp.Path().c_str());
        lua_setglobal(L(), "TEMP");
    }

    lua_State* L() { return player.GetLuaState(); }

    // Runs a chunk and returns its traces joined with "|"; the stack must be
    // left as it was.
    std::string Run(const std::string& text)
    {
        player.Clear();
        const int top = lua_gettop(L());
        las::dostring(L(), text.c_str());
        EXPECT_EQ(top, lua_gettop(L())) << text;
        return Join(player.traces);
    }

    // The first error report without the position in front of it.
    std::string FirstError() const
    {
        if (player.errors.empty())
            return std::string();
        const std::string& text = player.errors[0];
        const std::string chunk = "[string \"dobuffer()\"]:";
        if (text.compare(0, chunk.size(), chunk) != 0)
            return text;
        const size_t end = text.find(": ", chunk.size());
        return end == std::string::npos ? text : text.substr(end + 2);
    }

    Scratch docs, temp;
    FolderContext context;
    ScriptTestPlayer player;
};

}  // namespace xmltest

#endif
