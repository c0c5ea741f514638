#include <string>
#include <string_view>

#include "platform/engine/Log.h"
#include "platform/engine/bundle/Texture.h"
#include "platform/lua/ClassBuilder.h"
#include "platform/lua/Error.h"
#include "platform/ui/Grid.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Toggle.h"
#include "src/bind/BindAll.h"
#include "src/bind/ScriptResults.h"
#include "src/ui/UIUtil.h"

namespace Orvex::bind {

namespace {

using engine::Component;
using engine::SceneObject;
using engine::Transform;

// The script's function for a UI load: called once with (path, result, data), where `data` is
// the script's own value, handed back untouched. An error in it is logged: it runs inside the
// loader's frame work, where it would cut short the other answers.
using Loader = void (*)(std::string_view, UIUtil::LoadCallback, const Value&);

template <Loader load>
void LoadForScript(std::string_view path, lua::FunctionRef function, const lua::Value& data) {
    UIUtil::LoadCallback callback;
    if (function) {
        callback = [function = std::move(function), data](const std::string& key,
                                                          engine::Object* result, const Value&) {
            try {
                lua::Invoke(function, key, result, data);
            } catch (const lua::Error& e) {
                engine::Log::Error("UIUtil: the load callback of " + key + " failed: " + e.Full());
            }
        };
    }
    load(path, std::move(callback), Value{});
}

}  // namespace

void BindUIUtil(lua::Registry& r) {
    lua_State* L = r.L();
    lua::ClassBuilder<UIUtil>(r, "Orvex", "UIUtil")
        .Constructor<>()
        .Static("GetUI", &LoadForScript<&UIUtil::GetUI>, lua::Defaults(lua::Value()))
        .Static("GetAsset", &LoadForScript<&UIUtil::GetAsset>, lua::Defaults(lua::Value()))
        .Static("GetTexture", &LoadForScript<&UIUtil::GetTexture>, lua::Defaults(lua::Value()))
        .Static("RecyTexture", &UIUtil::RecyTexture, lua::Defaults(0))
        .Static("GetLocalPos", static_cast<engine::Vector3 (*)(Transform*)>(&UIUtil::GetLocalPos))
        .Static("GetLocalPos", static_cast<engine::Vector3 (*)(SceneObject*)>(&UIUtil::GetLocalPos))
        .Static("GetPos", &UIUtil::GetPos)
        .Static("GetUIRoot", &UIUtil::GetUIRoot)
        .Static("GetGamePool", &UIUtil::GetGamePool)
        .Static("InstantiateGame", &UIUtil::InstantiateGame,
                lua::Defaults(static_cast<Transform*>(nullptr)))
        .Static("GetChild",
                static_cast<Transform* (*)(SceneObject*, std::string_view)>(&UIUtil::GetChild),
                lua::Defaults(std::string_view()))
        .Static("GetChild",
                static_cast<Transform* (*)(Transform*, std::string_view)>(&UIUtil::GetChild),
                lua::Defaults(std::string_view()))
        .Static("GetChild",
                static_cast<Transform* (*)(Component*, std::string_view)>(&UIUtil::GetChild),
                lua::Defaults(std::string_view()))
        .Static("GetComponent",
                static_cast<Component* (*)(SceneObject*, std::string_view, std::string_view)>(
                    &UIUtil::GetComponent),
                lua::Defaults(std::string_view()))
        .Static("GetComponent",
                static_cast<Component* (*)(Transform*, std::string_view, std::string_view)>(
                    &UIUtil::GetComponent),
                lua::Defaults(std::string_view()))
        .Static("GetComponent",
                static_cast<Component* (*)(Component*, std::string_view, std::string_view)>(
                    &UIUtil::GetComponent),
                lua::Defaults(std::string_view()))
        .Static("GetComponentsInChildren",
                [L](SceneObject* go, std::string_view component) {
                    return ObjectArray(L, UIUtil::GetComponentsInChildren(go, component));
                })
        .Static("SetLocalPos",
                static_cast<void (*)(SceneObject*, float, float, float)>(&UIUtil::SetLocalPos))
        .Static("SetLocalPos",
                static_cast<void (*)(Transform*, float, float, float)>(&UIUtil::SetLocalPos))
        .Static("SetPos", static_cast<void (*)(Transform*, float, float, float)>(&UIUtil::SetPos))
        .Static("SetPos", static_cast<void (*)(SceneObject*, Transform*)>(&UIUtil::SetPos))
        .Static("SetPos", static_cast<void (*)(Transform*, Transform*)>(&UIUtil::SetPos))
        .Static("SetRotation", &UIUtil::SetRotation)
        .Static("SetLocalScale",
                static_cast<void (*)(Transform*, float, float, float)>(&UIUtil::SetLocalScale))
        .Static("SetLocalScale",
                static_cast<void (*)(Component*, float, float, float)>(&UIUtil::SetLocalScale))
        .Static("SetLocalRotation", &UIUtil::SetLocalRotation)
        .Static("SetText", static_cast<void (*)(ui::Label*, const std::string&)>(&UIUtil::SetText))
        .Static("SetText",
                static_cast<void (*)(ui::Label*, const std::string&, bool)>(&UIUtil::SetText))
        .Static("SetFontStyle", &UIUtil::SetFontStyle)
        .Static("SetTextEffect", &UIUtil::SetTextEffect)
        .Static("SetSpriteName", &UIUtil::SetSpriteName, lua::Defaults(false))
        .Static("SetSpriteAmount", &UIUtil::SetSpriteAmount)
        .Static("SetSliderValue", &UIUtil::SetSliderValue)
        .Static("SliderChange", &UIUtil::SliderChange, lua::Defaults(true))
        .Static("AddChild", &UIUtil::AddChild)
        .Static("SetUIGray", static_cast<void (*)(SceneObject*, bool)>(&UIUtil::SetUIGray))
        .Static("SetUIGray", static_cast<void (*)(Transform*, bool)>(&UIUtil::SetUIGray))
        .Static("EnableCollider", &UIUtil::EnableCollider)
        .Static("SetSpriteDepth", static_cast<void (*)(Transform*, int)>(&UIUtil::SetSpriteDepth))
        .Static("SetSpriteDepth", static_cast<void (*)(SceneObject*, int)>(&UIUtil::SetSpriteDepth))
        .Static("SetParent", static_cast<void (*)(Transform*, Transform*)>(&UIUtil::SetParent))
        .Static("SetParent", static_cast<void (*)(SceneObject*, Transform*)>(&UIUtil::SetParent))
        .Static("SetTextureHeight", &UIUtil::SetTextureHeight)
        .Static("SetTexture", &UIUtil::SetTexture)
        .Static("SetToggleValue", &UIUtil::SetToggleValue)
        .Static("GetToggleValue", &UIUtil::GetToggleValue)
        .Static("GetInputValue", &UIUtil::GetInputValue)
        .Static("SetInputValue", &UIUtil::SetInputValue)
        .Static("GridRest", static_cast<void (*)(ui::Grid*)>(&UIUtil::GridRest))
        .Static("GridRest", static_cast<void (*)(Transform*)>(&UIUtil::GridRest))
        .Static("GridRest", static_cast<void (*)(SceneObject*)>(&UIUtil::GridRest))
        .Static("TableRest", &UIUtil::TableRest)
        .Static("ScrollViewRest", &UIUtil::ScrollViewRest)
        .Static("InputChange", &UIUtil::InputChange, lua::Defaults(true))
        .Static("SpringPanelEx", &UIUtil::SpringPanelEx)
        .Static("RestTypeWrite", &UIUtil::RestTypeWrite)
        .Static("TypeWriteEffectStop", &UIUtil::TypeWriteEffectStop)
        .Static("TypeWriteActive", &UIUtil::TypeWriteActive)
        .Static("TypeWriteFinish", &UIUtil::TypeWriteFinish, lua::Defaults(true))
        .Static("UpdateWrapContent", &UIUtil::UpdateWrapContent)
        .Static("SwitchPanel", &UIUtil::SwitchPanel, lua::Defaults(std::function<void()>()))
        .Static("WarnEffect", &UIUtil::WarnEffect)
        .Static("PowerEffect", &UIUtil::PowerEffect)
        .Static("ResEffect", &UIUtil::ResEffect)
        .Static("SetInvisible", &UIUtil::SetInvisible)
        .Static("ButtonScale", static_cast<void (*)(Transform*)>(&UIUtil::ButtonScale))
        .Static("ButtonScale", static_cast<void (*)(Component*)>(&UIUtil::ButtonScale))
        .Static("HpWord", &UIUtil::HpWord)
        .Static("TurnTableEffect", &UIUtil::TurnTableEffect)
        .Static("DropEffect", &UIUtil::DropEffect)
        .Static("FightMove", &UIUtil::FightMove)
        .Static("TweenPlay", static_cast<void (*)(Transform*, bool)>(&UIUtil::TweenPlay))
        .Static("TweenPlay", static_cast<void (*)(Transform*, float, bool)>(&UIUtil::TweenPlay));
}

}  // namespace Orvex::bind
