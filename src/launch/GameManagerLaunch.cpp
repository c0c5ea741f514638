// The game manager's launch: the launch task, the launch screen operations, the update step,
// the script start, the download bookkeeping and the end of life.

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>

#include "platform/engine/Application.h"
#include "platform/engine/FrameTask.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/http/Client.h"
#include "src/core/AppConst.h"
#include "src/core/AppFacade.h"
#include "src/core/Error.h"
#include "src/core/NotiConst.h"
#include "src/launch/AppView.h"
#include "src/launch/GameManager.h"
#include "src/launch/LaunchFiles.h"
#include "src/launch/ThreadManager.h"
#include "src/net/NetworkManager.h"
#include "src/script/ConfigManager.h"
#include "src/script/LuaManager.h"

namespace Orvex {

namespace {

// The script host's start operations, called where they exist.
template <class M>
void InitLuaOf(M& lua) {
    if constexpr (requires { lua.InitLua(); })
        lua.InitLua();
    else
        throw Error("The script host cannot create its runtime (InitLua is missing)");
}
template <class M>
void InitStartOf(M& manager) {
    if constexpr (requires { manager.InitStart(); }) manager.InitStart();
}
template <class M>
void CloseOf(M& lua) {
    if constexpr (requires { lua.Close(); }) lua.Close();
}

}  // namespace

GameManager::GameManager() = default;
GameManager::~GameManager() = default;

http::Client& GameManager::Http() {
    if (!m_http) {
        http::RequestOptions options;
        // The package is read through file:// addresses; its files may be large.
        options.allowedSchemes = {"file", "http", "https"};
        options.totalTimeout = std::chrono::milliseconds(0);
        m_http = std::make_unique<http::Client>(options);
    }
    return *m_http;
}

engine::FrameTask GameManager::InitRes() {
    InitLaunch();
    engine::SceneObject* generator = engine::SceneObject::Find("GlobalGenerator");
    engine::Handle<AppView> view(generator ? generator->GetComponent<AppView>() : nullptr);
    // A panel that cannot load ends the wait too: the launch goes on without a screen.
    // Captured by reference: the handle lives in this task's frame for as long as it waits.
    // These frames only wait: the runner need not pace them to the frame rate while they draw
    // nothing new.
    co_await engine::Until([&view] {
        const bool ready = !view || view->loaded_launch || view->LaunchFailed();
        if (!ready) engine::Application::OnlyWaitingThisFrame();
        return ready;
    });
    engine::Application::OnlyWaitingThisFrame();
    co_await engine::EndOfFrame();
    CheckExtractResource();
}

void GameManager::InitLaunch() {
    engine::SceneObject* generator = engine::SceneObject::Find("GlobalGenerator");
    if (generator && !generator->GetComponent<AppView>()) generator->AddComponent<AppView>();
}

void GameManager::InitGui() {
    if (engine::SceneObject* uiRoot = engine::SceneObject::Find("UI Root"))
        GetSceneObject().GetWorld().DontDestroyOnLoad(*uiRoot);
}

void GameManager::DestroyLaunch() {
    AppFacade::Instance().SendMessageCommand(NotiConst::DESTROY_LAUNCH);
}

engine::FrameTask GameManager::OnUpdateResource() {
    {
        std::lock_guard<std::mutex> lock(m_lockObject);
        downloadFiles.clear();
        m_downloaded.clear();
        m_failedFiles.clear();
    }
    bool scriptsMayStart = true;
    if (AppConst::UpdateMode) co_await UpdateResources(scriptsMayStart);
    if (!scriptsMayStart) co_return;  // on a tree that is neither version nothing runs
    StartTask(OnResourceInited());
}

engine::FrameTask GameManager::OnResourceInited() {
    Orvex::LuaManager* lua = LuaManager();
    if (!lua) throw Error("The script host \"LuaScriptMgr\" is not registered");
    InitLuaOf(*lua);
    engine::Application::OnlyWaitingThisFrame();
    co_await engine::EndOfFrame();
    if (Orvex::ConfigManager* config = ConfigManager()) InitStartOf(*config);
    engine::Application::OnlyWaitingThisFrame();
    co_await engine::EndOfFrame();
    lua = LuaManager();
    if (!lua) throw Error("The script host \"LuaScriptMgr\" is gone");
    try {
        InitStartOf(*lua);
    } catch (const std::exception& e) {
        // A missing "Main.lua" or a failing "Main" would otherwise leave the screen at 100%.
        engine::Log::Error(std::string("The scripts cannot start: ") + e.what());
        AppFacade::Instance().SendMessageCommand(NotiConst::UPDATE_MESSAGE,
                                                 ExtractError::kScriptsFailed);
    }
}

void GameManager::BeginDownload(const std::string& url, const std::string& file) {
    PostDownload({url, file});
}

void GameManager::BeginDownload(const std::string& url, const std::string& file,
                                std::uint64_t maxBytes) {
    PostDownload({url, file, static_cast<std::int64_t>(maxBytes)});
}

void GameManager::PostDownload(std::vector<Value> evParams) {
    Orvex::ThreadManager* thread = ThreadManager();
    if (!thread) throw Error("BeginDownload: the manager \"ThreadManager\" is not registered");
    ThreadEvent ev;
    ev.Key = NotiConst::UPDATE_DOWNLOAD;
    ev.evParams = std::move(evParams);
    thread->AddEvent(std::move(ev), [this](const NotiData& data) { OnThreadCompleted(data); });
}

void GameManager::OnThreadCompleted(const NotiData& data) {
    if (data.evName == ThreadManager::kDownloadFailed) {
        std::lock_guard<std::mutex> lock(m_lockObject);
        m_failedFiles.insert(data.evParam.ToString());
        return;
    }
    if (data.evName != NotiConst::UPDATE_DOWNLOAD) return;
    std::string file = data.evParam.ToString();
    std::lock_guard<std::mutex> lock(m_lockObject);
    downloadFiles.push_back(file);
    m_downloaded.insert(std::move(file));
}

bool GameManager::IsDownOK(const std::string& file) {
    std::lock_guard<std::mutex> lock(m_lockObject);
    return m_downloaded.count(file) != 0;
}

bool GameManager::IsDownFailed(const std::string& file) {
    std::lock_guard<std::mutex> lock(m_lockObject);
    return m_failedFiles.count(file) != 0;
}

void GameManager::ForgetDownload(const std::string& file) {
    std::lock_guard<std::mutex> lock(m_lockObject);
    if (m_downloaded.erase(file)) std::erase(downloadFiles, file);
    m_failedFiles.erase(file);
}

void GameManager::OnUpdateFailed(const std::string&) {
    AppFacade::Instance().SendMessageCommand(NotiConst::UPDATE_MESSAGE, "游戏内容更新失败!!!");
}

void GameManager::OnDestroy() {
    if (Orvex::NetworkManager* net = NetManager()) net->Unload();
    if (Orvex::LuaManager* lua = LuaManager()) CloseOf(*lua);
    // Reads in flight end here, before the tasks that wait on them are gone.
    if (m_http) m_http->Shutdown();
    engine::Log::Info("~GameManager was destroyed");
}

}  // namespace Orvex
