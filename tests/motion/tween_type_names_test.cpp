// The names of the motionTweenType values that `velmora --api` and the
// documentation use: each easing name stands at the index of that very
// function in the table files store indexes of.
#include <gtest/gtest.h>

#include <string>

#include "Easing.h"
#include "MotionTween.h"

namespace {

using namespace boo::math;

TEST(TweenTypeNamesTest, EachNameIsTheEasingFunctionAtItsIndex)
{
    const struct {
        const char* name;
        EaseFunction function;
    } functions[] = {
        {"LinearEaseIn", LinearEaseIn},       {"QuadEaseIn", QuadEaseIn},           {"QuadEaseOut", QuadEaseOut},
        {"QuadEaseInOut", QuadEaseInOut},     {"CubicEaseIn", CubicEaseIn},         {"CubicEaseOut", CubicEaseOut},
        {"CubicEaseInOut", CubicEaseInOut},   {"QuartEaseIn", QuartEaseIn},         {"QuartEaseOut", QuartEaseOut},
        {"QuartEaseInOut", QuartEaseInOut},   {"QuintEaseIn", QuintEaseIn},         {"QuintEaseOut", QuintEaseOut},
        {"QuintEaseInOut", QuintEaseInOut},   {"SineEaseIn", SineEaseIn},           {"SineEaseOut", SineEaseOut},
        {"SineEaseInOut", SineEaseInOut},     {"ExpoEaseIn", ExpoEaseIn},           {"ExpoEaseOut", ExpoEaseOut},
        {"ExpoEaseInOut", ExpoEaseInOut},     {"CircEaseIn", CircEaseIn},           {"CircEaseOut", CircEaseOut},
        {"CircEaseInOut", CircEaseInOut},     {"ElasticEaseIn", ElasticEaseIn},     {"ElasticEaseOut", ElasticEaseOut},
        {"ElasticEaseInOut", ElasticEaseInOut}, {"BounceEaseIn", BounceEaseIn},     {"BounceEaseOut", BounceEaseOut},
        {"BounceEaseInOut", BounceEaseInOut}, {"BackEaseIn", BackEaseIn},           {"BackEaseOut", BackEaseOut},
        {"BackEaseInOut", BackEaseInOut},
    };
    int named = 0;
    bool seen[kEaseFunctionCount] = {};
    for (const bla::MotionTweenType* type = bla::kMotionTweenTypes; type->name; ++type, ++named) {
        ASSERT_GE(type->value, 0) << type->name;
        ASSERT_LT(type->value, kEaseFunctionCount) << type->name;
        EXPECT_FALSE(seen[type->value]) << type->name << ": value " << type->value << " named twice";
        seen[type->value] = true;
        const std::string name = type->name;
        if (name == "none" || name == "path") {
            EXPECT_EQ(name == "none" ? 0 : 2, type->value);
            EXPECT_EQ(nullptr, easeFunctions_[type->value]) << name;
            continue;
        }
        EaseFunction expected = nullptr;
        for (const auto& f : functions) {
            if (name == f.name)
                expected = f.function;
        }
        ASSERT_NE(nullptr, expected) << name << " is no easing function";
        EXPECT_EQ(expected, easeFunctions_[type->value]) << name << " at " << type->value;
    }
    EXPECT_EQ(kEaseFunctionCount, named);
}

}  // namespace
