// The Java call-outs when no Java side is linked in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "JniHelper.h"

namespace {

// Checks what the call-outs do with no Java to reach: commands and message boxes become lines on
// standard error, and the language is taken from the LANG environment variable. A null command or
// null message prints nothing, while a null title prints as empty brackets.
TEST(CalloutsWithoutJava, CommandsAndMessagesAreShownOnStandardError)
{
    testing::internal::CaptureStderr();
    sendBlaCommand("buy:coins");
    sendBlaCommand(nullptr);
    showMessageBoxJNI(nullptr, "ignored");
    showMessageBoxJNI("Saved", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "command: buy:coins\nmessage box []: Saved\n");
}

TEST(CalloutsWithoutJava, LanguageComesFromTheLocale)
{
    const char* saved = std::getenv("LANG");
    const std::string restore = saved ? saved : "";
    const struct {
        const char* locale;
        const char* language;  // null: none
    } cases[] = {{"de_DE.UTF-8", "de"}, {"fr", "fr"},  {"C.UTF-8", nullptr},
                 {"POSIX", nullptr},    {"", nullptr}, {"_x", nullptr}};
    for (const auto& c : cases) {
        setenv("LANG", c.locale, 1);
        // The language is what stands before the underscore: de_DE.UTF-8 gives de, while _x leaves
        // nothing and so gives null.
        char* language = getCurrentLanguageJNI();
        if (c.language) {
            ASSERT_NE(language, nullptr) << c.locale;
            EXPECT_STREQ(language, c.language) << c.locale;
        } else {
            EXPECT_EQ(language, nullptr) << c.locale;
        }
        // The caller owns the returned array; delete[] accepts null, so one line serves both
        // branches.
        delete[] language;
    }
    unsetenv("LANG");
    EXPECT_EQ(getCurrentLanguageJNI(), nullptr);
    if (saved)
        setenv("LANG", restore.c_str(), 1);
}

}  // namespace
