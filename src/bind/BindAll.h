#pragma once
// Registration of the framework for the scripts. BindAll registers every class in the order of
// the script-facing modules: the global namespace, the engine's module "Engine", the
// framework's module "Orvex", then "System". Each class (or small family) has its own
// Bind<Class>.cpp with one function; a new class adds its file and one line in BindAll.cpp.
// Main thread, once per runtime, before the scripts run; Registry::Finish() is the caller's.

namespace lua {
class Registry;
}

namespace Orvex::bind {

void BindAll(lua::Registry& r);

// Global namespace.
void BindProfiler(lua::Registry& r);  // ScriptProfiler
void BindLuaUIEventListener(lua::Registry& r);
void BindPlatformSdk(lua::Registry& r);        // PlatformSdkInterface, SDKInterfaceAndroid
void BindManager(lua::Registry& r);            // Manager and Base
void BindUI(lua::Registry& r);                 // the UI toolkit's classes (UILabel, UIPanel, ...)
void BindTweenerComponents(lua::Registry& r);  // TweenerBase and its three tweeners
// Module Tweening.
void BindTween(lua::Registry& r);  // Tweens, Tween, Tweener, Sequence, the modes, accessors
// Module Engine.
void BindEngineObjects(lua::Registry& r);   // Object, Component, Transform, the two behaviour
                                            // classes, SceneObject
void BindAsyncOperation(lua::Registry& r);  // TrackedReference, AsyncOperation
void BindEngineServices(lua::Registry& r);  // Application, Time, Screen, Input, KeyCode
void BindEngineSettings(lua::Registry& r);  // the enumerations, quality and render settings,
                                            // the engine's Action
void BindEngineValues(lua::Registry& r);    // Vector2, Vector3, Quaternion, Color
void BindEngineAssets(lua::Registry& r);    // Asset and the asset classes a load hands out
void BindCollider(lua::Registry& r);
void BindLazyEngineTypes(lua::Registry& r);  // BoxCollider, SkinWeights, RenderTexture
// Module Orvex.
void BindUtil(lua::Registry& r);
void BindUIUtil(lua::Registry& r);
void BindWrapGrid(lua::Registry& r);
void BindAppConst(lua::Registry& r);
void BindLuaHelper(lua::Registry& r);
void BindByteBuffer(lua::Registry& r);
void BindGameManager(lua::Registry& r);
void BindLuaManager(lua::Registry& r);
void BindSoundManager(lua::Registry& r);
void BindTimerManager(lua::Registry& r);
void BindThreadManager(lua::Registry& r);  // with ThreadEvent
void BindNetworkManager(lua::Registry& r);
void BindConfigManager(lua::Registry& r);
void BindGResources(lua::Registry& r);  // with InitalizeEvent
void BindLuaBehaviour(lua::Registry& r);
void BindAssetLoadCallbck(lua::Registry& r);
// Module System.
void BindSystemCallbacks(lua::Registry& r);
// The UI toolkit's delegate constructors, in sub-tables of their classes.
void BindUICallbacks(lua::Registry& r);

}  // namespace Orvex::bind
