/*
 * Uses the VM from several threads at once, in both directions. Native threads call into Java
 * through a class handle found on the main thread, and Java threads post messages that wait in the
 * inbox until the test calls Deliver. The VM and the recording handler belong to the whole
 * process, so the message tests empty the recorder with Take. Worker threads only store what they
 * saw, and the main thread checks it after joining them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "JvmTestSupport.h"
#include "platform/jni/Class.h"
#include "platform/jni/Error.h"
#include "platform/jni/MessageInbox.h"
#include "platform/jni/Object.h"
#include "platform/jni/Vm.h"

namespace {

using jni::Class;
using jni::Object;

// SetUp runs for every case although the process can have only one VM, so all cases have to use
// the same start options.
class JniThreads : public ::testing::Test {
protected:
    void SetUp() override {
        jnitest::StartTestVm();
        probe = Class::Find("org/orvex/test/Probe");
    }
    Class probe;
};

TEST_F(JniThreads, ASecondThreadIsAttachedAndDetachedAtItsExit) {
    const Object made = probe.CallStaticObject("make", "org/orvex/test/Probe", {"shared"});
    std::string threadName;
    std::string madeName;
    int attachedDuring = 0;
    // An exception that leaves a thread's function ends the process, so the worker keeps its text
    // here and the main thread checks it.
    std::string failure;
    std::thread worker([&] {
        try {
            threadName = probe.CallStaticString("threadName").value_or("");
            madeName = made.CallString("name").value_or("");  // a handle from another thread
            attachedDuring = probe.CallStaticInt("liveThreadsNamed", {"orvex-native"});
        } catch (const std::exception& e) {
            failure = e.what();
        }
    });
    worker.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(threadName, "orvex-native");
    EXPECT_EQ(madeName, "shared");
    EXPECT_EQ(attachedDuring, 1);
    // Read after the join: the count of 1 seen by the worker must be back to 0, or an ended thread
    // would still be attached.
    EXPECT_EQ(probe.CallStaticInt("liveThreadsNamed", {"orvex-native"}), 0);
}

TEST_F(JniThreads, ManyThreadsCallAtOnce) {
    constexpr int kThreads = 8;
    constexpr int kCalls = 2000;
    // An entry of -1 means the thread never reported and -2 that it threw; otherwise it counts
    // wrong answers. Each thread writes only its own element, so no lock is needed.
    std::vector<int> mismatches(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while the threads run. The rest is captured by
        // reference and outlives them thanks to the joins below.
        threads.emplace_back([&, t] {
            int wrong = 0;
            try {
                const Object own = probe.New({"t" + std::to_string(t)});
                for (int i = 0; i < kCalls; ++i) {
                    const std::string text = std::to_string(t) + ":" + std::to_string(i);
                    // Threads and rounds all use different texts, such as "3:17", so an answer
                    // that reached the wrong caller shows up. A missing answer counts as wrong
                    // too.
                    if (probe.CallStaticString("echo", {text}) != text) ++wrong;
                    if (own.CallString("name") != "t" + std::to_string(t)) ++wrong;
                }
            } catch (const std::exception&) {
                wrong = -2;
            }
            mismatches[t] = wrong;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
    EXPECT_EQ(probe.CallStaticInt("liveThreadsNamed", {"orvex-native"}), 0);
}

TEST_F(JniThreads, ErrorsOnAnotherThreadLeaveThatThreadUsable) {
    std::string trace;
    std::string after;
    std::thread worker([&] {
        try {
            probe.CallStaticVoid("fail", {"off the main thread"});
        } catch (const jni::Error& e) {
            trace = e.JavaStackTrace();
        }
        // The Java exception must have been cleared by now; with -Xcheck:jni, a call made while
        // one is pending is fatal.
        after = probe.CallStaticString("echo", {"still fine"}).value_or("");
    });
    worker.join();
    // Only the first line is compared, as the stack frames follow it.
    EXPECT_EQ(trace.substr(0, trace.find('\n')),
              "java.lang.IllegalStateException: off the main thread");
    EXPECT_EQ(after, "still fine");
}

TEST_F(JniThreads, AnswersFromAnotherJavaThreadReachTheHandler) {
    jnitest::Received& received = jnitest::Received::Get();
    received.Install();
    const Object host = Class::Find("org/orvex/test/HostActivity")
                            .CallStaticObject("install", "org/orvex/test/HostActivity");
    host.CallVoid("answerWith", {"pay", "sdk_callback", "OnPaySuc", "{\"order\":\"订单7\"}", true});
    host.CallVoid("answerWith", {"logout", "sdk_callback", "OnLogoutSuc", "bye", false});
    const Object activity = host.As("android/app/Activity");
    host.CallVoid("pay", {activity, "p"});
    host.CallVoid("logout", {activity});
    // Has to come before Deliver, which is expected to find both answers already in the inbox.
    host.CallVoid("awaitAnswers");

    EXPECT_EQ(jni::MessageInbox::Deliver(), 2u);
    auto messages = received.Take();
    // The two answers come from different threads, so either may arrive first.
    std::map<std::string, jni::EngineMessage> byMethod;
    for (const auto& m : messages) byMethod[m.methodName] = m;
    ASSERT_EQ(byMethod.size(), 2u);
    EXPECT_EQ(byMethod["OnPaySuc"],
              (jni::EngineMessage{"sdk_callback", "OnPaySuc", "{\"order\":\"订单7\"}"}));
    EXPECT_EQ(byMethod["OnLogoutSuc"], (jni::EngineMessage{"sdk_callback", "OnLogoutSuc", "bye"}));
}

// Java threads post while the main thread keeps delivering, as it does once per frame.
TEST_F(JniThreads, ConcurrentSendersAreDeliveredCompletelyAndInOrder) {
    jnitest::Received& received = jnitest::Received::Get();
    received.Install();
    constexpr int kSenders = 4;
    constexpr int kEach = 500;
    std::string failure;
    std::atomic<bool> sent{false};
    std::thread driver([&] {
        try {
            probe.CallStaticVoid("sendFromThreads", {kSenders, kEach});
        } catch (const std::exception& e) {
            failure = e.what();
        }
        // Set after a failure as well, otherwise the loop below would never end.
        sent = true;
    });
    // Delivers for as long as the senders run (they have all ended when the call returns),
    // then once more for what came last.
    std::vector<jni::EngineMessage> all;
    while (!sent) {
        jni::MessageInbox::Deliver();
        for (auto& m : received.Take()) all.push_back(std::move(m));
        std::this_thread::yield();
    }
    driver.join();
    jni::MessageInbox::Deliver();
    for (auto& m : received.Take()) all.push_back(std::move(m));

    EXPECT_EQ(failure, "");
    // 4 senders with 500 messages each make 2000, so a lost or doubled message changes the count.
    ASSERT_EQ(all.size(), std::size_t{kSenders * kEach});
    std::map<std::string, int> next;
    for (const auto& m : all) {
        EXPECT_EQ(m.methodName, "Count");
        // objectName tells the senders apart, and each has its own counter that starts at 0. The
        // texts of one sender must therefore run "0", "1", "2" without a gap, while different
        // senders may interleave freely.
        EXPECT_EQ(m.text, std::to_string(next[m.objectName]++)) << m.objectName;
    }
    EXPECT_EQ(next.size(), std::size_t{kSenders});
}

}  // namespace
