/*
 * Creates the single facade under a once flag and sends the start-up command through it.
 */
#include "src/core/AppFacade.h"

#include "src/core/NotiConst.h"

AppFacade& AppFacade::Instance() {
    // Lives to the end of the process.
    std::call_once(_created, [] { _instance = new AppFacade(); });
    return *_instance;
}

AppFacade::AppFacade() {
    AppFacade::InitFramework();
}

void AppFacade::InitFramework() {
    Facade::InitFramework();
}

void AppFacade::StartUp() {
    // The command must be registered by now, and sent before its registration is removed.
    SendMessageCommand(NotiConst::START_UP);
    RemoveMultiCommand({NotiConst::START_UP});
}
