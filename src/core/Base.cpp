/*
 * Looks the facade up once, keeping a pointer that stays valid because the facade is never
 * destroyed, and hands view subscriptions to the Controller.
 */
#include "src/core/Base.h"

#include "src/core/Controller.h"

AppFacade& Base::facade() {
    if (!m_Facade) m_Facade = &AppFacade::Instance();
    return *m_Facade;
}

void Base::RegisterMessage(IView* view, const std::vector<std::string>& messages) {
    // Returning here avoids leaving a view entry without names.
    if (messages.empty()) return;
    Controller::Instance().RegisterViewCommand(view, messages);
}

void Base::RemoveMessage(IView* view, const std::vector<std::string>& messages) {
    if (messages.empty()) return;
    Controller::Instance().RemoveViewCommand(view, messages);
}
