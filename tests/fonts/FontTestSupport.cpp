/*
 * Supplies the font tests with content files, a running game context and label records. Tests
 * write fixtures or generated PNG pages into a ContentDir, and GameContext points ResourceFiles at
 * that folder before it starts the services and the context. The path is set through static calls,
 * so a second GameContext would redirect the first.
 */
#include "FontTestSupport.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "LinuxPlatform.h"
#include "MyContext.h"
#include "ResourceFiles.h"
#include "Screenshot.h"

namespace fonttest {

void ContentDir::CopyFixture(const std::string& fixture, const std::string& relative) const
{
    Write(relative, ReadFixture(fixture));
}

void ContentDir::WritePng(const std::string& relative, int width, int height,
                          const std::vector<unsigned int>& rgba) const
{
    platform::RgbaPicture picture;
    picture.width = width;
    picture.height = height;
    // Bytes go out from the highest down, in R, G, B, A order: 0x11223344 becomes 11, 22, 33, 44.
    for (unsigned int p : rgba) {
        picture.pixels.push_back(static_cast<unsigned char>(p >> 24));
        picture.pixels.push_back(static_cast<unsigned char>(p >> 16));
        picture.pixels.push_back(static_cast<unsigned char>(p >> 8));
        picture.pixels.push_back(static_cast<unsigned char>(p));
    }
    const std::string full = *this / relative;
    // The folders up to the last slash are created first, so relative may name new ones.
    testsupport::MakeDirs(full.substr(0, full.rfind('/')));
    if (!platform::WritePngFile(full.c_str(), picture))
        throw std::runtime_error("cannot write the page image");
}

std::string ReadFixture(const std::string& fixture)
{
    const std::string path = std::string(VELMORA_TEST_DATA) + "/fonts/fixtures/" + fixture;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("missing fixture " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

GameContext::GameContext(const ContentDir& dir)
{
    ResourceFiles::SetResourcePath(dir.Path().c_str(), 0);
    ResourceFiles::SetRelativePath("assets");
    platform::InstallLinuxServices();
    CMyContext::Initialize();
}

GameContext::~GameContext()
{
    // The context shuts down while the services and the content path are still in place.
    CMyContext::Shutdown();
    platform::UninstallLinuxServices();
    ResourceFiles::SetResourcePath("", 0);
}

Label::Label(const char* font, float cx, float cy, const std::string& text, DWORD align) : entry(&shape)
{
    // A name as long as the field fills it without a terminator, as a stored
    // record may.
    std::memset(shape.fontName, 0, sizeof(shape.fontName));
    std::memcpy(shape.fontName, font, std::min(std::strlen(font), sizeof(shape.fontName)));
    shape.cx = cx;
    shape.cy = cy;
    shape.textAlign = align;
    SetText(text);
}

void Label::SetText(const std::string& text)
{
    // The stored size counts the terminator: "A A" gives 4 bytes. Both the data and rawDataSize
    // are set here so that they agree.
    entry.rawData_.assign(text.begin(), text.end());
    entry.rawData_.push_back(0);
    shape.rawDataSize = DWORD(entry.rawData_.size());
}

}  // namespace fonttest
