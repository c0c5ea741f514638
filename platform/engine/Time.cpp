/*
 * Answers each clock query from the current world, so a call needs one to exist: World::Current
 * aborts without it.
 */
#include "platform/engine/Time.h"

#include "platform/engine/World.h"

namespace engine {

double Time::time() {
    return World::Current().GetTime().time;
}
double Time::deltaTime() {
    return World::Current().GetTime().deltaTime;
}
double Time::unscaledTime() {
    return World::Current().GetTime().unscaledTime;
}
double Time::unscaledDeltaTime() {
    return World::Current().GetTime().unscaledDeltaTime;
}
double Time::realtimeSinceStartup() {
    return World::Current().RealtimeSinceStartup();
}
double Time::fixedDeltaTime() {
    return World::Current().GetTime().fixedDeltaTime;
}
double Time::timeScale() {
    return World::Current().GetTime().timeScale;
}
// Negative scales become 0, which stops scaled time. RunFrame applies the scale as it begins, so a
// change shows from the next frame's deltaTime.
void Time::SetTimeScale(double scale) {
    World::Current().MutableTime().timeScale = scale < 0 ? 0 : scale;
}
long long Time::frameCount() {
    return World::Current().GetTime().frameCount;
}

}  // namespace engine
