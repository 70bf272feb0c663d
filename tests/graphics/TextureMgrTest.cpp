/*
 * Exercises TextureMgr against a real headless GL context, following entries from Add through
 * loading to the last Release. Add only registers a name; Acquire resolves it to a frame of a
 * texture pack or to a direct image, and Get also makes sure the pixels are decoded and uploaded.
 * A frame entry holds a reference on a separate atlas entry, so many checks watch reference counts
 * together with glIsTexture. The fixture supplies the content folder, context and services that a
 * manager needs before it is constructed, which is why tests create it themselves through Make.
 */
#include <gtest/gtest.h>

#include <GLES/gl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "GraphicsTestSupport.h"
#include "LinuxPlatform.h"
#include "BlaRenderer.h"
#include "TextureMgr.h"

namespace {

// Sees the cache's reference counts and slots.
class InspectableTextureMgr : public TextureMgr {
public:
    // Looks up the count by slot index alone and does not check that the handle is still current,
    // so ask Live first when the entry may have been freed.
    WORD Ref(HTEXTURE h) const { return m_handleMgr.GetRef(h.GetIndex()); }
    bool Live(HTEXTURE h) const
    {
        // The index is checked before the slot is touched, and the slot before its handle is read.
        // The last comparison rejects a slot that by now belongs to another handle.
        return h.GetIndex() < m_handleMgr.GetLastDataIndex() && m_handleMgr.CanAccess(h.GetIndex()) &&
               m_handleMgr.GetHandle(h.GetIndex()) == h;
    }
    unsigned int Slots() const { return m_handleMgr.GetLastDataIndex(); }
    // The live entry named name (compared without case), or a null handle.
    HTEXTURE Find(const char* name)
    {
        // Freed slots stay within the range, so CanAccess must come before GetData. The search
        // takes no reference and so does not disturb the counts the tests compare.
        for (unsigned int i = 0; i < m_handleMgr.GetLastDataIndex(); ++i)
            if (m_handleMgr.CanAccess(i) && stricmp(GetData(i)->GetFileName(), name) == 0)
                return m_handleMgr.GetHandle(i);
        return HTEXTURE();
    }
};

// Builds the smallest plist the tests need: frame entries from Frame() joined into one dictionary,
// and metadata naming the atlas image and its size as "{w,h}".
std::string PackXml(const std::string& frames, const std::string& atlas, const std::string& size)
{
    return "<plist><dict><key>frames</key><dict>" + frames +
           "</dict><key>metadata</key><dict><key>textureFileName</key><string>" + atlas +
           "</string><key>size</key><string>" + size + "</string></dict></dict></plist>";
}

// The rectangle is written "{{x,y},{w,h}}" and serves both as the place in the atlas and as the
// trimmed area; the untrimmed size is fixed at 64 x 48.
std::string Frame(const std::string& name, const std::string& rect)
{
    return "<key>" + name + "</key><dict><key>frame</key><string>" + rect +
           "</string><key>offset</key><string>{0,0}</string><key>sourceColorRect</key><string>" + rect +
           "</string><key>sourceSize</key><string>{64,48}</string></dict>";
}

class TextureMgrTest : public ::testing::Test {
protected:
    TextureMgrTest() : dir("textures")
    {
        gfxtest::UseContentFolder(dir.Path());
        bla::SetContext(&context);
        platform::InstallLinuxServices();
        // Colours are written 0xRRGGBBAA, so this is opaque red, 100 * 50 = 5000 pixels.
        dir.Write("media/image/box.png", gfxtest::EncodeRgba(100, 50, std::vector<unsigned int>(5000, 0xFF0000FF)));
        dir.Write("media/imagepack/atlas.png",
                  gfxtest::EncodeRgba(64, 64, std::vector<unsigned int>(4096, 0x00FF00FF)));
        dir.Write(
            "media/imagepack/ui.plist",
            PackXml(Frame("a.png", "{{0,0},{16,16}}") + Frame("b.png", "{{16,0},{16,16}}"), "atlas.png", "{64,64}"));
        // The root is put before frame names, so a.png of this pack is requested as
        // media/image/ui/a.png although its pixels lie in media/imagepack/atlas.png.
        dir.Write("media/imagepack/pack.xml", "<packs><list fileName=\"ui.plist\" root=\"media/image/ui/\"/></packs>");
    }
    ~TextureMgrTest() override
    {
        // The manager goes first, while the GL context, the services and the game context it works
        // with are still in place.
        mgr.reset();
        platform::UninstallLinuxServices();
        bla::SetContext(nullptr);
        gfxtest::UseContentFolder("");
    }

    // GoogleTest's fatal assertions cannot be used in a constructor, so the GL check sits here;
    // when it fails the test body does not run.
    void SetUp() override { ASSERT_TRUE(gl.Ok()); }

    InspectableTextureMgr& Make()
    {
        // The new manager is constructed before reset deletes the old one. A test that needs a
        // second manager must therefore reset mgr first, or two instances of the singleton would
        // overlap.
        mgr.reset(new InspectableTextureMgr());
        return *mgr;
    }

    bool Opened(const char* path) const
    {
        // An exact comparison with the paths the context recorded, so case and the leading slash
        // matter.
        return std::find(context.opened.begin(), context.opened.end(), path) != context.opened.end();
    }

    gfxtest::HeadlessGL gl;
    gfxtest::ScratchDir dir;
    gfxtest::TestContext context;
    std::unique_ptr<InspectableTextureMgr> mgr;
};

}  // namespace

TEST_F(TextureMgrTest, IsTheSingleton)
{
    TextureMgr& m = Make();
    EXPECT_EQ(&m, GetTextureMgr());
    mgr.reset();
    EXPECT_FALSE(TextureMgr::Exists());
}

TEST_F(TextureMgrTest, SmallScreensTryTheHalfSizeListFirst)
{
    struct {
        float w, h;
        bool halfExists;
        // Both sides must be at most 480 for the half-size list: 480 x 320 and 320 x 480 qualify,
        // while 480 x 481 and 800 x 480 go straight to the full list.
        bool halfTried, fullTried;
    } cases[] = {{480, 320, false, true, true},
                 {480, 320, true, true, false},
                 {320, 480, true, true, false},
                 {800, 480, true, false, true},
                 {480, 481, true, false, true}};
    for (const auto& c : cases) {
        context.width = c.w;
        context.height = c.h;
        // The lists are read while the manager is constructed, so the screen size, the record of
        // opened files and the half-size list must be ready before Make.
        context.opened.clear();
        if (c.halfExists)
            dir.Write("media/imagepack/pack@half.xml", "<packs/>");
        else
            dir.Write("media/imagepack/pack@half.xml", std::string("<not xml"));
        Make();
        EXPECT_EQ(c.halfTried, Opened("/media/imagepack/pack@half.xml")) << c.w << "x" << c.h;
        EXPECT_EQ(c.fullTried, Opened("/media/imagepack/pack.xml")) << c.w << "x" << c.h;
        // The full list names one pack.
        EXPECT_EQ(c.fullTried ? 1u : 0u, mgr->GetPack().m_vEntry.size());
        // Ends this manager before the next round constructs another.
        mgr.reset();
    }
}

TEST_F(TextureMgrTest, DirectImageLoadsOnFirstGetOnly)
{
    InspectableTextureMgr& m = Make();
    HTEXTURE h = m.Add("media/image/box.png", 0, 0);
    // Add has only registered the name; nothing is decoded yet.
    EXPECT_FALSE(m.GetData(h)->IsLoaded());

    Image2D* image = m.Get(h);
    ASSERT_NE(nullptr, image);
    ASSERT_NE(nullptr, image->pTexture);
    EXPECT_EQ(100, image->width);
    EXPECT_EQ(50, image->height);
    // The texture is padded to powers of two, 128 x 64, so the picture covers 100 / 128 = 0.78125
    // of its width and 50 / 64 = 0.78125 of its height.
    EXPECT_FLOAT_EQ(0.78125f, image->maxS);
    EXPECT_FLOAT_EQ(0.78125f, image->maxT);
    EXPECT_EQ(GL_TRUE, glIsTexture(image->GetHandle()));
    EXPECT_EQ(nullptr, m.Acquire(h)->pFrame);
    // Loaded once: the second Get hands out the same image.
    EXPECT_EQ(image, m.Get(h));
    // True means that the last reference went. Add took the only one, so neither Get nor Acquire
    // adds to the count.
    EXPECT_TRUE(m.Release(h));
}

TEST_F(TextureMgrTest, LeadingSlashesAreSkippedWhenDecoding)
{
    InspectableTextureMgr& m = Make();
    HTEXTURE h = m.Add("//media/image/box.png", 0, 0);
    ASSERT_NE(nullptr, m.Get(h));
    EXPECT_NE(0u, m.Get(h)->GetHandle());
    // The picture decoded is media/image/box.png itself.
    EXPECT_EQ(100, m.Get(h)->width);
    EXPECT_EQ(50, m.Get(h)->height);
    m.Release(h);
}

TEST_F(TextureMgrTest, MissingImageIsARecordWithoutTextureAndIsNotRetried)
{
    InspectableTextureMgr& m = Make();
    HTEXTURE h = m.Add("media/image/none.png", 0, 0);
    Image2D* image = m.Get(h);
    // A failed load still yields an Image2D, without a texture and with zero size, so callers have
    // to look at pTexture or GetHandle as well as the pointer.
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(nullptr, image->pTexture);
    EXPECT_EQ(0u, image->GetHandle());
    EXPECT_EQ(0, image->width);
    EXPECT_TRUE(m.GetData(h)->IsLoaded());
    // Appearing later changes nothing until the entry is unloaded.
    dir.Write("media/image/none.png", gfxtest::EncodeRgba(1, 1, {0xFFFFFFFF}));
    EXPECT_EQ(nullptr, m.Get(h)->pTexture);
    // Clears the loaded mark, so the next Get reads the file that has appeared meanwhile.
    m.InvalidateAll();
    EXPECT_NE(nullptr, m.Get(h)->pTexture);
    m.Release(h);
}

TEST_F(TextureMgrTest, AMissingImageIsWarnedOncePerLoadWithItsPath)
{
    struct RecordingLog : platform::ILog {
        std::vector<std::string> lines;
        void Write(platform::LogPriority priority, const char* tag, const char* message) override
        {
            lines.push_back(std::to_string(int(priority)) + " " + tag + ": " + message);
        }
    } log;
    platform::ILog* previous = platform::GetLog();
    platform::SetLog(&log);
    InspectableTextureMgr& m = Make();
    // Registered with a leading slash, yet the expected message shows the path without it.
    HTEXTURE missing = m.Add("/media/image/none.png", 0, 0);
    HTEXTURE present = m.Add("media/image/box.png", 0, 0);
    m.Get(missing);
    // The second Get finds the entry already marked as loaded and must not add another line.
    m.Get(missing);
    m.Get(present);
    // The log is a local of this test, so the earlier one is put back before it is destroyed and
    // before the fixture's teardown runs.
    platform::SetLog(previous);
    const std::vector<std::string> want = {
        "5 TextureMgr: image media/image/none.png: no such file in the package or a texture pack, "
        "or not a readable PNG; it draws nothing"};
    EXPECT_EQ(log.lines, want);
    m.Release(missing);
    m.Release(present);
}

TEST_F(TextureMgrTest, NamesAreSharedWithoutCaseAndTheLastReleaseDeletesTheTexture)
{
    InspectableTextureMgr& m = Make();
    HTEXTURE a = m.Add("media/image/box.png", 0, 0);
    HTEXTURE b = m.Add("MEDIA/image/BOX.png", 0, 0);
    EXPECT_EQ(a, b);
    // The second Add found the existing entry despite the different case and raised its count, so
    // two releases are needed.
    EXPECT_EQ(2, m.Ref(a));
    const GLuint name = m.Get(a)->GetHandle();
    ASSERT_EQ(GL_TRUE, glIsTexture(name));
    // False says that another reference remains; the texture has to survive this release.
    EXPECT_FALSE(m.Release(a));
    EXPECT_EQ(GL_TRUE, glIsTexture(name));
    EXPECT_TRUE(m.Release(b));
    EXPECT_EQ(GL_FALSE, glIsTexture(name));
}

TEST_F(TextureMgrTest, InvalidateAllDropsTexturesAndKeepsHandles)
{
    InspectableTextureMgr& m = Make();
    HTEXTURE h = m.Add("media/image/box.png", 0, 0);
    const GLuint name = m.Get(h)->GetHandle();
    // Slot count, handle and reference count must come through unchanged, because callers keep
    // their handles across an invalidation.
    const unsigned int slots = m.Slots();
    m.InvalidateAll();
    EXPECT_FALSE(m.GetData(h)->IsLoaded());
    EXPECT_EQ(GL_FALSE, glIsTexture(name));
    EXPECT_EQ(slots, m.Slots());
    EXPECT_EQ(1, m.Ref(h));
    Image2D* again = m.Get(h);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(GL_TRUE, glIsTexture(again->GetHandle()));
    m.Release(h);
}

TEST_F(TextureMgrTest, ReloadsIntoANewContextAfterTheSurfaceIsLost)
{
    InspectableTextureMgr& m = Make();
    HTEXTURE h = m.Add("media/image/ui/a.png", 0, 0);
    ASSERT_NE(nullptr, m.Get(h));
    // Texture names from the old context mean nothing in the new one. The shell's GL state is
    // applied again and the entries are invalidated before Get uploads afresh.
    ASSERT_TRUE(gl.View().RecreateContext());
    gl.ApplyShellState();
    m.InvalidateAll();
    Image2D* atlas = m.Get(h);
    ASSERT_NE(nullptr, atlas);
    EXPECT_EQ(GL_TRUE, glIsTexture(atlas->GetHandle()));
    m.Release(h);
}

TEST_F(TextureMgrTest, FrameEntryCreatesItsAtlasEntryWithoutDecoding)
{
    InspectableTextureMgr& m = Make();
    HTEXTURE a = m.Add("media/image/ui/a.png", 0, 0);
    // Acquire is enough to find the frame and register its atlas; decoding waits for Get, which
    // the unloaded atlas entry below confirms.
    Tex2D* t = m.Acquire(a);
    ASSERT_TRUE(t->IsLoaded());
    ASSERT_NE(nullptr, t->pFrame);
    EXPECT_EQ("a.png", t->pFrame->name);
    // The atlas is named after the pack's folder and its image.
    HTEXTURE atlas = m.Find("/media/imagepack/atlas.png");
    ASSERT_FALSE(atlas.IsNull());
    EXPECT_EQ(atlas, t->hAtlas);
    EXPECT_FALSE(m.GetData(atlas)->IsLoaded());
    // This one reference belongs to the frame entry, since Find takes none.
    EXPECT_EQ(1, m.Ref(atlas));

    // The first Get decodes and uploads the atlas.
    Image2D* image = m.Get(a);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(64, image->width);
    EXPECT_TRUE(m.GetData(atlas)->IsLoaded());
    EXPECT_EQ(image, m.GetData(atlas)->fileData.m_pcData);

    // A second frame of the atlas shares its image and adds one reference.
    HTEXTURE b = m.Add("media/image/ui/b.png", 0, 0);
    // Frames hand out their atlas's image, so both get the same pointer and the texture is
    // uploaded once.
    EXPECT_EQ(image, m.Get(b));
    EXPECT_EQ(2, m.Ref(atlas));

    // Releasing the last frame unloads and frees the atlas entry.
    const GLuint name = image->GetHandle();
    // True concerns the frame's own entry. The atlas drops from 2 references to 1 and stays alive
    // through b.
    EXPECT_TRUE(m.Release(a));
    EXPECT_TRUE(m.Live(atlas));
    EXPECT_EQ(GL_TRUE, glIsTexture(name));
    EXPECT_TRUE(m.Release(b));
    EXPECT_FALSE(m.Live(atlas));
    EXPECT_EQ(GL_FALSE, glIsTexture(name));
}

TEST_F(TextureMgrTest, FramesSurviveInvalidateAllAndRecreateTheirAtlas)
{
    InspectableTextureMgr& m = Make();
    HTEXTURE a = m.Add("media/image/ui/a.png", 0, 0);
    const GLuint before = m.Get(a)->GetHandle();
    // Looked up before the invalidation so that the old handle can be shown to be dead afterwards.
    HTEXTURE atlas = m.Find("/media/imagepack/atlas.png");
    m.InvalidateAll();
    // The frame dropped its reference, which freed the atlas entry.
    EXPECT_FALSE(m.Live(atlas));
    EXPECT_FALSE(m.GetData(a)->IsLoaded());
    EXPECT_EQ(GL_FALSE, glIsTexture(before));
    Image2D* image = m.Get(a);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(GL_TRUE, glIsTexture(image->GetHandle()));
    // Searched by name, because the atlas entry was freed and registered anew and the old handle
    // cannot be relied on.
    EXPECT_FALSE(m.Find("/media/imagepack/atlas.png").IsNull());
    m.Release(a);
}

TEST_F(TextureMgrTest, FrameNamesAreCaseSensitiveThoughTheCacheIsNot)
{
    InspectableTextureMgr& m = Make();
    // Differs from the pack root media/image/ui/ only in case. Frame lookup misses it, and the
    // entry falls back to a file of that name.
    HTEXTURE h = m.Add("media/image/UI/a.png", 0, 0);
    Tex2D* t = m.Acquire(h);
    EXPECT_EQ(nullptr, t->pFrame);
    EXPECT_TRUE(t->hAtlas.IsNull());
    // Loaded directly: the file does not exist, so no texture.
    ASSERT_NE(nullptr, t->fileData.m_pcData);
    EXPECT_EQ(nullptr, t->fileData.m_pcData->pTexture);
    m.Release(h);
}

TEST_F(TextureMgrTest, PackWithoutFolderStaysUnloadedAndIsRetried)
{
    InspectableTextureMgr& m = Make();
    // The plist path has no folder part, so there is none from which to name the atlas.
    dir.Write("flat.plist", PackXml(Frame("f.png", "{{0,0},{4,4}}"), "atlas.png", "{64,64}"));
    ASSERT_TRUE(m.AddPack("flat.plist", "flat/"));
    HTEXTURE h = m.Add("flat/f.png", 0, 0);
    EXPECT_FALSE(m.Acquire(h)->IsLoaded());
    // Unlike a missing image, which gives a record without a texture, this entry gives a null
    // pointer and stays unloaded, so each later call tries again.
    EXPECT_EQ(nullptr, m.Get(h));
    EXPECT_FALSE(m.Acquire(h)->IsLoaded());
    EXPECT_TRUE(m.Release(h));
}

TEST_F(TextureMgrTest, DestructionReleasesEveryTexture)
{
    InspectableTextureMgr& m = Make();
    HTEXTURE a = m.Add("media/image/box.png", 0, 0);
    HTEXTURE f = m.Add("media/image/ui/a.png", 0, 0);
    const GLuint direct = m.Get(a)->GetHandle();
    const GLuint atlas = m.Get(f)->GetHandle();
    // Neither handle was released, so the destructor alone has to delete the direct texture and
    // the atlas.
    mgr.reset();
    EXPECT_EQ(GL_FALSE, glIsTexture(direct));
    EXPECT_EQ(GL_FALSE, glIsTexture(atlas));
}

TEST_F(TextureMgrTest, DecodedImageDrawsPremultipliedOverTheBackground)
{
    // Top row: opaque red, half-transparent red; bottom row: transparent, opaque blue.
    dir.Write("media/image/quad.png", gfxtest::EncodeRgba(2, 2, {0xFF0000FF, 0xFF000080, 0x00FF0000, 0x0000FFFF}));
    InspectableTextureMgr& m = Make();
    HTEXTURE h = m.Add("media/image/quad.png", 0, 0);
    Image2D* image = m.Get(h);
    ASSERT_NE(nullptr, image);
    ASSERT_NE(0u, image->GetHandle());

    // Five pixels per texel so each block's middle pixel samples one texel.
    typedef boo::TPOINT<float> P;
    // The quad spans 10 x 10 pixels with y pointing up, 64 being the top edge. Corner 0 pairs the
    // top left with texture coordinate (0, 0), so the picture's first row is drawn at the top.
    const P pos[4] = {P(0, 64), P(10, 64), P(10, 54), P(0, 54)};
    const P uv[4] = {P(0, 0), P(image->maxS, 0), P(image->maxS, image->maxT), P(0, image->maxT)};
    BlaRenderer renderer;
    // The white colour argument leaves the texels unchanged, so the pixels read back show only
    // decoding and blending.
    renderer.DrawTexture(image, pos, uv, 0xFFFFFFFF);
    renderer.Flush();
    const platform::RgbaPicture picture = gl.Read();
    gl.Save("texture-manager-premultiplied");
    // The block centres are at 2 and 7, counted from the top left of the picture read back;
    // staying off the texel borders keeps filtering out of the result.
    EXPECT_TRUE(gfxtest::Near(0xFF0000FF, gfxtest::PixelAt(picture, 2, 2), 1));
    // 128 of red plus 127/255 of white.
    EXPECT_TRUE(gfxtest::Near(0xFF7F7FFF, gfxtest::PixelAt(picture, 7, 2), 2))
        << std::hex << gfxtest::PixelAt(picture, 7, 2);
    // Fully transparent green leaves no trace: it was premultiplied to zero.
    EXPECT_TRUE(gfxtest::Near(0xFFFFFFFF, gfxtest::PixelAt(picture, 2, 7), 1))
        << std::hex << gfxtest::PixelAt(picture, 2, 7);
    EXPECT_TRUE(gfxtest::Near(0x0000FFFF, gfxtest::PixelAt(picture, 7, 7), 1));
    m.Release(h);
}

TEST_F(TextureMgrTest, FrameNamedAfterItsOwnAtlasDrawsNothingInsteadOfRecursing)
{
    InspectableTextureMgr& m = Make();
    // Root "" and a frame named exactly like the atlas entry the pack makes.
    dir.Write("media/imagepack/loop.plist",
              PackXml(Frame("/media/imagepack/loop.png", "{{0,0},{4,4}}"), "loop.png", "{64,64}"));
    ASSERT_TRUE(m.AddPack("/media/imagepack/loop.plist", ""));
    // The pack resolves this name to a frame whose atlas has the very same name, so the entry
    // becomes its own atlas.
    HTEXTURE h = m.Add("/media/imagepack/loop.png", 0, 0);
    // Following the atlas link would lead back to this entry without end; the result must be null
    // instead.
    EXPECT_EQ(nullptr, m.Get(h));
    // The entry holds a reference on itself while loaded; unloading drops it.
    EXPECT_EQ(2, m.Ref(h));
    // Needed before the release: with the self-reference still counted, one Release would leave
    // the entry alive.
    m.InvalidateAll();
    EXPECT_EQ(1, m.Ref(h));
    EXPECT_TRUE(m.Release(h));
}
