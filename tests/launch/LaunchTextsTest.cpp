// The launch texts a game may replace: the defaults are the texts the launch code sends, and a
// replacement shows only for the text its key names.
#include "src/launch/LaunchTexts.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/engine/AppSettings.h"
#include "src/launch/LaunchFiles.h"
#include "src/launch/UpdateTexts.h"

namespace {

using Orvex::LaunchTexts::Shown;

TEST(LaunchTextsTest, EveryTextTheLaunchSendsHasAKeyAndOnlyItsOwnTextIsReplaced) {
    std::set<std::string> defaults, keys;
    for (const auto& e : Orvex::LaunchTexts::kEntries) {
        defaults.insert(e.text);
        EXPECT_TRUE(keys.insert(e.key).second) << e.key;
    }
    for (const char* sent :
         {Orvex::UpdateText::kDone, Orvex::UpdateText::kFailed, Orvex::UpdateText::kNewApp,
          Orvex::UpdateText::kNoSpace, Orvex::ExtractError::kReadFailed,
          Orvex::ExtractError::kBadManifest, Orvex::ExtractError::kWriteFailed,
          Orvex::ExtractError::kScriptsFailed})
        EXPECT_TRUE(defaults.count(sent)) << sent;

    EXPECT_EQ(Shown("游戏加载..."), "游戏加载...");  // no settings at all
    auto settings = engine::AppSettings::Parse(
        "launch_text_checking = Checking the game version...\nlaunch_text_updating = Updating \n",
        "orvex.settings");
    engine::AppSettings::SetCurrent(&settings);
    const std::pair<const char*, const char*> cases[] = {
        {"正在校对游戏版本...", "Checking the game version..."},
        {"正在更新 ", "Updating"},                 // the settings file trims its values
        {"游戏加载...", "游戏加载..."},            // not set: the default
        {"正在校对游戏版本", "正在校对游戏版本"},  // not a built-in text
        {"launch_text_checking", "launch_text_checking"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(Shown(text), shown) << text;
    engine::AppSettings::SetCurrent(nullptr);
}

}  // namespace
