#include "DocumentCheck.h"

#include "BlaBinary.h"
#include "BlaTypes.h"
#include "Context.h"

namespace velmora {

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
        return false;
    }
    return true;
}

}  // namespace velmora
