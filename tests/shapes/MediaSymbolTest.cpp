// Image and sound symbols over the real texture manager (headless GL) and the
// silent sound engine, with a small package written at start-up.
#include <gtest/gtest.h>

#include <GLES/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BlaRenderer.h"
#include "BlaTypes.h"
#include "EglView.h"
#include "Image2D.h"
#include "LinuxPlatform.h"
#include "MyContext.h"
#include "MyShapeRenderer.h"
#include "PlatformServices.h"
#include "ResourceFiles.h"
#include "Screenshot.h"
#include "SilentSoundEngine.h"
#include "SymbolImage.h"
#include "SymbolSound.h"
#include "TextureMgr.h"
#include "Transform.h"
#include "TestFiles.h"

namespace {

// Root of the temporary package. It is empty until MediaEnvironment::SetUp has made the folder, so
// tests may use it but static initialisers may not.
std::string g_package;

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Writes an opaque white picture. A failed ASSERT returns from this helper alone, so the caller
// carries on with the failure recorded.
void WritePng(const std::string& path, int w, int h)
{
    platform::RgbaPicture picture;
    picture.width = w;
    picture.height = h;
    // The cast comes first so that the whole product is computed as size_t: 100 x 50 at four bytes
    // a pixel gives 20000 bytes.
    picture.pixels.assign(size_t(w) * h * 4, 0xFF);
    ASSERT_TRUE(platform::WritePngFile(path.c_str(), picture)) << path;
}

const char kPackList[] = "<?xml version=\"1.0\"?>\n"
                         "<packs><list fileName=\"atlas.plist\" root=\"media/image/\"/></packs>\n";

// One frame, hero.png, trimmed from 64 x 48 to 30 x 40.
const char kPack[] = "<?xml version=\"1.0\"?>\n"
                     "<plist version=\"1.0\"><dict>\n"
                     " <key>frames</key><dict>\n"
                     "  <key>hero.png</key><dict>\n"
                     "   <key>frame</key><string>{{10,20},{30,40}}</string>\n"
                     "   <key>offset</key><string>{0,0}</string>\n"
                     "   <key>sourceColorRect</key><string>{{5,6},{30,40}}</string>\n"
                     "   <key>sourceSize</key><string>{64,48}</string>\n"
                     "  </dict>\n"
                     " </dict>\n"
                     " <key>metadata</key><dict>\n"
                     "  <key>textureFileName</key><string>atlas.png</string>\n"
                     "  <key>size</key><string>{128,128}</string>\n"
                     " </dict>\n"
                     "</dict></plist>\n";

// GoogleTest calls SetUp once before the first test and TearDown after the last, and deletes the
// registered object itself. The tests therefore share one sound engine and one texture manager,
// and each has to leave no music or symbol behind that another test would notice.
class MediaEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/velmora-media-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        g_package = pattern;
        // Parents come before their children because mkdir creates a single level at a time.
        for (const char* dir : {"/media", "/media/image", "/media/imagepack", "/media/sound"})
            mkdir((g_package + dir).c_str(), 0755);
        WritePng(g_package + "/media/image/box.png", 100, 50);
        WritePng(g_package + "/media/imagepack/atlas.png", 128, 128);
        WriteText(g_package + "/media/imagepack/pack.xml", kPackList);
        WriteText(g_package + "/media/imagepack/atlas.plist", kPack);

        // The order matters: services first, then the GL view, then the context that the symbols
        // load through. The package files are already on disk by now.
        platform::InstallLinuxServices(platform::kSoundSilent);
        ASSERT_TRUE(view_.Create(800, 600));
        platform::RegisterHostView(&view_);
        platform::AttachGLView(&view_);
        // From here on relative media names resolve inside the package, which is how "box.png"
        // finds media/image/box.png.
        ResourceFiles::SetResourcePath(g_package.c_str(), 0);
        ASSERT_TRUE(CMyContext::Initialize());
    }

    void TearDown() override
    {
        // Undoes SetUp backwards: the context shuts down while the GL view is still attached, and
        // the folder goes last.
        CMyContext::Shutdown();
        platform::DetachGLView();
        view_.Destroy();
        platform::UninstallLinuxServices();
        testsupport::RemoveTree(g_package);
    }

private:
    // A member rather than a local, since its address is handed to the platform layer and has to
    // stay valid until TearDown detaches it.
    platform::EglView view_;
};

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new MediaEnvironment());

// Dereferences the installed engine without a check, so it may be called only between SetUp and
// TearDown of the environment.
platform::SilentSoundEngine& Sound()
{
    return *platform::GetSilentSoundEngine();
}

bla::SOUND_DATA Looping(unsigned looping)
{
    bla::SOUND_DATA data;
    data.looping = looping;
    return data;
}

}  // namespace

// The picture sits in a texture whose sides are the next powers of two, 128 x 64, so maxS is
// 100/128 and maxT is 50/64. The null frame shows that the file was loaded directly and not found
// in a pack.
TEST(SymbolImage, DirectImageBoundIsTheImageSize)
{
    CSymbolImage* symbol = new CSymbolImage();
    EXPECT_TRUE(symbol->LoadFromFileName("box.png"));
    EXPECT_EQ(symbol->GetFrame(), nullptr);
    const boo::TSRECT<float> bound = symbol->GetBound();
    EXPECT_FLOAT_EQ(bound.width, 100.0f);
    EXPECT_FLOAT_EQ(bound.height, 50.0f);
    Image2D* image = symbol->GetImg();
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->GetHandle(), 0u);
    EXPECT_FLOAT_EQ(image->maxS, 100.0f / 128.0f);
    EXPECT_FLOAT_EQ(image->maxT, 50.0f / 64.0f);
    delete symbol;
}

// No file called hero.png exists; the name is found as a frame of the atlas. The bound comes from
// sourceSize, 64 x 48, and not from the trimmed 30 x 40, so trimming a picture does not change the
// layout. The image behind the symbol is the whole 128-pixel atlas.
TEST(SymbolImage, PackFrameBoundIsTheUntrimmedSize)
{
    CSymbolImage* symbol = new CSymbolImage();
    EXPECT_TRUE(symbol->LoadFromFileName("hero.png"));
    const TexturePack::FRAME* frame = symbol->GetFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->name, "hero.png");
    const boo::TSRECT<float> bound = symbol->GetBound();
    EXPECT_FLOAT_EQ(bound.x, 0.0f);
    EXPECT_FLOAT_EQ(bound.width, 64.0f);
    EXPECT_FLOAT_EQ(bound.height, 48.0f);
    Image2D* atlas = symbol->GetImg();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->width, 128);
    delete symbol;
}

// A missing picture is not a load failure: the call still returns true and the symbol simply takes
// up no space.
TEST(SymbolImage, MissingFileLoadsAndHasAnEmptyBound)
{
    CSymbolImage* symbol = new CSymbolImage();
    EXPECT_TRUE(symbol->LoadFromFileName("nowhere.png"));
    const boo::TSRECT<float> bound = symbol->GetBound();
    EXPECT_FLOAT_EQ(bound.width, 0.0f);
    EXPECT_FLOAT_EQ(bound.height, 0.0f);
    delete symbol;
}

// With 300 characters the name cannot become a media path, so there is no image object at all, and
// GetBound has to cope with that.
TEST(SymbolImage, NameTooLongForAMediaPathLoadsAndDrawsNothing)
{
    CSymbolImage* symbol = new CSymbolImage();
    const std::string name(300, 'a');
    EXPECT_TRUE(symbol->LoadFromFileName(name.c_str()));
    EXPECT_EQ(symbol->GetImg(), nullptr);
    EXPECT_FLOAT_EQ(symbol->GetBound().width, 0.0f);
    delete symbol;
}

// Both symbols hold the same texture handle, and the texture lives until the last holder is gone.
TEST(SymbolImage, LastSymbolOfAnImageDeletesItsTexture)
{
    CSymbolImage* a = new CSymbolImage();
    CSymbolImage* b = new CSymbolImage();
    a->LoadFromFileName("box.png");
    b->LoadFromFileName("box.png");
    EXPECT_EQ(a->GetTextureHandle().GetHandle(), b->GetTextureHandle().GetHandle());
    // The GL name is copied out now because it is still needed after both symbols have been
    // deleted.
    const GLuint name = a->GetImg()->GetHandle();
    ASSERT_NE(name, 0u);
    delete a;
    EXPECT_TRUE(glIsTexture(name));
    EXPECT_EQ(b->GetImg()->GetHandle(), name);
    delete b;
    EXPECT_FALSE(glIsTexture(name));
}

TEST(SymbolImage, ShapeRendererDrawsAnUnclippedInstanceWhole)
{
    CSymbolImage* symbol = new CSymbolImage();
    symbol->LoadFromFileName("box.png");
    bla::SHAPE_SYMBOL shape;
    shape.symbolId = symbol;
    // The other three values are deliberately non-zero, to show that a zero width alone switches
    // the clip off.
    shape.rcClip = boo::TSRECT<float>(3.0f, 4.0f, 0.0f, 20.0f);  // width 0: no clip
    bla::ShapeEntryRef entry(&shape);
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    shapes.Render(bla::Transform(), &entry, &renderer, 0, 0);
    ASSERT_EQ(renderer.GetSprites().size(), 1u);
    const BlaRenderer::SPRITE& s = renderer.GetSprites()[0];
    EXPECT_EQ(s.pImage, symbol->GetImg());
    // Corner 2 is the bottom right one, so under the identity transform it equals the image size.
    EXPECT_FLOAT_EQ(s.pos[2].x, 100.0f);
    EXPECT_FLOAT_EQ(s.pos[2].y, 50.0f);
    EXPECT_FLOAT_EQ(s.uv[2].x, 100.0f / 128.0f);
    // The shape lives until the end of the scope, so it must let go of the symbol before the
    // symbol is deleted.
    shape.symbolId = nullptr;
    delete symbol;
}

TEST(SymbolImage, ShapeRendererClipsAPackFrameInstance)
{
    CSymbolImage* symbol = new CSymbolImage();
    symbol->LoadFromFileName("hero.png");
    bla::SHAPE_SYMBOL shape;
    shape.symbolId = symbol;
    // The edges are truncated, not the size: the right edge is 8.5 + 11.9 = 20.4, which becomes
    // 20. Truncating the width to 11 would have given 19 instead.
    shape.rcClip = boo::TSRECT<float>(8.5f, 10.9f, 11.9f, 9.5f);  // (8, 10, 20, 20) after truncation
    bla::ShapeEntryRef entry(&shape);
    BlaRenderer renderer;
    CMyShapeRenderer shapes;
    shapes.Render(bla::Transform(), &entry, &renderer, 0, 0);
    ASSERT_EQ(renderer.GetSprites().size(), 1u);
    const BlaRenderer::SPRITE& s = renderer.GetSprites()[0];
    EXPECT_FLOAT_EQ(s.pos[0].x, 0.0f);
    EXPECT_FLOAT_EQ(s.pos[2].x, 12.0f);
    EXPECT_FLOAT_EQ(s.pos[2].y, 10.0f);
    // The content starts at (5, 6) in the untrimmed picture and at (10, 20) in the atlas. The
    // clip's left edge 8 is therefore texel 10 + (8 - 5) = 13, and its bottom edge 20 is texel 20
    // + (20 - 6) = 34.
    EXPECT_FLOAT_EQ(s.uv[0].x, 13.0f / 128.0f);
    EXPECT_FLOAT_EQ(s.uv[2].y, 34.0f / 128.0f);
    shape.symbolId = nullptr;
    delete symbol;
}

// The upper-case extension checks that the kind is chosen without regard to case. The effect is
// loaded along with the symbol, before any Play, and is unloaded when the symbol is deleted.
TEST(SymbolSound, WavNameIsAPreloadedEffectThatNeverLoops)
{
    CSymbolSound* sound = new CSymbolSound();
    ASSERT_TRUE(sound->LoadFromFileName("jump.WAV"));
    ASSERT_NE(dynamic_cast<CSymbolSound::EffectSound*>(sound->GetSound()), nullptr);
    EXPECT_TRUE(Sound().IsEffectLoaded("media/sound/jump.WAV"));
    // The engine's counter runs on across tests, so the check compares against a starting value.
    const unsigned int plays = Sound().GetEffectPlayCount();
    const bla::SOUND_DATA looping = Looping(1);
    sound->Play(&looping);
    sound->Play(&looping);
    EXPECT_EQ(Sound().GetEffectPlayCount(), plays + 2);
    EXPECT_FALSE(Sound().IsMusicPlaying());
    sound->Stop();
    delete sound;
    EXPECT_FALSE(Sound().IsEffectLoaded("media/sound/jump.WAV"));
}

// The package holds no sound files; these checks rest on what the silent engine records about the
// path, the playing state and the looping flag.
TEST(SymbolSound, OggAndMp3NamesAreBackgroundMusic)
{
    for (const char* name : {"theme.ogg", "theme.MP3"}) {
        CSymbolSound* sound = new CSymbolSound();
        ASSERT_TRUE(sound->LoadFromFileName(name));
        ASSERT_NE(dynamic_cast<CSymbolSound::MusicSound*>(sound->GetSound()), nullptr) << name;
        const bla::SOUND_DATA looping = Looping(1);
        sound->Play(&looping);
        EXPECT_EQ(Sound().GetMusicPath(), std::string("media/sound/") + name);
        EXPECT_TRUE(Sound().IsMusicPlaying());
        EXPECT_TRUE(Sound().IsMusicLooping());
        // Also leaves the engine quiet for the next name in the loop.
        sound->Stop();
        EXPECT_FALSE(Sound().IsMusicPlaying());
        delete sound;
    }
}

// There is one background track at a time, so playing b replaces a. A late Stop on a must then do
// nothing, or it would cut off music that a no longer owns.
TEST(SymbolSound, StoppingReplacedMusicLeavesTheNewerMusicPlaying)
{
    CSymbolSound* a = new CSymbolSound();
    CSymbolSound* b = new CSymbolSound();
    a->LoadFromFileName("a.ogg");
    b->LoadFromFileName("b.mp3");
    const bla::SOUND_DATA once = Looping(0);
    a->Play(&once);
    b->Play(&once);
    EXPECT_FALSE(Sound().IsMusicLooping());
    a->Stop();
    EXPECT_TRUE(Sound().IsMusicPlaying());
    EXPECT_EQ(Sound().GetMusicPath(), "media/sound/b.mp3");
    b->Stop();
    EXPECT_FALSE(Sound().IsMusicPlaying());
    delete a;
    delete b;
}

// Deleting a symbol is not the same as stopping it: the engine plays on, but the record of the
// current music is cleared so that it does not point to a deleted object.
TEST(SymbolSound, DestroyedMusicSymbolLeavesItsMusicPlaying)
{
    CSymbolSound* a = new CSymbolSound();
    a->LoadFromFileName("a.ogg");
    const bla::SOUND_DATA once = Looping(0);
    a->Play(&once);
    delete a;
    EXPECT_TRUE(Sound().IsMusicPlaying());
    EXPECT_EQ(CSymbolSound::GetCurrentMusic(), nullptr);
    // No symbol is left to stop the track, so the engine is told directly; other tests expect to
    // find it silent.
    Sound().StopBackgroundMusic(false);
}

// "wav" has no dot and "x.wave" merely begins like a known extension, so neither counts as a
// sound. Loading still succeeds, and Play and Stop have to work without a sound object.
TEST(SymbolSound, OtherNamesStaySilent)
{
    for (const char* name : {"notes.txt", "wav", "", "x.wave"}) {
        CSymbolSound* sound = new CSymbolSound();
        const size_t effects = Sound().GetLoadedEffectCount();
        const unsigned int plays = Sound().GetEffectPlayCount();
        EXPECT_TRUE(sound->LoadFromFileName(name)) << name;
        EXPECT_EQ(sound->GetSound(), nullptr) << name;
        const bla::SOUND_DATA looping = Looping(1);
        sound->Play(&looping);
        sound->Stop();
        EXPECT_EQ(Sound().GetLoadedEffectCount(), effects);
        EXPECT_EQ(Sound().GetEffectPlayCount(), plays);
        EXPECT_FALSE(Sound().IsMusicPlaying());
        delete sound;
    }
}

TEST(SymbolSound, BoundIsEmpty)
{
    CSymbolSound sound;
    sound.LoadFromFileName("jump.wav");
    const boo::TSRECT<float> b = sound.GetBound();
    EXPECT_EQ(b.width, 0.0f);
    EXPECT_EQ(b.height, 0.0f);
}
