#pragma once
// The texts the launch screen shows (the defaults, letter for letter) and the settings through
// which a game replaces them: each key of the game's orvex.settings named below that is set
// shows its value in place of the default (docs/settings.md, "Launch texts").
//
// The launch code keeps sending its defaults; the launch view shows what they stand for, so a
// translation is one table and a missing key shows the default.

#include <string>
#include <string_view>

namespace Orvex::LaunchTexts {

struct Entry {
    const char* key;
    const char* text;
};

inline constexpr Entry kEntries[] = {
    {"launch_text_loading", "游戏加载..."},
    {"launch_text_extracting", "游戏加载中，不会消耗额外流量..."},
    {"launch_text_checking", "正在校对游戏版本..."},
    {"launch_text_updating", "正在更新 "},
    {"launch_text_update_done", "游戏内容更新完成!!"},
    {"launch_text_update_failed", "游戏内容更新失败!!!"},
    {"launch_text_new_app", "发现新版本，请下载安装最新的游戏客户端"},
    {"launch_text_no_space", "存储空间不足，无法更新游戏内容，请清理后重新启动游戏"},
    {"launch_text_read_failed", "读取游戏资源失败，请重新启动游戏"},
    {"launch_text_bad_manifest", "游戏资源清单已损坏，请重新安装游戏"},
    {"launch_text_write_failed", "写入游戏资源失败，请检查存储空间后重新启动游戏"},
    {"launch_text_scripts_failed", "游戏脚本启动失败，请重新启动游戏"},
};

// What the launch screen shows for `text`: the game's replacement when `text` is one of the
// defaults above and its key is set in the current application settings, else `text`.
// Main thread.
std::string Shown(std::string_view text);

}  // namespace Orvex::LaunchTexts
