#include "MyContext.h"

#include "BMFontMgr.h"
#include "BlaTypes.h"
#include "LabelRenderer.h"
#include "MyFile.h"
#include "MyShapeRenderer.h"
#include "PlatformServices.h"
#include "ResourceFiles.h"
#include "SymbolImage.h"
#include "SymbolMovieClip.h"
#include "SymbolSound.h"
#include "TextureMgr.h"

namespace {

// Stateless, so one instance serves every non-label shape for the whole run.
CMyShapeRenderer s_shapeRenderer;

}  // namespace

CMyContext* CMyContext::s_pInstance = nullptr;

bool CMyContext::Initialize()
{
    if (!s_pInstance)
        s_pInstance = new CMyContext();
    bla::SetContext(s_pInstance);
    // The managers register themselves as singletons; a second Initialize
    // must not try to create them again.
    if (!TextureMgr::Exists())
        new TextureMgr();
    if (!BMFontMgr::Exists())
        new BMFontMgr();
    return true;
}

void CMyContext::Shutdown()
{
    if (BMFontMgr::Exists())
        delete BMFontMgr::GetSingletonPtr();
    if (TextureMgr::Exists())
        delete TextureMgr::GetSingletonPtr();
    // A current context that points at the deleted instance would be used
    // after it is freed by the next engine call; it is cleared instead.
    if (bla::GetContext() == s_pInstance)
        bla::SetContext(nullptr);
    delete s_pInstance;
    s_pInstance = nullptr;
}

boo::IBaseFile* CMyContext::OpenFile(const char* path, boo::OPEN_TYPE mode)
{
    MyFile* file = new MyFile();
    if (!file->Open(path, mode)) {
        delete file;
        return nullptr;
    }
    return file;
}

bla::IShapeRenderer* CMyContext::CreateShapeRenderer(const bla::ShapeEntry* shape)
{
    if (shape && shape->shape_ && shape->shape_->type == bla::SHAPE_TYPE_LABEL)
        return new LabelRenderer(shape);
    return &s_shapeRenderer;
}

bla::ISymbol* CMyContext::CreateSymbolImage()
{
    return new CSymbolImage();
}

bla::ISymbol* CMyContext::CreateSymbolSound()
{
    return new CSymbolSound();
}

bla::ISymbol* CMyContext::CreateSymbolMovieClip()
{
    return new CSymbolMovieClip();
}

std::string CMyContext::GetDocumentPath()
{
    return ResourceFiles::GetWriteablePath();
}

std::string CMyContext::GetTemporaryPath()
{
    return ResourceFiles::GetWriteablePath();
}

std::string CMyContext::GetResourcePath()
{
    // Empty on purpose: paths built as resource path + "/" + name then start
    // with a slash, which MyFile::Open strips, so they resolve in the package.
    return std::string();
}

void CMyContext::GetDeviceResolution(float& width, float& height)
{
    width = 0.0f;
    height = 0.0f;
    if (platform::IGLView* view = platform::GetGLView())
        view->GetFrameSize(width, height);
}
