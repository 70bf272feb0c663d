#ifndef BLATOOL_ATLAS_H
#define BLATOOL_ATLAS_H

#include <string>
#include <vector>

#include "Screenshot.h"

// "blatool atlas OUT.plist PNG... | DIR": packs images into texture-pack
// pages and their property list; argv[0] is the command name.
int AtlasCommand(int argc, char** argv);

namespace blatool {

// One image to place on a page, under its frame name.
struct AtlasImage {
    std::string name;
    platform::RgbaPicture picture;
};

struct AtlasOptions {
    int maxSize = 2048;
    int padding = 2;   // transparent pixels between frames
    int extrude = 1;   // edge pixels repeated around each frame
    bool trim = true;  // transparent margins cut off
};

// One placed frame, in the terms of the property list.
struct AtlasFrame {
    std::string name;
    int page = 0;
    int x = 0, y = 0, w = 0, h = 0;  // in the page
    int sourceX = 0, sourceY = 0;    // where the kept part lay in the image
    int sourceW = 0, sourceH = 0;    // the whole image
};

struct AtlasResult {
    std::vector<platform::RgbaPicture> pages;
    std::vector<AtlasFrame> frames;  // in input order
};

// Trims, places and draws the images onto pages; false with a reason.
bool BuildAtlas(const std::vector<AtlasImage>& images, const AtlasOptions& options, AtlasResult& result,
                std::string& error);

// The property list of the pages: one "dict" per page with its frames and
// metadata, as the texture-pack reader walks them.
std::string AtlasPropertyList(const AtlasResult& result, const std::vector<std::string>& pageFiles);

// Adds (or updates) the pack's line in a pack list, creating the list when
// it does not exist yet.
bool AddToPackList(const std::string& listPath, const std::string& packFile, const std::string& root,
                   std::string& error);

}  // namespace blatool

#endif
