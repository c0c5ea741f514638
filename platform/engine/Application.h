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

// What a phone's system tells an application about its life, in the order it comes: going to
// the background (a call, the home button), coming back, and the end of the process.
enum class LifeEvent : int {
    WillEnterBackground = 0,
    DidEnterBackground = 1,
    WillEnterForeground = 2,
    DidEnterForeground = 3,
    Terminate = 4,
};

// The parts of the screen that are not safe for content (a notch, rounded corners, the system's
// bars), as distances from each edge.
struct Insets {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Insets&) const = default;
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
    // Life: from WillEnterBackground until DidEnterForeground the application is in the
    // background; the times are of the world's clock (real time, or the manual clock).
    bool inBackground = false;
    double backgroundSince = 0;
    double lastBackgroundSeconds = 0;
    double backgroundSeconds = 0;  // every stay in the background so far, the current one not
    std::map<int, std::function<void(LifeEvent)>> lifeListeners;
    int nextLifeListener = 0;
    // The screen: its safe-area insets in screen pixels and in the UI's virtual units (how far
    // each unsafe edge reaches into the UI), set by the display.
    Insets safeInsets;
    Insets uiSafeInsets;
    std::map<int, std::function<void()>> screenListeners;
    int nextScreenListener = 0;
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

    // The application's life events. Listeners run on the main thread, in the order added, each
    // time RaiseLifeEvent is called: by the runner when the window system reports the event (a
    // phone's SDL port sends them; scripted input can), with the same rule for listeners added
    // or removed meanwhile as for the low-memory ones. A second WillEnterBackground while in the
    // background (or a foreground while in front) still reaches the listeners but starts or ends
    // no stay in the background.
    static int AddLifeListener(std::function<void(LifeEvent)> listener);  // returns the id
    static void RemoveLifeListener(int id);                               // unknown ids: nothing
    static void RaiseLifeEvent(LifeEvent event);
    // Whether the application is in the background now.
    static bool isInBackground();
    // Seconds the last finished stay in the background lasted (0 before the first return).
    static double lastBackgroundTime();
    // Seconds spent in the background since start-up, the current stay included.
    static double backgroundTime();
    // Seconds since start-up without the time in the background: for a game's own timers that
    // should not run on while the game is away (the framework's timers keep real time).
    static double foregroundTime();

    // Screen changes (size, orientation, safe area). The display calls RaiseScreenChanged once
    // in the poll in which it saw one or more; listeners as for the life events.
    static const Insets& safeInsets();
    static const Insets& uiSafeInsets();
    static void SetSafeInsets(const Insets& screenPixels, const Insets& uiUnits);
    static int AddScreenListener(std::function<void()> listener);
    static void RemoveScreenListener(int id);
    static void RaiseScreenChanged();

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
