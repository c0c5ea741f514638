#pragma once
// The one way into standalone asio for the network layer, its tests and the demo server, so
// that every translation unit sees the same configuration.

#ifndef ASIO_STANDALONE
#define ASIO_STANDALONE
#endif
#ifndef ASIO_NO_DEPRECATED
#define ASIO_NO_DEPRECATED
#endif

// asio orders some completions with std::atomic_thread_fence, which ThreadSanitizer cannot
// model; GCC says so with -Wtsan wherever the fence is inlined, so the warning stays off for
// the rest of any file that uses asio; every other access is still checked.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic ignored "-Wtsan"
#endif

#include <asio.hpp>
