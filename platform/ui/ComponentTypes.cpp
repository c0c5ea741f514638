/*
 * Builds the tables that let scene templates set UI components by field name, and registers the
 * component types with them. A table row pairs a FieldRule (name, kind, permitted names or range)
 * with code that converts the TemplateValue and then calls a setter or writes a member. Widgets,
 * BasicSprites and ProgressBars supply the rows that several types share. The rows run later, when
 * a value is applied, and the asset rows then use the lookup held in g_lookup. A row's kind and
 * the reader it calls must agree, so change them together.
 */
#include "platform/ui/ComponentTypes.h"

#include <array>
#include <stdexcept>
#include <string>
#include <variant>

#include "platform/engine/bundle/Atlas.h"
#include "platform/engine/bundle/ComponentTypes.h"
#include "platform/engine/bundle/FieldTable.h"
#include "platform/engine/bundle/FontAsset.h"
#include "platform/engine/bundle/Material.h"
#include "platform/engine/bundle/Renderer.h"
#include "platform/engine/bundle/Texture.h"
#include "platform/ui/BoxCollider.h"
#include "platform/ui/EventListener.h"
#include "platform/ui/Grid.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SpringPanel.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Table.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Typewriter.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/WrapContent.h"

namespace ui {

namespace {

using engine::FieldRule;
using engine::TemplateValue;
using Kind = FieldRule::Kind;
template <class T>
using Fields = engine::FieldTable<T>;

// Shared by all the asset rows and empty until SetAssetLookup is called. Asset reads it when a
// value is applied, not when the tables are built, so it may be set after registration.
AssetLookup g_lookup;

float Float(const TemplateValue& v) {
    return static_cast<float>(engine::FieldNumber(v));
}
// The cast drops any fraction towards zero, so 2.9 would become 2 and -2.9 would become -2.
int Int(const TemplateValue& v) {
    return static_cast<int>(engine::FieldNumber(v));
}
// std::get throws std::bad_variant_access when the value holds another type, so use this only in
// rows of Kind::Bool. Text, Colour and Vec depend on their rows in the same way.
bool Bool(const TemplateValue& v) {
    return std::get<bool>(v);
}
// Returns a reference into `v`, valid only as long as that value lives. A setter that keeps the
// text has to copy it.
const std::string& Text(const TemplateValue& v) {
    return std::get<std::string>(v);
}
engine::Color Colour(const TemplateValue& v) {
    const auto& c = std::get<engine::TemplateColor>(v);
    return {c.r, c.g, c.b, c.a};
}
// The vector's numbers; missing ones are 0.
std::array<float, 4> Vec(const TemplateValue& v) {
    const auto& vec = std::get<engine::TemplateVector>(v);
    std::array<float, 4> out{};
    // The size must not exceed 4, the length of `out`; the vector rows in this file are declared
    // with at most 4 numbers. A template vector of 10 and 20 comes out as 10, 20, 0, 0.
    for (int i = 0; i < vec.size; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<float>(vec.v[static_cast<std::size_t>(i)]);
    return out;
}
// Finds the loaded asset by its path and checks its class, returning shared ownership. An unset
// lookup and an unknown path give the same "no loaded asset" error, while an asset of another
// class gives its own. `kind` carries its article, as in "an atlas", because it ends the message.
template <class T>
std::shared_ptr<T> Asset(const TemplateValue& v, const char* kind) {
    const auto& ref = std::get<engine::AssetReference>(v);
    std::shared_ptr<engine::Asset> asset = g_lookup ? g_lookup(ref.path) : nullptr;
    if (!asset) throw std::invalid_argument("no loaded asset " + ref.path);
    auto typed = std::dynamic_pointer_cast<T>(asset);
    if (!typed) throw std::invalid_argument("asset " + ref.path + " is not " + kind);
    return typed;
}

FieldRule Of(const char* name, Kind kind, std::string doc = {}) {
    return FieldRule::Of(name, kind, std::move(doc));
}
// The order of `names` matters: wherever the value is read with EnumOf, the index of a name
// becomes the enumeration's value. Adding or moving an enumerator means changing the list in the
// same way.
FieldRule OneOf(const char* name, std::vector<std::string> names, std::string doc = {}) {
    return FieldRule::OneOf(name, std::move(names), false, std::move(doc));
}
FieldRule Fraction(const char* name, std::string doc = {}) {
    return FieldRule::Ranged(name, Kind::Number, 0, 1, std::move(doc));
}
// One rule for widgets, grids and tables, so the three accept the same names. They must stay in
// the order of the ui::Pivot enumeration.
FieldRule Pivot() {
    return OneOf("pivot", {"TopLeft", "Top", "TopRight", "Left", "Center", "Right", "BottomLeft",
                           "Bottom", "BottomRight"});
}
// The names follow the Sorting enumeration in ChildOrder.h, where "Vertical" is 3 in both.
// "Custom" only selects the mode: no row here can supply a comparison, and CollectChildren keeps
// child order while there is none.
FieldRule Sorting() {
    return OneOf("sorting", {"None", "Alphabetic", "Horizontal", "Vertical", "Custom"});
}

// Enumerations are read as the index of their name.
template <class E>
E EnumOf(const FieldRule& rule, const TemplateValue& v) {
    // The cast does not check the result, so the names must match enumerators numbered from 0
    // without gaps. For the label's effect, "Outline" is index 2 and becomes the
    // display::TextEffect with value 2.
    return static_cast<E>(engine::FieldEnumIndex(rule, v));
}

// A row whose value goes through a setter of the component.
template <class T, class Apply>
void Set(Fields<T>& t, FieldRule rule, Apply apply) {
    // The rule goes to the table and is also copied into the lambda, so that enumeration rows can
    // turn a name into its index when they run. Callbacks that have no use for it take it as an
    // unnamed auto&.
    t.Field(rule, [apply, rule](T& c, const TemplateValue& v) { apply(c, v, rule); });
}

// The rows every widget type shares. The table is built anew for each type, under that type's own
// full name, and Widgets then includes it.
Fields<Widget> WidgetFields(const char* type) {
    Fields<Widget> t(type);
    Set(t, Fraction("alpha"),
        [](Widget& w, const TemplateValue& v, auto&) { w.SetAlpha(Float(v)); });
    Set(t, Of("color", Kind::Colour), [](Widget& w, const TemplateValue& v, auto&) {
        // A template's colour is the widget's own colour, not a recolouring.
        w.SetColor(Colour(v));
        w.set_original_color = false;
        w.original_color = {1, 1, 1, 1};
    });
    Set(t, FieldRule::Vec("size", 2, 2), [](Widget& w, const TemplateValue& v, auto&) {
        auto s = Vec(v);
        // Sets both sizes in one call, where the width and height rows set one each. Fractions are
        // dropped: 120.7 by 40 becomes 120 by 40.
        w.SetDimensions(static_cast<int>(s[0]), static_cast<int>(s[1]));
    });
    Set(t, Of("width", Kind::Int),
        [](Widget& w, const TemplateValue& v, auto&) { w.SetWidth(Int(v)); });
    Set(t, Of("height", Kind::Int),
        [](Widget& w, const TemplateValue& v, auto&) { w.SetHeight(Int(v)); });
    Set(t, Pivot(), [](Widget& w, const TemplateValue& v, const FieldRule& s) {
        // The ui:: prefix is needed because the function Pivot above hides the enumeration of the
        // same name inside this unnamed namespace.
        w.SetPivot(EnumOf<ui::Pivot>(s, v));
    });
    Set(t, Of("depth", Kind::Int),
        [](Widget& w, const TemplateValue& v, auto&) { w.SetDepth(Int(v)); });
    return t;
}

// Starts a table for T with the common widget rows, to which the caller adds its own. Those rows
// take a Widget&, so T must be Widget or derive from it.
template <class T>
Fields<T> Widgets(const char* type) {
    Fields<T> t(type);
    t.Include(WidgetFields(type));
    return t;
}

// Rows for both Sprite and TextureWidget. Being a template, it needs no common sprite base: T only
// has to offer setters with these names and a fillCenter member, and a missing one fails to
// compile.
template <class T>
Fields<T> BasicSprites(const char* type) {
    Fields<T> t = Widgets<T>(type);
    Set(t, OneOf("type", {"Simple", "Sliced", "Filled"}),
        [](T& s, const TemplateValue& v, const FieldRule& f) {
            s.SetType(EnumOf<SpriteType>(f, v));
        });
    Set(t, OneOf("fillDirection", {"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"}),
        [](T& s, const TemplateValue& v, const FieldRule& f) {
            s.SetFillDirection(EnumOf<SpriteFill>(f, v));
        });
    Set(t, Fraction("fillAmount"),
        [](T& s, const TemplateValue& v, auto&) { s.SetFillAmount(Float(v)); });
    Set(t, Of("invert", Kind::Bool, "axis fills: from the right or the top"),
        [](T& s, const TemplateValue& v, auto&) { s.SetInvert(Bool(v)); });
    // The number is stored as it is, and its meaning depends on fillDirection: 1 is the top left
    // corner for "Radial90" but the left edge for "Radial180".
    Set(t,
        FieldRule::Ranged(
            "fillOrigin", Kind::Int, 0, 3,
            "radial fills: the corner bottom left, top left, top right, bottom right for "
            "\"Radial90\"; the edge bottom, left, top, right for \"Radial180\"; the "
            "side the pie starts towards, bottom, left, top, right, for \"Radial360\""),
        [](T& s, const TemplateValue& v, auto&) { s.SetFillOrigin(Int(v)); });
    Set(t, Of("fillClockwise", Kind::Bool, "radial fills; default true"),
        [](T& s, const TemplateValue& v, auto&) { s.SetFillClockwise(Bool(v)); });
    Set(t, Of("fillCenter", Kind::Bool),
        [](T& s, const TemplateValue& v, auto&) { s.fillCenter = Bool(v); });
    return t;
}

// Rows for both ProgressBar and Slider, so a field added here becomes settable on the two of them.
template <class T>
Fields<T> ProgressBars(const char* type) {
    Fields<T> t = Widgets<T>(type);
    Set(t, Fraction("value"), [](T& p, const TemplateValue& v, auto&) { p.SetValue(Float(v)); });
    // Same field name as on sprites, but with other names and another enumeration, FillDirection
    // instead of SpriteFill. The two lists cannot be exchanged.
    Set(t, OneOf("fillDirection", {"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"}),
        [](T& p, const TemplateValue& v, const FieldRule& f) {
            p.fillDirection = EnumOf<FillDirection>(f, v);
        });
    // A plain write to the member: this row does not pass the current value through SetValue
    // again.
    Set(t, Of("steps", Kind::Int),
        [](T& p, const TemplateValue& v, auto&) { p.numberOfSteps = Int(v); });
    Set(t, Of("backgroundColor", Kind::Colour),
        [](T& p, const TemplateValue& v, auto&) { p.backgroundColor = Colour(v); });
    // Only the path text is stored here; the child widget is not looked up while the field is
    // read.
    Set(t,
        Of("foreground", Kind::Text, "path of the child widget that shows the value").AsChildPath(),
        [](T& p, const TemplateValue& v, auto&) { p.foregroundPath = Text(v); });
    return t;
}

Fields<UIRoot> RootFields() {
    Fields<UIRoot> t("UI.Root");
    Set(t, FieldRule::Vec("virtualResolution", 2, 2, "default 1280 720"),
        [](UIRoot& root, const TemplateValue& v, auto&) {
            auto s = Vec(v);
            // Checked before the casts and before either member is written, so a refused value
            // leaves the root unchanged. 0.5 is refused, while 1.9 passes and is stored as 1.
            if (s[0] < 1 || s[1] < 1)
                throw std::invalid_argument("virtualResolution must be two sizes of at least 1");
            root.virtualWidth = static_cast<int>(s[0]);
            root.virtualHeight = static_cast<int>(s[1]);
        });
    return t;
}

Fields<UICamera> CameraFields() {
    Fields<UICamera> t("UI.Camera");
    // Member rows write straight into a public member without calling a setter. Use Set instead
    // when a change needs a setter, a conversion or a check of its own.
    t.Member(Of("dragThreshold", Kind::Number, "pixels"), &UICamera::dragThreshold)
        .Member(Of("doubleClickTime", Kind::Number, "seconds"), &UICamera::doubleClickTime)
        .Member(Of("tooltipDelay", Kind::Number, "seconds"), &UICamera::tooltipDelay);
    return t;
}

Fields<Label> LabelFields() {
    Fields<Label> t = Widgets<Label>("UI.Label");
    Set(t, Of("text", Kind::Text),
        [](Label& l, const TemplateValue& v, auto&) { l.SetText(Text(v)); });
    // The final true lets this row take plain text as well as an asset reference, hence the two
    // branches. Without the test, reading a text value as a reference would throw
    // std::bad_variant_access.
    Set(t, FieldRule::AssetOf("font", "a font", true), [](Label& l, const TemplateValue& v, auto&) {
        if (std::holds_alternative<engine::AssetReference>(v)) {
            auto font = Asset<engine::FontAsset>(v, "a font");
            // The label gets the loaded font together with its file path; a text value takes the
            // other branch and goes to SetFont, with no asset lookup.
            l.SetFontAsset(font, font->FilePath());
        } else {
            l.SetFont(Text(v));
        }
    });
    Set(t, Of("fontSize", Kind::Int),
        [](Label& l, const TemplateValue& v, auto&) { l.SetFontSize(Int(v)); });
    Set(t, OneOf("fontStyle", {"Normal", "Bold", "Italic", "BoldItalic"}),
        [](Label& l, const TemplateValue& v, const FieldRule& f) {
            l.SetFontStyle(EnumOf<display::FontStyle>(f, v));
        });
    Set(t, OneOf("effect", {"None", "Shadow", "Outline", "Outline8"}),
        [](Label& l, const TemplateValue& v, const FieldRule& f) {
            l.SetEffectStyle(EnumOf<display::TextEffect>(f, v));
        });
    Set(t, Of("effectColor", Kind::Colour),
        [](Label& l, const TemplateValue& v, auto&) { l.effectColor = Colour(v); });
    Set(t, Of("effectDistance", Kind::Number),
        [](Label& l, const TemplateValue& v, auto&) { l.effectDistance = Float(v); });
    Set(t, Of("gradient", Kind::Bool),
        [](Label& l, const TemplateValue& v, auto&) { l.SetApplyGradient(Bool(v)); });
    Set(t, Of("gradientTop", Kind::Colour),
        [](Label& l, const TemplateValue& v, auto&) { l.gradientTop = Colour(v); });
    Set(t, Of("gradientBottom", Kind::Colour),
        [](Label& l, const TemplateValue& v, auto&) { l.gradientBottom = Colour(v); });
    Set(t, OneOf("alignment", {"Left", "Center", "Right"}),
        [](Label& l, const TemplateValue& v, const FieldRule& f) {
            l.SetAlignment(EnumOf<Alignment>(f, v));
        });
    Set(t, OneOf("overflow", {"ShrinkContent", "ClampContent", "ResizeFreely", "ResizeHeight"}),
        [](Label& l, const TemplateValue& v, const FieldRule& f) {
            l.SetOverflow(EnumOf<Overflow>(f, v));
        });
    Set(t, Of("spacingY", Kind::Int),
        [](Label& l, const TemplateValue& v, auto&) { l.spacingY = Int(v); });
    return t;
}

Fields<Sprite> SpriteFields() {
    Fields<Sprite> t = BasicSprites<Sprite>("UI.Sprite");
    // Asset throws before SetAtlas is reached when the path is not loaded or is no atlas, so the
    // sprite then keeps the atlas it had.
    Set(t, FieldRule::AssetOf("atlas", "an atlas"), [](Sprite& s, const TemplateValue& v, auto&) {
        s.SetAtlas(Asset<engine::Atlas>(v, "an atlas"));
    });
    Set(t, Of("spriteName", Kind::Text),
        [](Sprite& s, const TemplateValue& v, auto&) { s.SetSpriteName(Text(v)); });
    Set(t,
        Of("pixelPerfect", Kind::Bool,
           "size from the sprite, applied when read: write it after the name"),
        [](Sprite& s, const TemplateValue& v, auto&) {
            // True is an action and not a stored setting: the size is taken once, at this moment.
            // False does nothing and does not undo an earlier true. A size, width or height row
            // applied afterwards sets the dimensions again.
            if (Bool(v)) s.MakePixelPerfect();
        });
    return t;
}

Fields<TextureWidget> TextureFields() {
    Fields<TextureWidget> t = BasicSprites<TextureWidget>("UI.Texture");
    Set(t, FieldRule::AssetOf("texture", "a texture"),
        [](TextureWidget& w, const TemplateValue& v, auto&) {
            w.SetMainTexture(Asset<engine::Texture>(v, "a texture"));
        });
    // All four numbers are required. For example 0, 0, 0.5, 1 selects the left half of the texture
    // over its full height.
    Set(t, FieldRule::Vec("uvRect", 4, 4, "x y w h in 0..1, y from the top"),
        [](TextureWidget& w, const TemplateValue& v, auto&) {
            auto u = Vec(v);
            w.uvRect = {u[0], u[1], u[2], u[3]};
        });
    Set(t, Of("pixelPerfect", Kind::Bool), [](TextureWidget& w, const TemplateValue& v, auto&) {
        if (Bool(v)) w.MakePixelPerfect();
    });
    return t;
}

Fields<Toggle> ToggleFields() {
    Fields<Toggle> t("UI.Toggle");
    // Goes through Toggle::Set, which runs as soon as the row is applied and sees the group and
    // the other members as they are at that moment.
    Set(t, Of("value", Kind::Bool),
        [](Toggle& g, const TemplateValue& v, auto&) { g.Set(Bool(v)); });
    t.Member(Of("group", Kind::Int, "0: none"), &Toggle::group)
        .Member(Of("optionCanBeNone", Kind::Bool), &Toggle::optionCanBeNone)
        .Member(Of("checkmark", Kind::Text, "child path").AsChildPath(), &Toggle::checkmarkPath);
    return t;
}

Fields<InputField> InputFields() {
    Fields<InputField> t("UI.Input");
    // The text goes through SetValue when the row is applied, while the limit, default text and
    // label path below are plain member writes. A characterLimit applied later is therefore not
    // yet in place during that call.
    Set(t, Of("value", Kind::Text),
        [](InputField& i, const TemplateValue& v, auto&) { i.SetValue(Text(v)); });
    t.Member(Of("defaultText", Kind::Text), &InputField::defaultText)
        .Member(Of("characterLimit", Kind::Int), &InputField::characterLimit)
        .Member(
            Of("label", Kind::Text, "child path; none: the label on the same object").AsChildPath(),
            &InputField::labelPath);
    return t;
}

Fields<Typewriter> TypewriterFields() {
    Fields<Typewriter> t("UI.TypewriterEffect");
    t.Member(Of("charsPerSecond", Kind::Number), &Typewriter::charsPerSecond);
    return t;
}

Fields<Panel> PanelFields() {
    Fields<Panel> t("UI.Panel");
    Set(t, Fraction("alpha"),
        [](Panel& p, const TemplateValue& v, auto&) { p.SetAlpha(Float(v)); });
    Set(t, Of("depth", Kind::Int),
        [](Panel& p, const TemplateValue& v, auto&) { p.SetDepth(Int(v)); });
    Set(t, OneOf("clipping", {"None", "Rect", "Soft"}),
        [](Panel& p, const TemplateValue& v, const FieldRule& f) {
            p.SetClipping(EnumOf<Clipping>(f, v));
        });
    // The first two numbers are the centre, not a corner: 10, 0, 200, 100 covers x from -90 to 110
    // and y from -50 to 50.
    Set(t, FieldRule::Vec("clipRegion", 4, 4, "centre and size"),
        [](Panel& p, const TemplateValue& v, auto&) {
            auto c = Vec(v);
            p.SetBaseClipRegion({c[0], c[1], c[2], c[3]});
        });
    Set(t, FieldRule::Vec("clipSoftness", 2, 2), [](Panel& p, const TemplateValue& v, auto&) {
        auto c = Vec(v);
        p.SetClipSoftness({c[0], c[1]});
    });
    Set(t, FieldRule::Vec("clipOffset", 2, 2), [](Panel& p, const TemplateValue& v, auto&) {
        auto c = Vec(v);
        p.SetClipOffset({c[0], c[1]});
    });
    // Although it is written with Member, this is still a list of enumeration names, so its order
    // has to follow the type of Panel::renderQueue.
    t.Member(OneOf("renderQueue", {"Automatic", "StartAt"}), &Panel::renderQueue)
        .Member(Of("startingRenderQueue", Kind::Int), &Panel::startingRenderQueue);
    return t;
}

Fields<ScrollView> ScrollViewFields() {
    Fields<ScrollView> t("UI.ScrollView");
    // No row here calls a setter, so applying these fields only stores settings and does not move
    // the content.
    t.Member(OneOf("movement", {"Horizontal", "Vertical", "Unrestricted"}), &ScrollView::movement)
        .Member(Of("restrictWithinPanel", Kind::Bool), &ScrollView::restrictWithinPanel)
        .Member(Of("momentumAmount", Kind::Number), &ScrollView::momentumAmount)
        .Member(Of("dampen", Kind::Number), &ScrollView::dampen)
        .Member(Of("scrollWheelFactor", Kind::Number), &ScrollView::scrollWheelFactor);
    return t;
}

Fields<SpringPanel> SpringPanelFields() {
    Fields<SpringPanel> t("UI.SpringPanel");
    // Takes two or three numbers. With two, Vec leaves the third at 0, so 0 and -200 give the
    // target 0, -200, 0.
    Set(t, FieldRule::Vec("target", 2, 3), [](SpringPanel& s, const TemplateValue& v, auto&) {
        auto c = Vec(v);
        s.target = {c[0], c[1], c[2]};
    });
    t.Member(Of("strength", Kind::Number), &SpringPanel::strength);
    return t;
}

Fields<Grid> GridFields() {
    Fields<Grid> t("UI.Grid");
    t.Member(OneOf("arrangement", {"Horizontal", "Vertical"}), &Grid::arrangement)
        .Member(Sorting(), &Grid::sorting)
        .Member(Pivot(), &Grid::pivot)
        .Member(Of("maxPerLine", Kind::Int), &Grid::maxPerLine)
        .Member(Of("cellWidth", Kind::Number), &Grid::cellWidth)
        .Member(Of("cellHeight", Kind::Number), &Grid::cellHeight);
    // Writes the same two members as cellWidth and cellHeight, so whichever row is applied last
    // wins: cellSize 100, 80 followed by cellHeight 90 gives cells of 100 by 90.
    Set(t, FieldRule::Vec("cellSize", 2, 2), [](Grid& g, const TemplateValue& v, auto&) {
        auto c = Vec(v);
        g.cellWidth = c[0];
        g.cellHeight = c[1];
    });
    t.Member(Of("hideInactive", Kind::Bool), &Grid::hideInactive);
    return t;
}

Fields<Table> TableFields() {
    Fields<Table> t("UI.Table");
    // As on the grid, these rows only store values; none of them lays the children out.
    t.Member(Of("columns", Kind::Int), &Table::columns)
        .Member(OneOf("direction", {"Down", "Up"}), &Table::direction)
        .Member(Sorting(), &Table::sorting)
        .Member(Pivot(), &Table::pivot);
    Set(t, FieldRule::Vec("padding", 2, 2), [](Table& b, const TemplateValue& v, auto&) {
        auto p = Vec(v);
        b.padding = {p[0], p[1]};
    });
    t.Member(Of("hideInactive", Kind::Bool), &Table::hideInactive)
        .Member(Of("autoMove", Kind::Bool), &Table::autoMove);
    return t;
}

Fields<WrapContent> WrapContentFields() {
    Fields<WrapContent> t("UI.WrapContent");
    // The four settings are independent plain writes: minIndex and maxIndex are not compared with
    // each other here.
    t.Member(Of("itemSize", Kind::Int), &WrapContent::itemSize)
        .Member(Of("cullContent", Kind::Bool), &WrapContent::cullContent)
        .Member(Of("minIndex", Kind::Int), &WrapContent::minIndex)
        .Member(Of("maxIndex", Kind::Int), &WrapContent::maxIndex);
    return t;
}

Fields<BoxCollider> BoxColliderFields() {
    Fields<BoxCollider> t("Engine.BoxCollider");
    // BoxCollider::Awake overwrites both centre and size from the widget on the object, if there
    // is one. Template values therefore stand only when they are applied after Awake.
    Set(t, FieldRule::Vec("center", 2, 3), [](BoxCollider& b, const TemplateValue& v, auto&) {
        auto c = Vec(v);
        b.center = {c[0], c[1], c[2]};
    });
    // With two numbers the depth is 0, as it is after ResizeToWidget. The centre is not touched,
    // so a box given only a size keeps the centre it has.
    Set(t, FieldRule::Vec("size", 2, 3, "without it, the widget's rectangle on its object"),
        [](BoxCollider& b, const TemplateValue& v, auto&) {
            auto s = Vec(v);
            b.size = {s[0], s[1], s[2]};
        });
    Set(t, Of("enabled", Kind::Bool),
        [](BoxCollider& b, const TemplateValue& v, auto&) { b.SetEnabled(Bool(v)); });
    return t;
}

Fields<engine::QuadRenderer> QuadRendererFields() {
    using engine::QuadRenderer;
    Fields<QuadRenderer> t("Engine.QuadRenderer");
    Set(t, FieldRule::AssetOf("material", "a material", false, "its queue places the quad"),
        [](QuadRenderer& q, const TemplateValue& v, auto&) {
            q.SetSharedMaterial(Asset<engine::Material>(v, "a material"));
        });
    // The member receives the shared pointer that Asset returns, already checked to be a texture.
    // On a failed lookup the exception comes before the assignment, and the old texture stays.
    Set(t, FieldRule::AssetOf("texture", "a texture"),
        [](QuadRenderer& q, const TemplateValue& v, auto&) {
            q.texture = Asset<engine::Texture>(v, "a texture");
        });
    Set(t, Of("color", Kind::Colour),
        [](QuadRenderer& q, const TemplateValue& v, auto&) { q.color = Colour(v); });
    Set(t, FieldRule::Vec("size", 2, 2, "centred on the object"),
        [](QuadRenderer& q, const TemplateValue& v, auto&) {
            auto s = Vec(v);
            q.size = {s[0], s[1]};
        });
    Set(t, Of("enabled", Kind::Bool),
        [](QuadRenderer& q, const TemplateValue& v, auto&) { q.SetEnabled(Bool(v)); });
    return t;
}

// Registers T with its table; a copy is T's own CopyFrom, which carries more than the
// template's fields (state set since, asset handles).
template <class T>
void Type(engine::ComponentTypeRegistry& r, const char* module, const char* name,
          Fields<T> fields) {
    // `module` and `name` are given apart, while the table was built with the joined form, such as
    // "UI" and "Input" beside "UI.Input". Keep the two in step when renaming a type.
    engine::RegisterComponentType<T>(r, module, name, std::move(fields),
                                     [](const T& from, T& to) { to.CopyFrom(from); });
}

}  // namespace

// Replaces the earlier lookup, also for types already registered. After an empty one is set, every
// row that needs an asset throws "no loaded asset" with the path.
void SetAssetLookup(AssetLookup lookup) {
    g_lookup = std::move(lookup);
}

// Registers the types under the names templates use, which are not always the class names:
// InputField is "Input", TextureWidget is "Texture" and Typewriter is "TypewriterEffect". Changing
// a string here changes what templates must write, while renaming a class does not.
void RegisterComponentTypes(engine::ComponentTypeRegistry& r) {
    Type<UIRoot>(r, "UI", "Root", RootFields());
    Type<UICamera>(r, "UI", "Camera", CameraFields());
    // T is Widget itself here, so the table holds just the common rows. WidgetContainer likewise
    // adds none of its own.
    Type<Widget>(r, "UI", "Widget", Widgets<Widget>("UI.Widget"));
    Type<WidgetContainer>(r, "UI", "WidgetContainer",
                          Widgets<WidgetContainer>("UI.WidgetContainer"));
    Type<Label>(r, "UI", "Label", LabelFields());
    Type<Sprite>(r, "UI", "Sprite", SpriteFields());
    Type<TextureWidget>(r, "UI", "Texture", TextureFields());
    Type<ProgressBar>(r, "UI", "ProgressBar", ProgressBars<ProgressBar>("UI.ProgressBar"));
    Type<Slider>(r, "UI", "Slider", ProgressBars<Slider>("UI.Slider"));
    Type<Toggle>(r, "UI", "Toggle", ToggleFields());
    Type<InputField>(r, "UI", "Input", InputFields());
    Type<Typewriter>(r, "UI", "TypewriterEffect", TypewriterFields());
    Type<Panel>(r, "UI", "Panel", PanelFields());
    Type<ScrollView>(r, "UI", "ScrollView", ScrollViewFields());
    // This type and EventListener are registered directly, with neither a field table nor a copy
    // function, so they do not go through Type and its CopyFrom.
    engine::RegisterComponentType<DragScrollView>(r, "UI", "DragScrollView");
    engine::RegisterComponentType<EventListener>(r, "UI", "EventListener");
    Type<SpringPanel>(r, "UI", "SpringPanel", SpringPanelFields());
    Type<Grid>(r, "UI", "Grid", GridFields());
    Type<Table>(r, "UI", "Table", TableFields());
    Type<WrapContent>(r, "UI", "WrapContent", WrapContentFields());
    // The class lives in namespace ui but is registered under the module "Engine", so templates
    // name it "Engine.BoxCollider".
    Type<BoxCollider>(r, "Engine", "BoxCollider", BoxColliderFields());
    Type<engine::QuadRenderer>(r, "Engine", "QuadRenderer", QuadRendererFields());
}

}  // namespace ui
