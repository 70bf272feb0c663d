#include "TexturePack.h"

#include <tinyxml.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

#include "BaseFile.h"
#include "Context.h"
#include "PlatformServices.h"
#include "XmlFile.h"

namespace {

enum { kPathBuffer = 260 };

// Reads a whole file through the context and parses it. Fails on a missing
// file, a short read, text beyond the parser limits, an XML error or a
// document without root element.
bool LoadXml(const char* path, TiXmlDocument& doc)
{
    return bla::xml::ParseContextFile(path, doc, bla::xml::ParseOptions()) == bla::xml::kParsed;
}

// Matches text against a format made of literal characters and %d, with the
// rules of sscanf: whitespace in the format matches any run of whitespace, %d
// skips leading whitespace. Returns how many numbers were read. Out-of-range
// numbers are clamped instead of being undefined.
int ScanInts(const char* text, const char* format, INT32* out, int maxCount)
{
    int count = 0;
    const char* t = text;
    for (const char* f = format; *f; ++f) {
        if (f[0] == '%' && f[1] == 'd') {
            ++f;
            while (std::isspace(static_cast<unsigned char>(*t)))
                ++t;
            bool negative = false;
            if (*t == '+' || *t == '-') {
                negative = *t == '-';
                ++t;
            }
            if (!std::isdigit(static_cast<unsigned char>(*t)))
                return count;
            long long value = 0;
            while (std::isdigit(static_cast<unsigned char>(*t))) {
                if (value < 0x100000000LL)
                    value = value * 10 + (*t - '0');
                ++t;
            }
            if (negative)
                value = -value;
            if (value > INT_MAX)
                value = INT_MAX;
            if (value < INT_MIN)
                value = INT_MIN;
            if (count < maxCount)
                out[count] = static_cast<INT32>(value);
            ++count;
        } else if (std::isspace(static_cast<unsigned char>(*f))) {
            while (std::isspace(static_cast<unsigned char>(*t)))
                ++t;
        } else {
            if (*t != *f)
                return count;
            ++t;
        }
    }
    return count;
}

// The text of the element that follows the first "key" child whose text is
// name; null when there is none or it has no text.
const char* LookupValue(const TiXmlElement* dict, const char* name)
{
    for (const TiXmlElement* key = dict->FirstChildElement("key"); key; key = key->NextSiblingElement("key")) {
        const char* text = key->GetText();
        if (!text || std::strcmp(text, name) != 0)
            continue;
        const TiXmlElement* value = key->NextSiblingElement();
        return value ? value->GetText() : nullptr;
    }
    return nullptr;
}

bool ReadRect(const TiXmlElement* dict, const char* name, TexturePack::RECT& rect)
{
    const char* text = LookupValue(dict, name);
    INT32 v[4];
    if (!text || ScanInts(text, "{{%d,%d},{%d,%d}}", v, 4) < 4)
        return false;
    rect.x = v[0];
    rect.y = v[1];
    rect.w = v[2];
    rect.h = v[3];
    return true;
}

bool ReadPair(const TiXmlElement* dict, const char* name, INT32& a, INT32& b)
{
    const char* text = LookupValue(dict, name);
    INT32 v[2];
    if (!text || ScanInts(text, "{%d,%d}", v, 2) < 2)
        return false;
    a = v[0];
    b = v[1];
    return true;
}

// On failure why says which frame is bad.
bool ReadFrames(const TiXmlElement* frames, std::vector<TexturePack::FRAME>& out, std::string& why)
{
    for (const TiXmlElement* key = frames->FirstChildElement("key"); key; key = key->NextSiblingElement("key")) {
        const char* name = key->GetText();
        why = std::string("frame \"") + (name ? name : "") + "\"";
        if (!name) {
            why = "a frame without a name";
            return false;
        }
        const TiXmlElement* dict = key->NextSiblingElement("dict");
        if (!dict) {
            why += " has no dict";
            return false;
        }
        TexturePack::FRAME frame = TexturePack::FRAME();
        frame.name = name;
        if (!ReadRect(dict, "frame", frame.rcFrame) || !ReadPair(dict, "offset", frame.ptOffset.x, frame.ptOffset.y) ||
            !ReadRect(dict, "sourceColorRect", frame.rcSourceColor) ||
            !ReadPair(dict, "sourceSize", frame.szSource.w, frame.szSource.h)) {
            why += " lacks one of frame {{x,y},{w,h}}, offset {x,y}, sourceColorRect {{x,y},{w,h}} and "
                   "sourceSize {w,h}";
            return false;
        }
        out.push_back(frame);
    }
    return true;
}

bool ReadMetadata(const TiXmlElement* metadata, TexturePack::ENTRY& entry)
{
    const char* fileName = LookupValue(metadata, "textureFileName");
    if (!fileName)
        return false;
    if (!ReadPair(metadata, "size", entry.width, entry.height))
        return false;
    entry.textureFileName = fileName;
    return true;
}

// Larger than any texture a GL implementation takes, and small enough that
// sums and differences of two coordinates stay far from the int range.
const long long kMaxCoordinate = 1 << 24;

bool InRange(long long v, long long low, long long high)
{
    return v >= low && v <= high;
}

// The frame rectangle lies on the declared page (or, for a pack that declares
// none, within the coordinate range), and the trimming data is plausible.
bool FitsPage(const TexturePack::FRAME& f, INT32 pageW, INT32 pageH)
{
    const long long w = pageW > 0 ? pageW : kMaxCoordinate;
    const long long h = pageH > 0 ? pageH : kMaxCoordinate;
    if (!InRange(w, 0, kMaxCoordinate) || !InRange(h, 0, kMaxCoordinate))
        return false;
    const long long x0 = f.rcFrame.x, y0 = f.rcFrame.y, fw = f.rcFrame.w, fh = f.rcFrame.h;
    if (x0 < 0 || y0 < 0 || fw < 0 || fh < 0 || x0 + fw > w || y0 + fh > h)
        return false;
    const long long sx = f.rcSourceColor.x, sy = f.rcSourceColor.y;
    const long long sw = f.rcSourceColor.w, sh = f.rcSourceColor.h;
    return InRange(sx, -kMaxCoordinate, kMaxCoordinate) && InRange(sy, -kMaxCoordinate, kMaxCoordinate) &&
           InRange(sw, 0, kMaxCoordinate) && InRange(sh, 0, kMaxCoordinate) &&
           InRange(f.szSource.w, 0, kMaxCoordinate) && InRange(f.szSource.h, 0, kMaxCoordinate) &&
           InRange(f.ptOffset.x, -kMaxCoordinate, kMaxCoordinate) &&
           InRange(f.ptOffset.y, -kMaxCoordinate, kMaxCoordinate);
}

}  // namespace

BOOL TexturePack::AddPackList(const char* path)
{
    TiXmlDocument doc;
    if (!LoadXml(path, doc))
        return FALSE;
    bla::IContext* context = bla::GetContext();
    const std::string resourcePath = context->GetResourcePath();
    for (const TiXmlElement* list = doc.RootElement()->FirstChildElement("list"); list;
         list = list->NextSiblingElement("list")) {
        const char* fileName = list->Attribute("fileName");
        const char* root = list->Attribute("root");
        if (!fileName || !root)
            continue;
        char packPath[kPathBuffer];
        const int n =
            std::snprintf(packPath, sizeof(packPath), "%s/media/imagepack/%s", resourcePath.c_str(), fileName);
        // A name that does not fit the path buffer is skipped, not cut: a cut
        // path could name another file.
        if (n < 0 || n >= kPathBuffer)
            continue;
        AddPack(packPath, root);
    }
    return TRUE;
}

namespace {

// A pack with a bad part is left out whole, and images it would have served
// then look for their own files; that is said once, when the pack is read.
BOOL Refuse(const char* path, const std::string& why)
{
    platform::LogPrintPriority(platform::kLogWarn, "TexturePack", "%s: %s; the whole pack is left out", path,
                               why.c_str());
    return FALSE;
}

}  // namespace

BOOL TexturePack::AddPack(const char* path, const char* root)
{
    TiXmlDocument doc;
    if (!LoadXml(path, doc))
        return Refuse(path, "it is missing, or not an XML property list");
    for (const TiXmlElement* dict = doc.RootElement()->FirstChildElement("dict"); dict;
         dict = dict->NextSiblingElement("dict")) {
        ENTRY entry;
        entry.path = path;
        entry.root = root ? root : "";
        entry.width = 0;
        entry.height = 0;
        bool hasMetadata = false;
        for (const TiXmlElement* key = dict->FirstChildElement("key"); key; key = key->NextSiblingElement("key")) {
            const char* text = key->GetText();
            if (!text)
                continue;
            if (std::strcmp(text, "frames") == 0) {
                const TiXmlElement* frames = key->NextSiblingElement();
                std::string why;
                if (frames && !ReadFrames(frames, entry.frames, why))
                    return Refuse(path, why);
            } else if (std::strcmp(text, "metadata") == 0) {
                const TiXmlElement* metadata = key->NextSiblingElement();
                if (!metadata || !ReadMetadata(metadata, entry))
                    return Refuse(path, "its metadata lacks textureFileName or size {w,h}");
                hasMetadata = true;
            }
        }
        if (!hasMetadata && !entry.frames.empty())
            platform::LogPrintPriority(platform::kLogWarn, "TexturePack",
                                       "%s has no metadata (textureFileName, size): its frames name no texture", path);
        // The renderer adds and subtracts these numbers in int; a frame that
        // does not lie on its page is left out here, so none of that can
        // overflow, and the name is drawn from its own file instead.
        std::vector<FRAME> kept;
        kept.reserve(entry.frames.size());
        for (FRAME& frame : entry.frames) {
            if (!FitsPage(frame, entry.width, entry.height)) {
                platform::LogPrintPriority(platform::kLogWarn, "TexturePack",
                                           "pack %s: frame %s lies outside its %dx%d page; it is left out", path,
                                           frame.name.c_str(), int(entry.width), int(entry.height));
                continue;
            }
            frame.szTexture.w = entry.width;
            frame.szTexture.h = entry.height;
            kept.push_back(std::move(frame));
        }
        entry.frames.swap(kept);
        m_vEntry.push_back(std::move(entry));
    }
    return TRUE;
}

TexturePack::FrameRef TexturePack::GetFrame(const char* name) const
{
    if (!name)
        return FrameRef(nullptr, nullptr);
    const size_t length = std::strlen(name);
    for (const ENTRY& entry : m_vEntry) {
        const size_t rootLength = entry.root.size();
        if (rootLength > length || std::memcmp(name, entry.root.data(), rootLength) != 0)
            continue;
        const char* rest = name + rootLength;
        for (const FRAME& frame : entry.frames)
            if (frame.name == rest)
                return FrameRef(&entry, &frame);
    }
    return FrameRef(nullptr, nullptr);
}
