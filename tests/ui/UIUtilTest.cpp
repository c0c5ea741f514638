// UIUtil over real widgets and real loads: the loading handlers with their counts and their one
// call, lookups, the slider hook, and the gray-out round trip.

#include "src/ui/UIUtil.h"

#include "platform/engine/bundle/Texture.h"
#include "platform/ui/BoxCollider.h"
#include "platform/ui/Grid.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Sprite.h"
#include "src/core/Error.h"
#include "tests/assets/AssetTestSupport.h"

namespace {

using asset_test::AssetFixture;
using Orvex::GResources;
using Orvex::UIUtil;

// What a UIUtil load handed to its callback.
struct Got {
    // Counts every call instead of setting a flag, so a handler that ran twice shows up as 2; path
    // and result keep only the last call's values.
    int calls = 0;
    std::string path;
    engine::Object* result = nullptr;
};

// The returned handler holds its own share of the record, so a load that answers after the test
// body has ended still writes to live memory. The third argument passed to the callback is
// ignored.
UIUtil::LoadCallback Into(std::shared_ptr<Got> got) {
    return [got](const std::string& path, engine::Object* result, const Orvex::Value&) {
        ++got->calls;
        got->path = path;
        got->result = result;
    };
}

class UIUtilLoad : public AssetFixture {
protected:
    void SetUp() override {
        AssetFixture::SetUp();
        GResources::Initalize();
    }
    // Gives 0 both for a resource with no record and for one that nobody holds. A test that
    // expects 0 must therefore show separately that the resource was loaded.
    int Count(const char* key) {
        auto* r = Resource(key);
        return r ? r->refCount() : 0;
    }
};

TEST_F(UIUtilLoad, GetUIInstantiatesUnderTheRootCountsOnceAndCallsOnce) {
    auto got = std::make_shared<Got>();
    UIUtil::GetUI("GUI/Panel", Into(got), {});
    // The answer comes during later frames, not necessarily inside GetUI, so frames are run until
    // the handler has been called.
    ASSERT_TRUE(RunUntil([&] { return got->calls > 0; }));
    auto* go = dynamic_cast<engine::SceneObject*>(got->result);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->Name(), "Panel");
    EXPECT_EQ(go->GetTransform().Parent(), UIUtil::GetUIRoot());
    EXPECT_EQ(Count("gui/panel.assetbundle"), 1);
    // The wait above ends at any number above zero; this is the check that it was exactly one.
    EXPECT_EQ(got->calls, 1);
}

TEST_F(UIUtilLoad, GetUIWithoutACallbackLoadsButInstantiatesAndCountsNothing) {
    UIUtil::GetUI("GUI/Panel", nullptr, {});
    // Without a callback there is no call to wait for, so the wait watches the resource record and
    // its bundle instead.
    ASSERT_TRUE(RunUntil([&] {
        return Resource("gui/panel.assetbundle") != nullptr &&
               Bundle("gui/panel.assetbundle") != nullptr;
    }));
    // A few more frames, with the clock standing still, give a late instantiation the chance to
    // appear before its absence is checked.
    world->RunFrames(2, 0.0);
    EXPECT_EQ(engine::SceneObject::FindIncludingInactive("Panel"), nullptr);
    EXPECT_EQ(Count("gui/panel.assetbundle"), 0);
}

TEST_F(UIUtilLoad, APooledAnswerIsMovedUnderTheRootAndResetWithoutAnotherCount) {
    auto first = std::make_shared<Got>();
    UIUtil::GetUI("GUI/Panel", Into(first), {});
    ASSERT_TRUE(RunUntil([&] { return first->calls > 0; }));
    auto* go = static_cast<engine::SceneObject*>(first->result);
    // Position and scale are moved off 0 and 1 here; otherwise the reset checked at the end would
    // pass without anything having been reset.
    go->GetTransform().SetLocalPosition({5, 6, 7});
    go->GetTransform().SetLocalScale({2, 2, 2});
    GResources::RecycleAsset("GUI/Panel", go, true);
    ASSERT_EQ(go->GetTransform().Parent(), UIUtil::GetGamePool());

    auto again = std::make_shared<Got>();
    UIUtil::GetUI("GUI/Panel", Into(again), {});
    ASSERT_TRUE(RunUntil([&] { return again->calls > 0; }));
    // The same pointer as the first time: the pooled object is handed out again, not a new clone.
    EXPECT_EQ(again->result, go);
    EXPECT_EQ(go->GetTransform().Parent(), UIUtil::GetUIRoot());
    EXPECT_EQ(go->GetTransform().LocalPosition(), (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(go->GetTransform().LocalScale(), (engine::Vector3{1, 1, 1}));
    // Load, recycle and second request leave one holder in total; counting the pooled answer as a
    // new instance would give 2.
    EXPECT_EQ(Count("gui/panel.assetbundle"), 1);
}

TEST_F(UIUtilLoad, GetAssetClonesWithoutAParentUnderTheAssetsNameAndTexturesCountIn) {
    auto got = std::make_shared<Got>();
    UIUtil::GetAsset("GUI/Panel", Into(got), {});
    ASSERT_TRUE(RunUntil([&] { return got->calls > 0; }));
    auto* go = dynamic_cast<engine::SceneObject*>(got->result);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->Name(), "Panel");
    EXPECT_EQ(go->GetTransform().Parent(), nullptr);

    auto texture = std::make_shared<Got>();
    UIUtil::GetTexture("GUI/Atlas", Into(texture), {});
    ASSERT_TRUE(RunUntil([&] { return texture->calls > 0; }));
    EXPECT_NE(dynamic_cast<engine::Texture*>(texture->result), nullptr);
    // Read just before the release, so the check is on the difference of one and not on how many
    // holders the load left. The release takes the load path, while Count takes the lower-case
    // bundle key.
    const int counted = Count("gui/atlas.assetbundle");
    UIUtil::RecyTexture("GUI/Atlas");
    EXPECT_EQ(Count("gui/atlas.assetbundle"), counted - 1);
}

// The world is declared before the root object because members are built in that order, and the
// object is created in the current world.
class UIUtilWidgets : public testing::Test {
protected:
    engine::World world;
    engine::SceneObject& root = engine::SceneObject::Create("Root");

    // Returns the component, not the object; to nest further, callers pass its GetSceneObject() as
    // the next parent.
    template <class T>
    T& Child(const char* name, engine::SceneObject& parent) {
        auto& o = engine::SceneObject::Create(name);
        o.GetTransform().SetParent(&parent.GetTransform());
        return o.AddComponent<T>();
    }
};

TEST_F(UIUtilWidgets, GrayOutRoundTripRestoresSpritesToWhiteAndLabelsToTheirFirstColour) {
    auto& collider = root.AddComponent<ui::BoxCollider>();
    auto& sprite = Child<ui::Sprite>("Icon", root);
    sprite.SetColor({1, 0, 0, 1});
    auto& label = Child<ui::Label>("Title", root);
    label.SetColor({0, 1, 0, 1});  // its colour before this, white, is what comes back
    auto& fresh = Child<ui::Label>("Hidden", root);
    fresh.GetSceneObject().SetActive(false);  // inactive objects are grayed too

    UIUtil::SetUIGray(&root, true);
    EXPECT_EQ(sprite.color(), (engine::Color{0, 1, 1, 1}));
    EXPECT_EQ(label.color(), (engine::Color{0.7f, 0.7f, 0.7f, 1}));
    EXPECT_EQ(fresh.color(), (engine::Color{0.7f, 0.7f, 0.7f, 1}));
    EXPECT_FALSE(collider.Enabled());

    // The way back goes through the Transform overload, so one round trip covers both forms on the
    // same tree.
    UIUtil::SetUIGray(&root.GetTransform(), false);
    // The sprite was red before graying, yet it returns to white: unlike a label, it does not get
    // an earlier colour back.
    EXPECT_EQ(sprite.color(), (engine::Color{1, 1, 1, 1}));
    EXPECT_EQ(label.color(), (engine::Color{1, 1, 1, 1}));
    EXPECT_EQ(fresh.color(), (engine::Color{1, 1, 1, 1}));
    EXPECT_TRUE(collider.Enabled());
}

TEST_F(UIUtilWidgets, GrayOutWithoutAColliderOnlyRecoloursAndNoneIsNothing) {
    auto& label = Child<ui::Label>("Title", root);
    label.SetColor({0.2f, 0.3f, 0.4f, 1});
    UIUtil::SetUIGray(&root, false);
    EXPECT_EQ(label.color(), (engine::Color{1, 1, 1, 1}));  // its first colour was white
    // The cast picks the SceneObject overload; a bare nullptr would fit the Transform one equally
    // well and not compile.
    UIUtil::SetUIGray(static_cast<engine::SceneObject*>(nullptr), true);
    EXPECT_EQ(root.GetComponent<ui::BoxCollider>(), nullptr);
}

TEST_F(UIUtilWidgets, UngrayingAFreshTreeTurnsItsLabelsWhite) {
    // A label's colour from its template is its own: never recoloured, its first colour is white.
    auto& label = Child<ui::Label>("Title", root);
    label.SetColor({0.2f, 0.3f, 0.4f, 1});
    // Puts the label back into the state of one never recoloured, since the SetColor above counts
    // as a recolouring.
    label.set_original_color = false;
    label.original_color = {1, 1, 1, 1};
    UIUtil::SetUIGray(&root, false);
    EXPECT_EQ(label.color(), (engine::Color{1, 1, 1, 1}));
    // White was applied first, and that recolouring then recorded the colour it replaced, 0.2,
    // 0.3, 0.4, as the original.
    EXPECT_EQ(label.original_color, (engine::Color{0.2f, 0.3f, 0.4f, 1}));
}

TEST_F(UIUtilWidgets, LookupsTakeAnEmptyNameAsTheTargetAndPathsBelowIt) {
    auto& label = Child<ui::Label>("Title", Child<ui::Sprite>("Frame", root).GetSceneObject());
    EXPECT_EQ(UIUtil::GetChild(&root, ""), &root.GetTransform());
    EXPECT_EQ(UIUtil::GetChild(&root, "Frame/Title"), &label.GetTransform());
    EXPECT_EQ(UIUtil::GetChild(&root, "Nothing"), nullptr);
    // The three spellings UI.Label, Label and UILabel all lead to the same component type.
    EXPECT_EQ(UIUtil::GetComponent(&root, "UI.Label", "Frame/Title"), &label);
    EXPECT_EQ(UIUtil::GetComponent(&root.GetTransform(), "Label", "Frame/Title"), &label);
    EXPECT_EQ(UIUtil::GetComponent(&label.GetSceneObject(), "UILabel", ""), &label);
    EXPECT_EQ(UIUtil::GetComponent(&root, "Label", "Nothing"), nullptr);
    // The label is switched off first, so the count of 1 shows that the search includes inactive
    // objects.
    label.GetSceneObject().SetActive(false);
    EXPECT_EQ(UIUtil::GetComponentsInChildren(&root, "UI.Label").size(), 1u);
}

TEST_F(UIUtilWidgets, SliderChangeAddsCallbacksWithTheValueAndFalseRemovesForeignOnes) {
    auto& bar = root.AddComponent<ui::ProgressBar>();
    int foreign = 0;
    bar.AddOnChange([&](float) { ++foreign; });
    std::vector<float> seen;
    UIUtil::SliderChange(&bar, [&](float v) { seen.push_back(v); });
    UIUtil::SliderChange(&bar, [&](float v) { seen.push_back(v * 10); });
    bar.SetValue(0.5f);
    // One change to 0.5 reaches both callbacks in the order they were added: 0.5 as it is, then
    // 0.5 * 10 = 5.
    EXPECT_EQ(seen, (std::vector<float>{0.5f, 5.0f}));
    EXPECT_EQ(foreign, 1);
    // With false the callback is not used, so null will do; the whole list is emptied, including
    // the callback added directly on the bar.
    UIUtil::SliderChange(&bar, nullptr, false);
    EXPECT_EQ(bar.OnChangeCount(), 0u);
    bar.SetValue(0.25f);
    EXPECT_EQ(foreign, 1);
}

TEST_F(UIUtilWidgets, MissingWidgetsAnswerTheirDefaultsAndLayoutsWithoutOneRaise) {
    EXPECT_TRUE(UIUtil::TypeWriteActive(nullptr));
    EXPECT_FALSE(UIUtil::GetToggleValue(nullptr));
    EXPECT_EQ(UIUtil::GetInputValue(nullptr), std::nullopt);
    // No expectation is needed here or on the next line: the check is that neither call throws,
    // whereas the layout resets below must raise an error.
    UIUtil::TypeWriteEffectStop(nullptr);
    UIUtil::ScrollViewRest(&root.GetTransform());
    EXPECT_THROW(UIUtil::GridRest(&root), Orvex::Error);
    EXPECT_THROW(UIUtil::TableRest(&root.GetTransform()), Orvex::Error);
    EXPECT_THROW(UIUtil::RestTypeWrite(&root.GetTransform()), Orvex::Error);
}

TEST_F(UIUtilWidgets, InputAndTypewriterHooksAddOneCallbackEachAndFalseEmptiesTheList) {
    auto& input = Child<ui::InputField>("Name", root);
    int calls = 0;
    UIUtil::InputChange(&input, [&] { ++calls; });
    UIUtil::InputChange(&input, [&] { ++calls; });
    UIUtil::SetInputValue(&input, "ann");
    // One change of value calls both registered callbacks once each, hence 2.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(UIUtil::GetInputValue(&input), std::optional<std::string>("ann"));
    UIUtil::InputChange(&input, nullptr, false);
    UIUtil::SetInputValue(&input, "bob");
    EXPECT_EQ(calls, 2);

    auto& grid = Child<ui::Grid>("Grid", root);
    UIUtil::GridRest(&grid.GetSceneObject());
    // No frame runs after GridRest, so what is checked is the pending request, not a finished
    // layout.
    EXPECT_TRUE(grid.repositionNow);
}

}  // namespace
