// Registered classes seen from scripts: call resolution and its errors, defaults, class checks,
// the exception boundary, engine objects, variables, constants, callbacks and the reference.

#include <memory>
#include <stdexcept>

#include "LuaTestSupport.h"
#include "apps/tools/ApiWriters.h"
#include "platform/engine/Log.h"
#include "platform/lua/ApiView.h"
#include "platform/lua/ClassBuilder.h"

namespace lua::test {
namespace {

// Counts live instances, to show that no destructor is skipped.
struct Tracked {
    // The fixture sets this to zero after registration. A test then expects zero again once a
    // native call has ended, however it ended; copies count too, so they must also be destroyed.
    static inline int alive = 0;
    Tracked() { ++alive; }
    Tracked(const Tracked&) { ++alive; }
    ~Tracked() { --alive; }
};

// Registered as Engine.Vector2. Mid takes and returns it by value, which covers conversion in both
// directions.
struct Vec2 {
    float x = 0;
    float y = 0;
};

// Polymorphic, so that a Shape pointer can be pushed as the class it really points to, and a call
// bound to Shape::Kind still reaches an override.
class Shape {
public:
    virtual ~Shape() = default;
    virtual std::string Kind() const { return "shape"; }
    int id = 1;
};

// Its registration adds no Kind, so scripts reach that through Shape. The two constructors become
// two forms of the one script function New.
class Circle : public Shape {
public:
    Circle() = default;
    explicit Circle(double r) : radius(r) {}
    std::string Kind() const override { return "circle"; }
    double Radius() const { return radius; }
    void SetRadius(double r) { radius = r; }
    double radius = 2;
};

// Unrelated to Shape: a registered object that must still be refused where a Shape is expected.
class Other {
public:
    int n = 0;
};

// Derives from engine::Object so that handles and scripts can tell when it has been destroyed.
class Node : public engine::Object {
public:
    explicit Node(std::string name) : engine::Object(std::move(name)) {}
    int Value() const { return value; }
    bool musicOpen = true;
    int value = 5;
};

// Scripts see the values as plain numbers: Flip(Orvex.Mode.Off) gives 1.
enum class Mode { Off = 0, On = 1 };

// Static functions that each exercise a particular conversion, overload or failure path of the
// binding.
struct Calc {
    // The overloads return the name of their own form, which lets a test see which one was chosen.
    static std::string Pick(int) { return "int"; }
    static std::string Pick(const std::string&) { return "string"; }
    static std::string Pick(Shape*, int) { return "shape+int"; }
    static int Add(int a, int b) { return a + b; }
    // guard and text are both alive at the throw. If the error left this frame by a jump instead
    // of C++ unwinding, Tracked::alive would stay at 1.
    static void Throw() {
        Tracked guard;
        std::string text(64, 'x');
        throw std::runtime_error("boom " + text.substr(0, 2));
    }
    // Native code between two script layers: an error raised by f has to pass through this frame
    // as a C++ exception, or guard and copy would not be destroyed.
    static int CallScript(const std::string& label, lua::FunctionRef f) {
        Tracked guard;
        std::string copy = label + label;
        f.Call({lua::Value(copy)});
        return 1;
    }
    static std::string Bytes(const lua::Bytes& b) { return std::to_string(b.size()); }
    // The zero bytes show that the length is carried along and the data is not cut at the first
    // zero.
    static lua::Bytes MakeBytes() { return {0, 1, 0, 2}; }
    // Two calls, so the function must stay callable after its first use. With v * 3 and v = 2 the
    // sum is 6 + 6 = 12.
    static int Twice(std::function<int(int)> f, int v) { return f(v) + f(v); }
    static Mode Flip(Mode m) { return m == Mode::On ? Mode::Off : Mode::On; }
    // A tuple reaches the script as separate results, not as a table.
    static std::tuple<int, std::string> Pair() { return {7, "seven"}; }
    static std::string Echo(const std::string& s) { return "[" + s + "]"; }
    static std::string EchoView(std::string_view s) { return std::string(s); }
    // Tells a null pointer from an empty text: nil arrives here as null, while Echo gets an empty
    // string for it.
    static bool IsNullText(const char* s) { return s == nullptr; }
    static double Half(double v) { return v / 2; }
    // Shared by the whole process, so a test that changes it must set it back to 3.
    static inline int counter = 3;
};

class BindingTest : public LuaTest {
protected:
    // Registers the classes in the state's type registry. Finish comes after the registrations and
    // before any script runs; it is also the step that reports a missing base class.
    BindingTest() {
        auto& r = state.Types();
        ClassBuilder<Shape>(r, "Orvex", "Shape")
            .Function("Kind", &Shape::Kind)
            .Property("id", &Shape::id)
            .Constructor<>();
        // area has a getter and no setter, which makes it read-only for scripts. radius goes
        // through the accessor pair, while Shape's id is bound straight to the field.
        ClassBuilder<Circle>(r, "Orvex", "Circle")
            .Base<Shape>()
            .Property("radius", &Circle::Radius, &Circle::SetRadius)
            .Property("area", [](const Circle& c) { return c.radius * c.radius * 3; })
            .Constructor<>()
            .Constructor<double>();
        ClassBuilder<Other>(r, "Orvex", "Other").Constructor<>();
        // The empty module name puts Node among the globals. The script name isMusicOpen is
        // independent of the field's name, musicOpen.
        ClassBuilder<Node>(r, "", "Node")
            .Function("Value", &Node::Value)
            .Property("isMusicOpen", &Node::musicOpen);
        // Both constructor parameters have defaults, so New(), New(3) and New(1, 2) are all valid.
        // The text form cuts the coordinates to whole numbers.
        ClassBuilder<Vec2>(r, "Engine", "Vector2")
            .ValueType()
            .Property("x", &Vec2::x)
            .Property("y", &Vec2::y)
            .Constructor<float, float>(lua::Defaults(0.0f, 0.0f))
            .ToString([](const Vec2& v) {
                return "(" + std::to_string(int(v.x)) + ", " + std::to_string(int(v.y)) + ")";
            });
        EnumBuilder<Mode>(r, "Orvex", "Mode").Value("Off", Mode::Off).Value("On", Mode::On);
        // The casts select one C++ overload each, and the order of the Pick lines is the order in
        // which the forms are tried. Defaults(10) belongs to the last parameter of Add, so only b
        // may be left out.
        ClassBuilder<Calc>(r, "Orvex", "Calc")
            .StaticLibrary()
            .Static("Pick", static_cast<std::string (*)(int)>(&Calc::Pick))
            .Static("Pick", static_cast<std::string (*)(const std::string&)>(&Calc::Pick))
            .Static("Pick", static_cast<std::string (*)(Shape*, int)>(&Calc::Pick))
            .Static("Add", &Calc::Add, lua::Defaults(10))
            .Static("Throw", &Calc::Throw)
            .Static("CallScript", &Calc::CallScript)
            .Static("Bytes", &Calc::Bytes)
            .Static("MakeBytes", &Calc::MakeBytes)
            .Static("Twice", &Calc::Twice)
            .Static("Flip", &Calc::Flip)
            .Static("Pair", &Calc::Pair)
            .Static("Echo", &Calc::Echo)
            .Static("EchoView", &Calc::EchoView)
            .Static("IsNullText", &Calc::IsNullText)
            .Static("Half", &Calc::Half)
            .Static("Mid",
                    [](Vec2 a, Vec2 b) {
                        return Vec2{(a.x + b.x) / 2, (a.y + b.y) / 2};
                    })
            .StaticProperty("counter", &Calc::counter)
            .StaticProperty("version", [] { return std::string("1.0.2"); })
            .Constant("DebugMode", false);
        // Makes System.Func_int_int callable from scripts: it wraps a script function in a
        // callback object that has Invoke.
        RegisterCallback<int(int)>(r, "System", "Func_int_int");
        RegisterCallback<void()>(r, "System", "Action");
        r.Finish();
        // Clears whatever registration may have counted, so that the tests start from zero.
        Tracked::alive = 0;
    }
};

TEST_F(BindingTest, OverloadsResolveInDeclaredOrderByCountThenTypes) {
    EXPECT_EQ(Text("return Orvex.Calc.Pick(1)"), "int");
    EXPECT_EQ(Text("return Orvex.Calc.Pick('a')"), "string");
    // Two arguments leave only the Shape form, since the other two take one.
    EXPECT_EQ(Text("return Orvex.Calc.Pick(Orvex.Circle.New(), 2)"), "shape+int");
    // nil is accepted for an object pointer, as a null Shape.
    EXPECT_EQ(Text("return Orvex.Calc.Pick(nil, 2)"), "shape+int");
    // The expected types are gathered from the forms that could still fit. With no argument that
    // is all three; with one argument the Shape form is out, so only integer and string are named.
    // An inherited function is reported under the class that registered it: Circle.Kind appears as
    // Orvex.Shape.Kind.
    const struct {
        const char* code;
        const char* error;
    } failures[] = {
        {"Orvex.Calc.Pick()",
         "Orvex.Calc.Pick: argument 1: expected integer, string or Orvex.Shape, got no value"},
        {"Orvex.Calc.Pick(true)",
         "Orvex.Calc.Pick: argument 1: expected integer or string, got boolean"},
        {"Orvex.Calc.Pick(1, 2, 3)", "Orvex.Calc.Pick: expected at most 2 arguments, got 3"},
        {"Orvex.Calc.Pick(Orvex.Other.New(), 2)",
         "Orvex.Calc.Pick: argument 1: expected Orvex.Shape, got Orvex.Other"},
        {"Orvex.Circle.New('x')", "Orvex.Circle.New: argument 1: expected number, got string"},
        {"Orvex.Circle.New(1, 2)", "Orvex.Circle.New: expected at most 1 argument, got 2"},
        {"Node.Value(1)", "Node.Value: argument 1: expected Node, got number"},
        {"Orvex.Circle.Kind()", "Orvex.Shape.Kind: argument 1: expected Orvex.Shape, got no value"},
    };
    for (const auto& f : failures) EXPECT_EQ(ErrorOf(f.code), f.error) << f.code;
}

// An object of exactly the class a form names goes to that form before the forms declared
// ahead of it; whatever that form does not take goes the declared way.
TEST_F(BindingTest, AnObjectOfAFormsExactClassReachesThatFormFirst) {
    // An empty local type is enough, because a static library needs no instances.
    struct Describer {};
    auto& r = state.Types();
    ClassBuilder<Describer>(r, "Orvex", "Describer")
        .StaticLibrary()
        .Static("Describe", [](Shape*, int) { return std::string("shape"); })
        .Static("Describe", [](Circle*, int) { return std::string("circle"); })
        .Static("Describe", [](Circle&, const std::string&) { return std::string("circle text"); })
        .Static("Describe", [](Shape&, const std::string&) { return std::string("shape text"); });
    // The fixture has already called Finish once; a class added later needs another call.
    r.Finish();
    // A Circle with 1 would fit the Shape form declared first, but goes to the Circle form by its
    // exact class. A Shape with 'a' cannot enter the Circle form and falls to the next one. nil
    // has no class, so the declared order decides and gives "shape".
    const struct {
        const char* code;
        const char* result;
    } cases[] = {
        {"return Orvex.Describer.Describe(Orvex.Circle.New(), 1)", "circle"},
        {"return Orvex.Describer.Describe(Orvex.Shape.New(), 1)", "shape"},
        {"return Orvex.Describer.Describe(Orvex.Circle.New(), 'a')", "circle text"},
        {"return Orvex.Describer.Describe(Orvex.Shape.New(), 'a')", "shape text"},
        {"return Orvex.Describer.Describe(nil, 1)", "shape"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.code), c.result) << c.code;
    // The exact class does not hide the other forms from the error: the types for argument 2 come
    // from both kinds.
    EXPECT_EQ(ErrorOf("Orvex.Describer.Describe(Orvex.Circle.New(), true)"),
              "Orvex.Describer.Describe: argument 2: expected integer or string, got boolean");
}

// Lua's own conversions (a number for a text, a numeric text for a number, nil for a text) are
// tried only once no form takes the arguments as they are.
TEST_F(BindingTest, LuaConversionsApplyOnlyWhenNoFormFitsWithoutThem) {
    // '7' stays a text because a form takes it unchanged. 1.5e10 is above the int limit of
    // 2147483647, so the text form gets it. ' 0x10 ' reads as 16, plus 1 is 17, and '2' plus the
    // default 10 is 12. '1e12' is numeric but too large for an int, and its error names the type
    // the script passed, string. Assigning '4' to radius shows that property writes convert too.
    const struct {
        const char* code;
        const char* result;  // tostring of the result, or the error
    } cases[] = {
        // Choices that resolve strictly stay as they are.
        {"Orvex.Calc.Pick(1)", "int"},
        {"Orvex.Calc.Pick('7')", "string"},
        {"Orvex.Calc.Pick(nil, 2)", "shape+int"},
        // A number out of the integer form's range takes the text form.
        {"Orvex.Calc.Pick(1.5e10)", "string"},
        {"Orvex.Calc.Echo(5)", "[5]"},
        {"Orvex.Calc.Echo(2.5)", "[2.5]"},
        {"Orvex.Calc.Echo(nil)", "[]"},
        {"Orvex.Calc.EchoView(12)", "12"},
        {"Orvex.Calc.IsNullText(nil)", "true"},
        {"Orvex.Calc.IsNullText(3)", "false"},
        {"Orvex.Calc.Add('3', '4')", "7"},
        {"Orvex.Calc.Add(' 0x10 ', 1)", "17"},
        {"Orvex.Calc.Add('2')", "12"},
        {"Orvex.Calc.Half('5')", "2.5"},
        {"Orvex.Calc.Flip('1')", "0"},
        {"(function() local c = Orvex.Circle.New() c.radius = '4' return c.radius end)()", "4"},
        // What Lua itself would not convert.
        {"Orvex.Calc.Echo(true)", "Orvex.Calc.Echo: argument 1: expected string, got boolean"},
        {"Orvex.Calc.Echo({})", "Orvex.Calc.Echo: argument 1: expected string, got table"},
        {"Orvex.Calc.Add('x', 1)", "Orvex.Calc.Add: argument 1: expected integer, got string"},
        {"Orvex.Calc.Add(nil, 1)", "Orvex.Calc.Add: argument 1: expected integer, got nil"},
        {"Orvex.Calc.Add(true, 1)", "Orvex.Calc.Add: argument 1: expected integer, got boolean"},
        {"Orvex.Calc.Add('1e12', 1)", "Orvex.Calc.Add: argument 1: expected integer, got string"},
        {"Orvex.Calc.Pick(false)",
         "Orvex.Calc.Pick: argument 1: expected integer or string, got boolean"},
        {"Orvex.Circle.New('x')", "Orvex.Circle.New: argument 1: expected number, got string"},
    };
    for (const auto& c : cases) {
        std::string got;
        // Results and errors share one column of the table, so an error's text is compared just
        // like a value. Only lua::Error is caught; another exception type fails the test.
        try {
            got = Text(std::string("return tostring(") + c.code + ")");
        } catch (const lua::Error& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.result) << c.code;
    }
}

TEST_F(BindingTest, TrailingDefaultsFillMissingArguments) {
    // 1 plus the default 10; in the next line the given 2 replaces the default.
    EXPECT_EQ(Number("return Orvex.Calc.Add(1)"), 11);
    EXPECT_EQ(Number("return Orvex.Calc.Add(1, 2)"), 3);
    EXPECT_EQ(Text("return tostring(Engine.Vector2.New())"), "(0, 0)");
    EXPECT_EQ(Text("return tostring(Engine.Vector2.New(3))"), "(3, 0)");
    // The first parameter has no default, so it is the one reported as missing.
    EXPECT_EQ(ErrorOf("Orvex.Calc.Add()"),
              "Orvex.Calc.Add: argument 1: expected integer, got no value");
}

TEST_F(BindingTest, NonObjectsWhereAnObjectIsExpectedAreRejected) {
    // Userdata with and without a metatable are both covered, including those of other libraries:
    // having a metatable must not be enough to pass as an object. A registered object of the wrong
    // class is named by its class, other values by their Lua type.
    const struct {
        const char* self;
        const char* given;
    } selves[] = {{"newproxy(false)", "userdata"},
                  {"newproxy(true)", "userdata"},
                  {"{}", "table"},
                  {"Orvex.Other.New()", "Orvex.Other"},
                  {"io.stdout", "userdata"},
                  {"require('lpeg').P('a')", "userdata"},
                  {"1", "number"},
                  {"Orvex.Mode", "table"}};
    for (const auto& c : selves) {
        EXPECT_EQ(ErrorOf(std::string("Orvex.Shape.Kind(") + c.self + ")"),
                  std::string("Orvex.Shape.Kind: argument 1: expected Orvex.Shape, got ") + c.given)
            << c.self;
    }
    // A light userdata (cjson's null is one).
    EXPECT_EQ(ErrorOf("local f = Orvex.Shape.New().Kind; f(require('cjson').null)"),
              "Orvex.Shape.Kind: argument 1: expected Orvex.Shape, got userdata");
    // Only the two-argument form is a candidate, so the error names Shape alone.
    EXPECT_EQ(ErrorOf("Orvex.Calc.Pick({}, 1)"),
              "Orvex.Calc.Pick: argument 1: expected Orvex.Shape, got table");
}

TEST_F(BindingTest, DerivedObjectsSeeBaseMembersAndFitBaseParameters) {
    EXPECT_EQ(Text("return Orvex.Circle.New():Kind()"), "circle");
    // id lives in Shape and radius in Circle: 9 + 3 = 12 shows that one object serves both.
    EXPECT_EQ(Number("local c = Orvex.Circle.New(3); c.id = 9; return c.id + c.radius"), 12);
    // The getter computes from the radius just written: 4 * 4 * 3 = 48.
    EXPECT_EQ(Number("local c = Orvex.Circle.New(); c.radius = 4; return c.area"), 48);
    EXPECT_EQ(ErrorOf("Orvex.Circle.New().area = 1"),
              "attempt to write read-only variable Orvex.Circle.area");
    EXPECT_EQ(ErrorOf("Orvex.Circle.New().radius = 'x'"),
              "invalid value for variable Orvex.Circle.radius");
    // Writing an unknown field is an error, while reading one gives nil, as the last check shows.
    EXPECT_EQ(ErrorOf("Orvex.Circle.New().nope = 1"),
              "attempt to set unknown field nope of Orvex.Circle");
    EXPECT_TRUE(Bool("return Orvex.Circle.New().nope == nil"));
}

TEST_F(BindingTest, NativeExceptionsBecomeScriptErrorsWithoutSkippingDestructors) {
    EXPECT_EQ(ErrorOf("Orvex.Calc.Throw()"), "boom xx");
    EXPECT_EQ(Tracked::alive, 0);
    // A script error inside a native call that called back into the script.
    const std::string err =
        ErrorOf("Orvex.Calc.CallScript('label', function(s) error('inner ' .. s, 0) end)");
    // The label arrives doubled by CallScript. The level 0 given to error() keeps Lua from adding
    // a source position, so the text can be compared exactly.
    EXPECT_EQ(err, "inner labellabel");
    EXPECT_EQ(Tracked::alive, 0);
    // Here the script itself catches the error through pcall, a different way out that must unwind
    // the native frame just the same.
    EXPECT_TRUE(Bool("return pcall(Orvex.Calc.Throw) == false"));
    EXPECT_EQ(Tracked::alive, 0);
    // A callback that returns nothing is fine, because CallScript ignores its result.
    EXPECT_EQ(Number("return Orvex.Calc.CallScript('ok', function() end)"), 1);
}

TEST_F(BindingTest, DestroyedEngineObjectsReadAsNilAndFailClearly) {
    auto node = std::make_unique<Node>("hero");
    Node* raw = node.get();
    // The same node is pushed once as a raw pointer and once through a handle; the script must see
    // both as one object.
    Push(L, raw);
    lua_setglobal(L, "hero");
    Push(L, engine::Handle<Node>(raw));
    lua_setglobal(L, "again");
    EXPECT_EQ(Number("return hero:Value()"), 5);
    EXPECT_TRUE(Bool("return hero == again and hero.isMusicOpen"));
    EXPECT_EQ(Text("return tostring(hero)"), "hero (Node)");
    // The script variables outlive the node. From here on, uses of them have to be stopped by the
    // binding before they touch the freed memory.
    node.reset();
    Push(L, raw ? engine::Handle<Node>() : engine::Handle<Node>());
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    // A field access fails as it would on nil, while a method call names the method and the
    // destroyed object.
    EXPECT_EQ(ErrorOf("return hero.isMusicOpen"), "attempt to index isMusicOpen on a nil value");
    EXPECT_EQ(ErrorOf("hero.isMusicOpen = false"), "attempt to index isMusicOpen on a nil value");
    EXPECT_EQ(ErrorOf("return hero:Value()"), "attempt to call Node.Value on a destroyed object");
    // tostring does not raise, so a destroyed object can still be printed in a message.
    EXPECT_EQ(Text("return tostring(hero)"), "Node: destroyed");
}

TEST_F(BindingTest, PushingADestroyedObjectPushesNil) {
    auto node = std::make_unique<Node>("gone");
    // The handle is made while the node is alive and pushed after its end; it has to notice the
    // destruction by itself.
    engine::Handle<Node> handle(node.get());
    node.reset();
    Push(L, handle);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(BindingTest, ObjectsArePushedAsTheirRegisteredDynamicClass) {
    Circle circle(5);
    // The static type is Shape, so s.radius works below only if the push looks at the dynamic
    // class.
    Shape* asShape = &circle;
    Push(L, asShape);
    lua_setglobal(L, "s");
    Push(L, &circle);
    lua_setglobal(L, "c");
    EXPECT_EQ(Number("return s.radius"), 5);
    // Pushed through two pointer types, the object still compares equal to itself.
    EXPECT_TRUE(Bool("return s == c"));
    // circle lives on the C++ stack, so collecting the script's references must not delete it. The
    // collection is forced while it is still in scope.
    state.Run("s = nil c = nil");
    state.CollectGarbage();
}

TEST_F(BindingTest, ValuesAndConversions) {
    // The doubled backslash leaves the \0 escape to Lua, which makes a text of three bytes with a
    // zero in the middle.
    EXPECT_EQ(Text("return Orvex.Calc.Bytes('a\\0b')"), "3");
    // %z matches the zero bytes, making them visible in the result. The outer parentheses drop
    // gsub's second result, the count.
    EXPECT_EQ(Text("return (Orvex.Calc.MakeBytes():gsub('%z', 'Z'))"), "Z\1Z\2");
    EXPECT_EQ(Number("return Orvex.Calc.Twice(function(v) return v * 3 end, 2)"), 12);
    // A wrapped callback is accepted where a plain function is: 4 + 4 = 8.
    EXPECT_EQ(Number("return Orvex.Calc.Twice(System.Func_int_int(function(v) return v end), 4)"),
              8);
    EXPECT_EQ(Number("return System.Func_int_int(function(v) return v + 1 end):Invoke(1)"), 2);
    EXPECT_EQ(Number("return Orvex.Calc.Flip(Orvex.Mode.Off)"), 1);
    EXPECT_TRUE(Bool("local n, s = Orvex.Calc.Pair(); return n == 7 and s == 'seven'"));
    EXPECT_EQ(
        Text("return tostring(Orvex.Calc.Mid(Engine.Vector2.New(2, 4), Engine.Vector2.New(4, 8)))"),
        "(3, 6)");
    // Assignment in a script copies the reference, not the vector, so the change made through w
    // shows in v.
    EXPECT_EQ(Number("local v = Engine.Vector2.New(1, 2); local w = v; w.x = 5; return v.x"), 5);
    EXPECT_EQ(ErrorOf("System.Func_int_int(1)"),
              "System.Func_int_int: argument 1: expected function, got number");
    // The wrong type is noticed when native code uses the callback's result, and the error travels
    // back through Twice to the script.
    EXPECT_EQ(ErrorOf("Orvex.Calc.Twice(function(v) return 'x' end, 1)"),
              "callback: script result has the wrong type (string)");
}

TEST_F(BindingTest, StaticVariablesAndConstants) {
    EXPECT_EQ(Number("return Orvex.Calc.counter"), 3);
    state.Run("Orvex.Calc.counter = 8");
    // The script wrote the C++ variable itself, not a copy held in the class table.
    EXPECT_EQ(Calc::counter, 8);
    // The variable outlives this state, and other tests expect the initial value.
    Calc::counter = 3;
    EXPECT_EQ(Text("return Orvex.Calc.version"), "1.0.2");
    EXPECT_EQ(ErrorOf("Orvex.Calc.version = 'x'"),
              "attempt to write read-only variable Orvex.Calc.version");
    EXPECT_FALSE(Bool("return Orvex.Calc.DebugMode"));
    EXPECT_EQ(ErrorOf("Orvex.Calc.DebugMode = true"),
              "attempt to write constant Orvex.Calc.DebugMode");
    EXPECT_EQ(ErrorOf("Orvex.Mode.On = 3"), "attempt to write constant Orvex.Mode.On");
    // A class table accepts new names from scripts, unlike an instance, where an unknown field is
    // refused.
    EXPECT_EQ(Number("Orvex.Calc.extra = 4 return Orvex.Calc.extra"), 4);
}

TEST_F(BindingTest, CallbacksOutliveNothing) {
    std::function<int(int)> kept;
    {
        state.Run("f = System.Func_int_int(function(v) return v * 10 end)");
        lua_getglobal(L, "f");
        // The callable has to hold its own reference to the script function, since the stack slot
        // is popped right after.
        kept = Type<std::function<int(int)>>::Get(L, -1);
        lua_pop(L, 1);
    }
    EXPECT_EQ(kept(2), 20);
    // The callable now outlives the runtime it calls into. Calling it must neither crash nor
    // throw; it yields the result type's zero value.
    state.Close();
    EXPECT_EQ(kept(2), 0);  // the runtime is gone: a no-op
    // Letting go of the callable after Close is part of the test too: its release must cope with
    // the closed runtime.
    kept = nullptr;
}

TEST(BindingRegistration, TimedLogLineAndApiReference) {
    // A state of its own instead of the fixture's, because the classes are registered here under
    // other names and the log has to be watched during Finish.
    lua::State state;
    engine::LogCapture log;
    auto& r = state.Types();
    // Registered without a module, so the reference lists it as plain Base.
    ClassBuilder<Shape>(r, "", "Base").Function("Kind", &Shape::Kind);
    // Params names the parameters of the form registered just before it: only the second Pick gets
    // "text", and Twice keeps bare types. The optional result and the object pointer are there to
    // show how the reference writes "or nil".
    ClassBuilder<Circle>(r, "Orvex", "Circle")
        .Base<Shape>()
        .Property("radius", &Circle::Radius)
        .Property("rw", &Circle::radius)
        .Constructor<>()
        .Constant("Max", 3)
        .Static("Pick", static_cast<std::string (*)(int)>(&Calc::Pick))
        .Static("Pick", static_cast<std::string (*)(const std::string&)>(&Calc::Pick))
        .Params("text")
        .Static("Add", &Calc::Add, lua::Defaults(10))
        .Params("a", "b")
        .Static("Twice", &Calc::Twice)
        .Static("Call", [](const std::string&, const lua::Rest&) {})
        .Params("name")
        .Function("Grow", [](Circle&, Shape*) { return std::optional<double>(); });
    RegisterCallback<void()>(r, "System", "Action");
    r.Finish();
    const auto debug = log.Texts(engine::LogLevel::Debug);
    // Fatal, because the next line reads the first entry.
    ASSERT_EQ(debug.size(), 1u);
    // rfind with position 0 tests for a prefix. The digits after "0." vary from run to run and are
    // left out.
    EXPECT_EQ(debug[0].rfind("Register lua type cost time: 0.", 0), 0u) << debug[0];

    const std::string doc = tools::MarkdownReference(lua::ApiView(r));
    // The parts are looked up independently, so their order in this list means nothing. The two
    // Pick rows form one literal, which also checks that they are adjacent and in order. The bar
    // in "Base|nil" is escaped because it would otherwise end the table cell.
    for (const char* part : {
             "## Module `Orvex`",
             "### `Orvex.Circle` (class)",
             "Base: `Base`",
             "| `radius` | variable (ro) |  | `number` |",
             "| `rw` | variable (rw) |  | `number` |",
             "| `New` | ctor |  | `Orvex.Circle` |",
             "| `Max` | constant |  | `integer` |",
             // Overloads, one row per form in the order they are tried.
             "| `Pick` | static function | `integer` | `string` |\n"
             "| `Pick` | static function | `text: string` | `string` |",
             "| `Add` | static function | `a: integer, [b: integer]` | `integer` |",
             "| `Twice` | static function | `fun(integer): integer, integer` | `integer` |",
             "| `Call` | static function | `name: string, ...` |  |",
             // The object of an instance function is not a parameter.
             "| `Grow` | function | `Base\\|nil` | `number\\|nil` |",
             "### `System.Action` (callback type)",
             "| `Kind` | function |  | `string` |",
             "| `IsNull` | function | `obj: any` | `boolean` |",
         }) {
        EXPECT_NE(doc.find(part), std::string::npos) << part << "\n" << doc;
    }
    // Shape is already registered here as Base; a second registration of the same C++ class is
    // refused at once, even under another name.
    EXPECT_THROW(ClassBuilder<Shape>(r, "X", "Again"), lua::Error);
}

TEST(BindingRegistration, AMissingBaseIsReported) {
    lua::State state;
    // Naming an unregistered base is accepted at this point; the check comes in Finish.
    ClassBuilder<Circle>(state.Types(), "Orvex", "Circle").Base<Shape>();
    EXPECT_THROW(state.Types().Finish(), lua::Error);
}

}  // namespace
}  // namespace lua::test
