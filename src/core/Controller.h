#pragma once
// The command registry of the message bus. A notification goes to the command registered for
// its name, or, when there is none, to every view subscribed to the name, in the order the
// views first subscribed. Receivers are chosen under the lock and run outside it, on the
// sending thread, so a receiver may send or register in turn.
//
// Views are held through engine handles: a view component that has been destroyed is skipped
// and dropped from the map when receivers are chosen, instead of being called after it is gone.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Object.h"
#include "src/core/IController.h"

class Controller : public IController {
public:
    // The single controller, created on first use (any thread).
    static Controller& Instance();

    void RegisterCommand(const std::string& commandName, CommandType commandType) override;
    void RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) override;
    void ExecuteCommand(IMessage& note) override;
    void RemoveCommand(const std::string& commandName) override;
    void RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) override;
    bool HasCommand(const std::string& commandName) const override;

    // Forgets every registration; for tests that run several start-ups in one process.
    void ResetForTesting();

    // The command registered for `commandName`, if any.
    std::optional<CommandType> CommandFor(const std::string& commandName) const;
    // Moves whenever a registration changes, so that a frequent sender can keep what it learnt
    // about a route until then. Any thread.
    std::uint64_t Generation() const { return m_generation.load(std::memory_order_acquire); }

protected:
    Controller();
    virtual void InitializeController();

private:
    struct ViewEntry {
        IView* view;
        // Set when the view is an engine object; then its liveness is checked before each use.
        engine::Handle<engine::Object> handle;
        bool IsGone() const { return handle.WasSet() && !handle; }
        std::vector<std::string> names;
    };

    // Who receives a name, derived from the two maps and kept per name until a registration
    // changes, so that a send costs one hash lookup. The receiver list is shared with the sends
    // in flight, which keeps the views' life records alive while they run.
    struct Receiver {
        IView* view;
        engine::Handle<engine::Object> handle;
    };
    struct Route {
        std::optional<CommandType> command;
        std::shared_ptr<const std::vector<Receiver>> views;
    };

    ViewEntry* FindView(IView* view);
    const Route& RouteFor(const std::string& name);
    void RegistrationsChanged() {
        m_routes.clear();
        m_generation.fetch_add(1, std::memory_order_acq_rel);
    }

    mutable std::mutex m_syncRoot;
    std::map<std::string, CommandType> m_commandMap;
    std::vector<ViewEntry> m_viewCmdMap;  // in order of first registration
    std::unordered_map<std::string, Route> m_routes;
    std::atomic<bool> m_sawDestroyedView{false};
    std::atomic<std::uint64_t> m_generation{0};

    static std::atomic<Controller*> m_instance;
    static std::mutex m_staticSyncRoot;
};
