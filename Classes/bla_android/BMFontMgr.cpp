#include "BMFontMgr.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>

#include "XmlFile.h"
#include "Context.h"
#include "PlatformServices.h"

namespace {

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Matches text against a format of literal characters, %d and %s with the
// rules of sscanf: a blank in the format matches any run of white space
// (also none), %d and %s skip leading white space, %s takes the next word.
// Returns how many values were read. Numbers beyond the range of INT32 are
// clamped instead of being undefined, and a word has no length limit.
int ScanRecord(const char* text, const char* format, INT32* ints, int maxInts, std::string* word = nullptr)
{
    int count = 0, intCount = 0;
    const char* t = text;
    for (const char* f = format; *f; ++f) {
        if (f[0] == '%' && (f[1] == 'd' || f[1] == 's')) {
            ++f;
            while (IsSpace(*t))
                ++t;
            if (*f == 's') {
                const char* begin = t;
                while (*t && !IsSpace(*t))
                    ++t;
                if (t == begin)
                    return count;
                if (word)
                    word->assign(begin, t);
                ++count;
                continue;
            }
            bool negative = false;
            if (*t == '+' || *t == '-') {
                negative = *t == '-';
                ++t;
            }
            if (!std::isdigit(static_cast<unsigned char>(*t)))
                return count;
            long long value = 0;
            for (; std::isdigit(static_cast<unsigned char>(*t)); ++t)
                if (value <= INT_MAX)
                    value = value * 10 + (*t - '0');
            if (negative)
                value = -value;
            if (value > INT_MAX)
                value = INT_MAX;
            if (value < INT_MIN)
                value = INT_MIN;
            if (intCount < maxInts)
                ints[intCount++] = static_cast<INT32>(value);
            ++count;
        } else if (IsSpace(*f)) {
            while (IsSpace(*t))
                ++t;
        } else {
            if (*t != *f)
                return count;
            ++t;
        }
    }
    return count;
}

bool StartsWith(const char* line, const char* prefix)
{
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

std::string FontPath(const char* dir, const char* name)
{
    bla::IContext* context = bla::GetContext();
    const std::string resourcePath = context ? context->GetResourcePath() : std::string();
    return resourcePath + "/" + (dir ? dir : "") + "/" + (name ? name : "") + ".fnt";
}

boo::IBaseFile* OpenFont(const char* dir, const char* name)
{
    bla::IContext* context = bla::GetContext();
    if (!context || !TextureMgr::Exists())
        return nullptr;
    return context->OpenFile(FontPath(dir, name).c_str(), boo::OPEN_TYPE_READ);
}

// One text record: false when a record of a known kind is malformed.
bool ReadTextRecord(BMFont* font, const char* line)
{
    if (StartsWith(line, "common ")) {
        INT32 v[5];
        if (ScanRecord(line, "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=%d\n", v, 5) < 5)
            return false;
        font->lineHeight = v[0];
        font->base = v[1];
        font->scaleW = v[2];
        font->scaleH = v[3];
        font->pages = v[4];
    } else if (StartsWith(line, "info ")) {
        const char* outline = std::strstr(line, "outline");
        INT32 v = 0;
        if (!outline || ScanRecord(outline, "outline=%d\n", &v, 1) < 1)
            return false;
        font->outline = v;
    } else if (StartsWith(line, "char ")) {
        INT32 v[9];
        if (ScanRecord(line,
                       "char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d "
                       "page=%d \n",
                       v, 9) < 9)
            return false;
        BMFont::BMChar& c = font->m_mapChar[static_cast<wchar_t>(v[0])];
        c.x = v[1];
        c.y = v[2];
        c.width = v[3];
        c.height = v[4];
        c.xoffset = v[5];
        c.yoffset = v[6];
        c.xadvance = v[7];
        c.page = v[8];
    } else if (StartsWith(line, "page id")) {
        INT32 id = 0;
        std::string file;
        if (ScanRecord(line, "page id=%d file=\"%s\"\n", &id, 1, &file) < 2)
            return false;
        // The word runs to the next blank and so takes the closing quote.
        if (!file.empty() && file[file.size() - 1] == '"')
            file.erase(file.size() - 1);
        if (font->m_vPage.size() >= BMFontMgr::kMaxPages)
            return false;
        font->AddPage(file.c_str());
    }
    // Other records (chars and kernings counts, kerning pairs) are not used.
    return true;
}

// An integer attribute; a missing or non-numeric one leaves value as it is.
void ReadIntAttribute(const TiXmlElement* element, const char* name, INT32& value)
{
    const char* text = element->Attribute(name);
    INT32 v = 0;
    if (text && ScanRecord(text, "%d", &v, 1) == 1)
        value = v;
}

}  // namespace

BMFontMgr::~BMFontMgr()
{
    for (size_t i = 0; i < m_vFont.size(); ++i)
        delete m_vFont[i].second;
    m_vFont.clear();
}

BMFont* BMFontMgr::GetFont(const char* name)
{
    if (!name)
        return nullptr;
    for (size_t i = 0; i < m_vFont.size(); ++i)
        if (m_vFont[i].first == name)
            return m_vFont[i].second;
    BMFont* font = ReadFont("media/font", name);
    if (font)
        m_vFont.push_back(std::make_pair(std::string(name), font));
    // Without the font, or with one of no characters, a label draws nothing,
    // which a game cannot tell from an empty text.
    if ((!font || font->m_mapChar.empty()) &&
        std::find(m_vReported.begin(), m_vReported.end(), name) == m_vReported.end()) {
        m_vReported.push_back(name);
        if (font)
            platform::LogPrintPriority(platform::kLogWarn, "BMFontMgr",
                                       "font \"%s\": media/font/%s.fnt describes no characters (an empty file, or "
                                       "neither the text nor the XML form of a font); labels using it draw nothing",
                                       name, name);
        else
            platform::LogPrintPriority(platform::kLogWarn, "BMFontMgr",
                                       "font \"%s\": media/font/%s.fnt is missing or broken; labels "
                                       "using it draw nothing",
                                       name, name);
    }
    return font;
}

BMFont* BMFontMgr::ReadFont(const char* dir, const char* name)
{
    std::unique_ptr<boo::IBaseFile> file(OpenFont(dir, name));
    if (!file)
        return nullptr;
    // An empty file has an empty first line and no records: an empty font.
    char line[kLineBuffer];
    if (!file->GetLine(line, sizeof(line)))
        line[0] = '\0';
    if (std::strstr(line, "<?xml")) {
        file.reset();
        return ReadFontXML(dir, name);
    }
    // The first line is the info record in the usual layout; it is skipped,
    // so a text font keeps outline 0.
    std::unique_ptr<BMFont> font(new BMFont());
    while (file->GetLine(line, sizeof(line)))
        if (!ReadTextRecord(font.get(), line))
            return nullptr;
    return font.release();
}

BMFont* BMFontMgr::ReadFontXML(const char* dir, const char* name)
{
    std::unique_ptr<boo::IBaseFile> file(OpenFont(dir, name));
    if (!file)
        return nullptr;
    TiXmlDocument doc;
    if (bla::xml::ParseFile(file.get(), doc, bla::xml::ParseOptions()) != bla::xml::kParsed)
        return nullptr;
    const TiXmlElement* root = doc.RootElement();

    const TiXmlElement* common = root->FirstChildElement("common");
    const TiXmlElement* info = root->FirstChildElement("info");
    const TiXmlElement* pageList = root->FirstChildElement("pages");
    const TiXmlElement* charList = root->FirstChildElement("chars");
    if (!common || !info || !pageList || !charList)
        return nullptr;

    std::unique_ptr<BMFont> font(new BMFont());
    ReadIntAttribute(common, "lineHeight", font->lineHeight);
    ReadIntAttribute(common, "base", font->base);
    ReadIntAttribute(common, "scaleW", font->scaleW);
    ReadIntAttribute(common, "scaleH", font->scaleH);
    ReadIntAttribute(common, "pages", font->pages);
    ReadIntAttribute(info, "outline", font->outline);

    for (const TiXmlElement* page = pageList->FirstChildElement("page"); page;
         page = page->NextSiblingElement("page")) {
        const char* fileName = page->Attribute("file");
        // A page without an image would shift every later page's index.
        if (!fileName || font->m_vPage.size() >= kMaxPages)
            return nullptr;
        font->AddPage(fileName);
    }

    // A missing attribute keeps the previous glyph's value, as the fields are
    // read into one record that is stored after each element.
    BMFont::BMChar c;
    INT32 id = 0;
    for (const TiXmlElement* ch = charList->FirstChildElement("char"); ch; ch = ch->NextSiblingElement("char")) {
        ReadIntAttribute(ch, "id", id);
        ReadIntAttribute(ch, "x", c.x);
        ReadIntAttribute(ch, "y", c.y);
        ReadIntAttribute(ch, "width", c.width);
        ReadIntAttribute(ch, "height", c.height);
        ReadIntAttribute(ch, "xoffset", c.xoffset);
        ReadIntAttribute(ch, "yoffset", c.yoffset);
        ReadIntAttribute(ch, "xadvance", c.xadvance);
        ReadIntAttribute(ch, "page", c.page);
        font->m_mapChar[static_cast<wchar_t>(id)] = c;
    }
    return font.release();
}
