/*
 * Exercises the bridge between C++ and Java against a running VM with small Java test classes on
 * its class path. The fixture makes sure that the VM runs and looks up the Probe class before each
 * test. Calls then go through Class and Object handles, with method signatures either written out
 * or derived from the arguments, and failures come back as jni::Error. Messages travel the other
 * way: Java sends them, they queue in MessageInbox, and a handler gets them when Deliver is
 * called. The VM and the message handler outlive a single test, so state can carry over between
 * tests in one process.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "JvmTestSupport.h"
#include "platform/jni/Class.h"
#include "platform/jni/Error.h"
#include "platform/jni/MessageInbox.h"
#include "platform/jni/Object.h"
#include "platform/jni/Vm.h"

namespace {

using jni::Arg;
using jni::Class;
using jni::Object;
using jni::Signature;

class JniCall : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before each test although the VM starts once per process: a repeated start with the
        // same options is accepted, as the first test checks.
        jnitest::StartTestVm();
        probe = Class::Find("org/orvex/test/Probe");
    }

    // The stand-in host activity, installed as the player's currentActivity.
    Object InstallHost() {
        // The last argument is the result type. With no call arguments the derived signature is
        // ()Lorg/orvex/test/HostActivity;.
        return Class::Find("org/orvex/test/HostActivity")
            .CallStaticObject("install", "org/orvex/test/HostActivity");
    }

    Class probe;
};

// Runs `call`, expecting a Java exception; returns the error.
jni::Error JavaError(const std::function<void()>& call) {
    try {
        call();
    } catch (const jni::Error& e) {
        return e;
    }
    ADD_FAILURE() << "no error was thrown";
    // Reached only when nothing was thrown. ADD_FAILURE does not end the test, so a placeholder is
    // returned and the caller's own checks go on.
    return jni::Error("none");
}

TEST_F(JniCall, StartingAgainNeedsTheSameClassPath) {
    EXPECT_TRUE(jni::Vm::IsRunning());
    EXPECT_NO_THROW(jnitest::StartTestVm());
    auto other = jnitest::TestVmOptions();
    // One entry fewer is enough to make the class path differ from the one the VM is running with.
    other.classPath.pop_back();
    try {
        jni::Vm::Start(other);
        FAIL() << "a second class path was accepted";
    } catch (const jni::Error& e) {
        EXPECT_NE(std::string(e.what()).find("already running with the class path"),
                  std::string::npos);
    }
    // The refused start must leave the recorded path alone: the player jar first, then the test
    // jar, joined by a colon.
    EXPECT_EQ(jni::Vm::ClassPath(),
              jni::PlayerJarPath().string() + ":" + std::string(ORVEX_JNI_TEST_JAR));
}

TEST_F(JniCall, StaticCallsOfEachKind) {
    EXPECT_EQ(probe.CallStaticString("echo", {"abc"}), "abc");
    EXPECT_EQ(probe.CallStaticInt("twice", {21}), 42);
    EXPECT_TRUE(probe.CallStaticBool("invert", {false}));
    EXPECT_FALSE(probe.CallStaticBool("invert", {true}));
    // 2^40 is 1099511627776, too large for 32 bits; the answer, one higher, shows that the
    // argument crossed as a 64-bit value.
    EXPECT_EQ(probe.CallStaticString("widen", {std::int64_t{1} << 40}), "1099511627777");
    probe.CallStaticVoid("remember", {"kept"});
    EXPECT_EQ(probe.GetStaticStringField("greeting"), "kept");
    // A null Java string comes back as nullopt, which keeps it apart from an empty text.
    EXPECT_EQ(probe.CallStaticString("nothing"), std::nullopt);

    const Object made = probe.CallStaticObject("make", "org/orvex/test/Probe", {"x"});
    ASSERT_FALSE(made.IsNull());
    EXPECT_EQ(made.TypeName(), "org/orvex/test/Probe");
    // Derived signatures use the type a handle is known as; describe takes an Object.
    EXPECT_EQ(probe.CallStaticString("describe", {"t", -5, true, made.As("java/lang/Object")}),
              "t|-5|true|Probe(x)");
    // A bare null has no type to derive a signature from, so Arg::Null names the parameter's type.
    EXPECT_EQ(probe.CallStaticString("describe", {"", 0, false, Arg::Null("java/lang/Object")}),
              "|0|false|null");
    EXPECT_EQ(probe.CallStaticString("nameOf", {made}), "x");
    EXPECT_EQ(probe.CallStaticString("nameOf", {Arg::Null("org/orvex/test/Probe")}), "null");
}

TEST_F(JniCall, TextsCrossTheBridgeUnchanged) {
    // JNI's modified UTF-8 differs from real UTF-8 for the zero character and for characters above
    // U+FFFF, so both are among the texts. The explicit length 3 keeps the embedded zero; without
    // it the string would end after the "a".
    const std::string texts[] = {"", "登录成功", "\xF0\x9F\x98\x80 smile", std::string("a\0b", 3),
                                 std::string(70000, 'x')};
    for (const std::string& text : texts) {
        EXPECT_EQ(probe.CallStaticString("echo", {text}), text) << text.size();
    }
    // Java sees real UTF-16: one supplementary character is two units and one code point.
    EXPECT_EQ(probe.CallStaticInt("units", {"\xF0\x9F\x98\x80"}), 2);
    EXPECT_EQ(probe.CallStaticInt("codePoint", {"\xF0\x9F\x98\x80", 0}), 0x1F600);
    // The way back: 0x767B takes three bytes in UTF-8, E7 99 BB, and 0x1F600 takes four.
    EXPECT_EQ(probe.CallStaticString("fromCodePoints", {0x767B, 0x1F600}),
              "\xE7\x99\xBB\xF0\x9F\x98\x80");
}

TEST_F(JniCall, InstanceCallsOfEachKind) {
    const Object p = probe.New({"p"});
    EXPECT_EQ(p.TypeName(), "org/orvex/test/Probe");
    EXPECT_EQ(p.CallString("name"), "p");
    EXPECT_EQ(p.CallString("greet", {"you", 3, true}), "P GREETS YOU X3");
    EXPECT_TRUE(p.CallBool("isNamed", {"p"}));
    EXPECT_FALSE(p.CallBool("isNamed", {"q"}));
    EXPECT_EQ(p.CallInt("nameLength"), 1);
    const Object child = p.CallObject("child", "org/orvex/test/Probe", {"2"});
    EXPECT_EQ(child.CallString("name"), "p2");
    // The handle is passed as Object because the derived signature must match the declared
    // parameter. The object comes back through the static field holder, and As gives it its class
    // again; the name "p2" shows that it is the same child.
    p.CallVoid("keep", {child.As("java/lang/Object")});
    EXPECT_EQ(probe.GetStaticObjectField("holder").As("org/orvex/test/Probe").CallString("name"),
              "p2");
    EXPECT_EQ(probe.New().CallString("name"), "probe");
    EXPECT_EQ(p.GetClass().Name(), "org/orvex/test/Probe");
    EXPECT_TRUE(p.IsInstanceOf("java/lang/Object"));

    // A parameter declared as a base class: the handle is passed as that type.
    const Object host = InstallHost();
    EXPECT_EQ(probe.CallStaticString("packageOf", {host.As("android/app/Activity")}),
              "org.orvex.demo");
}

TEST_F(JniCall, StaticObjectFieldsOfThePlayer) {
    const Class player = Class::Find(jni::kPlayerClassName);
    // An empty handle stores null, so the test starts from a known state whatever an earlier test
    // installed.
    player.SetStaticObjectField("currentActivity", Object());
    EXPECT_TRUE(player.GetStaticObjectField("currentActivity").IsNull());
    const Object host = InstallHost();
    const Object current = player.GetStaticObjectField("currentActivity");
    ASSERT_FALSE(current.IsNull());
    EXPECT_TRUE(current.IsInstanceOf("android/app/Activity"));
    EXPECT_EQ(current.CallString("getPackageName"), "org.orvex.demo");

    player.SetStaticObjectField("currentActivity", Object());
    EXPECT_TRUE(player.GetStaticObjectField("currentActivity").IsNull());
    // This time the field is set from C++ rather than by install, and a call through the value
    // read back shows that the object arrived.
    player.SetStaticObjectField("currentActivity", host);
    EXPECT_EQ(player.GetStaticObjectField("currentActivity").CallString("getPackageName"),
              "org.orvex.demo");
    EXPECT_EQ(probe.GetStaticIntField("counter"), 7);

    // The storage stand-in, looked up the way the SDK layer will.
    const Class environment = Class::Find("android/os/Environment");
    // The result type is taken from the written signature, so no class name is passed beside it.
    const Object dir = environment.CallStaticObject("getExternalStorageDirectory",
                                                    Signature::Of("()Ljava/io/File;"));
    EXPECT_EQ(dir.TypeName(), "java/io/File");
    EXPECT_EQ(dir.CallString("getPath", Signature::Of("()Ljava/lang/String;")),
              "/storage/emulated/0");
    EXPECT_EQ(environment.CallStaticInt("lookups"), 1);
}

// Every SDK entry of the host activity, through the signatures the SDK layer will write.
TEST_F(JniCall, HostActivityRecordsEachSdkEntry) {
    const Object host = InstallHost();
    const Object activity = host.As("android/app/Activity");
    const std::string a = "(Landroid/app/Activity;)V";
    const std::string as = "(Landroid/app/Activity;Ljava/lang/String;)V";
    struct Entry {
        const char* method;
        std::string signature;
        std::vector<Arg> args;
        const char* recorded;
    };
    // login appears twice with different parameter lists; the written signature picks the
    // overload. The recorded text shows the activity as a word and the other arguments by value.
    const Entry entries[] = {
        {"login", a, {activity}, "login(activity)"},
        {"login", as, {activity, "abc"}, "login(activity, abc)"},
        {"logout", a, {activity}, "logout(activity)"},
        {"exit", a, {activity}, "exit(activity)"},
        {"pay", as, {activity, "{\"id\":1}"}, "pay(activity, {\"id\":1})"},
        {"expand", as, {activity, "e"}, "expand(activity, e)"},
        {"switchcount", a, {activity}, "switchcount(activity)"},
        {"ShowVideoAd", "()V", {}, "ShowVideoAd()"},
        {"OnEventRegister", "()V", {}, "OnEventRegister()"},
        {"OnEventUpdateLevel", as, {activity, "12"}, "OnEventUpdateLevel(activity, 12)"},
        {"OnEventLogin", "()V", {}, "OnEventLogin()"},
        {"OnEventPurchase", "(Ljava/lang/String;)V", {"6.0"}, "OnEventPurchase(6.0)"},
        {"OnEventGuide", as, {activity, "3"}, "OnEventGuide(activity, 3)"},
        {"OnEventAD", as, {activity, "ad"}, "OnEventAD(activity, ad)"},
        {"UpdateGameArchive", "(Ljava/lang/String;I)V", {"save", 2}, "UpdateGameArchive(save, 2)"},
        {"GetGameArchive", "(I)V", {4}, "GetGameArchive(4)"},
    };
    // The host keeps one log line per call in call order. The expected text grows in step, with a
    // newline between entries and none at the end.
    std::string expected;
    for (const Entry& e : entries) {
        host.CallVoid(e.method, Signature::Of(e.signature), e.args);
        expected += (expected.empty() ? "" : "\n") + std::string(e.recorded);
    }
    const Signature isSupportExit = Signature::Of("(Landroid/app/Activity;)Z");
    EXPECT_TRUE(host.CallBool("isSupportExit", isSupportExit, {activity}));
    host.CallVoid("setSupportExit", {false});
    EXPECT_FALSE(host.CallBool("isSupportExit", isSupportExit, {activity}));
    // Both questions are logged, while setSupportExit leaves no line of its own.
    expected += "\nisSupportExit(activity)\nisSupportExit(activity)";
    EXPECT_EQ(host.CallString("callLog"), expected);
}

TEST_F(JniCall, ArgumentsThatDoNotFitAreRefusedBeforeTheCall) {
    const Object host = InstallHost();
    const Object activity = host.As("android/app/Activity");
    // As changes the type the handle is known as and does not refuse a wrong one: this is still a
    // Probe object under an Activity label. The cases below use it to show that the object's real
    // class is compared too.
    const Object notActivity = probe.New({"p"}).As("android/app/Activity");
    const Signature as = Signature::Of("(Landroid/app/Activity;Ljava/lang/String;)V");
    struct Case {
        const char* label;
        std::function<void()> call;
        const char* message;
    };
    // Messages count arguments from 1. In the derived case the label yields
    // (Landroid/app/Activity;)V, a signature that login does have, so only the check of the
    // object's real class can stop the call.
    const Case cases[] = {
        {"too few", [&] { host.CallVoid("login", as, {activity}); },
         "jni: calling org/orvex/test/HostActivity.login: 1 arguments given for the signature "
         "(Landroid/app/Activity;Ljava/lang/String;)V"},
        {"text for an activity",
         [&] {
             host.CallVoid("login", as, {"abc", "abc"});
         },
         "jni: calling org/orvex/test/HostActivity.login: argument 1 is a text, which does not "
         "fit the parameter type Landroid/app/Activity;"},
        {"int for a text",
         [&] {
             host.CallVoid("login", as, {activity, 5});
         },
         "jni: calling org/orvex/test/HostActivity.login: argument 2 is an int, which does not "
         "fit the parameter type Ljava/lang/String;"},
        {"object of another class",
         [&] {
             host.CallVoid("login", as, {notActivity, "x"});
         },
         "jni: calling org/orvex/test/HostActivity.login: argument 1 is an object, which does "
         "not fit the parameter type Landroid/app/Activity;"},
        {"derived, wrong declared type", [&] { host.CallVoid("login", {notActivity}); },
         "jni: calling org/orvex/test/HostActivity.login: argument 1 is an object, which does "
         "not fit the parameter type Landroid/app/Activity;"},
        {"result kind",
         [&] {
             host.CallBool("login", as, {activity, "x"});
         },
         "jni: calling org/orvex/test/HostActivity.login: the result type V does not fit the "
         "call"},
        {"malformed",
         [&] { host.CallVoid("login", Signature::Of("(Landroid/app/Activity)V"), {}); },
         "jni: malformed method signature \"(Landroid/app/Activity)V\""},
        {"null object", [&] { Object().CallVoid("login"); },
         "jni: calling java/lang/Object.login on a null object"},
    };
    for (const Case& c : cases) {
        const jni::Error error = JavaError(c.call);
        EXPECT_EQ(std::string(error.what()), c.message) << c.label;
        // The refusal comes from the bridge's own checks, so the error must not claim to be a Java
        // exception.
        EXPECT_FALSE(error.IsJavaException()) << c.label;
    }
    // The host's counter still stands at zero, which proves that no refused call got as far as
    // Java.
    EXPECT_EQ(host.CallInt("callCount"), 0);
}

TEST_F(JniCall, JavaExceptionsBecomeErrorsWithTheStackTrace) {
    const Object host = InstallHost();
    // From here on the host throws when pay is called. It logs the call before throwing, which is
    // why the last check of this test finds it.
    host.CallVoid("failOn", {"pay"});
    struct Case {
        const char* label;
        std::function<void()> call;
        const char* firstLine;
        // Left empty where no stack frame is checked: an empty text is found at position 0, so the
        // search below then succeeds by itself.
        const char* frame;
        const char* prefix = "";  // what() is this, then the trace
    };
    // A failed method lookup puts the derived signature in front of the trace: absent called with
    // the int 1 gives absent(I)V. With the wrong declared type, probe.New() is known as a Probe,
    // so the signature names Probe where describe takes an Object; JNI looks signatures up exactly
    // and does not try base classes.
    const Case cases[] = {
        {"static", [&] { probe.CallStaticVoid("fail", {"boom"}); },
         "java.lang.IllegalStateException: boom", "\tat org.orvex.test.Probe.fail(Probe.java:"},
        {"instance", [&] { probe.New({"n"}).CallVoid("boom"); },
         "java.lang.UnsupportedOperationException: instance boom from n",
         "\tat org.orvex.test.Probe.boom(Probe.java:"},
        {"host activity",
         [&] {
             host.CallVoid("pay", Signature::Of("(Landroid/app/Activity;Ljava/lang/String;)V"),
                           {host.As("android/app/Activity"), "p"});
         },
         "java.lang.IllegalStateException: pay failed",
         "\tat org.orvex.test.HostActivity.record(HostActivity.java:"},
        {"missing method", [&] { probe.CallStaticVoid("absent", {1}); },
         "java.lang.NoSuchMethodError: absent", "",
         "jni: calling org/orvex/test/Probe.absent(I)V: "},
        {"wrong declared type",
         [&] {
             probe.CallStaticString("describe", {"t", 1, true, probe.New()});
         },
         "java.lang.NoSuchMethodError: describe", "",
         "jni: calling org/orvex/test/Probe.describe"
         "(Ljava/lang/String;IZLorg/orvex/test/Probe;)Ljava/lang/String;: "},
        {"missing class", [&] { Class::Find("org/orvex/test/Absent"); },
         "java.lang.NoClassDefFoundError: org/orvex/test/Absent", ""},
        {"missing field", [&] { probe.GetStaticObjectField("absent"); },
         "java.lang.NoSuchFieldError: absent", "",
         "jni: finding field org/orvex/test/Probe.absent Ljava/lang/Object;: "},
    };
    for (const Case& c : cases) {
        const jni::Error error = JavaError(c.call);
        const std::string trace = error.JavaStackTrace();
        EXPECT_TRUE(error.IsJavaException()) << c.label;
        EXPECT_EQ(std::string(error.what()), c.prefix + trace) << c.label;
        // If the trace is a single line, find gives npos and substr keeps the whole text.
        EXPECT_EQ(trace.substr(0, trace.find('\n')), c.firstLine) << c.label;
        EXPECT_NE(trace.find(c.frame), std::string::npos) << c.label << "\n" << trace;
        EXPECT_NE(trace.back(), '\n') << c.label;
        // Nothing is left pending: the next call works (with -Xcheck:jni a pending exception
        // would abort the VM here).
        EXPECT_EQ(probe.CallStaticString("echo", {c.label}), c.label);
    }
    EXPECT_EQ(host.CallString("callLog"), "pay(activity, p)");
}

// A native thread never returns to Java, so locals it does not release pile up for good and
// keep what they point at alive; on this VM's 32 MiB heap that would end in an
// OutOfMemoryError long before the loop ends.
TEST_F(JniCall, LocalReferencesDoNotAccumulate) {
    const std::string text(512, 'r');  // 1 KiB as a Java string: 100 MB if never released
    const Object host = InstallHost();
    for (int i = 0; i < 100000; ++i) {
        ASSERT_EQ(probe.CallStaticString("echo", {text})->size(), text.size()) << i;
        // Each block is 64 KiB, so 512 of them kept alive would fill the 32 MiB heap; a leaked
        // reference shows within the first thousand rounds.
        const Object block = probe.CallStaticObject("block", "[B", {65536});
        ASSERT_EQ(probe.CallStaticInt("blockSize", {block}), 65536) << i;
        // Runs 100 times in the loop, so that the exception path and instance calls are covered as
        // well. The host records each call with its text, so clearCalls is needed to keep that log
        // from growing on the Java heap.
        if (i % 1000 == 0) {
            EXPECT_THROW(probe.CallStaticVoid("fail", {text}), jni::Error);
            host.CallVoid("OnEventPurchase", {text});
            host.CallVoid("clearCalls");
        }
    }
}

TEST_F(JniCall, MessagesFromJavaWaitForDelivery) {
    jnitest::Received& received = jnitest::Received::Get();
    received.Install();
    const std::string text = "abc 登录 \xF0\x9F\x98\x80";
    probe.CallStaticVoid("send", {"sdk_callback", "OnLoginSuc", text});
    // The null object name and the null text both reach the handler as empty strings, as the
    // expected list shows.
    probe.CallStaticVoid(
        "send", {Arg::Null("java/lang/String"), "OnLogoutSuc", Arg::Null("java/lang/String")});
    EXPECT_EQ(jni::MessageInbox::Pending(), 2u);
    EXPECT_TRUE(received.Take().empty());  // nothing runs on the sending thread

    const Object host = InstallHost();
    // Arranges for the host to send this message itself during login, the way an SDK answers from
    // inside a call.
    host.CallVoid("answerWith", {"login", "sdk_callback", "OnLoginSuc", "from login", false});
    host.CallVoid("login", {host.As("android/app/Activity"), "abc"});

    // Deliver returns how many messages it handed over: two sent directly plus the one from login,
    // in sending order. The second call finds the queue empty.
    EXPECT_EQ(jni::MessageInbox::Deliver(), 3u);
    EXPECT_EQ(jni::MessageInbox::Deliver(), 0u);
    const std::vector<jni::EngineMessage> expected = {
        {"sdk_callback", "OnLoginSuc", text},
        {"", "OnLogoutSuc", ""},
        {"sdk_callback", "OnLoginSuc", "from login"},
    };
    EXPECT_EQ(received.Take(), expected);
}

TEST_F(JniCall, AHandlerThatThrowsKeepsTheRestQueued) {
    jnitest::Received& received = jnitest::Received::Get();
    received.Install();
    for (const char* text : {"a", "throw", "c"}) probe.CallStaticVoid("send", {"o", "M", text});
    EXPECT_THROW(jni::MessageInbox::Deliver(), std::runtime_error);
    // The message whose handler threw is already off the queue and will not be delivered again:
    // "a" and "throw" are gone, and only "c" waits.
    EXPECT_EQ(jni::MessageInbox::Pending(), 1u);
    probe.CallStaticVoid("send", {"o", "M", "d"});
    // Delivery works again after the exception and keeps the order: "c" from before, then "d"
    // behind it.
    EXPECT_EQ(jni::MessageInbox::Deliver(), 2u);
    std::vector<std::string> texts;
    for (const auto& m : received.Take()) texts.push_back(m.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "throw", "c", "d"}));
}

TEST_F(JniCall, MessagesArrivingBeforeTheHandlerAreKept) {
    jnitest::Received& received = jnitest::Received::Get();
    // A handler can be set only once per process, so the state before it exists cannot be brought
    // back after another test has installed one.
    if (received.Installed()) GTEST_SKIP() << "needs a process of its own (ctest runs it so)";
    probe.CallStaticVoid("send", {"sdk_callback", "OnExitSuc", "early"});
    // Without a handler nothing is handed over, and the message stays queued for the delivery
    // below.
    EXPECT_EQ(jni::MessageInbox::Deliver(), 0u);
    received.Install();
    // The second handler is refused and the first stays in place: the early message still reaches
    // the receiver.
    EXPECT_THROW(jni::MessageInbox::SetHandler([](const jni::EngineMessage&) {}), jni::Error);
    EXPECT_EQ(jni::MessageInbox::Deliver(), 1u);
    EXPECT_EQ(received.Take(),
              (std::vector<jni::EngineMessage>{{"sdk_callback", "OnExitSuc", "early"}}));
}

}  // namespace
