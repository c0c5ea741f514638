#pragma once
// What a component's template field holds and which values it takes: the one description from
// which a template is read (at load time), checked (at pack time) and documented. A component
// type registers its rules with its entry in the ComponentTypeRegistry; FieldTable (for a
// concrete class) pairs each rule with how the value reaches the component.
//
// Values of the right kind outside a rule's range (a number past its bounds, an enumeration's
// number past its names, a text that is not UTF-8 or holds a NUL) are *clamped*: the packer
// refuses them, a loader warns and uses the nearest value it takes, so that packages built
// before the range existed still load. A value of the wrong kind is *refused* everywhere.

#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/bundle/TemplateValue.h"

namespace engine {

struct FieldRule {
    enum class Kind {
        Bool,
        Int,          // a whole number in min..max
        Number,       // a number in min..max
        Text,         // a UTF-8 text without NUL
        TextList,     // a text of comma-separated parts
        Colour,       // #rrggbb[aa]
        Vector,       // (x y ...) of min..max numbers
        Enum,         // one of `names` as a text; with `numbered`, also its index
        Asset,        // @path of an asset of the kind `what` names
        AssetOrText,  // @path, or a text (a file path)
    };
    std::string name;
    Kind kind = Kind::Text;
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    std::vector<std::string> names;
    bool numbered = false;
    std::string what;  // Asset, AssetOrText: "a font"
    std::string doc;   // a few words for the reference, may be empty
    // Text, TextList: names objects below the component's own (each part of a list), so that
    // the packer can tell a path that does not resolve in the template.
    bool childPath = false;

    // Builders for the table rows.
    static FieldRule Of(std::string name, Kind kind, std::string doc = {});
    static FieldRule Ranged(std::string name, Kind kind, double min, double max,
                            std::string doc = {});
    static FieldRule Vec(std::string name, int minSize, int maxSize, std::string doc = {});
    static FieldRule OneOf(std::string name, std::vector<std::string> names, bool numbered = false,
                           std::string doc = {});
    static FieldRule AssetOf(std::string name, std::string what, bool orText = false,
                             std::string doc = {});
    // This rule, marked as naming child objects.
    FieldRule AsChildPath() &&;
};

// The outcome of checking one value against its rule. `label` names the field in reasons
// ("fillOrigin", "DropEffect.speed").
struct FieldCheck {
    enum class Result { Ok, Clamped, Refused };
    Result result = Result::Ok;
    // Clamped: what is wrong ("fillOrigin 99 is outside 0..3"); Refused: what the field must
    // be ("fillOrigin must be a whole number").
    std::string reason;
    // Clamped: what a loader uses instead ("using 3").
    std::string used;
    // The value to use: the given one, or its clamped form.
    TemplateValue value;
};
FieldCheck CheckField(const FieldRule& rule, const TemplateValue& value, std::string_view label);

// Checks only what every text must be (UTF-8, no NUL), for fields without a rule.
FieldCheck CheckText(const TemplateValue& value, std::string_view label);

// "a whole number", "one of \"None\", \"Rect\"", ...: what a value of the rule must be.
std::string WantedOf(const FieldRule& rule);
// One line for the reference of the template format: "`fillOrigin` (0..3): doc".
std::string DescribeField(const FieldRule& rule);

// The value as the component reads it, after a check passed (the kind is right).
double FieldNumber(const TemplateValue& value);
int FieldEnumIndex(const FieldRule& rule, const TemplateValue& value);
std::vector<std::string> FieldTextList(const TemplateValue& value);

}  // namespace engine
