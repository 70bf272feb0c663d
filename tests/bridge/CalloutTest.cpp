// The Java call-outs against the stand-in VM: which class, method and
// signature each one reaches, with which arguments, and what happens when the
// thread, the class or the method is missing or the Java method throws.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "BridgeTestSupport.h"
#include "FakeJava.h"
#include "JniBridge.h"
#include "JniHelper.h"

namespace {

using fakejava::Call;
using fakejava::FakeJava;

// Points the bridge's global VM and log at members of the fixture. GoogleTest builds a new fixture
// for each test, so call counts and arranged failures start afresh.
class CalloutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        jnibridge::SetJavaVM(java.vm());
        platform::SetLog(&log);
    }
    void TearDown() override
    {
        // The globals are cleared before the fixture's members are destroyed; otherwise they would
        // point at a dead log and VM.
        platform::SetLog(nullptr);
        jnibridge::SetJavaVM(nullptr);
        // Whatever happened, the call-out leaves the VM as it found it.
        EXPECT_EQ(0, java.liveLocalRefs) << "local references left behind";
        EXPECT_FALSE(java.pending) << "a Java exception was left pending";
        EXPECT_EQ(0, java.callsWhilePending) << "JNI used while an exception was pending";
    }

    FakeJava java;
    bridgetest::CaptureLog log;
};

// One row of the table: invoke is a plain function pointer without parameters, so each call-out
// needs a small wrapper that fixes its arguments.
struct CalloutCase {
    const char* name;
    void (*invoke)();
    Call expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const CalloutCase& callout, std::ostream* os)
{
    *os << callout.name;
}

void SendCommand()
{
    sendBlaCommand("nextLevel");
}
void ShowBox()
{
    showMessageBoxJNI("Saved", "Game");
}
void ShowUntitledBox()
{
    showMessageBoxJNI("Saved", nullptr);
}
void OpenKeyboard()
{
    setKeyboardStateJNI(true);
}
void CloseKeyboard()
{
    setKeyboardStateJNI(false);
}
void EnableAccelerometer()
{
    enableAelerometerJNI();
}
void DisableAccelerometer()
{
    disableAelerometerJNI();
}

// The native message box takes the text first and the title second, while Java takes the title
// first: ("Saved", "Game") is expected as {"Game", "Saved"}. A null title is expected as an empty
// string. The names become test name suffixes, so they must be unique and use only letters, digits
// and underscores.
const CalloutCase kCallouts[] = {
    {"command", SendCommand, {fakejava::kGameActivity, "onBlaCommand", "(Ljava/lang/String;)V", {"nextLevel"}}},
    {"message_box_title_first",
     ShowBox,
     {fakejava::kActivityBase, "showMessageBox", "(Ljava/lang/String;Ljava/lang/String;)V", {"Game", "Saved"}}},
    {"message_box_without_title",
     ShowUntitledBox,
     {fakejava::kActivityBase, "showMessageBox", "(Ljava/lang/String;Ljava/lang/String;)V", {"", "Saved"}}},
    {"keyboard_open", OpenKeyboard, {fakejava::kGLSurfaceView, "openIMEKeyboard", "()V", {}}},
    {"keyboard_close", CloseKeyboard, {fakejava::kGLSurfaceView, "closeIMEKeyboard", "()V", {}}},
    {"accelerometer_on", EnableAccelerometer, {fakejava::kActivityBase, "enableAelerometer", "()V", {}}},
    {"accelerometer_off", DisableAccelerometer, {fakejava::kActivityBase, "disableAelerometer", "()V", {}}},
};

// Kept apart from CalloutTest so that the TEST_F tests below run once instead of once per table
// row.
class CalloutTable : public CalloutTest, public ::testing::WithParamInterface<CalloutCase> { };

TEST_P(CalloutTable, CallsTheStaticJavaMethodOnce)
{
    GetParam().invoke();
    ASSERT_EQ(1u, java.calls.size());
    const Call& call = java.calls[0];
    const Call& expected = GetParam().expected;
    EXPECT_EQ(expected.cls, call.cls);
    EXPECT_EQ(expected.name, call.name);
    EXPECT_EQ(expected.signature, call.signature);
    EXPECT_EQ(expected.args, call.args);
    // The environment of the calling thread, asked for with JNI 1.4; the
    // thread was attached already, so nothing is detached afterwards.
    ASSERT_FALSE(java.askedVersions.empty());
    EXPECT_EQ(0x10004, java.askedVersions[0]);
    // One attach is expected even though GetEnv succeeded. In JNI, attaching a thread that is
    // already attached does nothing, but detaching it would take the environment away from its
    // owner.
    EXPECT_EQ(1, java.attachCalls);
    EXPECT_EQ(0, java.detachCalls);
}

TEST_P(CalloutTable, NothingWithoutAVm)
{
    jnibridge::SetJavaVM(nullptr);
    GetParam().invoke();
    EXPECT_TRUE(java.calls.empty());
}

// Fails the two steps in turn: first GetEnv reports an unsupported version, then GetEnv succeeds
// and the attach fails. No detach may follow, because this thread was never attached by the
// call-out.
TEST_P(CalloutTable, NothingWhenTheEnvironmentIsMissingOrAttachFails)
{
    java.getEnvResult = JNI_EVERSION;
    GetParam().invoke();
    EXPECT_TRUE(java.calls.empty());
    java.getEnvResult = JNI_OK;
    java.attachResult = JNI_ERR;
    GetParam().invoke();
    EXPECT_TRUE(java.calls.empty());
    EXPECT_EQ(0, java.detachCalls);
}

// The one attach must be balanced by one detach, or the native thread would stay known to the VM
// after the call.
TEST_P(CalloutTable, AThreadTheVmDoesNotKnowIsAttachedForTheCallOnly)
{
    java.getEnvResult = JNI_EDETACHED;
    GetParam().invoke();
    EXPECT_EQ(1u, java.calls.size());
    EXPECT_EQ(1, java.attachCalls);
    EXPECT_EQ(1, java.detachCalls);
}

TEST_P(CalloutTable, MissingClassOrMethodIsANoOpWithoutAReport)
{
    const std::string cls = GetParam().expected.cls;
    java.classes.erase(cls);
    GetParam().invoke();
    EXPECT_TRUE(java.calls.empty());
    // The class is put back before its method is hidden, so the second call gets past the class
    // lookup and fails at the method lookup.
    java.classes.insert(cls);
    java.hiddenMethods.insert(cls + "." + GetParam().expected.name);
    GetParam().invoke();
    EXPECT_TRUE(java.calls.empty());
    // A failed JNI lookup leaves an exception pending. It has to be cleared without being
    // described, and TearDown checks that none is left.
    EXPECT_EQ(0, java.describedExceptions);
}

// The call is still recorded once, since the method was reached before it threw. TearDown confirms
// that the exception was cleared after being described.
TEST_P(CalloutTable, AThrowingJavaMethodIsReportedAndCleared)
{
    java.throwingMethods.insert(GetParam().expected.cls + "." + GetParam().expected.name);
    GetParam().invoke();
    EXPECT_EQ(1u, java.calls.size());
    EXPECT_EQ(1, java.describedExceptions);
}

INSTANTIATE_TEST_SUITE_P(Callouts, CalloutTable, ::testing::ValuesIn(kCallouts),
                         [](const ::testing::TestParamInfo<CalloutCase>& info) { return info.param.name; });

TEST_F(CalloutTest, NullCommandOrMessageCallsNothing)
{
    sendBlaCommand(nullptr);
    showMessageBoxJNI(nullptr, "title");
    EXPECT_TRUE(java.calls.empty());
}

TEST_F(CalloutTest, TextOutsideAsciiIsMadeFromRealUtf8)
{
    // U+1F600 is four bytes in UTF-8 and a surrogate pair in modified UTF-8:
    // NewStringUTF would misread it, so the String constructor decodes it.
    const std::string command = "gr\xc3\xbc\xc3\x9f \xf0\x9f\x98\x80";
    sendBlaCommand(command.c_str());
    ASSERT_EQ(1u, java.calls.size());
    EXPECT_EQ(std::vector<std::string> {command}, java.calls[0].args);
    EXPECT_EQ(std::vector<std::string> {"utf-8"}, java.constructedStringCharsets);
    // Plain ASCII needs no constructor.
    sendBlaCommand("plain");
    // The count is still 1 from the first command, which shows that the second string took the
    // other route.
    EXPECT_EQ(1u, java.constructedStringCharsets.size());
}

std::string TakeLanguage()
{
    std::unique_ptr<char[]> language(getCurrentLanguageJNI());
    return language ? std::string(language.get()) : std::string("<none>");
}

TEST_F(CalloutTest, LanguageIsANewCopyOfTheUtf8BytesAndIsLogged)
{
    java.language = "\xd1\x80\xd1\x83";
    EXPECT_EQ("\xd1\x80\xd1\x83", TakeLanguage());
    // Two calls make one answer: the static getter returns a Java string, then getBytes on that
    // string yields its UTF-8 bytes.
    ASSERT_EQ(2u, java.calls.size());
    EXPECT_EQ(fakejava::kActivityBase, java.calls[0].cls);
    EXPECT_EQ("getCurrentLanguage", java.calls[0].name);
    EXPECT_EQ("()Ljava/lang/String;", java.calls[0].signature);
    EXPECT_EQ(fakejava::kString, java.calls[1].cls);
    EXPECT_EQ("getBytes", java.calls[1].name);
    EXPECT_EQ("(Ljava/lang/String;)[B", java.calls[1].signature);
    EXPECT_EQ(std::vector<std::string> {"utf-8"}, java.calls[1].args);
    EXPECT_TRUE(log.Has("main", "language name \xd1\x80\xd1\x83"));
}

TEST_F(CalloutTest, NoLanguageForAnEmptyOrNullAnswerOrAFailure)
{
    java.language = "";
    EXPECT_EQ("<none>", TakeLanguage());
    java.languageIsNull = true;
    EXPECT_EQ("<none>", TakeLanguage());
    java.languageIsNull = false;
    java.language = "de";
    java.throwingMethods.insert(std::string(fakejava::kActivityBase) + ".getCurrentLanguage");
    EXPECT_EQ("<none>", TakeLanguage());
    java.throwingMethods.clear();
    java.hiddenMethods.insert(std::string(fakejava::kString) + ".getBytes");
    EXPECT_EQ("<none>", TakeLanguage());
    java.hiddenMethods.clear();
    java.getEnvResult = JNI_EVERSION;
    EXPECT_EQ("<none>", TakeLanguage());
}

TEST_F(CalloutTest, PackageNameIsStoredNatively)
{
    setPackageNameJNI("com.orvatine.wenvarlock");
    EXPECT_STREQ("com.orvatine.wenvarlock", getPackageNameJNI());
    // Null replaces the stored name with an empty string, so the getter still returns a readable
    // pointer.
    setPackageNameJNI(nullptr);
    EXPECT_STREQ("", getPackageNameJNI());
    EXPECT_TRUE(java.calls.empty());
}

}  // namespace
