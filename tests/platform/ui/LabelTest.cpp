// Label layout: the overflow rules, alignment and CJK text, measured with the toolkit's
// estimate (half the size per narrow character, the whole size per wide one) or a display's
// metrics.

#include <gtest/gtest.h>

#include "UITestSupport.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextMeasure.h"

namespace ui {
namespace {

TEST(LabelTest, OverflowRulesFitTheTextToTheWidget) {
    struct Case {
        Overflow overflow;
        const char* text;
        int w, h;
        std::vector<std::string> lines;
        int size, width, height;  // after layout
    };
    const std::vector<Case> cases = {
        {Overflow::ResizeFreely, "abcd", 5, 5, {"abcd"}, 20, 40, 20},
        {Overflow::ResizeFreely, "你好a", 5, 5, {"你好a"}, 20, 50, 20},
        {Overflow::ResizeHeight, "a\nb", 100, 5, {"a", "b"}, 20, 100, 40},
        {Overflow::ShrinkContent, "abcd", 20, 100, {"abcd"}, 10, 20, 100},
        {Overflow::ShrinkContent, "ab", 100, 100, {"ab"}, 20, 100, 100},  // fits: unchanged
        {Overflow::ClampContent, "abcd\nef\ngh", 25, 45, {"ab", "ef"}, 20, 25, 45},
        // A wide character that does not fit whole is cut whole, never into bytes.
        {Overflow::ClampContent, "a你好", 35, 20, {"a你"}, 20, 35, 20},
    };
    for (const Case& c : cases) {
        test::UIFixture ui;
        auto& label = ui.Object("label").AddComponent<Label>();
        label.SetOverflow(c.overflow);
        label.SetDimensions(c.w, c.h);
        label.SetText(c.text);
        const Label::Layout layout = label.ProcessText();
        EXPECT_EQ(layout.lines, c.lines) << c.text;
        EXPECT_EQ(layout.size, c.size) << c.text;
        EXPECT_EQ(label.width(), c.width) << c.text;
        EXPECT_EQ(label.height(), c.height) << c.text;
    }
}

// Every character 7 wide whatever its size: shows that the display's metrics are used.
class FixedMetrics : public display::TextMetrics {
public:
    engine::Vector2 Measure(std::string_view utf8, const std::string&, int size,
                            display::FontStyle) override {
        return {7.0f * static_cast<float>(CharacterCount(utf8)), static_cast<float>(size)};
    }
};

TEST(LabelTest, AlignmentPlacesEachLineWithTheDisplaysMetrics) {
    FixedMetrics metrics;
    SetTextMetrics(&metrics);
    test::UIFixture ui;
    auto& label = ui.Object("label").AddComponent<Label>();
    label.SetOverflow(Overflow::ClampContent);
    label.SetPivot(Pivot::TopLeft);  // top left corner at (500, 300)
    label.SetDimensions(100, 60);
    label.SetText("ab\n你好吗");
    struct Case {
        Alignment alignment;
        float x0, x1;  // origins of the two lines
    };
    for (const Case& c : std::vector<Case>{{Alignment::Left, 500, 500},
                                           {Alignment::Center, 543, 539.5f},
                                           {Alignment::Right, 586, 579}}) {
        label.SetAlignment(c.alignment);
        Draw(ui.root, ui.list);
        ASSERT_EQ(ui.list.Items().size(), 2u);
        EXPECT_EQ(ui.list.TextAt(ui.list.Items()[0].text).origin, (engine::Vector2{c.x0, 300}));
        EXPECT_EQ(ui.list.TextAt(ui.list.Items()[1].text).origin, (engine::Vector2{c.x1, 320}));
        EXPECT_EQ(ui.list.TextAt(ui.list.Items()[1].text).text, "你好吗");
    }
    SetTextMetrics(nullptr);
}

}  // namespace
}  // namespace ui
