#include "src/core/Controller.h"

#include <algorithm>
#include <optional>

#include "src/core/IMessage.h"
#include "src/core/IView.h"

std::atomic<Controller*> Controller::m_instance{nullptr};
std::mutex Controller::m_staticSyncRoot;

Controller& Controller::Instance() {
    Controller* c = m_instance.load(std::memory_order_acquire);
    if (!c) {
        std::lock_guard lock(m_staticSyncRoot);
        c = m_instance.load(std::memory_order_relaxed);
        if (!c) {
            // Lives to the end of the process, as the bus does.
            c = new Controller();
            m_instance.store(c, std::memory_order_release);
        }
    }
    return *c;
}

Controller::Controller() { InitializeController(); }

void Controller::InitializeController() {
    m_commandMap.clear();
    m_viewCmdMap.clear();
}

void Controller::ResetForTesting() {
    std::lock_guard lock(m_syncRoot);
    InitializeController();
}

void Controller::RegisterCommand(const std::string& commandName, CommandType commandType) {
    std::lock_guard lock(m_syncRoot);
    m_commandMap.insert_or_assign(commandName, commandType);
}

bool Controller::HasCommand(const std::string& commandName) const {
    std::lock_guard lock(m_syncRoot);
    return m_commandMap.count(commandName) > 0;
}

void Controller::RemoveCommand(const std::string& commandName) {
    std::lock_guard lock(m_syncRoot);
    m_commandMap.erase(commandName);
}

Controller::ViewEntry* Controller::FindView(IView* view) {
    for (ViewEntry& e : m_viewCmdMap)
        if (e.view == view && !e.IsGone()) return &e;
    return nullptr;
}

void Controller::RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) {
    std::lock_guard lock(m_syncRoot);
    if (ViewEntry* e = FindView(view)) {
        for (const std::string& name : commandNames)
            if (std::find(e->names.begin(), e->names.end(), name) == e->names.end()) e->names.push_back(name);
        return;
    }
    ViewEntry entry{view, {}, commandNames};
    if (auto* object = dynamic_cast<engine::Object*>(view)) entry.handle = engine::Handle<engine::Object>(object);
    // A destroyed view's stale entry may still hold the same address: replace it.
    std::erase_if(m_viewCmdMap, [&](const ViewEntry& e) { return e.view == view; });
    m_viewCmdMap.push_back(std::move(entry));
}

void Controller::RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) {
    std::lock_guard lock(m_syncRoot);
    ViewEntry* e = FindView(view);
    if (!e) return;
    for (const std::string& name : commandNames) {
        auto it = std::find(e->names.begin(), e->names.end(), name);
        if (it != e->names.end()) e->names.erase(it);
    }
}

void Controller::ExecuteCommand(IMessage& note) {
    std::optional<CommandType> command;
    std::vector<std::pair<IView*, engine::Handle<engine::Object>>> views;
    {
        std::lock_guard lock(m_syncRoot);
        auto it = m_commandMap.find(note.Name());
        if (it != m_commandMap.end()) {
            command = it->second;
        } else {
            std::erase_if(m_viewCmdMap, [](const ViewEntry& e) { return e.IsGone(); });
            for (const ViewEntry& e : m_viewCmdMap)
                if (std::find(e.names.begin(), e.names.end(), note.Name()) != e.names.end()) views.emplace_back(e.view, e.handle);
        }
    }
    if (command) {
        CommandType::Instance instance = command->Create();
        if (instance.command) instance.command->Execute(note);
        return;
    }
    // A receiver may destroy a view that comes after it in this list.
    for (auto& [view, handle] : views)
        if (!handle.WasSet() || handle) view->OnMessage(note);
}
