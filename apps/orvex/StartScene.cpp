#include "apps/orvex/StartScene.h"

#include <algorithm>

#include "platform/engine/SceneObject.h"
#include "platform/ui/UIRoot.h"
#include "src/core/Main.h"
#include "src/sdk/SdkCallback.h"

namespace runner {

void BuildStartScene(const std::vector<std::string>& omit) {
    auto wanted = [&](const char* name) {
        return std::find(omit.begin(), omit.end(), name) == omit.end();
    };
    for (const char* name : {"GameManager", "GlobalGenerator"})
        if (wanted(name)) engine::SceneObject::Create(name);
    // The platform SDK's answers arrive here (the game manager's start-up finds it in place).
    if (wanted("sdk_callback"))
        engine::SceneObject::Create("sdk_callback").AddComponent<SdkCallback>();
    if (wanted("UI Root")) {
        auto& root = engine::SceneObject::Create("UI Root");
        root.AddComponent<ui::UIRoot>();
        if (wanted("Gamepool"))
            engine::SceneObject::Create("Gamepool")
                .GetTransform()
                .SetParent(&root.GetTransform(), false);
    }
    // Last, so that everything it looks for exists when its first frame comes.
    if (wanted("Main")) engine::SceneObject::Create("Main").AddComponent<Orvex::Main>();
}

}  // namespace runner
