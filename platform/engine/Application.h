#pragma once
// What the game knows of the application it runs in: the platform, the run state, the engine
// settings the start-up makes, and the three file locations (set by the runner or a test).

#include <functional>
#include <map>
#include <string>

namespace engine {

enum class Platform : int {
    DesktopDevelopment = 0,  // running from a development checkout
    Android = 11,
    DesktopPlayer = 13,
};

enum class ThreadPriority : int { Low = 0, BelowNormal = 1, Normal = 2, High = 4 };

namespace SleepTimeout {
inline constexpr int NeverSleep = -1;
inline constexpr int SystemSetting = -2;
}  // namespace SleepTimeout

struct ApplicationState {
    Platform platform = Platform::DesktopDevelopment;
    bool isPlaying = true;
    bool runInBackground = false;
    int targetFrameRate = -1;  // -1: as fast as the runner goes
    int sleepTimeout = SleepTimeout::SystemSetting;
    ThreadPriority backgroundLoadingPriority = ThreadPriority::Normal;
    std::string dataPath;             // application data directory
    std::string persistentDataPath;   // writable data directory
    std::string streamingAssetsPath;  // packaged assets directory
    bool quitRequested = false;
    int exitCode = 0;    // what the runner exits with once a quit was asked for
    int vSyncCount = 0;  // 0: presents never wait; 1 and up: each waits for the screen's refresh
    bool onlyWaiting = false;  // see Application::OnlyWaitingThisFrame; the runner clears it
    std::map<int, std::function<void()>> lowMemoryListeners;
    int nextLowMemoryListener = 0;
};

class Application {
public:
    static Platform platform();
    static int platformCode() { return static_cast<int>(platform()); }
    static bool isMobilePlatform();
    static bool isPlaying();
    static bool runInBackground();
    static void SetRunInBackground(bool value);
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
    static int sleepTimeout();
    static void SetSleepTimeout(int value);
    static ThreadPriority backgroundLoadingPriority();
    static void SetBackgroundLoadingPriority(ThreadPriority value);
    static const std::string& dataPath();
    static const std::string& persistentDataPath();
    static const std::string& streamingAssetsPath();
    // Asks the runner to end after the current frame, with `exitCode` as the process status.
    static void Quit(int exitCode = 0);

    // The system's warning that memory runs low. Listeners run on the main thread, in the order
    // added, each time RaiseLowMemory is called: by the runner when the window system reports
    // it (a phone's low-memory warning), or by whoever else learns of it first. A listener
    // added or removed while they run takes effect from the next warning on.
    static int AddLowMemoryListener(std::function<void()> listener);  // returns the id
    static void RemoveLowMemoryListener(int id);                      // unknown ids: nothing
    static void RaiseLowMemory();

    // Presents wait for this many screen refreshes (0: they never wait); the runner applies it
    // to the window before each frame. Negative values count as 0.
    static int vSyncCount();
    static void SetVSyncCount(int count);

    // Said by work that spends this frame only waiting (for a file, an answer, the next step):
    // when the frame drew nothing new either, the runner starts the next one without sleeping
    // to the frame rate. Asked again each frame it waits; the runner forgets it after a frame.
    static void OnlyWaitingThisFrame();
};

}  // namespace engine
