#ifndef TEXTURE_PACK_H
#define TEXTURE_PACK_H

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "BooTypes.h"

// The texture packs (atlases) listed at start-up: property-list files as the
// common sprite-sheet packers write them. Answers which frame of which pack a
// texture name is.
class TexturePack {
public:
    struct RECT {
        INT32 x, y, w, h;
    };
    struct POINT {
        INT32 x, y;
    };
    struct SIZE {
        INT32 w, h;
    };

    struct FRAME {
        std::string name;    // the frame's key in the pack
        RECT rcFrame;        // where the frame lies in the atlas
        RECT rcSourceColor;  // where the trimmed content lies in the untrimmed image
        POINT ptOffset;      // stored, not used for drawing
        SIZE szSource;       // the untrimmed image
        SIZE szTexture;      // the atlas size the pack declares
    };

    struct ENTRY {
        std::string path;             // the pack file, as passed to AddPack
        std::string root;             // prefix under which its frames are named
        std::string textureFileName;  // the atlas image, from the metadata
        INT32 width, height;          // declared atlas size; 0 without metadata
        std::vector<FRAME> frames;
    };

    typedef std::pair<const ENTRY*, const FRAME*> FrameRef;

    // Reads a pack list and every pack it names; FALSE when the list itself
    // cannot be read.
    BOOL AddPackList(const char* path);
    // Reads one pack; FALSE when it cannot be read or is malformed. Entries
    // already taken from earlier dictionaries of the same file stay.
    BOOL AddPack(const char* path, const char* root);
    // (null, null) when name is no frame.
    FrameRef GetFrame(const char* name) const;

    // A deque, so that entries and their frames keep their addresses while
    // packs are added: texture entries and image symbols point at frames.
    std::deque<ENTRY> m_vEntry;
};

#endif
