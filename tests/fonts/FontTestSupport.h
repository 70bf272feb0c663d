#ifndef FONT_TEST_SUPPORT_H
#define FONT_TEST_SUPPORT_H

// The font tests run against the game's own context over a scratch content
// folder: fonts and page images are written there, then read back through
// the package file access exactly as the game reads them.
#include <string>
#include <vector>

#include "BlaTypes.h"
#include "TestFiles.h"

namespace fonttest {

// A scratch content folder below the build tree, removed with the object.
class ContentDir : public testsupport::ScratchDir {
public:
    explicit ContentDir(const char* name) : ScratchDir(name) { }
    // Copies a file of tests/fonts/fixtures to relative.
    void CopyFixture(const std::string& fixture, const std::string& relative) const;
    // An RGBA page image, pixels as 0xRRGGBBAA top-left first.
    void WritePng(const std::string& relative, int width, int height, const std::vector<unsigned int>& rgba) const;
};

std::string ReadFixture(const std::string& fixture);

// Makes the folder the package content and installs the game's context (with
// its texture and font managers) and the Linux services; undone in reverse.
class GameContext {
public:
    explicit GameContext(const ContentDir& dir);
    ~GameContext();
};

// A label record with its text as raw data (with the terminator).
struct Label {
    bla::SHAPE_LABEL shape;
    bla::ShapeEntryRef entry;

    Label(const char* font, float cx, float cy, const std::string& text, DWORD align = 0);
    void SetText(const std::string& text);
};

}  // namespace fonttest

#endif
