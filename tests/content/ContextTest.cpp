// The game's engine context.
#include <gtest/gtest.h>

#include "BMFontMgr.h"
#include "BlaTypes.h"
#include "ContentTestUtil.h"
#include "Context.h"
#include "MyContext.h"
#include "PlatformServices.h"
#include "ShapeRenderer.h"
#include "Symbol.h"
#include "TextureMgr.h"

using namespace content_test;

namespace {

// Tests the context that the engine asks for files, renderers, symbols, paths and the screen size.
// The fixture points the process-wide resource files at a scratch folder, initializes the context
// and fetches it through the engine's own accessor, so the tests use it through the interface.
// Shutdown has to run after each test, because the context and the two managers are global too.
// The view stub here just stores a frame size and stands in for a real surface in the resolution
// test.
class FakeView : public platform::IGLView {
public:
    FakeView(float w, float h) : w_(w), h_(h) { }
    void SetFrameSize(float width, float height) override
    {
        w_ = width;
        h_ = height;
    }
    void SetDesignSize(float, float) override { }
    void GetFrameSize(float& width, float& height) const override
    {
        width = w_;
        height = h_;
    }
    void GetSizeInPoints(float& width, float& height) const override
    {
        width = w_;
        height = h_;
    }
    void GetViewportOrigin(float& x, float& y) const override
    {
        x = 0;
        y = 0;
    }
    float GetScreenScaleFactor() const override { return 1.0f; }
    float GetContentScaleFactor() const override { return 1.0f; }
    void SetViewportInPoints(float, float, float, float) override { }
    bool MakeCurrent() override { return true; }
    void SwapBuffers() override { }

private:
    float w_, h_;
};

// An entry owning a new default record of the kind.
struct OwnedShape : bla::ShapeEntry {
    explicit OwnedShape(DWORD type) { shape_ = bla::CreateShape(static_cast<int>(type)); }
};

class ContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resource paths and the package name are process-wide, so whatever an earlier test
        // set is cleared before this one sets its own.
        ResetContentState();
        WriteFile(dir_ / "content/media/script/main.lua", "x = 1\n");
        ResourceFiles::SetResourcePath((dir_ / "content").c_str(), 0);
        ASSERT_TRUE(CMyContext::Initialize());
        context_ = bla::GetContext();
        ASSERT_NE(context_, nullptr);
    }
    void TearDown() override
    {
        // Shut down while the scratch folder still exists: dir_ is a member and is removed only
        // after TearDown has returned.
        CMyContext::Shutdown();
        ResetContentState();
    }

    TempDir dir_;
    // Borrowed from the engine and not deleted here; after Shutdown the pointer must not be used.
    bla::IContext* context_ = nullptr;
};

TEST_F(ContextTest, InitializeInstallsTheContextAndTheManagers)
{
    EXPECT_NE(dynamic_cast<CMyContext*>(context_), nullptr);
    EXPECT_TRUE(TextureMgr::Exists());
    EXPECT_TRUE(BMFontMgr::Exists());
    // Again: the same context, and no second manager (which would assert).
    EXPECT_TRUE(CMyContext::Initialize());
    EXPECT_EQ(bla::GetContext(), context_);
}

TEST_F(ContextTest, ShutdownRemovesManagersAndTheCurrentContext)
{
    CMyContext::Shutdown();
    EXPECT_FALSE(BMFontMgr::Exists());
    EXPECT_FALSE(TextureMgr::Exists());
    EXPECT_EQ(bla::GetContext(), nullptr);
    // TearDown shuts down once more, so the context is brought back to keep the calls paired.
    ASSERT_TRUE(CMyContext::Initialize());  // for TearDown
}

TEST_F(ContextTest, OpenFileReadsFromThePackage)
{
    // Both spellings must name the same packaged file, with or without the leading slash.
    const char* paths[] = {"media/script/main.lua", "/media/script/main.lua"};
    for (const char* path : paths) {
        boo::IBaseFile* file = context_->OpenFile(path, boo::OPEN_TYPE_READ);
        ASSERT_NE(file, nullptr) << path;
        char line[16];
        ASSERT_NE(file->GetLine(line, sizeof(line)), nullptr);
        EXPECT_STREQ(line, "x = 1\n");
        // OpenFile hands the file over to the caller, who deletes it.
        delete file;
    }
    // Paths built from the resource path and a name resolve in the package.
    const std::string built = context_->GetResourcePath() + "/" + "media/script/main.lua";
    // The resource path is an empty string, so the built path is "/media/script/main.lua", and it
    // opens only because a leading slash is accepted.
    boo::IBaseFile* file = context_->OpenFile(built.c_str(), boo::OPEN_TYPE_READ);
    EXPECT_NE(file, nullptr);
    delete file;
}

TEST_F(ContextTest, OpenFileOfAMissingPathReturnsNullAndLeaksNothing)
{
    EXPECT_EQ(context_->OpenFile("media/script/missing.lua", boo::OPEN_TYPE_READ), nullptr);
    EXPECT_EQ(context_->OpenFile("", boo::OPEN_TYPE_READ), nullptr);
}

TEST_F(ContextTest, NonLabelShapesShareOneRendererLabelsGetTheirOwn)
{
    OwnedShape circleA(bla::SHAPE_TYPE_CIRCLE);
    OwnedShape circleB(bla::SHAPE_TYPE_CIRCLE);
    OwnedShape line(bla::SHAPE_TYPE_LINE);
    OwnedShape symbol(bla::SHAPE_TYPE_SYMBOL);
    OwnedShape labelA(bla::SHAPE_TYPE_LABEL);
    OwnedShape labelB(bla::SHAPE_TYPE_LABEL);
    // An entry that was given no shape record; the context must cope with it and treat it like any
    // shape that is not a label.
    bla::ShapeEntry noRecord;

    bla::IShapeRenderer* shared = context_->CreateShapeRenderer(&circleA);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(context_->CreateShapeRenderer(&circleB), shared);
    EXPECT_EQ(context_->CreateShapeRenderer(&line), shared);
    EXPECT_EQ(context_->CreateShapeRenderer(&symbol), shared);
    EXPECT_EQ(context_->CreateShapeRenderer(&noRecord), shared);

    bla::IShapeRenderer* a = context_->CreateShapeRenderer(&labelA);
    bla::IShapeRenderer* b = context_->CreateShapeRenderer(&labelB);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_NE(a, shared);

    // Released by their users: the labels' renderers go (leak detection would
    // report them otherwise), the shared one survives.
    a->Release();
    b->Release();
    shared->Release();
    // The same pointer has to come back after its Release, since other shapes may still be drawing
    // with the shared renderer.
    EXPECT_EQ(context_->CreateShapeRenderer(&circleA), shared);
}

TEST_F(ContextTest, SymbolFactoriesMakeTheGameSymbols)
{
    const struct {
        // A pointer to a member of the interface; calling it through context_ still dispatches
        // virtually, so the game's override is the one that runs.
        bla::ISymbol* (bla::IContext::*create)();
        int type;
    } cases[] = {{&bla::IContext::CreateSymbolImage, bla::SYMBOL_TYPE_IMAGE},
                 {&bla::IContext::CreateSymbolSound, bla::SYMBOL_TYPE_SOUND},
                 {&bla::IContext::CreateSymbolMovieClip, bla::SYMBOL_TYPE_MOVIECLIP}};
    for (const auto& c : cases) {
        bla::ISymbol* symbol = (context_->*c.create)();
        ASSERT_NE(symbol, nullptr);
        EXPECT_EQ(symbol->GetType(), c.type);
        bla::ISymbol* other = (context_->*c.create)();
        // The first symbol is still alive at this point, so a different address proves a separate
        // object and not reused memory.
        EXPECT_NE(other, symbol);  // a new one each time
        delete symbol;
        delete other;
    }
}

TEST_F(ContextTest, SymbolsComeThroughTheDocumentFactory)
{
    bla::ISymbol* image = bla::CreateSymbol(bla::SYMBOL_TYPE_IMAGE);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetType(), bla::SYMBOL_TYPE_IMAGE);
    // The scratch folder holds no a.png, so TRUE does not mean that the image was found. The cast
    // is unchecked and relies on image symbols deriving from CBaseSymbolImage.
    EXPECT_EQ(static_cast<bla::CBaseSymbolImage*>(image)->LoadFromFileName("a.png"), TRUE);
    delete image;
}

TEST_F(ContextTest, DocumentAndTemporaryPathsAreTheWritableFolder)
{
    // Without a package name there is no writable folder, and both paths are empty.
    EXPECT_EQ(context_->GetDocumentPath(), "");
    EXPECT_EQ(context_->GetTemporaryPath(), "");
    setPackageNameJNI("com.orvatine.wenvarlock");
    EXPECT_EQ(context_->GetDocumentPath(), "/data/data/com.orvatine.wenvarlock");
    EXPECT_EQ(context_->GetTemporaryPath(), context_->GetDocumentPath());
    EXPECT_EQ(context_->GetResourcePath(), "");
}

TEST_F(ContextTest, DeviceResolutionIsTheViewFrameSize)
{
    // Starting from -1 shows that the call itself writes the zeros when no view is attached.
    float width = -1.0f, height = -1.0f;
    context_->GetDeviceResolution(width, height);  // no view yet
    EXPECT_EQ(width, 0.0f);
    EXPECT_EQ(height, 0.0f);

    FakeView view(800.0f, 480.0f);
    platform::AttachGLView(&view);
    context_->GetDeviceResolution(width, height);
    EXPECT_EQ(width, 800.0f);
    EXPECT_EQ(height, 480.0f);
    // The view is resized after it was attached, so a size remembered from the previous call would
    // fail here: the context has to ask the view each time.
    view.SetFrameSize(1024.0f, 600.0f);  // the surface changed
    context_->GetDeviceResolution(width, height);
    EXPECT_EQ(width, 1024.0f);
    EXPECT_EQ(height, 600.0f);
    // The view lives on this test's stack and must be detached before the function returns, or the
    // platform would be left with a dangling pointer.
    platform::DetachGLView();
}

}  // namespace
