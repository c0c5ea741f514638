// The loopback test server comes from a prebuilt library that ThreadSanitizer cannot see into:
// it sees the library's memory copies but not its own synchronisation, and reports races
// between its worker threads. Memory calls made from that library are not checked; the client
// under test and the tests' handlers are instrumented and stay fully checked.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\nrace_top:libcpp-httplib.so\n";
}
