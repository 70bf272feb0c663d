#include "XmlFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tinyxml.h>

#include <cstring>
#include <memory>
#include <new>
#include <cstdint>

#include "Context.h"

namespace bla {
namespace xml {

namespace {

const size_t kPadding = 8;
const char kBom[] = "\xEF\xBB\xBF";

bool HasBom(const char* text)
{
    return std::strncmp(text, kBom, 3) == 0;
}

ParseResult CheckLimits(const char* scan, const ParseOptions& options)
{
    if (WithinParserLimits(scan, options.maxDepth, options.maxAttributes))
        return kParsed;
    // Tell the reasons apart only when there is one: callers answer a text
    // too deep for them differently from one that is merely odd.
    if (!WithinParserLimits(scan, INT_MAX, INT_MAX))
        return kOddReference;
    if (!WithinParserLimits(scan, options.maxDepth, INT_MAX))
        return kTooDeep;
    return kTooManyAttributes;
}

}  // namespace

ParseResult ParseText(const char* text, size_t length, TiXmlDocument& doc, const ParseOptions& options)
{
    // A text too large for the heap is a text that was not read, not the end
    // of the process.
    if (length > SIZE_MAX - kPadding)
        return kNotRead;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + kPadding]);
    if (!copy)
        return kNotRead;
    std::memset(copy.get() + length, 0, kPadding);
    if (length)
        std::memcpy(copy.get(), text, length);

    // The limits are checked on the text as the parser reads it: without the
    // byte order mark, which TinyXML only uses to detect UTF-8.
    const char* start = copy.get();
    const char* scan = HasBom(start) ? start + 3 : start;
    const ParseResult limits = CheckLimits(scan, options);
    if (limits != kParsed)
        return limits;

    // The setting is global in TinyXML; it is put back for its other users.
    const bool condensed = TiXmlBase::IsWhiteSpaceCondensed();
    TiXmlBase::SetCondenseWhiteSpace(!options.keepWhiteSpace);
    if (options.detectEncoding)
        doc.Parse(start, nullptr, TIXML_DEFAULT_ENCODING);
    else
        doc.Parse(scan, nullptr, TIXML_ENCODING_LEGACY);
    TiXmlBase::SetCondenseWhiteSpace(condensed);
    if (doc.Error())
        return kMalformed;
    return doc.RootElement() ? kParsed : kNoRoot;
}

ParseResult ParseFile(boo::IBaseFile* file, TiXmlDocument& doc, const ParseOptions& options)
{
    if (!file)
        return kNotRead;
    const unsigned long size = file->GetSize();
    if (size == static_cast<unsigned long>(-1) || size > kMaxXmlFileSize)
        return kNotRead;
    std::unique_ptr<char[]> text(new (std::nothrow) char[size ? size : 1]);
    if (!text || (size && file->Read(text.get(), size) != size))
        return kNotRead;
    return ParseText(text.get(), size, doc, options);
}

ParseResult ParseContextFile(const char* path, TiXmlDocument& doc, const ParseOptions& options)
{
    IContext* context = GetContext();
    if (!path || !context)
        return kNotRead;
    std::unique_ptr<boo::IBaseFile> file(context->OpenFile(path, boo::OPEN_TYPE_READ));
    return ParseFile(file.get(), doc, options);
}

bool ReadDeviceText(const char* path, std::string& text, unsigned long maxSize)
{
    if (!path)
        return false;
    // Not blocking on a named pipe a script or a package names.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long>(st.st_size) > maxSize) {
        close(fd);
        return false;
    }
    std::string raw(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < raw.size()) {
        const ssize_t n = read(fd, &raw[done], raw.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    if (done != raw.size())
        return false;

    text.clear();
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size() && raw[i] != '\0'; ++i) {
        if (raw[i] == '\r') {
            text.push_back('\n');
            if (i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
        } else {
            text.push_back(raw[i]);
        }
    }
    return true;
}

ParseResult ParseDeviceFile(const char* path, TiXmlDocument& doc, const ParseOptions& options)
{
    std::string text;
    if (!ReadDeviceText(path, text))
        return kNotRead;
    return ParseText(text.data(), text.size(), doc, options);
}

}  // namespace xml
}  // namespace bla
