// Scripts build and drive a screen with the toolkit's registered classes: components added by
// type name, properties read and written, change and click callbacks from script functions,
// layout, and pointer input injected into the UI camera's queue.

#include "ScriptHostSupport.h"
#include "platform/display/types/InputEvents.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIRoot.h"
#include "src/ui/BindRenderQueueToWidget.h"
#include "src/ui/UIInvisibleWidget.h"

namespace Orvex::test {
namespace {

// Fixture whose UI camera reads pointer events from a queue the test owns, so a click is made by
// filling that queue and running a frame.
class ScriptUITest : public ScriptHostTest {
protected:
    // The root and its camera are made before Start(), so they are already in the scene when the
    // scripts look up 'UI Root'.
    void SetUp() override {
        ScriptHostTest::SetUp();
        auto& root = engine::SceneObject::Create("UI Root");
        root.AddComponent<ui::UIRoot>();
        root.AddComponent<ui::UICamera>().SetInput(&queue);
        Start();
    }
    // Sends a press and a release at the same point within one frame. The position is in screen
    // pixels, not in the root's coordinates.
    void Click(float x, float y) {
        for (auto kind :
             {display::InputEvent::Kind::PointerDown, display::InputEvent::Kind::PointerUp}) {
            display::InputEvent e;
            e.kind = kind;
            e.position = {x, y};
            queue.Push(e);
        }
        world.RunFrames(1);
        // The events are dropped once the frame has run, so a later frame cannot read the same
        // press and release again.
        queue.Clear();
    }
    display::InputQueue queue;
};

TEST_F(ScriptUITest, AScriptBuildsAScreenAndHearsItsWidgets) {
    // heard, gray, bar and third are globals because the checks below run as separate chunks,
    // which cannot see this chunk's locals. The slider's callback is added before its value is
    // set, so that first assignment is heard.
    Run(R"(
        local root = Engine.SceneObject.Find('UI Root')
        local function child(name, x, y)
            local go = Engine.SceneObject.Create(name)
            go:GetTransform():SetParent(root:GetTransform(), false)
            go:GetTransform():SetLocalPosition(Engine.Vector3.New(x, y, 0))
            return go
        end
        heard = {}
        local title = child('title', 0, 200):AddComponent('UI.Label')
        title.text = '背包'
        title.fontSize = 30
        title.color = Engine.Color.New(1, 0, 0, 1)
        gray = title.original_color
        bar = child('bar', 0, 0):AddComponent('UI.Slider')
        bar:AddOnChange(function(v) heard[#heard + 1] = 'bar ' .. v end)
        bar.value = 0.25
        local button = child('button', 300, 0)
        local w = button:AddComponent('UI.WidgetContainer')
        w:SetDimensions(100, 50)
        button:AddComponent('Engine.BoxCollider')
        local listener = UIEventListener.Get(button)
        listener:AddOnClick(function(go) heard[#heard + 1] = 'click ' .. go:Name() end)
        local grid = child('grid', -300, 0):AddComponent('UI.Grid')
        grid.cellWidth = 50
        grid.maxPerLine = 2
        for i = 1, 3 do child('cell' .. i, 0, 0):GetTransform():SetParent(grid:GetTransform(), false) end
        grid:Reposition()
        third = grid:GetTransform():GetChild(2):LocalPosition()
    )");
    // The root's origin is the centre of the screen, so the button's local x of 300 lies at pixel
    // 640 + 300 = 940. It is 100 wide and centred there, so the pointer hits its middle.
    Click(640 + 300, 360);  // the button, in the middle of the default 1280 x 720 screen
    EXPECT_EQ(Text("return table.concat(heard, ', ')"), "bar 0.25, click button");
    // With two cells per line, cells 1 and 2 fill the first line. Child index 2, the third cell,
    // therefore opens the second line, one cell height down.
    EXPECT_EQ(Number("return third.y"), -200);  // the default cell height is 200
    EXPECT_EQ(Number("return gray.g"), 1);      // white before the first recolouring
    EXPECT_TRUE(Bool("return bar:RemoveAllOnChange()"));
    Run("bar.value = 1");
    // The list is unchanged although the value went from 0.25 to 1, which shows that the removed
    // callback no longer runs.
    EXPECT_EQ(Text("return table.concat(heard, ', ')"), "bar 0.25, click button");
    EXPECT_EQ(Text("return tostring(UIProgressBar.OnValueChange ~= nil)"), "true");
}

TEST_F(ScriptUITest, TheToolkitFunctionsMakeSwitchMeasureAndMove) {
    // The bounds are measured while the children are still active, before SetActiveChildren
    // switches them off. a is made without a name to show the default one.
    Run(R"(
        local root = Engine.SceneObject.Find('UI Root')
        row = UIToolkit.AddChild(root, 'row')
        row:GetTransform():SetLocalPosition(Engine.Vector3.New(100, 50, 0))
        local a = UIToolkit.AddChild(row)
        a:AddComponent('UI.WidgetContainer'):SetDimensions(80, 40)  -- centred on row's origin
        local b = UIToolkit.AddChild(row, 'b')
        b:GetTransform():SetLocalPosition(Engine.Vector3.New(100, 0, 0))
        b:AddComponent('UI.WidgetContainer'):SetDimensions(20, 20)
        names = a:Name() .. ' ' .. b:Name()
        parentOk = a:GetTransform():Parent() == row:GetTransform()
        size = UIToolkit.WidgetBoundsSize(root, row)
        center = UIToolkit.WidgetBoundsCenter(root, row)
        UIToolkit.SetActiveChildren(row, false)
        shown = tostring(UIToolkit.GetActive(row)) .. ' ' .. tostring(UIToolkit.GetActive(a)) ..
            ' ' .. tostring(UIToolkit.GetActive(b)) .. ' ' .. tostring(UIToolkit.GetActive(nil))
        local panel = UIToolkit.AddChild(root, 'panel')
        clip = panel:AddComponent('UI.Panel')
        UIToolkit.MovePanel(panel, Engine.Vector3.New(0, 30, 0))
        moved = panel:GetTransform():LocalPosition()
    )");
    EXPECT_EQ(Text("return names"), "New Object b");
    EXPECT_TRUE(Bool("return parentOk"));
    // From -40..110 across and -20..20 up, around (100, 50) in the root.
    EXPECT_EQ(Number("return size.x"), 150);
    // The height comes from a alone: b is 20 high and reaches only from -10 to 10, inside a's
    // range.
    EXPECT_EQ(Number("return size.y"), 40);
    // The middle of -40..110 is 35, and row's own x of 100 brings it to 135 in the root's space.
    // Vertically the middle is 0, plus row's 50.
    EXPECT_EQ(Number("return center.x"), 135);
    EXPECT_EQ(Number("return center.y"), 50);
    // In order: row, a, b and nil. Only the children are switched off, row itself stays active,
    // and nil answers false instead of raising an error.
    EXPECT_EQ(Text("return shown"), "true false false false");
    EXPECT_EQ(Number("return moved.y"), 30);
    // The clip offset moves by the opposite of the transform's 30, so the two cancel out: the
    // contents shift while the clipped area stays where it was.
    EXPECT_EQ(Number("return clip.clipOffset.y"), -30);
    EXPECT_TRUE(Bool("return UIToolkit.AddChild(nil) == nil"));
}

TEST_F(ScriptUITest, AClickHandlerThatFailsIsLoggedWithItsTraceback) {
    // The error is raised in a named function below the handler, so the traceback has to show the
    // inner call and not just the handler. The button keeps its place at the root's origin, the
    // screen centre that is clicked below.
    Run(R"(
        local button = Engine.SceneObject.Create('button')
        button:GetTransform():SetParent(Engine.SceneObject.Find('UI Root'):GetTransform(), false)
        button:AddComponent('UI.WidgetContainer'):SetDimensions(100, 50)
        button:AddComponent('Engine.BoxCollider')
        local function failing() error('the click failed') end
        UIEventListener.Get(button):AddOnClick(function(go) failing() end)
    )");
    // Capturing begins after the setup script, so the count below covers the click alone.
    engine::LogCapture log;
    Click(640, 360);
    const auto errors = log.Texts(engine::LogLevel::Error);
    // One failure makes one log entry, with message and traceback together. This is an ASSERT
    // because the lines below read errors[0].
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("the click failed"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("stack traceback:"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("in function 'failing'"), std::string::npos) << errors[0];
}

TEST_F(ScriptUITest, AScriptPlacesAnEffectAtAnInvisibleWidget) {
    // slot and fx are globals so that the separate chunks passed to ErrorOf can use them.
    Run(R"(
        local root = Engine.SceneObject.Find('UI Root')
        slot = Engine.SceneObject.Create('slot')
        slot:GetTransform():SetParent(root:GetTransform(), false)
        slot:AddComponent('Orvex.UIInvisibleWidget')
        fx = Engine.SceneObject.Create('fx')
        fx:AddComponent('Orvex.BindRenderQueueToWidget')
    )");
    // ErrorOf answers "(no error)" when the chunk runs through, so this call is expected to
    // succeed.
    EXPECT_EQ(ErrorOf("Orvex.UIUtil.SetInvisible(slot:GetTransform(), fx)"), "(no error)");
    auto* binder = engine::SceneObject::Find("fx")->GetComponent<BindRenderQueueToWidget>();
    ASSERT_NE(binder, nullptr);
    // Compares addresses: the binder must point at the very widget on slot, the object whose
    // transform was passed.
    EXPECT_EQ(binder->bindTarget.Get(),
              engine::SceneObject::Find("slot")->GetComponent<UIInvisibleWidget>());
    // fx has a transform but no invisible widget, so the lookup on its object fails with an error
    // the script can see.
    EXPECT_EQ(ErrorOf("Orvex.UIUtil.SetInvisible(fx:GetTransform(), fx)"),
              "SetInvisible: the transform's object has no UIInvisibleWidget");
    // A missing argument is reported by position and expected type, under the function's full
    // script name.
    EXPECT_EQ(ErrorOf("Orvex.UIUtil.SetInvisible(slot:GetTransform())"),
              "Orvex.UIUtil.SetInvisible: argument 2: expected Engine.SceneObject, got no value");
}

}  // namespace
}  // namespace Orvex::test
