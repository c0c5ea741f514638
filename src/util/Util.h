#pragma once
// The static function library offered to the scripts and used by a few framework parts. Each
// group of operations lives in its own source file (UtilFiles.cpp, UtilCipher.cpp, ...).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "src/core/Value.h"

namespace engine {
class Component;
class ComponentTypeRegistry;
class SceneTemplateAsset;
class Transform;
}  // namespace engine

namespace Orvex {

class Util {
public:
    // ---- Scripts -------------------------------------------------------------------------
    // Calls the script function `func` of the global table `module` with `args` through the
    // script host registered as "LuaScriptMgr"; none when no host is registered (or it has no
    // running runtime), otherwise the function's results.
    static std::optional<std::vector<Value>> CallMethod(const std::string& module,
                                                        const std::string& func,
                                                        const std::vector<Value>& args);

    // ---- Locations (each ends with "/") -----------------------------------------------------
    // Writable data directory on a mobile platform, packaged assets directory elsewhere.
    static std::string SandBoxPath();
    static std::string AppContentPath();
    // Packaged assets directory, except on the desktop development platform (code 0): the
    // directory that contains the application data directory.
    static std::string DataPath();

    // ---- Files relative to SandBoxPath ----------------------------------------------------
    // `path` must be relative and free of ".." segments (a clear error otherwise).
    // Writes Encrypt(value) to a temporary file beside the target and renames it into place, so
    // the old content survives a failed write.
    static void WriteFile(const std::string& path, const std::string& value);
    // "" for a missing or empty file; Decrypt of its text otherwise.
    static std::string ReadFile(const std::string& path);
    static void DeleteFile(const std::string& path);
    static bool IsFileExists(const std::string& path);

    // ---- Full paths -----------------------------------------------------------------------
    static std::int64_t FileSize(const std::string& file);
    // 32 lower-case hexadecimal digits; raises "md5file() fail, error:" + reason.
    static std::string md5file(const std::string& file);
    // The same digest of a file the caller chose itself (no check that scripts may read it);
    // raises the reason alone.
    static std::string Md5OfFile(const std::string& file);
    static std::string md5(std::string_view source);

    // ---- The file cipher: AES-256-ECB, PKCS#7, Base64; key from the setting "cipher_key" ----
    static std::string Encrypt(std::string_view rawString);
    static std::string Decrypt(std::string_view encString);
    // Checks the cipher key setting (32 characters); a clear error otherwise. Called at start-up.
    static void CheckCipherKey();

    // ---- Conversions (pure; any thread) -------------------------------------------------
    // Numbers round to the nearest integer, halves to even; integer texts are parsed exactly,
    // other numeric texts ("2.5", "1e3", surrounding white space allowed) as numbers; booleans
    // are 1 and 0, none is 0. Raises Orvex::Error for anything else ("format") and for results
    // outside the target type ("overflow"); the range is checked before any cast.
    static std::int32_t Int(const Value& o);
    static std::int64_t Long(const Value& o);
    // To a 32-bit float, then the double form of that float rounded to 2 decimals, halves to
    // even. Raises Orvex::Error for values that do not convert, are not finite or exceed the
    // float range.
    static float Float(const Value& o);
    // `value` sign-extended to 64 bits.
    static std::int64_t BitHanding(std::int32_t value);
    // Bit number (_Mask & 31) of _Resource: 0 or 1.
    static int getIntegerSomeBit(std::int32_t _Resource, std::int32_t _Mask);

    // ---- Random numbers (the engine-wide generator; main thread) ------------------------
    // Integers: [min, max), max excluded; min == max gives min; min > max raises Orvex::Error.
    static int Random(int min, int max);
    // Floats: [min, max], both included. The form registered for scripts.
    static float Random(float min, float max);
    // [min, max], both included; min > max raises Orvex::Error.
    static int RandomInt(int min, int max);
    // `num` integers in [minValue, maxValue) from a fresh generator seeded with the low 32 bits
    // of the local time in 100-nanosecond ticks; an empty range gives minValue each time.
    // Raises Orvex::Error for num < 0 or minValue > maxValue.
    static std::vector<int> GetRandomSet(int num, int minValue, int maxValue);

    // ---- Text and time (pure except GetTime and SystemCopy) -----------------------------
    // The part after the last "_", or `uid` itself without one.
    static std::string Uid(std::string_view uid);
    // Milliseconds since 1970-01-01 00:00:00 UTC (wall clock).
    static std::int64_t GetTime();
    // md5 of the UTF-8 bytes of `key`: 32 lower-case hexadecimal digits.
    static std::string GetHash(std::string_view key);
    // The longest prefix of the UTF-8 text `str` whose weight is at most `byteLenght`, counting
    // its UTF-16 units: 1 for a unit below U+0080, 2 for any other. The two units of a
    // surrogate pair are kept or dropped together. A malformed byte counts as one U+FFFD.
    static std::string SubByte(std::string_view str, int byteLenght);
    // Position of the first occurrence of `find` in `str`, in UTF-16 units (ordinal
    // comparison); -1 when absent; 0 for an empty `find`.
    static int IndexOf(std::string_view str, std::string_view find);
    static std::string GetPlatformName();
    // Puts `value` on the engine's clipboard (engine::Clipboard).
    static void SystemCopy(std::string_view value);

    // ---- Screen capture (main thread) --------------------------------------------------
    // Writes the frame being drawn, once drawn, as a PNG of the UI's virtual resolution to
    // `path` below the writable data directory (its directories are made). False, with a
    // warning, when no display draws; a path that is empty, absolute or leaves the directory
    // raises Orvex::Error. A failure to write is logged by the display.
    static bool CaptureScreen(const std::string& path);
    // The display's capture, installed by the runner while a display draws (util sits below
    // it): called with the absolute file path. Empty to clear.
    using ScreenCapture = std::function<void(const std::string& absolutePath)>;
    static void SetScreenCapture(ScreenCapture capture);

    // ---- Scene objects (main thread) ----------------------------------------------------
    // The object at the "/" path `subnode` below `go`, or null. A null `go` raises Orvex::Error.
    static engine::SceneObject* Child(engine::SceneObject* go, std::string_view subnode);
    static engine::SceneObject* Child(engine::Transform* go, std::string_view subnode);
    // The same below `go`'s parent; a null `go`, or one without a parent, raises Orvex::Error.
    static engine::SceneObject* Peer(engine::SceneObject* go, std::string_view subnode);
    static engine::SceneObject* Peer(engine::Transform* go, std::string_view subnode);
    // Destroys (at the end of the frame) every child object, last child first; null: nothing.
    static void ClearChild(engine::Transform* go);
    static void ClearChild(engine::SceneObject* go);
    // Activates or deactivates the object; null: nothing.
    static void SetActive(engine::Transform* trans, bool active);
    static void SetActive(engine::SceneObject* go, bool active);
    static void SetActive(engine::Component* co, bool active);
    // Adds a component of the type registered as (assembly, classname), i.e. the type named
    // assembly + "." + classname of the module `assembly`, through the registry given to
    // SetComponentTypes; returns it (owned by `go`). Raises Orvex::Error for a null `go`, no
    // registry, an unknown module or an unknown type. Nothing is ever loaded from a file.
    // Appends `luafuc` to the click callbacks of the toolkit's per-object listener of `go` (added
    // when it has none): each click calls it with no arguments. Twice adds it twice; there is no
    // removal. Nothing for a missing object.
    static void AddClick(engine::SceneObject* go, std::function<void()> luafuc);
    static engine::Component* AddComponent(engine::SceneObject* go, const std::string& assembly,
                                           const std::string& classname);
    // The scene template `name` from the engine's built-in resources (the lookup given to
    // SetBuiltinPrefabs), or null.
    static std::shared_ptr<engine::SceneTemplateAsset> LoadPrefab(const std::string& name);
    // Destroys (at the end of the frame) every T on the object, then adds a new T and returns
    // it; null for a null object. Not for scripts.
    template <class T>
    static T* Add(engine::SceneObject* go) {
        static_assert(std::is_base_of_v<engine::Component, T>);
        if (!go) return nullptr;
        for (T* old : go->GetComponents<T>()) go->GetWorld().Destroy(*old);
        return &go->AddComponent<T>();
    }
    template <class T>
    static T* Add(engine::Transform* go) {
        return go ? Add<T>(&go->GetSceneObject()) : nullptr;
    }

    // Where AddComponent and LoadPrefab look (not owned; null/empty to clear). Main thread.
    static void SetComponentTypes(const engine::ComponentTypeRegistry* registry);
    using PrefabLookup =
        std::function<std::shared_ptr<engine::SceneTemplateAsset>(const std::string&)>;
    static void SetBuiltinPrefabs(PrefabLookup lookup);

    // ---- Space and the main camera (main thread) ----------------------------------------
    static engine::Vector3 WorldToScreenPoint(const engine::Vector3& pos);
    static engine::Vector3 ScreenToWorldPoint(const engine::Vector3& pos);
    // The pointer's screen position (depth 0) through ScreenToWorldPoint.
    static engine::Vector3 MousePosToWorldPoint();
    static float Distance(const engine::Vector3& start, const engine::Vector3& end);
    // Moves `tran` by vec * speed in world space; a null `tran` raises Orvex::Error.
    static void Translate(engine::Transform* tran, const engine::Vector3& vec, float speed);
    // The unsigned angle between the two directions, 0 to 180 degrees (0 for a zero vector).
    static float GetAngle(const engine::Vector3& from, const engine::Vector3& to);

    // ---- The settings store (engine::Settings::Current(); main thread) -------------------
    // Raise Orvex::Error when no store is open.
    static void SetString(const std::string& key, const std::string& value);
    static void SetInt(const std::string& key, std::int32_t value);
    static void SetFloat(const std::string& key, float value);
    // Absent results (also with no store open): none, -1, -1.
    static std::optional<std::string> GetString(const std::string& key);
    static std::int32_t GetInt(const std::string& key);
    static float GetFloat(const std::string& key);

    // ---- Memory, logging, environment ---------------------------------------------------
    // Asks the asset layer to unload what nothing references (the hook below) and the script
    // host "LuaScriptMgr", when registered, for a full collection. Main thread.
    static void ClearMemory();
    // The asset layer's unload of unreferenced assets, installed by the composition root (util
    // sits below the asset layer); empty to clear, and then ClearMemory unloads nothing.
    static void SetUnloadUnusedAssetsHook(std::function<void()> hook);
    static void Log(std::string_view str);
    static void LogWarning(std::string_view str);
    static void LogError(std::string_view str);
    static bool CheckEnvironment();
    // 0 outside the development environment (platform code 0). There: -1 when the packaged
    // assets directory is missing, empty or has no "files.dat"; -2 when the script binding's
    // sources (dataPath + "/src/bind") are missing or empty; 0 otherwise.
    static int CheckRuntimeFile();
};

}  // namespace Orvex
