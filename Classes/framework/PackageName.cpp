#include "JniHelper.h"

#include <string>

namespace {

// A function-local object, so that a host may set the name from the
// constructor of another static object.
std::string& StoredPackageName()
{
    static std::string name;
    return name;
}

}  // namespace

extern "C" char* getPackageNameJNI()
{
    return &StoredPackageName()[0];
}

extern "C" void setPackageNameJNI(const char* name)
{
    StoredPackageName() = name ? name : "";
}
