/*
 * Finds problems in a package folder and prints them while the counts add up through the return
 * values. CheckPackage hands the .bla files at the top of the folder to CheckDocument, then adds
 * what CheckScripts finds. CheckScripts gathers .lua paths relative to the package and compiles
 * them one after another in a single Lua state, without running them. Names are sorted first, so
 * the same folder gives its lines in the same order.
 */
#include "PackageCheck.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "LasLua.h"
#include "ToolFiles.h"

namespace blatool {
namespace {

bool IsDir(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool HasSuffix(const std::string& name, const char* suffix)
{
    const size_t n = std::strlen(suffix);
    // The comparison ignores case and the name must be longer than the suffix, so "A.LUA" passes
    // and a bare ".lua" does not.
    return name.size() > n && strcasecmp(name.c_str() + name.size() - n, suffix) == 0;
}

// The names in a folder in byte order; dot files are not content.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void CollectLua(const std::string& root, const std::string& relative, std::vector<std::string>& out, int depth)
{
    // stat follows symbolic links, so a link back to a parent folder would recurse without end but
    // for this limit.
    if (depth > 32)
        return;
    for (const std::string& name : Entries(root + "/" + relative)) {
        const std::string path = relative + "/" + name;
        if (IsDir(root + "/" + path))
            CollectLua(root, path, out, depth + 1);
        else if (HasSuffix(name, ".lua"))
            out.push_back(path);
    }
}

}  // namespace

int CheckScripts(const std::string& packageFolder)
{
    std::vector<std::string> modules;
    if (IsDir(packageFolder + "/media/script"))
        CollectLua(packageFolder, "media/script", modules, 0);
    if (modules.empty())
        return 0;
    lua_State* L = luaL_newstate();
    if (!L)
        return 0;
    int problems = 0;
    for (const std::string& module : modules) {
        std::vector<unsigned char> bytes;
        std::string reason;
        if (!ReadWholeFile(packageFolder + "/" + module, bytes, reason)) {
            std::printf("%s: the script cannot be read: %s\n", module.c_str(), reason.c_str());
            ++problems;
            continue;
        }
        // "@" makes Lua name the chunk by the file: its messages then begin
        // with "FILE:LINE:".
        const std::string chunk = "@" + module;
        // Loading only compiles: it leaves either the chunk or an error message on the stack, and
        // nothing calls the chunk.
        if (luaL_loadbuffer(L, reinterpret_cast<const char*>(bytes.data()), bytes.size(), chunk.c_str()) != 0) {
            const char* message = lua_tostring(L, -1);
            std::string text = message ? message : "?";
            std::string where = module;
            const std::string prefix = module + ":";
            // "media/script/a.lua:12: unexpected symbol" splits into "media/script/a.lua:12" and
            // "unexpected symbol". Lua shortens long chunk names in its messages; the prefix then
            // does not match, and the whole message follows the plain module path.
            if (text.compare(0, prefix.size(), prefix) == 0) {
                const size_t colon = text.find(':', prefix.size());
                if (colon != std::string::npos) {
                    where = text.substr(0, colon);
                    text = text.substr(colon + 1);
                    if (!text.empty() && text[0] == ' ')
                        text.erase(0, 1);
                }
            }
            std::printf("%s: the script does not compile: %s\n", where.c_str(), text.c_str());
            ++problems;
        }
        // Drops the chunk or the message before the next module. The message text was copied into
        // a std::string above because Lua owns the original.
        lua_settop(L, 0);
    }
    lua_close(L);
    return problems;
}

int CheckPackage(const std::string& packageFolder)
{
    int problems = 0;
    for (const std::string& name : Entries(packageFolder)) {
        const std::string path = packageFolder + "/" + name;
        if (!HasSuffix(name, ".bla") || IsDir(path))
            continue;
        std::string error;
        const int found = CheckDocument(path, error, name + ": ");
        if (found < 0) {
            std::printf("%s\n", error.c_str());
            ++problems;
        } else {
            problems += found;
        }
    }
    return problems + CheckScripts(packageFolder);
}

}  // namespace blatool
