#pragma once
// The application facade: the bus's front (commands, messages) and the manager registry, a
// process-wide map from manager name to the manager component on the host scene object
// "GameManager". Main thread only, except the bus operations, which the controller locks.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/SceneObject.h"
#include "src/core/Controller.h"
#include "src/core/Error.h"
#include "src/core/Value.h"

class Facade {
public:
    virtual ~Facade() = default;

    virtual void RegisterCommand(const std::string& commandName, CommandType commandType);
    virtual void RemoveCommand(const std::string& commandName);
    virtual bool HasCommand(const std::string& commandName);
    void RegisterMultiCommand(CommandType commandType,
                              const std::vector<std::string>& commandNames);
    void RemoveMultiCommand(const std::vector<std::string>& commandNames);
    // Sends the message `message` with `body` (type none); returns when every receiver ran.
    void SendMessageCommand(std::string_view message, Orvex::Value body);
    void SendMessageCommand(std::string_view message);

    // If `typeName` is registered, returns that manager (an error if it is not a T). Otherwise
    // adds a new T to the host scene object (its creation callback runs inside), stores it under
    // `typeName` and returns null.
    template <class T>
    T* AddManager(const std::string& typeName) {
        if (auto it = m_Managers.find(typeName); it != m_Managers.end()) {
            engine::Object* existing = it->second.Get();
            if (!existing) return nullptr;
            T* typed = dynamic_cast<T*>(existing);
            if (!typed)
                throw Orvex::Error("AddManager: \"" + typeName +
                                   "\" is registered with another type");
            return typed;
        }
        engine::SceneObject* host = AppGameManager();
        if (!host)
            throw Orvex::Error("AddManager: the scene object \"GameManager\" does not exist");
        T& component = host->AddComponent<T>();
        m_Managers.emplace(typeName, engine::Handle<engine::Object>(&component));
        return nullptr;
    }
    // Stores `obj` under `typeName` unless the name is present.
    void AddManager(const std::string& typeName, engine::Object* obj);
    // The manager stored under `typeName` as a T, or null (absent, destroyed or another type).
    template <class T>
    T* GetManager(const std::string& typeName) {
        auto it = m_Managers.find(typeName);
        if (it == m_Managers.end()) return nullptr;
        return dynamic_cast<T*>(it->second.Get());
    }
    // Destroys the manager component stored under `typeName` (if it is a component) and removes
    // the name.
    void RemoveManager(const std::string& typeName);

    // The host scene object "GameManager", found by name the first time and while the cached
    // one is destroyed.
    engine::SceneObject* AppGameManager();

    // Forgets every manager registration; for tests that run several start-ups in one process.
    static void ResetRegistryForTesting();

protected:
    Facade();
    virtual void InitFramework();

    IController* m_controller = nullptr;

private:
    static inline std::map<std::string, engine::Handle<engine::Object>> m_Managers;
    static inline engine::Handle<engine::SceneObject> m_GameManager;
};
