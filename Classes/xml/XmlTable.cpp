#include "XmlTable.h"

#include <tinyxml.h>

#include <cstring>

#include "LasStackGuard.h"

namespace xmlmodule {

const char* const kRecursionTooDeep = "LuaXML_ParseNode : recursion too deep";

namespace {

bool Fill(lua_State* L, const TiXmlNode* node, int depth)
{
    // Each level keeps its table on the stack while its children are filled.
    if (depth > kMaxDepth || !lua_checkstack(L, 5))
        return false;
    las::CheckLuaStackDepth guard(L, 0);
    if (const TiXmlElement* element = node->ToElement()) {
        lua_pushstring(L, element->Value());
        lua_setfield(L, -2, "xml");
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
            const char* value = a->Value();
            if (std::strcmp(value, "true") == 0)
                lua_pushboolean(L, 1);
            else if (std::strcmp(value, "false") == 0)
                lua_pushboolean(L, 0);
            else
                lua_pushstring(L, value);
            lua_setfield(L, -2, a->Name());
        }
    }
    int counter = 0;
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        if (child->ToElement()) {
            lua_newtable(L);
            if (!Fill(L, child, depth + 1)) {
                lua_pop(L, 1);
                return false;
            }
            lua_rawseti(L, -2, ++counter);
        } else if (child->ToText()) {
            lua_pushstring(L, child->Value());
            lua_rawseti(L, -2, ++counter);
        }
    }
    return true;
}

// The text of the value at index (a copy the caller owns, converted in place)
// as an attribute value; null for values that have none.
const char* AttributeText(lua_State* L, int index)
{
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TSTRING:
    case LUA_TNUMBER:
        return lua_tostring(L, index);
    default:
        return nullptr;
    }
}

// A name TinyXML can print and read back as one name: not empty, nothing that
// ends or breaks the markup. Index names ("1", "2") stay writable, since text
// children come back as attributes named by their index.
bool IsWritableName(const char* name)
{
    if (!name || !*name)
        return false;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
        if (*p <= ' ' || std::strchr("<>&\"'=/?!", *p))
            return false;
    }
    return true;
}

bool Write(lua_State* L, int index, TiXmlNode* parent, int depth)
{
    if (depth > kMaxDepth || !lua_checkstack(L, 6))
        return false;
    las::CheckLuaStackDepth guard(L, 0);
    lua_pushstring(L, "xml");
    lua_rawget(L, index);
    const int tagType = lua_type(L, -1);
    if ((tagType != LUA_TSTRING && tagType != LUA_TNUMBER) || !IsWritableName(lua_tostring(L, -1))) {
        lua_pop(L, 1);
        return true;
    }
    TiXmlElement* element = new TiXmlElement(lua_tostring(L, -1));
    lua_pop(L, 1);
    // Linked first, so the parent frees it whatever happens below.
    parent->LinkEndChild(element);

    bool ok = true;
    lua_pushnil(L);
    while (lua_next(L, index)) {
        const int keyType = lua_type(L, -2);
        if (keyType == LUA_TNUMBER && lua_istable(L, -1)) {
            if (!Write(L, lua_gettop(L), element, depth + 1)) {
                lua_pop(L, 2);
                ok = false;
                break;
            }
        } else if (keyType == LUA_TSTRING || keyType == LUA_TNUMBER) {
            // Converted on copies: a number key converted in place would
            // break the traversal.
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -2);
            const char* name = lua_tostring(L, -2);
            const char* value = AttributeText(L, -1);
            if (value && std::strcmp(name, "xml") != 0 && IsWritableName(name) &&
                std::strlen(name) == lua_objlen(L, -2))
                element->SetAttribute(name, value);
            lua_pop(L, 2);
        }
        lua_pop(L, 1);
    }
    return ok;
}

}  // namespace

bool FillTable(lua_State* L, const TiXmlNode* node)
{
    return Fill(L, node, 0);
}

bool WriteElement(lua_State* L, int index, TiXmlNode* parent)
{
    if (index < 0)
        index = lua_gettop(L) + index + 1;
    return Write(L, index, parent, 1);
}

}  // namespace xmlmodule
