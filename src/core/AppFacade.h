#pragma once
// The application's facade: created once, on first use, and never replaced. The start-up
// command names a manager of every subsystem, so the facade does not register it itself: the
// composition root registers it under "StartUp" (see src/root/Services.h); StartUp() sends it
// once.

#include <mutex>

#include "src/core/Facade.h"

class AppFacade : public Facade {
public:
    static AppFacade& Instance();

    // Sends "StartUp" (the start-up command runs) and then removes that registration, so the
    // command can run only once. Main thread.
    void StartUp();

protected:
    AppFacade();
    void InitFramework() override;

private:
    static inline AppFacade* _instance = nullptr;
    static inline std::once_flag _created;
};
