#ifndef TESTS_SHELL_HARNESS_H
#define TESTS_SHELL_HARNESS_H

// Runs the game shell in this process the way a host does: Linux services, a
// headless view, the bridge's paths and first surface. The shell starts once
// per process, so every test runs its body in a child process of its own.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "BaseFile.h"
#include "BlaBinary.h"
#include "BlaTypes.h"
#include "EglView.h"
#include "GameShell.h"
#include "LinuxPlatform.h"
#include "MyBlaPlayer.h"
#include "PlatformBridge.h"
#include "PlatformServices.h"
#include "TreeItemRoot.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

namespace shelltest {

// Aborts the child with a message; the parent sees a non-zero exit.
#define SHELL_CHECK(cond)                                                                                              \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);                                   \
            fflush(stderr);                                                                                            \
            _exit(3);                                                                                                  \
        }                                                                                                              \
    } while (0)

#define SHELL_CHECK_NEAR(a, b, eps) SHELL_CHECK(std::fabs(double(a) - double(b)) <= (eps))

class DiskFile : public boo::CBaseFile {
public:
    explicit DiskFile(const std::string& path) : f_(fopen(path.c_str(), "wb")) { }
    ~DiskFile() override
    {
        if (f_)
            fclose(f_);
    }
    bool ok() const { return f_ != nullptr; }
    unsigned long GetSize() override { return 0; }
    unsigned long Read(void*, unsigned long) override { return 0; }
    unsigned long Write(const void* b, unsigned long n) override { return (unsigned long)fwrite(b, 1, n, f_); }
    long Seek(long offset, boo::SEEK_TYPE origin) override
    {
        fseek(f_,
              origin == boo::SEEK_TYPE_BEGIN ? offset
              : origin == boo::SEEK_TYPE_END ? -offset
                                             : offset,
              origin == boo::SEEK_TYPE_BEGIN ? SEEK_SET
              : origin == boo::SEEK_TYPE_END ? SEEK_END
                                             : SEEK_CUR);
        return ftell(f_);
    }

private:
    FILE* f_;
};

// A package folder holding one document: stage rcBack, one key frame with a
// red circle outline at the stage centre and the frame script given.
inline std::string MakePackage(const boo::TSRECT<float>& rcBack, const char* script = "")
{
    char pattern[] = "/tmp/velmora-shell-XXXXXX";
    const char* dir = mkdtemp(pattern);
    SHELL_CHECK(dir);
    const std::string path = dir;
    bla::BlaData* data = new bla::BlaData();
    data->fps = 30.0f;
    data->rcBack = rcBack;
    bla::SceneEntry* scene = new bla::SceneEntry();
    strcpy(scene->scene_.name, "main");
    bla::LayerEntry* layer = new bla::LayerEntry();
    bla::FrameEntry* frame = new bla::FrameEntry();
    frame->frame_.length = 1;
    frame->script_ = script;
    bla::SHAPE_CIRCLE circle;
    circle.x = rcBack.x + rcBack.width / 2;
    circle.y = rcBack.y + rcBack.height / 2;
    circle.radius = 10.0f;
    circle.color = 0xFFFF0000u;
    frame->shapes_.push_back(new bla::ShapeEntry(&circle));
    layer->frames_.push_back(frame);
    scene->layers_.push_back(layer);
    data->scenes_.push_back(scene);
    {
        DiskFile file(path + "/velmora.bla");
        SHELL_CHECK(file.ok());
        SHELL_CHECK(bla::SaveFile(&file, data, 0));
    }
    delete data;
    return path;
}

// Removes the package folder when the test body ends.
struct PackageDir {
    std::string path;
    explicit PackageDir(const std::string& p) : path(p) { }
    ~PackageDir() { testsupport::RemoveTree(path); }
};

// Services, a width x height pbuffer, paths and the first surface: the shell
// has started when this returns.
class Host {
public:
    Host(const std::string& package, int width, int height)
    {
        platform::InstallLinuxServices(platform::kSoundSilent);
        SHELL_CHECK(view_.Create(width, height));
        bridge::SetPaths("", package.c_str(), 0);
        platform::RegisterHostView(&view_);
        bridge::SurfaceCreated(width, height);
        SHELL_CHECK(Shell()->GetPlayer());
    }
    ~Host()
    {
        bridge::ResetTouches();
        Shell()->DestroyPlayer();
        platform::DetachGLView();
        view_.Destroy();
    }

    static GameShell* Shell() { return GameShell::GetInstance(); }
    static bla::TreeItemRoot* Root() { return Shell()->GetPlayer()->GetRoot(); }
    platform::EglView& View() { return view_; }

private:
    platform::EglView view_;
};

}  // namespace shelltest

namespace shelltest {

// Runs body in a child process; it passes when the child exits with 0.
inline void RunIsolated(const std::function<void()>& body)
{
    EXPECT_EXIT(
        {
            body();
            fflush(stdout);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace shelltest

#endif
