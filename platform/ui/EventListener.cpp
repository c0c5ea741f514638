/*
 * Finds an object's listener or adds one, and supplies that object as the first argument of the
 * listener's callbacks.
 */
#include "platform/ui/EventListener.h"

#include "platform/engine/SceneObject.h"

namespace ui {

EventListener& EventListener::Get(engine::SceneObject& object) {
    if (auto* listener = object.GetComponent<EventListener>()) return *listener;
    return object.AddComponent<EventListener>();
}

engine::SceneObject* EventListener::Self() const {
    return &GetSceneObject();
}

}  // namespace ui
