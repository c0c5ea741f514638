// Field rules check template values (refused by kind, clamped by range and text rules), and a
// field table reads, copies and describes a class's fields from its rows.

#include "platform/engine/bundle/FieldTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using engine::FieldCheck;
using engine::FieldRule;
using engine::TemplateValue;
using Kind = FieldRule::Kind;
using Result = FieldCheck::Result;

// Clamped means the value is replaced by a usable one and reported; Refused means there is nothing
// usable. The kind is checked before the range, so 1.5 is refused for fillOrigin although it lies
// within 0..3.
TEST(FieldRule, ValuesAreRefusedByKindAndClampedByRange) {
    const FieldRule origin = FieldRule::Ranged("fillOrigin", Kind::Int, 0, 3);
    const FieldRule amount = FieldRule::Ranged("fillAmount", Kind::Number, 0, 1);
    // The final true also admits a choice by its number, counted from 0. So 7 is clamped to 2, the
    // last of three names, while clip, which lacks the flag, refuses even the valid position 1. An
    // unknown name is refused in both forms, as there is no nearest one.
    const FieldRule loop = FieldRule::OneOf("type", {"Restart", "Yoyo", "Incremental"}, true);
    const FieldRule clip = FieldRule::OneOf("clipping", {"None", "Rect"});
    const FieldRule size = FieldRule::Vec("size", 2, 3);
    const FieldRule text = FieldRule::Of("text", Kind::Text);
    struct Case {
        // Refers to the rules declared above, which outlive the table of cases.
        const FieldRule& rule;
        TemplateValue value;
        Result result;
        std::string reason;
        TemplateValue used;
    } const cases[] = {
        {origin, std::int64_t{2}, Result::Ok, "", std::int64_t{2}},
        {origin, std::int64_t{99}, Result::Clamped, "fillOrigin 99 is outside 0..3",
         std::int64_t{3}},
        {origin, std::int64_t{-1}, Result::Clamped, "fillOrigin -1 is outside 0..3",
         std::int64_t{0}},
        {origin, 1.5, Result::Refused, "fillOrigin must be a whole number", {}},
        {origin, std::int64_t{1} << 40, Result::Refused, "fillOrigin must be a whole number", {}},
        {amount, std::int64_t{1}, Result::Ok, "", std::int64_t{1}},
        {amount, 2.5, Result::Clamped, "fillAmount 2.5 is outside 0..1", 1.0},
        {amount, std::string("half"), Result::Refused, "fillAmount must be a number", {}},
        {loop, std::string("Yoyo"), Result::Ok, "", std::string("Yoyo")},
        {loop, std::int64_t{7}, Result::Clamped, "type 7 is outside 0..2", std::int64_t{2}},
        {loop,
         std::string("Bounce"),
         Result::Refused,
         "type must be one of \"Restart\", \"Yoyo\", \"Incremental\" or its number (0 to 2)",
         {}},
        {clip, std::int64_t{1}, Result::Refused, "clipping must be one of \"None\", \"Rect\"", {}},
        {size,
         engine::TemplateVector{4, {1, 2, 3, 4}},
         Result::Refused,
         "size must be a vector of 2 to 3 numbers",
         {}},
        {text, std::string("游戏"), Result::Ok, "", std::string("游戏")},
        {text,
         std::string("a\xC0\xAF"
                     "b"),
         Result::Clamped,  // an overlong "/"
         "text is a text that is not valid UTF-8",
         std::string("a\uFFFD\uFFFD"
                     "b")},
        {text, std::string("\xED\xA0\x80"), Result::Clamped,  // a surrogate
         "text is a text that is not valid UTF-8", std::string("\uFFFD\uFFFD\uFFFD")},
        {text, std::string("\xE6\xB8"), Result::Clamped,  // cut short
         "text is a text that is not valid UTF-8", std::string("\uFFFD\uFFFD")},
        {text, std::string("a\0b", 3), Result::Clamped, "text is a text that holds a NUL",
         std::string("ab")},
        {text, true, Result::Refused, "text must be a text", {}},
    };
    // Three kinds of text repair are among the cases. Each byte of an invalid UTF-8 sequence
    // becomes its own U+FFFD, so the three-byte surrogate gives three and the cut character two. A
    // NUL is dropped without a substitute: "a\0b" becomes "ab". Whole numbers given to a Number
    // field pass and stay integers.
    for (const Case& c : cases) {
        const FieldCheck got = engine::CheckField(c.rule, c.value, c.rule.name);
        EXPECT_EQ(got.result, c.result) << c.reason;
        EXPECT_EQ(got.reason, c.reason);
        // A refused value has no replacement to compare; its used column is just a filler.
        if (c.result != Result::Refused) {
            EXPECT_EQ(got.value, c.used) << c.reason;
        }
    }
    EXPECT_EQ(engine::CheckField(origin, std::int64_t{99}, "fillOrigin").used, "using 3");
}

struct Settings {
    float duration = 0;
    int loop = 0;
    std::vector<std::string> paths;
    engine::Vector3 end{0, 0, 0};
    std::string note;  // set through its row, never copied
};

// Rows are chained, and their order is the order in which Rules lists them. A Member row knows
// where the value is stored, so the table can both set and copy it. A Field row has just a setter,
// so CopyFields passes it over. The setter's std::get relies on the Text rule having refused other
// kinds first.
engine::FieldTable<Settings> SettingsTable() {
    engine::FieldTable<Settings> t("Settings", true);
    t.Member(FieldRule::Ranged("duration", Kind::Number, 0, 10), &Settings::duration)
        .Member(FieldRule::Of("loop", Kind::Int), &Settings::loop)
        .Member(FieldRule::Of("paths", Kind::TextList), &Settings::paths)
        .Member(FieldRule::Vec("end", 3, 3), &Settings::end)
        .Field(FieldRule::Of("note", Kind::Text),
               [](Settings& s, const TemplateValue& v) { s.note = std::get<std::string>(v); });
    return t;
}

TEST(FieldTable, RowsReadCopyAndDescribeTheFields) {
    const auto table = SettingsTable();
    Settings a;
    table.Set(a, "duration", 12.0);  // clamped by the row's range
    table.Set(a, "loop", std::int64_t{-1});
    // The list is split at commas, each part is trimmed and blank parts are dropped, which leaves
    // "left" and "right".
    table.Set(a, "paths", std::string(" left, ,right "));
    table.Set(a, "end", engine::TemplateVector{3, {1, 2, 3}});
    table.Set(a, "note", std::string("x"));
    // 12 was cut to the upper bound 10 without an exception; Set throws for refused values, not
    // for clamped ones.
    EXPECT_EQ(a.duration, 10);
    EXPECT_EQ(a.loop, -1);
    EXPECT_EQ(a.paths, (std::vector<std::string>{"left", "right"}));
    EXPECT_EQ(a.end, engine::Vector3(1, 2, 3));

    Settings b;
    table.CopyFields(a, b);
    EXPECT_EQ(b.duration, 10);
    EXPECT_EQ(b.loop, -1);
    EXPECT_EQ(b.paths, a.paths);
    EXPECT_EQ(b.end, a.end);
    // Still the default, although a.note is "x".
    EXPECT_EQ(b.note, "");

    std::vector<std::string> names;
    for (const FieldRule& s : table.Rules()) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"duration", "loop", "paths", "end", "note"}));
    // Row 0 is duration, described by name, kind and range.
    EXPECT_EQ(engine::DescribeField(table.Rules()[0]), "`duration` (number, 0..10)");
}

TEST(FieldTable, UnknownFieldsAndRefusedValuesThrowNamingTheType) {
    // An unknown field is reported with the type's name, and a refused value with "Settings."
    // before the field. Since the rule for end has equal bounds, its message says "3 numbers" and
    // not a span such as "2 to 3 numbers".
    const auto table = SettingsTable();
    Settings s;
    struct Case {
        const char* field;
        TemplateValue value;
        const char* error;
    } const cases[] = {
        {"speed", 1.0, "Settings has no field speed"},
        {"loop", 0.5, "Settings.loop must be a whole number"},
        {"end", engine::TemplateVector{2, {1, 2}}, "Settings.end must be a vector of 3 numbers"},
    };
    for (const Case& c : cases) {
        try {
            table.Set(s, c.field, c.value);
            ADD_FAILURE() << c.field;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

}  // namespace
