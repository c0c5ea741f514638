#pragma once
// The application's facade: created once, on first use, and never replaced. Its set-up
// registers the start-up command under "StartUp"; StartUp() sends it once.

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
