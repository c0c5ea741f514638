// An effect drawn among the UI's widgets: quad renderers bound to an invisible widget's draw call
// show above the widgets drawn before it and below the ones drawn after, on screen (colours at
// points of an off-screen frame).

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/display/Image.h"
#include "platform/display/Renderer.h"
#include "platform/display/Target.h"
#include "platform/display/types/DrawList.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/World.h"
#include "platform/engine/bundle/Atlas.h"
#include "platform/engine/bundle/Material.h"
#include "platform/engine/bundle/Renderer.h"
#include "platform/engine/bundle/Texture.h"
#include "platform/ui/Draw.h"
#include "platform/ui/DrawCall.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UIRoot.h"
#include "src/core/Error.h"
#include "src/ui/BindRenderQueueToWidget.h"
#include "src/ui/UIInvisibleWidget.h"
#include "src/ui/UIUtil.h"

namespace {

using engine::Color;

const Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGreen{0, 1, 0, 1}, kYellow{1, 1, 0, 1};

::testing::AssertionResult Near(const Color& got, const Color& want) {
    const float eps = 0.02f;
    if (engine::NearlyEqual(got.r, want.r, eps) && engine::NearlyEqual(got.g, want.g, eps) &&
        engine::NearlyEqual(got.b, want.b, eps))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << want.r << ", "
           << want.g << ", " << want.b << ")";
}

// A 1000 x 600 UI with one panel: a red square of 300 (depth 0) under a blue one of 100
// (depth 2), both centred, an invisible widget between them, and an effect of two quads: a
// green one of 200 on the effect's own object and a yellow one of 30 on a child, 75 to the left.
class RenderQueueBindingTest : public testing::Test {
protected:
    engine::World world;
    engine::SceneObject& rootObject = engine::SceneObject::Create("UI Root");
    ui::UIRoot& root = rootObject.AddComponent<ui::UIRoot>();
    engine::SceneObject& panelObject = Child("panel", rootObject);
    ui::Panel& panel = panelObject.AddComponent<ui::Panel>();
    std::shared_ptr<engine::Atlas> atlas = MakeAtlas();
    ui::Sprite& red = Square("red", 300, 0, kRed);
    ui::Sprite& blue = Square("blue", 100, 2, kBlue);
    engine::SceneObject& slotObject = Child("slot", panelObject);
    Orvex::UIInvisibleWidget& slot = slotObject.AddComponent<Orvex::UIInvisibleWidget>();
    std::shared_ptr<engine::Material> fx = std::make_shared<engine::Material>(
        "FX", engine::MaterialDescription{"FX", 2000, std::nullopt});
    engine::SceneObject& effectObject = Child("effect", panelObject);
    engine::QuadRenderer& glow = Quad(effectObject, 200, kGreen);
    engine::QuadRenderer& spark = Quad(Child("spark", effectObject, -75), 30, kYellow);
    Orvex::BindRenderQueueToWidget& binder =
        effectObject.AddComponent<Orvex::BindRenderQueueToWidget>();

    display::OffscreenSurface surface{1000, 600};
    display::Renderer renderer{surface.Sdl(), 1000, 600};
    display::DrawList list;
    display::Image image;

    RenderQueueBindingTest() {
        root.virtualWidth = 1000;
        root.virtualHeight = 600;
        slot.SetDepth(1);
    }

    static engine::SceneObject& Child(const std::string& name, engine::SceneObject& parent,
                                      float x = 0) {
        auto& o = engine::SceneObject::Create(name);
        o.GetTransform().SetParent(&parent.GetTransform(), false);
        o.GetTransform().SetLocalPosition({x, 0, 0});
        return o;
    }
    static std::shared_ptr<engine::Atlas> MakeAtlas() {
        auto page = std::make_shared<engine::Texture>("page", 4, 4,
                                                      std::vector<std::uint8_t>(4 * 4 * 4, 255));
        return std::make_shared<engine::Atlas>(
            "Common", page,
            std::map<std::string, engine::AtlasSprite>{{"white", {"white", 0, 0, 4, 4}}});
    }
    ui::Sprite& Square(const std::string& name, int side, int depth, const Color& color) {
        auto& s = Child(name, panelObject).AddComponent<ui::Sprite>();
        s.SetAtlas(atlas);
        s.SetSpriteName("white");
        s.SetDimensions(side, side);
        s.SetDepth(depth);
        s.SetColor(color);
        return s;
    }
    engine::QuadRenderer& Quad(engine::SceneObject& on, float side, const Color& color) {
        auto& q = on.AddComponent<engine::QuadRenderer>();
        q.size = {side, side};
        q.color = color;
        q.SetSharedMaterial(fx);
        return q;
    }

    // One frame, drawn and read back; the PNG is kept for a look.
    void Show(const std::string& name) {
        world.RunFrames(1);
        ui::Draw(root, list);
        renderer.Draw(list);
        renderer.Capture(image);
        display::WritePng(std::string(ORVEX_BINARY_DIR) + "/fx-" + name + ".png", image);
    }
    Color At(int x, int y) const { return image.At(x, y); }
};

TEST_F(RenderQueueBindingTest, AnUnboundEffectKeepsItsMaterialsQueueAndDrawsBeneathTheUI) {
    Show("unbound");
    EXPECT_TRUE(Near(At(575, 300), kRed));  // the green quad is under the red square
    EXPECT_TRUE(Near(At(425, 300), kRed));  // and so is the yellow one
    EXPECT_TRUE(Near(At(500, 300), kBlue));
    EXPECT_TRUE(Near(At(625, 300), kRed));
    EXPECT_EQ(binder.renderQueue_ReadOnly, 0);
    EXPECT_EQ(glow.DrawnMaterial()->RenderQueue(), 2000);
}

TEST_F(RenderQueueBindingTest, BoundToAnInvisibleWidgetTheEffectShowsAtThatWidgetsPlace) {
    struct Case {
        const char* name;
        int slotDepth;
        Color middle, glowOnly, sparkAt;  // at the centre, right of the blue, the yellow spot
    };
    for (const Case& c :
         {Case{"between", 1, kBlue, kGreen, kYellow}, Case{"above", 3, kGreen, kGreen, kYellow},
          Case{"below", -1, kBlue, kRed, kRed}}) {
        SCOPED_TRACE(c.name);
        slot.SetDepth(c.slotDepth);
        Orvex::UIUtil::SetInvisible(&slotObject.GetTransform(), &effectObject);
        Show(c.name);
        EXPECT_TRUE(Near(At(500, 300), c.middle));
        EXPECT_TRUE(Near(At(575, 300), c.glowOnly));
        EXPECT_TRUE(Near(At(425, 300), c.sparkAt));
        EXPECT_TRUE(Near(At(625, 300), kRed));  // outside the effect
        EXPECT_TRUE(Near(At(700, 300), {0, 0, 0, 1}));

        // The queue is the widget's own draw call's, on both renderers' own materials.
        ASSERT_NE(slot.drawCall(), nullptr);
        const int queue = slot.drawCall()->renderQueue;
        EXPECT_NE(queue, red.drawCall()->renderQueue);
        EXPECT_NE(queue, blue.drawCall()->renderQueue);
        EXPECT_EQ(binder.renderQueue_ReadOnly, queue);
        EXPECT_EQ(glow.DrawnMaterial()->RenderQueue(), queue);
        EXPECT_EQ(spark.DrawnMaterial()->RenderQueue(), queue);
    }
    // The asset itself, shared with whatever else uses it, is not moved.
    EXPECT_EQ(fx->RenderQueue(), 2000);
}

TEST_F(RenderQueueBindingTest, AWidgetWithoutADrawCallLeavesTheLastQueueInPlace) {
    Orvex::UIUtil::SetInvisible(&slotObject.GetTransform(), &effectObject);
    Show("bound");
    const int queue = binder.renderQueue_ReadOnly;
    ASSERT_GT(queue, 2000);
    slotObject.SetActive(false);  // no longer drawn: no draw call
    slot.SetDepth(5);
    Show("target-hidden");
    EXPECT_EQ(slot.drawCall(), nullptr);
    EXPECT_EQ(binder.renderQueue_ReadOnly, queue);
    // The blue square's call took the widget's queue; the effect, on the same queue, follows it.
    EXPECT_TRUE(Near(At(500, 300), kGreen));
}

TEST_F(RenderQueueBindingTest, SetInvisibleNeedsBothObjectsAndBothComponents) {
    auto& bare = Child("bare", panelObject);
    struct Case {
        engine::Transform* tran;
        engine::SceneObject* go;
        const char* message;
    };
    for (const Case& c : {
             Case{nullptr, &effectObject, "SetInvisible: no transform"},
             Case{&slotObject.GetTransform(), nullptr, "SetInvisible: no object"},
             Case{&slotObject.GetTransform(), &bare,
                  "SetInvisible: the object has no BindRenderQueueToWidget"},
             Case{&bare.GetTransform(), &effectObject,
                  "SetInvisible: the transform's object has no UIInvisibleWidget"},
         }) {
        try {
            Orvex::UIUtil::SetInvisible(c.tran, c.go);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const Orvex::Error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_FALSE(binder.bindTarget.WasSet());
}

TEST(UIInvisibleWidgetTest, HasADrawCallOfItsOwnAndDrawsNothing) {
    engine::World world;
    auto& rootObject = engine::SceneObject::Create("UI Root");
    auto& root = rootObject.AddComponent<ui::UIRoot>();
    auto& a = engine::SceneObject::Create("a");
    a.GetTransform().SetParent(&rootObject.GetTransform(), false);
    a.AddComponent<ui::Panel>();
    auto& w1 = a.AddComponent<Orvex::UIInvisibleWidget>();
    auto& b = engine::SceneObject::Create("b");
    b.GetTransform().SetParent(&a.GetTransform(), false);
    auto& w2 = b.AddComponent<Orvex::UIInvisibleWidget>();

    ASSERT_NE(w1.mainTexture(), nullptr);
    EXPECT_EQ(w1.mainTexture()->Width(), 0u);
    EXPECT_EQ(w1.mainTexture()->Height(), 0u);
    EXPECT_EQ(w1.material(), nullptr);
    EXPECT_EQ(w1.verts[0], engine::Vector3(1, 0, 0));
    EXPECT_EQ(w1.verts[3], engine::Vector3(4, 0, 0));
    EXPECT_EQ(w1.uvs[1], engine::Vector2(0, 1));

    display::DrawList list;
    const ui::DrawStats stats = ui::Draw(root, list);
    EXPECT_EQ(stats.drawCalls, 2);  // two invisible widgets never batch together
    EXPECT_TRUE(list.Items().empty());
    ASSERT_NE(w1.drawCall(), nullptr);
    ASSERT_NE(w2.drawCall(), nullptr);
    EXPECT_EQ(w2.drawCall()->renderQueue, w1.drawCall()->renderQueue + 1);
}

}  // namespace
