#include "src/core/Facade.h"

#include "platform/engine/World.h"
#include "src/core/Message.h"

// A C++ constructor cannot reach a derived override, so the base part of the set-up runs here
// and a derived facade runs its own InitFramework from its constructor (AppFacade does).
Facade::Facade() {
    Facade::InitFramework();
}

void Facade::InitFramework() {
    if (!m_controller) m_controller = &Controller::Instance();
}

void Facade::RegisterCommand(const std::string& commandName, CommandType commandType) {
    m_controller->RegisterCommand(commandName, commandType);
}

void Facade::RemoveCommand(const std::string& commandName) {
    m_controller->RemoveCommand(commandName);
}

bool Facade::HasCommand(const std::string& commandName) {
    return m_controller->HasCommand(commandName);
}

void Facade::RegisterMultiCommand(CommandType commandType,
                                  const std::vector<std::string>& commandNames) {
    for (const std::string& name : commandNames) RegisterCommand(name, commandType);
}

void Facade::RemoveMultiCommand(const std::vector<std::string>& commandNames) {
    for (const std::string& name : commandNames) RemoveCommand(name);
}

void Facade::SendMessageCommand(std::string_view message, Orvex::Value body) {
    Message note(std::string(message), std::move(body));
    m_controller->ExecuteCommand(note);
}

void Facade::SendMessageCommand(std::string_view message) {
    // Most messages carry no body; the name is built once, in place.
    Message note{std::string(message)};
    m_controller->ExecuteCommand(note);
}

void Facade::AddManager(const std::string& typeName, engine::Object* obj) {
    m_Managers.try_emplace(typeName, engine::Handle<engine::Object>(obj));
}

void Facade::RemoveManager(const std::string& typeName) {
    auto it = m_Managers.find(typeName);
    if (it == m_Managers.end()) return;
    if (auto* component = dynamic_cast<engine::Component*>(it->second.Get()))
        engine::World::Current().Destroy(*component);
    m_Managers.erase(it);
}

engine::SceneObject* Facade::AppGameManager() {
    if (!m_GameManager) m_GameManager = engine::SceneObject::Find("GameManager");
    return m_GameManager.Get();
}

void Facade::ResetRegistryForTesting() {
    m_Managers.clear();
    m_GameManager.Reset();
}
