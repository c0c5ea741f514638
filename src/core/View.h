#pragma once

#include "src/core/Base.h"
#include "src/core/IView.h"

// Base of components that receive bus messages they subscribed to.
class View : public Base, public IView {
public:
    void OnMessage(IMessage& message) override {}
    const char* TypeName() const override { return "View"; }
};
