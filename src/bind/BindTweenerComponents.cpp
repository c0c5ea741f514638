#include <functional>

#include "platform/engine/Behaviour.h"
#include "platform/lua/ClassBuilder.h"
#include "platform/tween/TweenerComponents.h"
#include "platform/tween/ui/AlphaTweener.h"
#include "src/bind/BindAll.h"

namespace Orvex::bind {

// The toolkit's tweener components, in the global namespace: the base with its play control,
// settings and finished callbacks, and the position, scale and alpha tweeners with their ends.
// The styles are constants of TweenerBase (Once, Loop, PingPong).
void BindTweenerComponents(lua::Registry& r) {
    using tween::TweenerBase;
    lua::ClassBuilder<TweenerBase>(r, "", "TweenerBase")
        .Base<engine::Behaviour>()
        .Constant("Once", TweenerBase::Style::Once)
        .Constant("Loop", TweenerBase::Style::Loop)
        .Constant("PingPong", TweenerBase::Style::PingPong)
        .Function("PlayForward", &TweenerBase::PlayForward)
        .Function("PlayReverse", &TweenerBase::PlayReverse)
        .Function("Play", &TweenerBase::Play)
        .Function("ResetToBeginning", &TweenerBase::ResetToBeginning)
        .Function("Sample", &TweenerBase::Sample)
        .Function("AddOnFinished", &TweenerBase::AddOnFinished)
        .Function("ClearOnFinished", &TweenerBase::ClearOnFinished)
        .Property("style", &TweenerBase::style)
        .Property("ease", &TweenerBase::ease)
        .Property("duration", &TweenerBase::duration)
        .Property("delay", &TweenerBase::delay)
        .Property("ignoreTimeScale", &TweenerBase::ignoreTimeScale)
        .Property("factor", &TweenerBase::factor);

    lua::ClassBuilder<tween::PositionTweener>(r, "", "PositionTweener")
        .Base<TweenerBase>()
        .Property("from", &tween::PositionTweener::from)
        .Property("to", &tween::PositionTweener::to)
        .Property("worldSpace", &tween::PositionTweener::worldSpace);
    lua::ClassBuilder<tween::ScaleTweener>(r, "", "ScaleTweener")
        .Base<TweenerBase>()
        .Property("from", &tween::ScaleTweener::from)
        .Property("to", &tween::ScaleTweener::to);
    lua::ClassBuilder<tween::AlphaTweener>(r, "", "AlphaTweener")
        .Base<TweenerBase>()
        .Property("from", &tween::AlphaTweener::from)
        .Property("to", &tween::AlphaTweener::to);
}

}  // namespace Orvex::bind
