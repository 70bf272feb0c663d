// The names of the motionTweenType values, which the XML form reads and
// `velmora --api` and the documentation use: each easing name stands at the
// index of that very function in the table files store indexes of.
#include <gtest/gtest.h>

#include <string>

#include "Easing.h"
#include "XmlNames.h"

namespace {

using namespace boo::math;

// Walks the shipped table by index and checks name to index, index to name, and name to function.
// Two indices sharing one name would also fail, since the name can lead back to only one of them.
TEST(TweenTypeNamesTest, EachNameIsTheEasingFunctionAtItsIndex)
{
    // Searched by name, so the order of the rows does not matter. "none" and "path" have no row
    // because their entries in the table hold no function.
    const struct {
        const char* name;
        EaseFunction function;
    } functions[] = {
        {"LinearEaseIn", LinearEaseIn},         {"QuadEaseIn", QuadEaseIn},       {"QuadEaseOut", QuadEaseOut},
        {"QuadEaseInOut", QuadEaseInOut},       {"CubicEaseIn", CubicEaseIn},     {"CubicEaseOut", CubicEaseOut},
        {"CubicEaseInOut", CubicEaseInOut},     {"QuartEaseIn", QuartEaseIn},     {"QuartEaseOut", QuartEaseOut},
        {"QuartEaseInOut", QuartEaseInOut},     {"QuintEaseIn", QuintEaseIn},     {"QuintEaseOut", QuintEaseOut},
        {"QuintEaseInOut", QuintEaseInOut},     {"SineEaseIn", SineEaseIn},       {"SineEaseOut", SineEaseOut},
        {"SineEaseInOut", SineEaseInOut},       {"ExpoEaseIn", ExpoEaseIn},       {"ExpoEaseOut", ExpoEaseOut},
        {"ExpoEaseInOut", ExpoEaseInOut},       {"CircEaseIn", CircEaseIn},       {"CircEaseOut", CircEaseOut},
        {"CircEaseInOut", CircEaseInOut},       {"ElasticEaseIn", ElasticEaseIn}, {"ElasticEaseOut", ElasticEaseOut},
        {"ElasticEaseInOut", ElasticEaseInOut}, {"BounceEaseIn", BounceEaseIn},   {"BounceEaseOut", BounceEaseOut},
        {"BounceEaseInOut", BounceEaseInOut},   {"BackEaseIn", BackEaseIn},       {"BackEaseOut", BackEaseOut},
        {"BackEaseInOut", BackEaseInOut},
    };
    int named = 0;
    for (INT32 type = 0; type < kEaseFunctionCount; ++type) {
        const char* typeName = bla::xml::TweenTypeName(type);
        // Stops the test here because building a std::string from a null pointer is undefined.
        ASSERT_NE(nullptr, typeName) << type;
        ++named;
        const std::string name = typeName;
        // No valid index is -1, so a lookup that returns true without writing its result still
        // fails the comparison below.
        INT32 back = -1;
        EXPECT_TRUE(bla::xml::TweenTypeFromName(typeName, back)) << name;
        EXPECT_EQ(type, back) << name;
        // These two names are tied to fixed indices, 0 and 2, and must have a null function there,
        // so the search below is skipped for them.
        if (name == "none" || name == "path") {
            EXPECT_EQ(name == "none" ? 0 : 2, type);
            EXPECT_EQ(nullptr, easeFunctions_[type]) << name;
            continue;
        }
        EaseFunction expected = nullptr;
        for (const auto& f : functions) {
            if (name == f.name)
                expected = f.function;
        }
        // Without this stop, a misspelt name would leave expected null and would then match a null
        // table entry.
        ASSERT_NE(nullptr, expected) << name << " is no easing function";
        EXPECT_EQ(expected, easeFunctions_[type]) << name << " at " << type;
    }
    // The first index past the end must give null, not a read beyond the names.
    EXPECT_EQ(nullptr, bla::xml::TweenTypeName(kEaseFunctionCount));
    EXPECT_EQ(kEaseFunctionCount, named);
}

}  // namespace
