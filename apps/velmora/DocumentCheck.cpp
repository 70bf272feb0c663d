#include "DocumentCheck.h"

#include <string>

#include "BlaBinary.h"
#include "BlaTypes.h"
#include "BlaXml.h"
#include "Context.h"

namespace velmora {

namespace {

// The text of a document in the XML form; empty for the binary form or a
// file that cannot be read.
std::string XmlText(bla::IContext* context, const char* name)
{
    boo::IBaseFile* file = context->OpenFile(name, boo::OPEN_TYPE_READ);
    if (!file)
        return std::string();
    const unsigned long size = file->GetSize();
    std::string text;
    if (size != static_cast<unsigned long>(-1)) {
        text.resize(size);
        if (size && file->Read(&text[0], size) != size)
            text.clear();
    }
    delete file;
    const bool binary = text.size() >= 8 && text.compare(4, 4, "1ALB") == 0;
    return binary ? std::string() : text;
}

// For a document in the XML form that does not parse, where and why; empty
// otherwise. The loader itself only tells success from failure.
std::string XmlProblem(bla::IContext* context, const char* name)
{
    const std::string text = XmlText(context, name);
    return text.empty() ? std::string() : bla::xml::DescribeParseError(text.c_str());
}

}  // namespace

bool CheckFirstDocument(const char* name, std::string& error)
{
    bla::IContext* context = bla::GetContext();
    if (!context) {
        error = "the game did not start";
        return false;
    }
    boo::IBaseFile* file = context->OpenFile(name, boo::OPEN_TYPE_READ);
    if (!file) {
        error = std::string("the package has no first document \"") + name + "\"";
        return false;
    }
    bla::BlaData* data = new bla::BlaData();
    const BOOL loaded = bla::LoadFile(file, data);
    delete data;
    delete file;
    if (!loaded) {
        error = std::string("the first document \"") + name + "\" cannot be loaded";
        const std::string why = XmlProblem(context, name);
        error += why.empty() ? " (a broken record, a symbol of an unknown type, an unknown shape type "
                               "or a missing import library)"
                             : ": XML " + why;
        return false;
    }
    return true;
}

std::vector<std::string> LintFirstDocument(const char* name)
{
    std::vector<std::string> lines;
    bla::IContext* context = bla::GetContext();
    const std::string text = context ? XmlText(context, name) : std::string();
    if (!text.empty())
        for (const std::string& note : bla::xml::LintDocument(text.c_str()))
            lines.push_back(std::string(name) + ": " + note);
    return lines;
}

}  // namespace velmora
