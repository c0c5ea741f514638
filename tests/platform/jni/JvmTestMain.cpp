// main() of the test programs that start a JVM. A JVM can never be torn down, so under
// AddressSanitizer the program ends with _Exit: the exit-time leak scan has to stop every
// thread, and it faults on the JVM's own (guard and polling pages, its SIGSEGV use).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_THREAD__)
// The VM is not built for ThreadSanitizer: its lock-free heap and its own memory barriers are
// invisible to it. Races inside libjvm.so are the VM's to answer for; ours are still reported.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libjvm.so\ncalled_from_lib:libjvm.so\n";
}
#endif

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#if defined(__SANITIZE_ADDRESS__)
    std::fflush(nullptr);
    std::_Exit(result);
#else
    return result;
#endif
}
