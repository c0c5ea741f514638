#pragma once
// What the launch screen shows about the remote update.

namespace Orvex::UpdateText {

inline constexpr const char* kDone = "游戏内容更新完成!!";
inline constexpr const char* kFailed = "游戏内容更新失败!!!";
inline constexpr const char* kNewApp = "发现新版本，请下载安装最新的游戏客户端";
inline constexpr const char* kNoSpace = "存储空间不足，无法更新游戏内容，请清理后重新启动游戏";

}  // namespace Orvex::UpdateText
