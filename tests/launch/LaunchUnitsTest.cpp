// The launch's pure parts and its components in a test world: progress texts, received bytes,
// the bar that never moves back, the manifest reader, the download bookkeeping and a download
// through the worker thread and the HTTP layer.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <locale>
#include <random>
#include <string>
#include <thread>

#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/http/Download.h"
#include "platform/ui/Slider.h"
#include "src/core/AppFacade.h"
#include "src/core/IMessage.h"
#include "src/core/NotiConst.h"
#include "src/core/NotiData.h"
#include "src/core/View.h"
#include "src/launch/GameManager.h"
#include "src/launch/LaunchFiles.h"
#include "src/launch/LaunchPanel.h"
#include "src/launch/ThreadManager.h"
#include "src/script/Loom.h"

using Orvex::ThreadManager;
namespace fs = std::filesystem;

namespace {

// A number format with a decimal comma, used to show that the progress text does not follow the
// global locale.
struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST(DownProgressTest, TextsInBothUnitsWhateverTheLocale) {
    // The new locale takes ownership of the facet and deletes it with its last user. Streams
    // created from here on would print 1,50.
    const std::locale previous =
        std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
    // The total picks the unit for both numbers: above 1048576 bytes it is M, otherwise kb. So
    // 1572864 / 1048576 gives 1.50M and 256000 / 1024 gives 250.00kb, while 0 of 1048577 is
    // already written in M.
    struct Case {
        std::int64_t bytes, total;
        const char* text;
    } cases[] = {
        {1572864, 10485760, "1.50M/10.00M"},
        {256000, 512000, "250.00kb/500.00kb"},
        {1048576, 1048576, "1024.00kb/1024.00kb"},  // exactly 1 MiB stays in kb
        {0, 1048577, "0.00M/1.00M"},
        {0, 0, "0.00kb/0.00kb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ThreadManager::DownProgress(c.bytes, c.total), c.text) << c.bytes;
    // EXPECT goes on after a mismatch, so a failing case still gets here and later tests have
    // their locale back.
    std::locale::global(previous);
}

// A fresh world per test; components created in it go away with it.
class LaunchWorldTest : public ::testing::Test {
protected:
    engine::World world;
};

TEST_F(LaunchWorldTest, BytesReceivedLeaveOutExactlyTheCurrentFile) {
    auto& manager = engine::SceneObject::Create("GameManager").AddComponent<ThreadManager>();
    EXPECT_EQ(manager.GetBytesReceived("a/one"), 0);
    manager.SetBytesReceived("a/one", 100);
    manager.SetBytesReceived("a/one.bak", 200);  // contains "a/one" but is another file
    // 300 in total less the 100 of this file. Matching by substring would drop the 200 as well and
    // give 0.
    EXPECT_EQ(manager.GetBytesReceived("a/one"), 200);
    EXPECT_EQ(manager.GetBytesReceived("a/three"), 300);
}

// Keeps the progress texts sent on the bus.
class ProgressView : public View {
public:
    std::vector<std::string> texts;
    void OnMessage(IMessage& message) override {
        if (message.Name() == NotiConst::UPDATE_PROGRESS)
            texts.push_back(message.Body().ToString());
    }
};

TEST_F(LaunchWorldTest, TheProgressTextNeverGoesBackWhenAReportArrivesLate) {
    AppFacade::Instance();
    // Needed before the first report, which is passed on through the main thread's queue.
    Loom::Initialize();
    auto& host = engine::SceneObject::Create("Downloads");
    auto& manager = host.AddComponent<ThreadManager>();
    auto& view = host.AddComponent<ProgressView>();
    view.RegisterMessage(&view, {NotiConst::UPDATE_PROGRESS});
    // "a" (100 bytes) and "b" (200) are done; "b"'s last report is seen first, then one of "a"
    // queued before "a" ended.
    manager.SetBytesReceived("a", 100);
    manager.SetBytesReceived("b", 200);
    manager.ProgressChanged("b", http::DownloadProgress{200, 200, 100});
    manager.ProgressChanged("a", http::DownloadProgress{50, 100, 50});
    world.RunFrame();  // the main thread's queue delivers both
    // The report for "b" gives 200 + 100 = 300. The late one for "a" would give 50 + 200 = 250, so
    // the text repeats 300. The total was never set and is 0.
    EXPECT_EQ(view.texts, (std::vector<std::string>{ThreadManager::DownProgress(300, 0),
                                                    ThreadManager::DownProgress(300, 0)}));
    // Taken off the bus while the view still exists; the fixture's world destroys it afterwards.
    view.RemoveMessage(&view, {NotiConst::UPDATE_PROGRESS});
    Loom::ResetForTesting();
}

// A lower value is taken only near the start of the bar. After 0.5 the 0.3 is ignored, but 0.1 is
// accepted as a new beginning, and 0.15 then moves forward from there.
TEST_F(LaunchWorldTest, SliderNeverMovesBackAboveOneFifth) {
    auto& root = engine::SceneObject::Create("LaunchPanel");
    auto& panel = root.AddComponent<LaunchPanel>();  // before its children, as a template builds
    auto& bar = engine::SceneObject::Create("slider");
    bar.GetTransform().SetParent(&root.GetTransform(), false);
    auto& slider = bar.AddComponent<ui::Slider>();
    // The bar starts hidden; the first SetSlider has to find it although it is inactive, and show
    // it.
    bar.SetActive(false);

    panel.SetSlider(0.5f);
    EXPECT_TRUE(bar.ActiveSelf());
    EXPECT_FLOAT_EQ(slider.value(), 0.5f);
    panel.SetSlider(0.3f);
    EXPECT_FLOAT_EQ(slider.value(), 0.5f);
    EXPECT_FLOAT_EQ(panel.old_slider_value, 0.5f);
    panel.SetSlider(0.1f);
    EXPECT_FLOAT_EQ(slider.value(), 0.1f);
    panel.SetSlider(0.15f);
    EXPECT_FLOAT_EQ(slider.value(), 0.15f);
}

// A blank line in the middle is kept, so positions in the result match line numbers in the file. A
// final line feed adds no empty line, and a last line without one still counts.
TEST(ManifestTest, LinesEndWithLineFeedOrCarriageReturnLineFeed) {
    EXPECT_EQ(Orvex::ManifestLines("a|lua/x|1\r\nb|y|2\n"),
              (std::vector<std::string>{"a|lua/x|1", "b|y|2"}));
    EXPECT_EQ(Orvex::ManifestLines("a|x\n\nb|y"), (std::vector<std::string>{"a|x", "", "b|y"}));
    EXPECT_TRUE(Orvex::ManifestLines("").empty());
}

TEST(ManifestTest, PathFieldIsCheckedBeforeUse) {
    EXPECT_EQ(Orvex::ManifestPath("md5|lua/a/b.lua|3", 1), "lua/a/b.lua");
    // Only a whole ".." segment is refused; two dots inside a name are fine. The third field may
    // be missing.
    EXPECT_EQ(Orvex::ManifestPath("md5|lua/x..y.lua", 1), "lua/x..y.lua");
    const std::string huge = "m|lua/" + std::string(10'000'000, 'x') + "/../y|1";
    for (const std::string& bad :
         {std::string(), std::string("no-bar"), std::string("md5||3"),
          std::string("m|/etc/lua/x|1"), std::string("m|lua/../../x|1"), std::string("m|lua\\x|1"),
          std::string("m|..|1"), std::string("m|lua/a.lua\0/../../x|1", 22), huge}) {
        try {
            // The 7 is only the line number that the error message must repeat.
            Orvex::ManifestPath(bad, 7);
            ADD_FAILURE() << "accepted \"" << bad.substr(0, 40) << "\"";
        } catch (const Orvex::ExtractError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("files.dat line 7 "), std::string::npos) << what;
            EXPECT_EQ(e.ScreenText(), Orvex::ExtractError::kBadManifest);
            // Quoted by a short prefix at most, with no NUL to cut the log line.
            EXPECT_LT(what.size(), 160u) << what.substr(0, 200);
            EXPECT_EQ(what.find('\0'), std::string::npos);
        }
    }
    // A script is recognised by its path field alone.
    EXPECT_TRUE(Orvex::IsScriptPath("lua/Main.lua"));
    EXPECT_FALSE(Orvex::IsScriptPath("gui/panel.assetbundle"));
}

TEST(LaunchFilesTest, ReplacingWriteNamesThePathAndKeepsTheOldFile) {
    fs::path dir = fs::temp_directory_path() /
                   ("orvex-launch-files-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    Orvex::WriteFileReplacing(dir / "f", "one");
    Orvex::WriteFileReplacing(dir / "f", "two");
    std::ifstream in(dir / "f");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "two");
    try {
        // The parent directory is not created; the failure must carry the full path that was asked
        // for.
        Orvex::WriteFileReplacing(dir / "missing/f", "x");
        ADD_FAILURE() << "wrote into a missing directory";
    } catch (const Orvex::ExtractError& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "missing/f").string()), std::string::npos);
    }
    // One entry, "f" itself: neither the two successful writes nor the failed one left anything
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()),
              1);  // no temporaries left
    fs::remove_all(dir);
}

TEST(LaunchFilesTest, FreshWriteReplacesAFileOrALinkWithoutWritingThroughIt) {
    fs::path dir = fs::temp_directory_path() /
                   ("orvex-launch-fresh-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    auto read = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    Orvex::WriteFileFresh(dir / "f", "one");
    Orvex::WriteFileFresh(dir / "f", "two");
    EXPECT_EQ(read(dir / "f"), "two");
    // The link's target. Opening the link for writing would change this file, so it must still
    // read "kept" after the link has been replaced by a regular file.
    Orvex::WriteFileFresh(dir / "outside", "kept");
    fs::create_symlink(dir / "outside", dir / "link");
    Orvex::WriteFileFresh(dir / "link", "new");
    EXPECT_FALSE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(read(dir / "link"), "new");
    EXPECT_EQ(read(dir / "outside"), "kept");
    try {
        Orvex::WriteFileFresh(dir / "missing/f", "x");
        ADD_FAILURE() << "wrote into a missing directory";
    } catch (const Orvex::ExtractError& e) {
        EXPECT_NE(std::string(e.what()).find((dir / "missing/f").string()), std::string::npos);
    }
    fs::remove_all(dir);
}

// Only a finished download is recorded, not an extraction, and the path is compared with its case:
// "/data/lua" does not stand for "/data/Lua".
TEST_F(LaunchWorldTest, CompletedDownloadsAreRecordedByExactPath) {
    auto& game = engine::SceneObject::Create("Host").AddComponent<Orvex::GameManager>();
    game.OnThreadCompleted(NotiData(NotiConst::UPDATE_DOWNLOAD, "/data/Lua/a.lua"));
    game.OnThreadCompleted(NotiData(NotiConst::UPDATE_EXTRACT, "/data/b.lua"));
    EXPECT_TRUE(game.IsDownOK("/data/Lua/a.lua"));
    EXPECT_FALSE(game.IsDownOK("/data/lua/a.lua"));
    EXPECT_FALSE(game.IsDownOK("/data/b.lua"));
}

TEST_F(LaunchWorldTest, TheWorkerDownloadsAndReportsToTheLatestCallback) {
    fs::path dir =
        fs::temp_directory_path() / ("orvex-launch-dl-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const std::string payload(5000, 'x');
    httplib::Server server;
    server.Get("/file.bin", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(payload, "application/octet-stream");
    });
    // Any free port avoids clashes between test runs. Binding comes before the thread starts, so
    // the port is known and connections can already queue up.
    const int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // This call blocks until the server is stopped, so it needs its own thread.
    std::thread serving([&] { server.listen_after_bind(); });

    AppFacade::Instance();  // made on the main thread before a worker can send on the bus
    Loom::Initialize();
    auto& manager = engine::SceneObject::Create("GameManager").AddComponent<ThreadManager>();
    world.RunFrame();  // Start: the worker runs
    ASSERT_TRUE(manager.WorkerRunning());

    // The callbacks run on other threads while the test reads from this one, hence the atomics and
    // the lock around the string.
    std::atomic<int> first{0}, second{0};
    std::mutex lock;
    std::string reported;
    const std::string target = (dir / "copy.bin").string();
    Orvex::ThreadEvent ev;
    ev.Key = NotiConst::UPDATE_DOWNLOAD;
    ev.evParams = {"http://127.0.0.1:" + std::to_string(port) + "/file.bin", target};
    // Every AddEvent replaces the callback: the completion goes to the latest one.
    manager.AddEvent(Orvex::ThreadEvent{"Unknown", {}}, [&](const NotiData&) { ++first; });
    std::promise<void> completed;
    manager.AddEvent(ev, [&](const NotiData& data) {
        std::lock_guard<std::mutex> g(lock);
        reported = data.evName + " " + data.evParam.ToString();
        // Only the first completion fulfils the promise; setting it twice would throw. A repeated
        // report is caught by the count below instead.
        if (++second == 1) completed.set_value();
    });
    // The completion is reported on the HTTP thread: wait for it, then let a frame deliver the
    // progress that the transfer queued for the main thread.
    ASSERT_EQ(completed.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    world.RunFrame();
    EXPECT_EQ(first.load(), 0);
    EXPECT_EQ(second.load(), 1);
    {
        std::lock_guard<std::mutex> g(lock);
        EXPECT_EQ(reported, "UpdateDownload " + target);
    }
    EXPECT_EQ(fs::file_size(target), payload.size());
    // Asking for another file counts all 5000 bytes; asking for the downloaded one leaves its own
    // bytes out and gives 0.
    EXPECT_EQ(manager.GetBytesReceived("other"), 5000);
    EXPECT_EQ(manager.GetBytesReceived(target), 0);

    // The manager goes first, because its callback refers to local variables of this test.
    // Stopping the server then lets the blocked call return, without which the join would never
    // finish.
    world.DestroyImmediate(manager);  // the worker is stopped and joined
    server.stop();
    serving.join();
    Loom::ResetForTesting();
    fs::remove_all(dir);
}

}  // namespace
