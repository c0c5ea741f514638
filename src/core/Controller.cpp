/*
 * Delivers messages by name: a registered command is created and run, otherwise the subscribed
 * views are called. Registrations and cached routes are guarded by m_syncRoot. ExecuteCommand
 * copies the route under the lock and calls receivers after releasing it, so they can register,
 * remove or send in turn. Destroyed views are noticed through their handles during delivery and
 * swept at a later send.
 */
#include "src/core/Controller.h"

#include <algorithm>
#include <optional>

#include "src/core/IMessage.h"
#include "src/core/IView.h"

std::atomic<Controller*> Controller::m_instance{nullptr};
std::mutex Controller::m_staticSyncRoot;

Controller& Controller::Instance() {
    // The acquire pairs with the release store below: a thread that sees the pointer also sees the
    // constructed object.
    Controller* c = m_instance.load(std::memory_order_acquire);
    if (!c) {
        std::lock_guard lock(m_staticSyncRoot);
        // Another thread may have created it while this one waited; the mutex already gives the
        // ordering, so relaxed is enough.
        c = m_instance.load(std::memory_order_relaxed);
        if (!c) {
            // Lives to the end of the process, as the bus does.
            c = new Controller();
            m_instance.store(c, std::memory_order_release);
        }
    }
    return *c;
}

Controller::Controller() {
    // A constructor reaches only its own class's override; say so.
    Controller::InitializeController();
}

// Takes no lock itself: ResetForTesting already holds it, and during construction no other thread
// can reach the object.
void Controller::InitializeController() {
    m_commandMap.clear();
    m_viewCmdMap.clear();
    RegistrationsChanged();
}

std::optional<CommandType> Controller::CommandFor(const std::string& commandName) const {
    std::lock_guard lock(m_syncRoot);
    auto it = m_commandMap.find(commandName);
    if (it == m_commandMap.end()) return std::nullopt;
    return it->second;
}

void Controller::ResetForTesting() {
    std::lock_guard lock(m_syncRoot);
    InitializeController();
}

// The last registration for a name wins, and while it stands, views subscribed to that name
// receive nothing.
void Controller::RegisterCommand(const std::string& commandName, CommandType commandType) {
    std::lock_guard lock(m_syncRoot);
    m_commandMap.insert_or_assign(commandName, commandType);
    RegistrationsChanged();
}

bool Controller::HasCommand(const std::string& commandName) const {
    std::lock_guard lock(m_syncRoot);
    return m_commandMap.count(commandName) > 0;
}

void Controller::RemoveCommand(const std::string& commandName) {
    std::lock_guard lock(m_syncRoot);
    if (m_commandMap.erase(commandName)) RegistrationsChanged();
}

// Call with m_syncRoot held; the pointer is good only until m_viewCmdMap changes. Gone entries are
// passed over because a new view can have a dead one's address.
Controller::ViewEntry* Controller::FindView(IView* view) {
    for (ViewEntry& e : m_viewCmdMap)
        if (e.view == view && !e.IsGone()) return &e;
    return nullptr;
}

void Controller::RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) {
    std::lock_guard lock(m_syncRoot);
    RegistrationsChanged();
    if (ViewEntry* e = FindView(view)) {
        // Merges without repeats: a view holding a, b that registers b, c ends with a, b, c.
        for (const std::string& name : commandNames)
            if (std::find(e->names.begin(), e->names.end(), name) == e->names.end())
                e->names.push_back(name);
        return;
    }
    ViewEntry entry{view, {}, commandNames};
    // A view that is not an engine object keeps an unset handle, so its destruction cannot be
    // detected; it must be unsubscribed before it dies.
    if (auto* object = dynamic_cast<engine::Object*>(view))
        entry.handle = engine::Handle<engine::Object>(object);
    // A destroyed view's stale entry may still hold the same address: replace it.
    std::erase_if(m_viewCmdMap, [&](const ViewEntry& e) { return e.view == view; });
    m_viewCmdMap.push_back(std::move(entry));
}

void Controller::RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) {
    std::lock_guard lock(m_syncRoot);
    ViewEntry* e = FindView(view);
    if (!e) return;
    RegistrationsChanged();
    for (const std::string& name : commandNames) {
        auto it = std::find(e->names.begin(), e->names.end(), name);
        // An entry left with no names stays in the map, so a view that registers again keeps its
        // place in the delivery order.
        if (it != e->names.end()) e->names.erase(it);
    }
}

// Call with m_syncRoot held and copy what is needed before releasing it, since the reference
// points into m_routes.
const Controller::Route& Controller::RouteFor(const std::string& name) {
    // The plain load keeps the usual send cheap; the exchange clears the flag before the sweep.
    // Routes go too, as they may list the dead views.
    if (m_sawDestroyedView.load(std::memory_order_relaxed) && m_sawDestroyedView.exchange(false)) {
        std::erase_if(m_viewCmdMap, [](const ViewEntry& e) { return e.IsGone(); });
        m_routes.clear();
    }
    auto it = m_routes.find(name);
    if (it != m_routes.end()) return it->second;
    Route route;
    if (auto c = m_commandMap.find(name); c != m_commandMap.end()) {
        route.command = c->second;
    } else {
        auto views = std::make_shared<std::vector<Receiver>>();
        for (const ViewEntry& e : m_viewCmdMap)
            if (!e.IsGone() && std::find(e.names.begin(), e.names.end(), name) != e.names.end())
                views->push_back({e.view, e.handle});
        // With no subscribers both fields stay empty, and that result is cached too, so repeated
        // sends of an unhandled name skip the scan.
        if (!views->empty()) route.views = std::move(views);
    }
    return m_routes.emplace(name, std::move(route)).first->second;
}

void Controller::ExecuteCommand(IMessage& note) {
    std::optional<CommandType> command;
    std::shared_ptr<const std::vector<Receiver>> views;
    {
        std::lock_guard lock(m_syncRoot);
        const Route& route = RouteFor(note.Name());
        command = route.command;
        // Sharing the list keeps it alive if a receiver causes the routes to be cleared. A view
        // unsubscribed during this delivery still gets the message.
        views = route.views;
    }
    if (command) {
        // The instance owns the new object and deletes it on return, so a command must not leave
        // pointers to itself behind.
        CommandType::Instance instance = command->Create();
        if (instance.command) instance.command->Execute(note);
        return;
    }
    if (!views) return;
    for (const Receiver& r : *views) {
        // A view destroyed since the route was made (even by a receiver before it) is skipped,
        // and dropped from the map at the next send.
        if (r.handle.WasSet() && !r.handle) {
            m_sawDestroyedView.store(true);
            continue;
        }
        r.view->OnMessage(note);
    }
}
