// The script state's small-block pool: blocks never overlap, keep their bytes
// across every kind of resize, are reused by class, and leave for the heap
// when they outgrow the pool or the region runs out; a state on it still
// counts and limits its memory by the sizes the interpreter asks for.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Las.h"
#include "LasBlockPool.h"

namespace {

void Fill(void* block, size_t size, unsigned char seed)
{
    unsigned char* p = static_cast<unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        p[i] = static_cast<unsigned char>(seed + i * 7);
}

bool Holds(const void* block, size_t size, unsigned char seed)
{
    const unsigned char* p = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != static_cast<unsigned char>(seed + i * 7))
            return false;
    return true;
}

TEST(BlockPool, BlocksOfEverySizeAreAlignedAndApart)
{
    las::BlockPool pool;
    std::vector<std::pair<void*, size_t>> blocks;
    // Every size through the narrow classes and the first wide ones, then
    // every 13th: all of them at once would outgrow a 32-bit host's region.
    for (size_t size = 1; size <= las::BlockPool::kLargest + 40; size += size < 600 ? 1 : 13) {
        void* block = pool.Allocate(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(pool.Owns(block), size <= las::BlockPool::kLargest) << size;
        // Heap blocks are aligned as the C library aligns them.
        if (pool.Owns(block)) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        }
        Fill(block, size, static_cast<unsigned char>(size));
        blocks.emplace_back(block, size);
    }
    // Written one after another, so a block running into the next shows.
    for (const auto& b : blocks)
        EXPECT_TRUE(Holds(b.first, b.second, static_cast<unsigned char>(b.second))) << b.second;
    for (const auto& b : blocks)
        pool.Free(b.first, b.second);
}

TEST(BlockPool, FreedBlocksServeTheirClassAgain)
{
    las::BlockPool pool;
    void* a = pool.Allocate(40);
    void* b = pool.Allocate(40);
    pool.Free(a, 40);
    EXPECT_EQ(pool.Allocate(33), a);  // 33 to 48 bytes share a class
    EXPECT_NE(pool.Allocate(49), a);
    const size_t used = pool.GetRegionUsed();
    pool.Free(b, 40);
    EXPECT_EQ(pool.Allocate(48), b);
    EXPECT_EQ(pool.GetRegionUsed(), used);
    // Above 256 bytes the classes are 256 bytes wide: 257 to 512 share one.
    void* wide = pool.Allocate(300);
    void* next = pool.Allocate(513);
    ASSERT_TRUE(pool.Owns(wide) && pool.Owns(next));
    EXPECT_EQ(static_cast<char*>(next) - static_cast<char*>(wide), 512);
    pool.Free(wide, 300);
    EXPECT_EQ(pool.Allocate(512), wide);
    pool.Free(wide, 512);
    EXPECT_NE(pool.Allocate(256), wide);
    EXPECT_EQ(pool.Allocate(257), wide);
    pool.Free(next, 513);
}

TEST(BlockPool, ResizeKeepsTheBytesWhereverTheBlockGoes)
{
    // Where a heap block ends up is the C library's business.
    enum Place { kStays, kMoves, kEither };
    struct Case {
        size_t from, to;
        Place place;
        bool inRegion;
    };
    const Case cases[] = {
        {20, 32, kStays, true},     // grows inside its class
        {20, 17, kStays, true},     // shrinks inside its class
        {20, 100, kMoves, true},    // another class
        {200, 24, kStays, true},    // shrinks a long way: stays put
        {300, 500, kStays, true},   // grows inside a wide class
        {300, 600, kMoves, true},   // to the next wide class
        {3000, 40, kStays, true},
        {100, las::BlockPool::kLargest + 1, kMoves, false},  // outgrows the pool: to the heap
        {5000, 40, kEither, false},                          // a heap block stays on the heap
        {5000, 9000, kEither, false},
    };
    for (const Case& c : cases) {
        las::BlockPool pool;
        void* block = pool.Allocate(c.from);
        ASSERT_NE(block, nullptr);
        Fill(block, c.from, 3);
        void* resized = pool.Resize(block, c.from, c.to);
        ASSERT_NE(resized, nullptr);
        if (c.place != kEither) {
            EXPECT_EQ(resized == block, c.place == kStays) << c.from << " -> " << c.to;
        }
        EXPECT_EQ(pool.Owns(resized), c.inRegion) << c.from << " -> " << c.to;
        EXPECT_TRUE(Holds(resized, std::min(c.from, c.to), 3)) << c.from << " -> " << c.to;
        Fill(resized, c.to, 9);  // the whole new size is the caller's
        EXPECT_TRUE(Holds(resized, c.to, 9));
        pool.Free(resized, c.to);
    }
}

TEST(BlockPool, ABlockThatShrankInPlaceServesItsNewClass)
{
    las::BlockPool pool;
    void* block = pool.Allocate(200);
    void* neighbour = pool.Allocate(200);
    Fill(neighbour, 200, 5);
    ASSERT_EQ(pool.Resize(block, 200, 24), block);
    pool.Free(block, 24);
    void* again = pool.Allocate(32);
    EXPECT_EQ(again, block);
    Fill(again, 32, 1);
    EXPECT_TRUE(Holds(neighbour, 200, 5));
    pool.Free(again, 32);
    pool.Free(neighbour, 200);
}

TEST(BlockPool, AFullRegionSendsSmallBlocksToTheHeap)
{
    las::BlockPool pool;
    std::vector<void*> blocks;
    const size_t size = las::BlockPool::kLargest;
    const size_t fit = las::BlockPool::GetRegionSize() / size;
    blocks.reserve(fit + 2);
    for (size_t i = 0; i < fit; ++i) {
        void* block = pool.Allocate(size);
        ASSERT_TRUE(block && pool.Owns(block)) << i;
        blocks.push_back(block);
    }
    void* heap = pool.Allocate(size);
    ASSERT_NE(heap, nullptr);
    EXPECT_FALSE(pool.Owns(heap));
    Fill(heap, size, 7);
    // Growing a region block now goes to the heap too, with its bytes.
    Fill(blocks.back(), size, 2);
    void* grown = pool.Resize(blocks.back(), size, size + 1);
    ASSERT_NE(grown, nullptr);
    EXPECT_FALSE(pool.Owns(grown));
    EXPECT_TRUE(Holds(grown, size, 2));
    blocks.back() = grown;
    // The region block it left is free again, and taken before the heap.
    void* reused = pool.Allocate(size);
    EXPECT_TRUE(pool.Owns(reused));
    pool.Free(reused, size);
    EXPECT_TRUE(Holds(heap, size, 7));
    pool.Free(heap, size);
    for (size_t i = 0; i < blocks.size(); ++i)
        pool.Free(blocks[i], i + 1 == blocks.size() ? size + 1 : size);
}

// A state whose scripts churn through small tables and strings: the results,
// and the limit, are what they are without the pool.
TEST(BlockPool, AScriptStateOnThePoolRunsAndKeepsItsLimit)
{
#ifdef VELMORA_LUAJIT
    GTEST_SKIP() << "LuaJIT keeps its own allocator";
#else
    lua_State* L = las::open();
    ASSERT_NE(L, nullptr);
    lua_gc(L, LUA_GCCOLLECT, 0);
    const size_t before = las::memoryUsed(L);
    const char* churn = "local sum = 0\n"
                        "for i = 1, 200000 do\n"
                        "  local v = { x = i, y = -i }\n"
                        "  local s = tostring(i) .. 'x'\n"
                        "  sum = sum + v.x + v.y + #s\n"
                        "end\n"
                        "kept = {}\n"
                        "for i = 1, 2000 do kept[i] = { i, tostring(i), { i } } end\n"
                        "return sum\n";
    ASSERT_EQ(luaL_loadstring(L, churn), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    // 1..9 give 2 characters, 10..99 3, ... 100000..200000 7.
    EXPECT_EQ(lua_tonumber(L, -1), 9 * 2 + 90 * 3 + 900 * 4 + 9000 * 5 + 90000 * 6 + 100001 * 7.0);
    lua_pop(L, 1);
    lua_getglobal(L, "kept");
    for (int i : {1, 1234, 2000}) {
        lua_rawgeti(L, -1, i);
        lua_rawgeti(L, -1, 2);
        EXPECT_EQ(lua_tostring(L, -1), std::to_string(i));
        lua_rawgeti(L, -2, 3);
        lua_rawgeti(L, -1, 1);
        EXPECT_EQ(lua_tointeger(L, -1), i);
        lua_pop(L, 4);
    }
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setglobal(L, "kept");
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Only the string table may have kept some of its growth.
    EXPECT_LT(las::memoryUsed(L), before + 2 * 1024 * 1024);

    // The limit still stops a script that keeps what it makes.
    las::setMemoryLimit(L, las::memoryUsed(L) + 512 * 1024);
    ASSERT_EQ(luaL_loadstring(L, "hoard = {} for i = 1, 1e7 do hoard[i] = { i } end"), 0);
    EXPECT_EQ(lua_pcall(L, 0, 0, 0), LUA_ERRMEM);
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setglobal(L, "hoard");
    lua_gc(L, LUA_GCCOLLECT, 0);
    ASSERT_EQ(luaL_loadstring(L, "local t = {} for i = 1, 1000 do t[i] = { i } end return #t"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    EXPECT_EQ(lua_tointeger(L, -1), 1000);
    lua_pop(L, 1);
    las::close(L);
#endif
}

}  // namespace
