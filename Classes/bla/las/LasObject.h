#ifndef LAS_OBJECT_H
#define LAS_OBJECT_H

#include "LasLua.h"

namespace las {

// A script value held from native code: one registry reference, owned. Copies
// take a reference of their own, so no reference is ever released twice. The
// state must outlive every object that refers into it.
//
// The reference belongs to the state's main thread whatever thread made it: a
// coroutine may end and be collected while the value is still held. Pushing
// names the thread to push onto, which is the thread that wants the value.
class object {
public:
    object() : L_(nullptr), ref_(0) { }
    // References the value at `index`.
    object(lua_State* L, int index);
    object(const object& other);
    object(object&& other) noexcept;
    ~object();

    object& operator=(const object& other);
    object& operator=(object&& other) noexcept;

    // Pushes the referenced value onto `L` (a thread of the same state);
    // pushes nothing while empty. Returns the number of values pushed.
    int push(lua_State* L) const;
    void reset();

    bool empty() const { return L_ == nullptr; }
    // The main thread of the state the value lives in; null while empty.
    lua_State* state() const { return L_; }
    int ref() const { return ref_; }

private:
    lua_State* L_;
    int ref_;
};

}  // namespace las

#endif
