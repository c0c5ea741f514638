#pragma once
// What a download reports while it runs and when it ends. Both callbacks run on the HTTP
// thread; they must return quickly and must not block on the client (no Shutdown, no waiting
// on a request). Exceptions they throw are caught and logged.

#include <cstdint>
#include <functional>

namespace http {

class Request;

struct DownloadProgress {
    std::uint64_t bytesReceived = 0;
    // 0 when the server did not announce the size.
    std::uint64_t totalBytes = 0;
    // 0 to 100, bytesReceived * 100 / totalBytes rounded down; 0 when the size is unknown.
    int percentage = 0;
};

struct DownloadCallbacks {
    // Called after each chunk written. The report that reaches the announced size is held back
    // until the file is in place, so percentage 100 always means the file exists complete.
    std::function<void(const DownloadProgress&)> onProgress;
    // Called once when the transfer ended, success or not, after the request turned done.
    std::function<void(const Request&)> onComplete;
};

}  // namespace http
