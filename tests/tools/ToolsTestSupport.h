#ifndef TOOLS_TEST_SUPPORT_H
#define TOOLS_TEST_SUPPORT_H

// The authoring tools run as their users run them: blatool and velmora as
// processes on scratch folders, pictures read back as RGBA.
#include <string>
#include <vector>

#include "Screenshot.h"
#include "TestFiles.h"
#include "TestPrograms.h"

namespace tools_test {

extern const std::string kBlatool;
extern const std::string kVelmora;
extern const std::string kDejaVu;  // a font from a Debian package

using testprog::Outcome;

// A scratch folder of the tools' tests, removed with everything in it.
class Scratch : public testsupport::ScratchDir {
public:
    Scratch() : ScratchDir("tools") { }
};

// Runs program with the arguments, each passed as one word, capturing both
// streams (under the sanitizers with the scene tests' leak options).
Outcome Exec(const std::string& program, const std::vector<std::string>& args, const std::string& scratch);
Outcome Blatool(const std::vector<std::string>& args, const std::string& scratch);

inline std::string ReadFile(const std::string& path)
{
    return testsupport::ReadAll(path);
}
inline void WriteFile(const std::string& path, const std::string& bytes)
{
    testsupport::WriteFile(path, bytes);
}
bool Exists(const std::string& path);
std::vector<std::string> Lines(const std::string& text);

platform::RgbaPicture Picture(int width, int height, unsigned rgba);
void Fill(platform::RgbaPicture& p, int x, int y, int w, int h, unsigned rgba);
unsigned PixelAt(const platform::RgbaPicture& p, int x, int y);  // 0xRRGGBBAA
platform::RgbaPicture ReadPng(const std::string& path);

// The smallest rectangle of pixels that differ from the colour by more than
// the tolerance in some channel; width 0 when there is none.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};
Box InkBox(const platform::RgbaPicture& p, unsigned background, int tolerance, int x0 = 0, int y0 = 0, int x1 = -1,
           int y1 = -1);

// A document in the binary form that draws each named image of media/image
// once, at the given positions, on a white stage of the given size.
struct Placed {
    std::string fileName;
    float x, y;
};
bool WriteImageDocument(const std::string& path, float width, float height, const std::vector<Placed>& images);

}  // namespace tools_test

#endif
