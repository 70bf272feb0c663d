// Fuzzes the xml script module: the input is written to a file in a scratch
// writable folder, read with xml.parseFile and the table written back with
// xml.writeFile, on a bare interpreter state.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Context.h"
#include "LasLua.h"

extern "C" int luaopen_xml(lua_State* L);

namespace {

class FuzzContext : public bla::BaseContext {
public:
    // Empty until the first input has made the scratch folder, then kept for the life of the
    // process and given out as both the document and the temporary path.
    std::string folder;

    boo::IBaseFile* OpenFile(const char*, boo::OPEN_TYPE) override { return nullptr; }
    bla::IShapeRenderer* CreateShapeRenderer(const bla::ShapeEntry*) override { return nullptr; }
    bla::ISymbol* CreateSymbolImage() override { return nullptr; }
    bla::ISymbol* CreateSymbolSound() override { return nullptr; }
    bla::ISymbol* CreateSymbolMovieClip() override { return nullptr; }
    std::string GetDocumentPath() override { return folder; }
    std::string GetTemporaryPath() override { return folder; }
    std::string GetResourcePath() override { return std::string(); }
    void GetDeviceResolution(float& w, float& h) override { w = h = 0.0f; }
};

// The parsed table makes a round trip from IN to OUT. The last line checks only that the written
// file parses without raising an error, since its result is dropped.
const char kScript[] = "local doc = xml.parseFile(IN)\n"
                       "if type(doc) ~= 'table' then error('not a table') end\n"
                       "if not xml.writeFile(doc, OUT) then error('not written') end\n"
                       "xml.parseFile(OUT)\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzContext context;
    if (context.folder.empty()) {
        char templ[] = "/tmp/velmora-fuzz-xml-XXXXXX";
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // rather than a pointer to a literal.
        if (!mkdtemp(templ))
            return 0;
        context.folder = templ;
    }
    bla::SetContext(&context);
    const std::string in = context.folder + "/in.xml", out = context.folder + "/out.xml";
    // Every input reuses the same two paths. Opening with "wb" truncates, so no tail of a longer
    // earlier input is left behind.
    FILE* f = fopen(in.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, luaopen_xml);
    // The loader's results are discarded, so the script relies on the loader setting the global
    // xml itself. The call is unprotected: an error here would end the process.
    lua_call(L, 0, 0);
    lua_pushstring(L, in.c_str());
    lua_setglobal(L, "IN");
    lua_pushstring(L, out.c_str());
    lua_setglobal(L, "OUT");
    if (luaL_loadstring(L, kScript) != 0)
        __builtin_trap();
    // Parse errors and the script's own error() calls both arrive here as a message on the stack,
    // which must be read before lua_close frees it.
    if (lua_pcall(L, 0, 0, 0) != 0) {
        // Only nesting beyond the module's bound may fail the round.
        const char* message = lua_tostring(L, -1);
        if (!message || std::string(message).find("recursion too deep") == std::string::npos)
            __builtin_trap();
    }
    lua_close(L);
    bla::SetContext(nullptr);
    return 0;
}
