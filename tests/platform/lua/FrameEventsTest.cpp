// Frame events and engine-aware coroutines, driven by a manual sequence of frames.

#include "LuaTestSupport.h"
#include "platform/engine/Log.h"
#include "platform/lua/FrameEvents.h"

namespace lua::test {
namespace {

// Fixture that owns the frame source. Tests decide when each phase happens, so a change in
// dispatch order or timing shows up as a changed trace.
class FrameEventsTest : public LuaTest {
protected:
    // Runs one frame's phases in order but leaves FixedUpdate out, so tests call it themselves
    // where they need it. The default of 0.25 s is exact in binary: four frames add up to 1.0 s
    // with no rounding.
    void Frame(double dt = 0.25) {
        frames.Update(dt, dt);
        frames.LateUpdate();
        frames.EndOfFrame();
    }
    // Built over the inherited state, which therefore has to exist first. TearDown closes that
    // state before this member is destroyed, so FrameEvents must tolerate being destroyed after
    // the close.
    FrameEvents frames{state};
};

// Pins down what changing the listener list in mid-dispatch means: a removal takes effect at once,
// even for a listener whose turn has not come, while an addition waits for the next dispatch.
TEST_F(FrameEventsTest, ListenersMayRemoveThemselvesAndOthersDuringDispatch) {
    state.Run(R"(
        log = {}
        local obj = { name = 'obj' }
        function obj.tick(self, dt) log[#log + 1] = self.name .. dt end
        local function a() log[#log + 1] = 'a' UpdateBeat:Remove(a) end
        local function c() log[#log + 1] = 'c' end
        local function b() log[#log + 1] = 'b' UpdateBeat:Remove(c) UpdateBeat:Add(function() log[#log + 1] = 'new' end) end
        UpdateBeat:Add(a) UpdateBeat:Add(b) UpdateBeat:Add(c) UpdateBeat:Add(obj.tick, obj)
        LateUpdateBeat:Add(function() log[#log + 1] = 'late' end)
        FixedUpdateBeat:Add(function(dt) log[#log + 1] = 'fixed' .. dt end)
        removeTick = function() UpdateBeat:Remove(obj.tick, obj) end
    )");
    Frame(0.5);
    frames.FixedUpdate(0.02);
    // Neither 'c' nor 'new' appears: b removed c before its turn, and the function b added was not
    // yet due. The listener added with obj receives it as self, ahead of dt.
    EXPECT_EQ(Text("return table.concat(log, ',')"), "a,b,obj0.5,late,fixed0.02");
    // Removing the method listener takes the same function and object pair that added it.
    state.Run("log = {} removeTick()");
    Frame();
    // b runs again and adds a second 'new', which again has to wait, so only the one from the
    // first frame is logged. Removing c a second time raises nothing.
    EXPECT_EQ(Text("return table.concat(log, ',')"), "b,new,late");
}

TEST_F(FrameEventsTest, AnErroringListenerIsLoggedAndTheOthersStillRun) {
    engine::LogCapture log;
    state.Run(R"(
        ran = 0
        UpdateBeat:Add(function() error('listener failed') end)
        UpdateBeat:Add(function() ran = ran + 1 end)
    )");
    Frame();
    // The failing listener was added first, so this count shows that dispatch went on past it.
    EXPECT_EQ(Number("return ran"), 1);
    const auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The message carries the name of the event, which tells the reader which dispatch the
    // listener belonged to.
    EXPECT_NE(errors[0].find("UpdateBeat: "), std::string::npos);
    EXPECT_NE(errors[0].find("listener failed"), std::string::npos);
    EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos);
}

TEST_F(FrameEventsTest, CoroutineWaitsFollowTheFrames) {
    state.Run(R"(
        trace = {}
        local function mark(s) trace[#trace + 1] = s end
        op = { isDone = false }
        co = coroutine.start(function(a)
            mark('start' .. a)
            coroutine.step() mark('step')
            coroutine.wait(1.0) mark('waited')
            coroutine.waitforfixedupdate() mark('fixed')
            coroutine.waitforendofframe() mark('end')
            coroutine.waitfor(op) mark('done')
        end, 1)
    )");
    auto trace = [&] { return Text("return table.concat(trace, ',')"); };
    // coroutine.start runs the body at once up to its first wait and passes on the extra argument,
    // so the trace has an entry before any frame.
    EXPECT_EQ(trace(), "start1");
    Frame();  // step resumes
    EXPECT_EQ(trace(), "start1,step");
    // The 1.0 s wait began during the previous frame's Update, and that frame's dt does not count
    // towards it. It therefore takes four more frames, not three.
    Frame();
    Frame();
    Frame();  // 0.75 s of the second
    EXPECT_EQ(trace(), "start1,step");
    Frame();  // 1.0 s
    EXPECT_EQ(trace(), "start1,step,waited");
    frames.FixedUpdate(0.02);
    EXPECT_EQ(trace(), "start1,step,waited,fixed");
    Frame();  // end of frame
    EXPECT_EQ(trace(), "start1,step,waited,fixed,end");
    // The coroutine now waits on op, whose isDone is still false, so a whole frame leaves the
    // trace alone.
    Frame();
    EXPECT_EQ(trace(), "start1,step,waited,fixed,end");
    state.Run("op.isDone = true");
    Frame();
    EXPECT_EQ(trace(), "start1,step,waited,fixed,end,done");
    // The body has returned, so nothing is left waiting.
    EXPECT_EQ(Text("return coroutine.status(co)"), "dead");
}

TEST_F(FrameEventsTest, StoppedCoroutinesNeverResumeAndWaitsNeedAStartedCoroutine) {
    state.Run(R"(
        resumed = false
        co = coroutine.start(function() coroutine.wait(0.1) resumed = true end)
        coroutine.stop(co)
    )");
    // One frame of 0.25 s already exceeds the 0.1 s wait, so the coroutine would have resumed here
    // had it not been stopped.
    Frame();
    Frame();
    EXPECT_FALSE(Bool("return resumed"));
    const std::string message =
        "coroutine.wait must be called inside a coroutine started with coroutine.start";
    // A plain chunk runs outside any coroutine, and the next check uses one made with
    // coroutine.create. Both are refused, because only coroutine.start sets up what a wait needs.
    EXPECT_NE(ErrorOf("coroutine.wait(1)").find(message), std::string::npos);
    EXPECT_TRUE(Bool(R"(
        local co = coroutine.create(function() coroutine.step() end)
        local ok, err = coroutine.resume(co)
        return not ok and err:find('coroutine.step must be called', 1, true) ~= nil)"));
}

TEST_F(FrameEventsTest, AnErrorInACoroutineIsLoggedWithItsTraceback) {
    engine::LogCapture log;
    // The step comes first so that the error is raised when a frame resumes the coroutine, not
    // inside the call to coroutine.start.
    state.Run("coroutine.start(function() coroutine.step() error('co failed') end)");
    Frame();
    const auto errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("co failed"), std::string::npos);
    EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos);
    Frame();  // nothing left to resume
}

// Error values may be tables whose __tostring raises or returns something other than a string.
// Describing such a value must not raise again, or the waiters behind it in the same list would be
// lost.
TEST_F(FrameEventsTest, AnErrorValueThatCannotBeShownEndsOnlyItsCoroutine) {
    engine::LogCapture log;
    state.Run(R"(
        resumed = {}
        local bad = setmetatable({}, { __tostring = function() error('no text for you') end })
        local odd = setmetatable({}, { __tostring = function() return 42 end })
        local function waiter(name, wait)
            coroutine.start(function()
                wait() resumed[#resumed + 1] = name
                wait() resumed[#resumed + 1] = name .. '2'
            end)
        end
        -- Each list holds a waiter before and after the one that raises.
        for _, w in ipairs({ { 'step', coroutine.step }, { 'fixed', coroutine.waitforfixedupdate },
                             { 'end', coroutine.waitforendofframe } }) do
            waiter(w[1] .. 'A', w[2])
            coroutine.start(function() w[2]() error(bad) end)
            coroutine.start(function() w[2]() error(odd) end)
            waiter(w[1] .. 'B', w[2])
        end
    )");
    auto resumed = [&] { return Text("return table.concat(resumed, ',')"); };
    // Each pass serves the three wait lists once. Every waiter waits twice, so two passes finish
    // them all.
    for (int i = 0; i < 2; ++i) {
        frames.Update(0.25, 0.25);
        frames.FixedUpdate(0.02);
        frames.EndOfFrame();
    }
    // A waiter that waits again joins the list being served but is not resumed in the same pass,
    // so all the names ending in 2 come after the whole first pass.
    EXPECT_EQ(resumed(),
              "stepA,stepB,fixedA,fixedB,endA,endB,stepA2,stepB2,fixedA2,fixedB2,endA2,endB2");
    // Six failures of one kind: the first written with its traceback, the others counted.
    auto errors = log.Texts(engine::LogLevel::Error);
    // Three wait kinds with two raising coroutines each make six errors. Both tables are described
    // by the same text, so they count as repeats of one line.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].find("coroutine error: (an error value of type table"), 0u) << errors[0];
    EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos) << errors[0];
    // Moves the log's clock on by one throttle interval, which makes it write the counts it was
    // holding back.
    engine::Log::BeginFrame(1, engine::Log::Stamp().seconds + engine::Log::ThrottleInterval());
    errors = log.Texts(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].find("5 more lines like"), 0u) << errors[1];
}

TEST_F(FrameEventsTest, AScriptErrorRepeatedEveryFrameIsWrittenOnceThenCounted) {
    engine::LogCapture log;
    state.Run(R"(
        UpdateBeat:Add(function() error('fails every frame') end)
        frame = 0
        UpdateBeat:Add(function() frame = frame + 1 if frame == 5 then error('fails once') end end)
        UpdateBeat:Add(function() coroutine.start(function() error('co fails') end) end)
    )");
    // Ten frames give ten listener errors, ten coroutine errors and a single 'fails once' in the
    // fifth frame.
    for (int i = 0; i < 10; ++i) Frame();
    auto errors = log.Texts(engine::LogLevel::Error);
    // The lines stand in order of first occurrence: two from the first frame, then the one from
    // the fifth.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("fails every frame"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find("co fails"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("fails once"), std::string::npos) << errors[2];
    engine::Log::BeginFrame(1, engine::Log::Stamp().seconds + engine::Log::ThrottleInterval());
    errors = log.Texts(engine::LogLevel::Error);
    // One count per error that went on; the one that stopped has none.
    ASSERT_EQ(errors.size(), 5u);
    // Ten occurrences less the one already written leave nine.
    EXPECT_EQ(errors[3].find("9 more lines like \"a script error: UpdateBeat: "), 0u) << errors[3];
    EXPECT_NE(errors[3].find("fails every frame\" in the last 5.0 s"), std::string::npos)
        << errors[3];
    EXPECT_EQ(errors[4].find("9 more lines like \"a script error: coroutine error: "), 0u)
        << errors[4];
}

}  // namespace
}  // namespace lua::test
