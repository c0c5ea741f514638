#pragma once
// The UI helpers of the framework, for scripts and framework code alike: loading UI templates
// and textures through the loader facade, roots and lookups, transforms, widgets, value-change
// hooks, the gray-out, and the effect launchers and tween shortcuts. Static; main thread only.
// Almost every function tolerates a missing target and then does nothing (or answers none); the
// ones that raise say so.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "src/core/Value.h"

namespace engine {
class Texture;
}

namespace ui {
class BasicSprite;
class Grid;
class InputField;
class Label;
class ProgressBar;
class Sprite;
class Toggle;
}  // namespace ui

namespace Orvex {

class UIUtil {
public:
    // What a load hands to the script: (path, the scene object or texture, the user data).
    // Called at most once; the function (and the script function it holds) is dropped right
    // after the call.
    using LoadCallback =
        std::function<void(const std::string& path, engine::Object* result, const Value& data)>;

    // ---- Loading through the loader facade ------------------------------------------------
    // A UI template instantiated under the UI root (pooled instances are moved there and reset
    // instead). Counts the asset in once for a fresh instance, nothing for a pooled one; with
    // no callback the asset loads but nothing is instantiated or counted.
    static void GetUI(std::string_view path, LoadCallback callback, const Value& useData);
    // A template cloned without a parent, named as the asset; counts in as GetUI does.
    static void GetAsset(std::string_view path, LoadCallback callback, const Value& useData);
    // A texture; counts the asset in (also for a pooled answer). RecyTexture counts it out.
    static void GetTexture(std::string_view path, LoadCallback callback, const Value& useData);
    static void RecyTexture(std::string_view path, int releaseWaitTime = 0);

    // ---- Roots and instancing ---------------------------------------------------------------
    // The transform of the scene object "UI Root" (cached; looked up again once destroyed), or
    // none when there is no such object.
    static engine::Transform* GetUIRoot();
    // The direct child "Gamepool" of the UI root, where pooled instances are parked (cached
    // until destroyed), or none.
    static engine::Transform* GetGamePool();
    // A clone of `origin` (none for none); under `parent` it keeps origin's name and sits at
    // local position zero with local scale one.
    static engine::SceneObject* InstantiateGame(engine::Object* origin, engine::Transform* parent);
    // A copy of `child` under `parent`, as the toolkit adds children (layer kept).
    static engine::SceneObject* AddChild(engine::SceneObject* parent, engine::SceneObject* child);

    // ---- Lookup (scene object, transform or component as the target) -----------------------
    // The target's own transform for an empty name, else the child at that "/"-separated path.
    static engine::Transform* GetChild(engine::SceneObject* target, std::string_view name);
    static engine::Transform* GetChild(engine::Transform* target, std::string_view name);
    static engine::Transform* GetChild(engine::Component* target, std::string_view name);
    // The first component whose type name is `component` (with or without its module) on the
    // child `name` of `target`; none when the target, the child or the component is missing.
    static engine::Component* GetComponent(engine::SceneObject* target, std::string_view component,
                                           std::string_view name);
    static engine::Component* GetComponent(engine::Transform* target, std::string_view component,
                                           std::string_view name);
    static engine::Component* GetComponent(engine::Component* target, std::string_view component,
                                           std::string_view name);
    // Every component of that type in `go`'s subtree, inactive objects included.
    static std::vector<engine::Component*> GetComponentsInChildren(engine::SceneObject* go,
                                                                   std::string_view component);

    // ---- Transforms -------------------------------------------------------------------------
    static engine::Vector3 GetLocalPos(engine::Transform* tran);
    static engine::Vector3 GetLocalPos(engine::SceneObject* go);
    static engine::Vector3 GetPos(engine::Transform* tran);
    static void SetLocalPos(engine::SceneObject* go, float x, float y, float z);
    static void SetLocalPos(engine::Transform* tran, float x, float y, float z);
    static void SetPos(engine::Transform* tran, float x, float y, float z);
    // Raise when `to` (or `from`) is missing.
    static void SetPos(engine::SceneObject* go, engine::Transform* to);
    static void SetPos(engine::Transform* from, engine::Transform* to);
    static void SetRotation(engine::Transform* tran, float x, float y, float z);
    static void SetLocalRotation(engine::Transform* tran, float x, float y, float z);
    static void SetLocalScale(engine::Transform* tran, float x, float y, float z);
    static void SetLocalScale(engine::Component* comp, float x, float y, float z);
    static void SetParent(engine::Transform* transform, engine::Transform* parent);
    static void SetParent(engine::SceneObject* go, engine::Transform* parent);

    // ---- Widgets ----------------------------------------------------------------------------
    static void SetText(ui::Label* uiLabel, const std::string& value);
    static void SetText(ui::Label* uiLabel, const std::string& value, bool gradient);
    // 0 normal, 1 bold, 2 italic, 3 bold and italic.
    static void SetFontStyle(ui::Label* uiLabel, int type);
    // 0 none, 1 shadow, 2 outline, 3 eight-direction outline.
    static void SetTextEffect(ui::Label* uiLabel, int type);
    static void SetSpriteName(ui::Sprite* uiSprite, const std::string& value, bool perfect = false);
    static void SetSpriteAmount(ui::BasicSprite* uiSprite, float value);
    static void SetSpriteDepth(engine::Transform* transform, int depth);
    static void SetSpriteDepth(engine::SceneObject* go, int depth);
    static void SetSliderValue(ui::ProgressBar* slider, float value);
    static void SetTextureHeight(engine::Transform* tran, int height);
    static void SetTexture(engine::Transform* tran, engine::Texture* texture);
    // The box collider on that very object (children untouched); nothing when it has none.
    static void EnableCollider(engine::Transform* transform, bool enabled);
    static void SetToggleValue(ui::Toggle* toggle, bool select);
    // False for a missing toggle.
    static bool GetToggleValue(ui::Toggle* toggle);
    // None (nullopt) for a missing field.
    static std::optional<std::string> GetInputValue(ui::InputField* input);
    static void SetInputValue(ui::InputField* input, const std::string& value);
    // Lays the grid (or table) out now and again in its next update. The transform and object
    // forms raise when the object has none.
    static void GridRest(ui::Grid* grid);
    static void GridRest(engine::Transform* transform);
    static void GridRest(engine::SceneObject* go);
    static void TableRest(engine::Transform* transform);
    // The scroll view on that object back to its start position.
    static void ScrollViewRest(engine::Transform* transform);
    // The wrap-content list on that object lays its items out again and refreshes them.
    static void UpdateWrapContent(engine::Transform* wrapTran);
    // Springs the scroll panel on that object to local position (x, y, z), strength 50.
    static void SpringPanelEx(engine::Transform* transform, float x, float y, float z);
    // Binds `go`'s BindRenderQueueToWidget to the UIInvisibleWidget on `tran`; raises when
    // either is missing.
    static void SetInvisible(engine::Transform* tran, engine::SceneObject* go);

    // ---- The typewriter effect on `component`'s object ---------------------------------------
    // Restarts it; raises when there is none.
    static void RestTypeWrite(engine::Component* component);
    // Shows the whole text at once; nothing for none.
    static void TypeWriteEffectStop(engine::Component* component);
    // True while it runs, and for none.
    static bool TypeWriteActive(engine::Component* component);

    // ---- Value-change hooks -----------------------------------------------------------------
    // `change` true appends a callback calling `luafunc(value)`; false empties the slider's
    // whole change list (callbacks set up elsewhere included).
    static void SliderChange(ui::ProgressBar* slider, std::function<void(float)> luafunc,
                             bool change = true);
    // The same for an input field's change callbacks, called without arguments.
    static void InputChange(ui::InputField* input, std::function<void()> luafunc,
                            bool change = true);
    // The same for the finished callbacks of the typewriter effect on `component`'s object.
    static void TypeWriteFinish(engine::Component* component, std::function<void()> luafunc,
                                bool finish = true);

    // ---- Gray-out ---------------------------------------------------------------------------
    // Sprites of the subtree to (0, 1, 1, 1) or back to white, labels to (0.7, 0.7, 0.7, 1) or
    // back to their colour before their first recolouring, and the root's own collider off
    // while gray.
    static void SetUIGray(engine::SceneObject* go, bool state);
    static void SetUIGray(engine::Transform* transform, bool state);

    // ---- Effect launchers (UIUtilEffects.cpp) ------------------------------------------------
    // Each takes the named effect component from the object and starts it; Orvex::Error when the
    // object is none or lacks the effect. An `action` is called once when the effect's main tween
    // completes, then released.
    static void SwitchPanel(engine::Transform* tran, int move_dir, bool visiable,
                            std::function<void()> action = {});
    static void WarnEffect(engine::Transform* tran);
    static void PowerEffect(engine::Transform* tran);
    static void ResEffect(engine::Transform* tran, std::function<void()> action, float end,
                          float duration);
    static void ButtonScale(engine::Transform* tran);
    static void ButtonScale(engine::Component* com);
    static void HpWord(engine::SceneObject* go, const std::string& value, const std::string& path);
    static void TurnTableEffect(engine::Transform* tran, float offset, float duration,
                                std::function<void()> action);
    static void DropEffect(engine::SceneObject* go, engine::Transform* target,
                           const std::string& path);
    // Tweens the local position to (x, y, 0) over `stay` seconds, linear, without snapping;
    // Orvex::Error for a missing transform.
    static void FightMove(engine::Transform* tran, float x, float y, float stay);
    // Nothing for none. Otherwise kills every tween of `tran` without completing it, then plays
    // (`enabled`) or ends its TweenScaleEffect, then its TweenPositionEffect, where present; the
    // second form first writes `duration` into each present effect.
    static void TweenPlay(engine::Transform* tran, bool enabled);
    static void TweenPlay(engine::Transform* tran, float duration, bool enabled);

    // Scratch values shared by the setters, as the framework has always had them.
    static engine::Vector3 s_vec3Value;
    static engine::Color s_col3Value;
};

}  // namespace Orvex
