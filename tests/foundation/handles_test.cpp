/*
 * Checks how shared objects are named, counted and freed: stamped handles, the slot table behind
 * them, a name-keyed cache built on that table, a singleton base and a counting pointer. A handle
 * pairs a slot index with a stamp, so a handle to a freed slot can be told from one to its new
 * occupant. The cache adds entries by name, loads them on Acquire and unloads them at the last
 * Release. Death tests pin the assertion text for broken preconditions, and run the failing block
 * in a child process, which leaves the parent's counters and tables unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileData.h"
#include "HandleMgr.h"
#include "ResourceController.h"
#include "Singleton.h"
#include "SmartPtr.h"

namespace {

struct tagTest { };
// Empty tags make distinct Handle types, and each type counts its own stamps.
struct tagWrap { };
struct tagCache { };
typedef boo::Handle<tagTest> TestHandle;

struct Payload {
    int value = 0;
};

typedef boo::HandleMgr<Payload, TestHandle> PayloadMgr;

struct Blob {
    std::string text;
};

struct Entry : boo::FILE_DATA<Blob, void, 256> { };

typedef boo::Handle<tagCache> CacheHandle;

// A cache over an in-memory "disk": names present in files_ load, others fail.
class BlobCache : public boo::CResourceController<Entry, CacheHandle> {
public:
    // Runs here and not in the base destructor, because once this class is destroyed virtual calls
    // no longer reach UnloadData below.
    ~BlobCache() override { ReleaseAll(); }

    // Compares names exactly, case included, with the name stored in the entry, base path and all.
    // A miss leaves m_pcData as it was and returns FALSE, which the cache reports through
    // OnLoadError.
    BOOL ReloadData(Entry* e) override
    {
        ++reloads;
        for (const auto& f : files)
            if (f == e->GetFileName()) {
                e->m_pcData = new Blob {f};
                return TRUE;
            }
        return FALSE;
    }
    // The pointer must be cleared after the delete: FILE_DATA::Add asserts that it is null, and a
    // stale one would be deleted twice.
    void UnloadData(Entry* e) override
    {
        ++unloads;
        delete e->m_pcData;
        e->m_pcData = nullptr;
    }
    void OnLoadError(Entry*) override { ++errors; }

    unsigned int Slots() const { return m_handleMgr.GetLastDataIndex(); }
    // Looks up by index alone, so the stamp is not checked here.
    WORD Ref(const CacheHandle& h) const { return m_handleMgr.GetRef(h.GetIndex()); }

    std::vector<std::string> files;
    int reloads = 0, unloads = 0, errors = 0;
};

}  // namespace

TEST(Handle, NullAndHalves)
{
    TestHandle h;
    EXPECT_TRUE(h.IsNull());
    TestHandle x(3, 9);
    EXPECT_FALSE(x.IsNull());
    EXPECT_EQ(x.GetIndex(), 3);
    EXPECT_EQ(x.GetMagic(), 9);
    // The stamp fills the high 16 bits and the index the low 16: stamp 9 with index 3 gives
    // 0x90003.
    EXPECT_EQ(x.GetHandle(), (9u << 16) | 3u);
    x.SetNull();
    EXPECT_TRUE(x.IsNull());
}

TEST(Handle, StampsRunFromOneAndWrapPastZero)
{
    // A tag of its own, so the counter starts fresh.
    typedef boo::Handle<tagWrap> H;
    H first;
    first.Init(0);
    EXPECT_EQ(first.GetMagic(), 1);
    // Uses up stamps 2 to 65535. The next one would wrap to 0 in 16 bits, and 0 with index 0 would
    // make the whole handle 0, so counting resumes at 1.
    for (unsigned i = 2; i <= 0xFFFF; ++i) {
        H h;
        h.Init(1);
    }
    H wrapped;
    wrapped.Init(2);
    EXPECT_EQ(wrapped.GetMagic(), 1);
}

TEST(HandleDeath, InitPreconditions)
{
    // Init accepts just a null handle, so a live one cannot be overwritten, and an index that fits
    // 16 bits: 0x10000 is the first value too large.
    EXPECT_DEATH(
        {
            TestHandle h(1, 1);
            h.Init(2);
        },
        "Classes/Common/HandleMgr:[0-9]+: .*Init.*assertion \"IsNull\\(\\)\" failed");
    EXPECT_DEATH(
        {
            TestHandle h;
            h.Init(0x10000);
        },
        "assertion \"index <= MAX_INDEX\" failed");
}

TEST(HandleMgr, ReusesLastFreedSlotWithNewStamp)
{
    PayloadMgr mgr;
    TestHandle a, b, c;
    mgr.Add(a)->value = 1;
    mgr.Add(b)->value = 2;
    mgr.Add(c)->value = 3;
    EXPECT_EQ(mgr.GetLastDataIndex(), 3u);

    // Release nulls the handle passed to it even when references remain, so a copy is needed to
    // release the second reference.
    TestHandle oldB = b;
    EXPECT_EQ(mgr.AddRef(b), 2u);
    EXPECT_FALSE(mgr.Release(b));
    EXPECT_TRUE(b.IsNull());
    b = oldB;
    // One reference is left after two were held and one released, so the next Release frees the
    // slot.
    EXPECT_TRUE(mgr.WillRelease(b.GetIndex()));
    EXPECT_TRUE(mgr.Release(b));
    EXPECT_FALSE(mgr.CanAccess(oldB.GetIndex()));
    TestHandle oldA = a;
    EXPECT_TRUE(mgr.Release(a));

    // Last freed first; the payload object stays as the previous occupant left it.
    TestHandle d;
    // b was freed before a, so the first Add takes a's slot and the second takes b's. The value 1
    // is still a's: Add does not reset payloads, and a caller must set the fields it relies on.
    Payload* pd = mgr.Add(d);
    EXPECT_EQ(d.GetIndex(), oldA.GetIndex());
    EXPECT_NE(d.GetMagic(), oldA.GetMagic());
    EXPECT_EQ(pd->value, 1);
    TestHandle e;
    mgr.Add(e);
    EXPECT_EQ(e.GetIndex(), oldB.GetIndex());
    EXPECT_EQ(mgr.GetLastDataIndex(), 3u);
    EXPECT_EQ(mgr.GetHandle(e.GetIndex()), e);
}

TEST(HandleMgr, PayloadAddressesSurviveGrowth)
{
    PayloadMgr mgr;
    TestHandle first;
    Payload* p = mgr.Add(first);
    p->value = 42;
    // These handles go out of scope without a Release, so their slots stay occupied and the table
    // has to grow. A pointer obtained from Add must remain valid through that.
    for (int i = 0; i < 5000; ++i) {
        TestHandle h;
        mgr.Add(h);
    }
    EXPECT_EQ(p, mgr.GetData(first));
    EXPECT_EQ(p->value, 42);
}

TEST(HandleMgrDeath, StaleHandlesAndOverRelease)
{
    // The slot is occupied again, so the index is valid and the stamp alone gives the old handle
    // away.
    EXPECT_DEATH(
        {
            PayloadMgr mgr;
            TestHandle h;
            mgr.Add(h);
            TestHandle stale = h;
            mgr.Release(h);
            TestHandle again;
            mgr.Add(again);
            mgr.GetData(stale);
        },
        "assertion \"0 && \"index or magic number not match\"\" failed");
    EXPECT_DEATH(
        {
            PayloadMgr mgr;
            mgr.GetData(TestHandle(4, 1));
        },
        "assertion \"m_vUnit.size\\(\\) > index\" failed");
    // Release nulls just the handle it is given. The copy still names the slot, whose count is
    // already 0.
    EXPECT_DEATH(
        {
            PayloadMgr mgr;
            TestHandle h;
            mgr.Add(h);
            TestHandle copy = h;
            mgr.Release(h);
            mgr.Release(copy);
        },
        "assertion \"pUnit.ref > 0\" failed");
    EXPECT_DEATH(
        {
            PayloadMgr mgr;
            TestHandle h;
            mgr.Add(h);
            TestHandle forged(h.GetIndex(), static_cast<WORD>(h.GetMagic() + 1));
            mgr.Release(forged);
        },
        "assertion \"pUnit.magicNumber == handle.GetMagic\\(\\)\" failed");
}

TEST(ResourceController, HashIsCaseInsensitiveDjb2)
{
    EXPECT_EQ(BlobCache::GetHashCode(""), 5381u);
    // Starts at 5381 and takes hash * 33 + character, so "a" gives 177573 + 97 = 177670.
    EXPECT_EQ(BlobCache::GetHashCode("a"), 5381u * 33 + 'a');
    EXPECT_EQ(BlobCache::GetHashCode("Media/X.PNG"), BlobCache::GetHashCode("media/x.png"));
    EXPECT_NE(BlobCache::GetHashCode("ab"), BlobCache::GetHashCode("ba"));
}

TEST(ResourceController, SameNameInOtherCaseSharesOneEntry)
{
    BlobCache cache;
    cache.files = {"Doc.bla"};
    // The first spelling is the one stored. The exact comparison in ReloadData therefore still
    // finds "Doc.bla" after the second Add.
    CacheHandle a = cache.Add("Doc.bla", 0, 0);
    CacheHandle b = cache.Add("doc.BLA", 0, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(cache.Ref(a), 2);
    EXPECT_FALSE(cache.GetData(a)->IsLoaded());  // Add never loads

    Entry* e = cache.Acquire(a);
    ASSERT_TRUE(e->IsLoaded());
    EXPECT_EQ(e->GetData()->text, "Doc.bla");

    EXPECT_FALSE(cache.Release(a));
    EXPECT_TRUE(a.IsNull());
    EXPECT_EQ(cache.unloads, 0);
    EXPECT_TRUE(cache.Release(b));
    EXPECT_EQ(cache.unloads, 1);

    CacheHandle none;
    // Releasing a null handle returns false, whereas Acquire asserts on one.
    EXPECT_FALSE(cache.Release(none));
}

TEST(ResourceController, AddWithoutSearchAlwaysMakesANewEntry)
{
    BlobCache cache;
    CacheHandle a = cache.Add("x", 7, 3);
    // Two entries may now carry the same name. A later Add by name finds the first, so the second
    // is reached through its own handle.
    CacheHandle b = cache.AddWithoutSearch("x", 0, 0);
    EXPECT_NE(a.GetIndex(), b.GetIndex());
    EXPECT_EQ(cache.GetData(a)->userDword, 7u);
    // The first match in index order wins.
    CacheHandle c = cache.Add("X", 0, 0);
    EXPECT_EQ(c, a);
}

TEST(ResourceController, FailedLoadIsRetriedOnNextAcquire)
{
    BlobCache cache;
    CacheHandle h = cache.Add("missing.png");
    // A failed Acquire still returns the entry, not null, so callers must check IsLoaded.
    Entry* e = cache.Acquire(h);
    EXPECT_FALSE(e->IsLoaded());
    EXPECT_EQ(cache.reloads, 1);
    EXPECT_EQ(cache.errors, 1);
    cache.files = {"missing.png"};
    e = cache.Acquire(h);
    EXPECT_TRUE(e->IsLoaded());
    EXPECT_EQ(cache.reloads, 2);
    EXPECT_EQ(cache.errors, 1);
    cache.Acquire(h);
    EXPECT_EQ(cache.reloads, 2);  // loaded entries are not reloaded
}

TEST(ResourceController, InvalidateAllKeepsEntriesAndReloads)
{
    BlobCache cache;
    cache.files = {"a", "b"};
    CacheHandle a = cache.Add("a");
    CacheHandle b = cache.Add("b");
    // Raises the count of "a" to 2, which InvalidateAll must preserve while it drops the data.
    cache.Add("a");
    cache.Acquire(a);
    cache.Acquire(b);
    const unsigned slots = cache.Slots();
    cache.InvalidateAll();
    EXPECT_EQ(cache.Slots(), slots);
    EXPECT_EQ(cache.Ref(a), 2);
    EXPECT_FALSE(cache.GetData(a)->IsLoaded());
    EXPECT_FALSE(cache.GetData(b)->IsLoaded());
    EXPECT_TRUE(cache.Acquire(a)->IsLoaded());
    EXPECT_TRUE(cache.Acquire(b)->IsLoaded());
    // Two loads before the invalidation and two after it.
    EXPECT_EQ(cache.reloads, 4);
}

TEST(ResourceController, LongNamesAreCutTo259Characters)
{
    BlobCache cache;
    const std::string longName(400, 'n');
    // The lookup has to compare the shortened name too; comparing the full 304 characters of the
    // second name would miss the stored 259.
    CacheHandle h = cache.Add(longName.c_str());
    EXPECT_EQ(std::string(cache.GetData(h)->GetFileName()), std::string(259, 'n'));
    // A different tail beyond the cut names the same entry.
    CacheHandle same = cache.Add((std::string(300, 'n') + "tail").c_str());
    EXPECT_EQ(same, h);
}

TEST(ResourceController, BasePathPrefixesNames)
{
    BlobCache cache;
    cache.SetBasePath("media");
    // ReloadData sees the prefixed name, so the listed file needs the prefix and the added slash.
    cache.files = {"media/a.png"};
    CacheHandle h = cache.Add("a.png");
    EXPECT_STREQ(cache.GetData(h)->GetFileName(), "media/a.png");
    EXPECT_TRUE(cache.Acquire(h)->IsLoaded());
}

TEST(ResourceControllerDeath, Preconditions)
{
    EXPECT_DEATH(
        {
            BlobCache cache;
            cache.Acquire(CacheHandle());
        },
        "assertion \"!handle.IsNull\\(\\)\" failed");
    // Adding over loaded data would lose the pointer to it.
    EXPECT_DEATH(
        {
            Entry e;
            e.m_pcData = new Blob;
            e.Add("x", 0);
        },
        "Classes/Common/FileData:[0-9]+: .*assertion \"!m_pcData\" failed");
    // A handle whose index lies past the table is caught, not read out of bounds.
    EXPECT_DEATH(
        {
            BlobCache cache;
            CacheHandle h(7, 1);
            cache.Release(h);
        },
        "Classes/Common/HandleMgr:[0-9]+: .*assertion \"m_vUnit.size\\(\\) > index\" failed");
}

namespace {
// Constructing an instance registers it and destroying it clears the registration, so Exists
// follows the object's scope.
class Manager : public boo::CSingleton<Manager> { };

// Counts live objects: a leak leaves alive above 0 and a double delete takes it below.
struct Counted {
    static int alive;
    Counted() { ++alive; }
    virtual ~Counted() { --alive; }
};
int Counted::alive = 0;
}  // namespace

TEST(Singleton, RegistersOneInstance)
{
    EXPECT_FALSE(Manager::Exists());
    {
        Manager m;
        EXPECT_EQ(Manager::GetSingletonPtr(), &m);
    }
    EXPECT_FALSE(Manager::Exists());
}

TEST(SingletonDeath, SecondInstanceAndMissingInstance)
{
    EXPECT_DEATH(
        {
            Manager a;
            Manager b;
        },
        "Classes/Common/Singleton:[0-9]+: .*assertion \"!m_pcSingleton\" failed");
    EXPECT_DEATH(Manager::GetSingletonPtr(), "assertion \"m_pcSingleton\" failed");
}

TEST(SmartPtr, LastOwnerDeletesOnce)
{
    Counted::alive = 0;
    {
        boo::SmartPtr<Counted> a(new Counted);
        EXPECT_EQ(a.GetRefCount(), 1);
        {
            boo::SmartPtr<Counted> b(a);
            boo::SmartPtr<Counted> c;
            c = b;
            EXPECT_EQ(a.GetRefCount(), 3);
            const boo::SmartPtr<Counted>& alias = c;
            c = alias;  // self-assignment keeps the object
            EXPECT_EQ(Counted::alive, 1);
        }
        EXPECT_EQ(Counted::alive, 1);
        EXPECT_EQ(a.GetRefCount(), 1);
    }
    EXPECT_EQ(Counted::alive, 0);

    // A raw pointer converts as it is handed over, in initialisation and in
    // assignment, and the pointer then owns it.
    {
        boo::SmartPtr<Counted> d = new Counted;
        EXPECT_EQ(d.GetRefCount(), 1);
        // The assignment drops the last reference to the first object, so alive goes to 2 and back
        // to 1.
        d = new Counted;
        EXPECT_EQ(Counted::alive, 1);
    }
    EXPECT_EQ(Counted::alive, 0);

    boo::SmartPtr<Counted> empty(nullptr);
    EXPECT_EQ(empty.GetPtr(), nullptr);
    // The check sits in operator->, so it fires even though alive is static and needs no object.
    EXPECT_DEATH((void)empty->alive, "assertion \"GetPtr\\(\\)\" failed");
}
