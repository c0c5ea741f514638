// Scripted input: the text read into timed actions (and its mistakes named by line), and the
// actions played through SDL's queue reaching the engine's input and the UI's queue in the frames
// written, at the virtual positions written, through a display that is not at the virtual size.
#include <gtest/gtest.h>

#include <SDL.h>

#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/tools/ScriptedInput.h"
#include "platform/display/Display.h"
#include "platform/display/Error.h"
#include "platform/engine/Application.h"
#include "platform/engine/Behaviour.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"

namespace {

using tools::ScriptedInput;
using Kind = ScriptedInput::Action::Kind;

// An action as "frame kind details", for comparing lists at a glance.
std::string Describe(const ScriptedInput::Action& a) {
    std::ostringstream s;
    s << a.frame << " ";
    switch (a.kind) {
        case Kind::Move:
            s << "move " << a.position.x << "," << a.position.y;
            break;
        case Kind::Down:
        case Kind::Up:
            s << (a.kind == Kind::Down ? "down " : "up ") << a.position.x << "," << a.position.y
              << " b" << a.button;
            break;
        case Kind::Wheel:
            s << "wheel " << a.wheel.x << "," << a.wheel.y;
            break;
        case Kind::KeyDown:
        case Kind::KeyUp:
            s << (a.kind == Kind::KeyDown ? "keydown " : "keyup ") << a.key;
            break;
        case Kind::Text:
            s << "text " << a.text;
            break;
        case Kind::LowMemory:
            s << "lowmemory";
            break;
        case Kind::Wait:
            s << "wait " << a.text << " " << a.maxFrames;
            break;
    }
    return s.str();
}

std::vector<std::string> Parsed(const std::string& text) {
    std::vector<std::string> out;
    const ScriptedInput script = ScriptedInput::Parse(text, "t");
    for (const auto& a : script.Actions()) out.push_back(Describe(a));
    return out;
}

TEST(ScriptedInputTest, LinesBecomeTimedActions) {
    struct Case {
        std::string text;
        std::vector<std::string> actions;
    };
    const std::vector<Case> cases = {
        // A press moves the mouse there first, once; the click's up is in the next frame.
        {"3 click 10 20\n", {"3 move 10,20", "3 down 10,20 b0", "4 up 10,20 b0"}},
        {"1 move 5 5\n2 down 5 5 right\n+3 up 6.5 5 right",
         {"1 move 5,5", "2 down 5,5 b1", "5 move 6.5,5", "5 up 6.5,5 b1"}},
        // A drag: down, N moves in the N frames after, up in the frame after the last.
        {"10 drag 100 100 100 40 3",
         {"10 move 100,100", "10 down 100,100 b0", "11 move 100,80", "12 move 100,60",
          "13 move 100,40", "14 up 100,40 b0"}},
        // Lines written later but due earlier than a drag's tail are played in frame order.
        {"1 drag 0 0 0 10 2\n+1 key a\n",
         {"1 move 0,0", "1 down 0,0 b0", "2 move 0,5", "2 keydown 97", "3 move 0,10", "3 keyup 97",
          "4 up 0,10 b0"}},
        {"# a comment\n\n  7 wheel -3   # down\n7 wheel 1 2\n", {"7 wheel 0,-3", "7 wheel 2,1"}},
        {"2 key Return\n2 keydown Escape\n+0 keyup Escape\n2 key A",
         {"2 keydown 13", "2 keydown 27", "2 keyup 27", "2 keydown 97", "3 keyup 13",
          "3 keyup 97"}},
        {"1 text \"say \\\"hi\\\" \\\\ 你好\"", {"1 text say \"hi\" \\ 你好"}},
        // SDL carries at most 31 bytes a text event: longer text is cut between characters.
        {"1 text \"" + std::string(30, 'x') + "你\"",
         {"1 text " + std::string(30, 'x'), "1 text 你"}},
        {"4 lowmemory\n+0 move 1 1", {"4 lowmemory", "4 move 1,1"}},
        // A wait is a point of the timeline like any action; its own most frames or 600.
        {"5 wait \"Login: \\\"ok\\\"\"\n+2 move 1 1\n9 wait \"x\" 30",
         {"5 wait Login: \"ok\" 600", "7 move 1,1", "9 wait x 30"}},
        {"", {}},
        // Lines ended as on Windows read as any others.
        {"1 move 5 5\r\n2 key a\r\n+1 text \"x\"   # typed\r\n\r\n4 wait \"y\" 9\r\n",
         {"1 move 5,5", "2 keydown 97", "3 keyup 97", "3 text x", "4 wait y 9"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Parsed(c.text), c.actions) << c.text;
}

TEST(ScriptedInputTest, AMistakeIsNamedWithItsLine) {
    struct Case {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"1 move 1 2\nclick 3 4",
         "in.txt:2: a line starts with a frame number (from 1) or +N, "
         "not \"click\""},
        {"0 move 1 2", "in.txt:1: frames count from 1"},
        {"5 move 1 2\n3 move 1 2", "in.txt:2: frame 3 comes after frame 5: frames never go back"},
        {"1 jump 1 2", "in.txt:1: unknown action \"jump\""},
        {"1 move 1", "in.txt:1: missing y"},
        {"1 move 1 x", "in.txt:1: y must be a number, not \"x\""},
        {"1 click 1 2 thumb", "in.txt:1: the button is left, right or middle, not \"thumb\""},
        {"1 drag 1 2 3 4 0", "in.txt:1: drag needs a whole number of frames from 1"},
        {"1 key Hyper", "in.txt:1: unknown key \"Hyper\""},
        {"1 text hi", "in.txt:1: text needs its text in double quotes"},
        {"1 text \"hi", "in.txt:1: the text's closing double quote is missing"},
        {"1 text \"\"", "in.txt:1: text needs something to type"},
        {"1 move 1 2 3", "in.txt:1: unexpected \"3\" at the end of the line"},
        {"1 lowmemory now", "in.txt:1: unexpected \"now\" at the end of the line"},
        {"1 wait Login", "in.txt:1: wait needs its text in double quotes"},
        {"1 wait \"\"", "in.txt:1: wait needs a text to wait for"},
        {"1 wait \"a\" 0", "in.txt:1: wait's most frames is a whole number from 1"},
        {"1 wait \"a\" 2.5", "in.txt:1: wait's most frames is a whole number from 1"},
        {"1 wait \"a\" 5 6", "in.txt:1: unexpected \"6\" at the end of the line"},
    };
    for (const Case& c : cases) {
        try {
            ScriptedInput::Parse(c.text, "in.txt");
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const display::Error& e) {
            EXPECT_EQ(e.what(), c.error);
        }
    }
    EXPECT_THROW(ScriptedInput::Load("/nonexistent/input.txt"), display::Error);
    // A directory opens like a file and reads as nothing: it must not play as an empty input.
    const std::string dir = testing::TempDir();
    try {
        ScriptedInput::Load(dir);
        ADD_FAILURE() << "no error for the directory " << dir;
    } catch (const display::Error& e) {
        EXPECT_EQ(e.what(), "Input script " + dir + ": cannot be read (is a directory)");
    }
}

// What game code sees of the mouse in each frame's Update.
class MouseProbe final : public engine::Behaviour {
public:
    struct Seen {
        long long frame;
        bool down, held, up;
        engine::Vector2 mouse;
    };
    std::vector<Seen> seen;

protected:
    void Update() override {
        seen.push_back({engine::Time::frameCount(), engine::Input::GetMouseButtonDown(0),
                        engine::Input::GetMouseButton(0), engine::Input::GetMouseButtonUp(0),
                        engine::Input::mousePosition()});
    }
};

TEST(ScriptedInputTest, PlayedActionsArriveInTheirFramesAtTheirVirtualPositions) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    engine::World world;
    // Half scale: the 1280x720 virtual UI on a 640x360 target.
    display::Display screen{{display::Mode::Offscreen, "t", 1280, 720, 640, 360}};
    display::InputQueue queue;
    auto& probe = engine::SceneObject::Create("probe").AddComponent<MouseProbe>();
    ScriptedInput script = ScriptedInput::Parse(
        "2 drag 200 100 200 300 2\n"
        "+5 wheel 2\n"
        "+0 key Backspace\n"
        "+0 text \"ann\"\n"
        "+1 lowmemory\n",
        "t");
    std::vector<long long> warned;  // the frames whose poll raised the warning
    engine::Application::AddLowMemoryListener([&] { warned.push_back(world.FrameCount() + 1); });

    std::vector<std::vector<display::InputEvent>> frames;  // the UI's events, by frame
    for (long long frame = 1; frame <= 9; ++frame) {
        script.PushFrame(frame, screen);
        screen.PollEvents(world, queue);
        world.RunFrame();
        frames.push_back(queue.Events());
    }

    using E = display::InputEvent::Kind;
    auto kinds = [&](long long frame) {
        std::vector<E> k;
        for (const auto& e : frames[static_cast<std::size_t>(frame - 1)]) k.push_back(e.kind);
        return k;
    };
    EXPECT_TRUE(kinds(1).empty());
    EXPECT_EQ(kinds(2), (std::vector<E>{E::PointerMove, E::PointerDown}));
    EXPECT_EQ(kinds(3), std::vector<E>{E::PointerMove});
    EXPECT_EQ(kinds(4), std::vector<E>{E::PointerMove});
    EXPECT_EQ(kinds(5), std::vector<E>{E::PointerUp});
    EXPECT_TRUE(kinds(6).empty());
    EXPECT_EQ(kinds(7), (std::vector<E>{E::Wheel, E::KeyDown, E::TextInput}));
    EXPECT_EQ(kinds(8), std::vector<E>{E::KeyUp});
    EXPECT_EQ(warned, std::vector<long long>{8});

    // Virtual positions survive the trip through window coordinates at half scale.
    const auto& down = frames[1][1];
    EXPECT_FLOAT_EQ(down.position.x, 200);
    EXPECT_FLOAT_EQ(down.position.y, 100);
    EXPECT_FLOAT_EQ(frames[2][0].position.y, 200);
    EXPECT_FLOAT_EQ(frames[4][0].position.y, 300);
    EXPECT_FLOAT_EQ(frames[6][0].wheel.y, 2);
    EXPECT_EQ(frames[6][1].key, engine::KeyCode::Backspace);
    EXPECT_EQ(frames[6][2].text, "ann");

    // The engine's state: pressed in frame 2, held through 4, released in 5; the mouse in
    // target pixels from the bottom left (virtual (200, 300) is pixel (100, 210)).
    ASSERT_EQ(probe.seen.size(), 9u);
    EXPECT_TRUE(probe.seen[1].down);
    EXPECT_TRUE(probe.seen[3].held);
    EXPECT_FALSE(probe.seen[3].up);
    EXPECT_TRUE(probe.seen[4].up);
    EXPECT_FALSE(probe.seen[4].held);
    EXPECT_FLOAT_EQ(probe.seen[4].mouse.x, 100);
    EXPECT_FLOAT_EQ(probe.seen[4].mouse.y, 210);
}

// A wait holds the timeline while frames go on: for a line that comes late (from another
// thread, as a socket's answer does), for one that came before the wait was reached, and for one
// that never comes, which fails naming the wait's line. A line that came before the line of the
// previous wait does not count.
TEST(ScriptedInputTest, AWaitHoldsTheTimelineUntilItsLogLineIsWritten) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    engine::LogCapture log;
    engine::World world;
    display::Display screen{{display::Mode::Offscreen, "t", 1280, 720, 1280, 720}};
    display::InputQueue queue;
    ScriptedInput script = ScriptedInput::Parse(
        "1 text \"a\"\n"
        "2 wait \"server: hello\" 10\n"
        "+0 text \"b\"\n"  // line 3: in the frame the wait goes on
        "+2 text \"c\"\n"
        "4 wait \"already\"\n"
        "+1 text \"d\"\n"
        "6 wait \"never\" 3\n"  // line 7
        "+1 text \"e\"\n",
        "in.txt");

    std::vector<std::pair<long long, std::string>> typed;  // run frame, text
    std::string error;
    long long frame = 1;
    for (; frame <= 20 && error.empty(); ++frame) {
        try {
            script.PushFrame(frame, screen);
        } catch (const display::Error& e) {
            error = e.what();
            break;
        }
        screen.PollEvents(world, queue);
        world.RunFrame();
        for (const auto& e : queue.Events())
            if (e.kind == display::InputEvent::Kind::TextInput) typed.emplace_back(frame, e.text);
        if (frame == 1) engine::Log::Info("never, written too early to count");
        if (frame == 5) std::thread([] { engine::Log::Info("server: hello, ann"); }).join();
        if (frame == 6) engine::Log::Info("already here");
    }

    // Held in run frames 3 to 5; the hello of frame 5 let it go on in frame 6.
    const std::vector<std::pair<long long, std::string>> want = {
        {1, "a"}, {6, "b"}, {8, "c"}, {9, "d"}};
    EXPECT_EQ(typed, want);
    EXPECT_EQ(error, "in.txt:7: no log line containing \"never\" came in 3 frames");
    EXPECT_EQ(frame, 13);  // reached in frame 10, three frames ran without the line
    EXPECT_EQ(script.HeldFrames(), 7);
    EXPECT_EQ(script.TimelineFrame(13), 6);
    EXPECT_TRUE(
        log.Contains("orvex: the input waited 4 frames for \"server: hello\" (in.txt:2); it goes "
                     "on at frame 6"));
    EXPECT_TRUE(log.Contains(
        "orvex: the input waited 0 frames for \"already\" (in.txt:5); it goes on at frame 8"));
    // Failed: nothing after the wait is played.
    EXPECT_EQ(script.PushFrame(14, screen), 0);
}

// Waits one after another: a line written after the previous wait's line counts even when it
// came in the same frame, before that wait went on; a line before it does not, and one line (nor
// the input's own note that a wait went on, which names the text) answers only one wait.
TEST(ScriptedInputTest, AWaitSeesALineWrittenInTheFrameThePreviousWaitsLineCameIn) {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    engine::LogCapture log;
    engine::World world;
    display::Display screen{{display::Mode::Offscreen, "t", 1280, 720, 1280, 720}};
    display::InputQueue queue;
    ScriptedInput script = ScriptedInput::Parse(
        "1 wait \"first\" 5\n"
        "+0 wait \"second\" 5\n"
        "+0 text \"a\"\n"
        "+1 wait \"tick\" 5\n"
        "+0 wait \"tick\" 5\n"
        "+0 text \"b\"\n",
        "in.txt");
    const std::map<long long, std::vector<std::string>> written = {
        {1, {"second, too early", "first", "second"}}, {3, {"tick"}}, {5, {"tick"}}};

    std::vector<std::pair<long long, std::string>> typed;  // run frame, text
    for (long long frame = 1; frame <= 8; ++frame) {
        script.PushFrame(frame, screen);
        screen.PollEvents(world, queue);
        world.RunFrame();
        for (const auto& e : queue.Events())
            if (e.kind == display::InputEvent::Kind::TextInput) typed.emplace_back(frame, e.text);
        if (auto it = written.find(frame); it != written.end())
            for (const std::string& line : it->second) engine::Log::Info(line);
    }
    const std::vector<std::pair<long long, std::string>> want = {{2, "a"}, {6, "b"}};
    EXPECT_EQ(typed, want);
    EXPECT_TRUE(log.Contains(
        "orvex: the input waited 0 frames for \"second\" (in.txt:2); it goes on at frame 2"));
}

}  // namespace
