/*
 * Lends a Box2D contact a script table without owning the contact: the class is registered when a
 * Lua state first needs it, and destruction detaches the table.
 */
#include "Contact.h"

namespace physics {

Contact::Contact(b2Contact* contact) : contact_(contact) { }

Contact::~Contact()
{
    clearThis(table_, this);
}

void Contact::GetMetaLib(MetaLib& list) const
{
    appendMetaLib(list, kContactFunctions);
}

void Contact::PushNewTable(lua_State* L)
{
    if (!hasClass(L, kTypeContact.name)) {
        MetaLib list;
        GetMetaLib(list);
        list.push_back(luaL_Reg {nullptr, nullptr});
        registerClass(L, kTypeContact.name, list.data());
    }
    pushNewObjectTable(L, kTypeContact.name, this, &kTypeContact, nullptr, table_);
}

}  // namespace physics
