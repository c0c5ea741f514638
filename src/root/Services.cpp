/*
 * Connects the subsystems for the lifetime of one object. The constructor works in two stages: it
 * first reads what it needs from the application settings, then fills process-wide slots with
 * pointers, functions and the component registry it owns. The destructor walks the second stage
 * backwards, leaving those slots null or at a default. Asset lookups from the UI toolkit come back
 * here through LoadedAsset, which answers from a bundle already open or with null.
 */
#include "src/root/Services.h"

#include <cassert>

#include "platform/audio/Mixer.h"
#include "platform/audio/Output.h"
#include "platform/display/TextCache.h"
#include "platform/engine/AppSettings.h"
#include "platform/engine/Log.h"
#include "platform/engine/Settings.h"
#include "platform/engine/bundle/AssetKey.h"
#include "platform/engine/bundle/Bundle.h"
#include "platform/engine/bundle/BundleLimits.h"
#include "platform/tween/TweenerComponents.h"
#include "platform/tween/ui/AlphaTweener.h"
#include "platform/ui/ComponentTypes.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/AssetBundleObject.h"
#include "src/assets/AssetPoolObject.h"
#include "src/assets/GResources.h"
#include "src/bind/BindAll.h"
#include "src/core/AppFacade.h"
#include "src/core/CommandType.h"
#include "src/core/NotiConst.h"
#include "src/launch/LaunchPanel.h"
#include "src/launch/UpdateSettings.h"
#include "src/root/ClientComponentTypes.h"
#include "src/root/StartUpCommand.h"
#include "src/script/LuaManager.h"
#include "src/script/ScriptComponentTypes.h"
#include "src/ui/EffectComponentTypes.h"
#include "src/ui/UIUtil.h"
#include "src/util/Util.h"

namespace Orvex {

namespace {

// True from the end of the settings stage until the last step of the destructor.
bool g_installed = false;

// A template's references are its bundle's dependencies, loaded before it: the asset is taken
// from its own open bundle.
std::shared_ptr<engine::Asset> LoadedAsset(const std::string& path) {
    // The path is used twice: its key finds the bundle's record, its name picks the asset inside.
    // No record, a record without a bundle, or an unloaded bundle gives null.
    AssetBundleObject* record = AssetBundleManager::Me().FindAssetBundle(engine::AssetKeyOf(path));
    engine::Bundle* bundle = record ? record->assetBundle() : nullptr;
    return bundle && !bundle->IsUnloaded() ? bundle->LoadAsset(engine::AssetNameOf(path)) : nullptr;
}

}  // namespace

Services::Services(ServicesOptions options) {
    assert(!g_installed && "one Services at a time");
    // Read before anything is installed, so that a wrong value leaves nothing behind.
    const double repeatInterval =
        options.appSettings ? options.appSettings->GetDoubleOr(
                                  kLogRepeatInterval, engine::Log::kDefaultThrottleInterval)
                            : engine::Log::kDefaultThrottleInterval;
    // The pools these size start later, on first use, where a wrong count could only abort.
    engine::BundleLimits::From(options.appSettings);
    UpdateSettings::From(options.appSettings);
    display::TextCache::MaxBytesFrom(options.appSettings);
    // C++ runs no destructor for an object whose constructor threw, so the flag is set only after
    // the settings are read; otherwise a wrong value would block every later Services.
    g_installed = true;

    engine::Log::SetThrottleInterval(repeatInterval);
    engine::AppSettings::SetCurrent(options.appSettings);
    engine::Settings::SetCurrent(options.settings);
    if (options.audioOutput) {
        audio::Mixer::Current().SetOutput(std::move(options.audioOutput));
        // The pointer has been moved away by now, so this flag tells the destructor that the
        // mixer's output was replaced and must be reset.
        m_audioOutput = true;
    }

    RegisterClientComponentTypes(m_componentTypes);
    ui::SetAssetLookup(&LoadedAsset);
    GResources::SetComponentTypes(&m_componentTypes);
    Util::SetComponentTypes(&m_componentTypes);

    AppFacade::Instance().RegisterCommand(NotiConst::START_UP, CommandType::Of<StartUpCommand>());
    LuaManager::SetRegistration(&bind::BindAll);
    Util::SetUnloadUnusedAssetsHook([] { GResources::UnloadUnreferencedAssets(); });
    AssetPoolObject::SetPoolParent(&UIUtil::GetGamePool);
}

Services::~Services() {
    AssetPoolObject::SetPoolParent(nullptr);
    Util::SetUnloadUnusedAssetsHook(nullptr);
    LuaManager::SetRegistration(nullptr);
    AppFacade::Instance().RemoveMultiCommand({NotiConst::START_UP});

    // Members die after the destructor's body, so the registry still exists while the pointers to
    // it are withdrawn here.
    Util::SetComponentTypes(nullptr);
    GResources::SetComponentTypes(nullptr);
    ui::SetAssetLookup(nullptr);
    if (m_audioOutput) audio::Mixer::Current().SetOutput(nullptr);
    engine::Settings::SetCurrent(nullptr);
    engine::AppSettings::SetCurrent(nullptr);
    engine::Log::SetThrottleInterval(engine::Log::kDefaultThrottleInterval);
    g_installed = false;
}

}  // namespace Orvex
