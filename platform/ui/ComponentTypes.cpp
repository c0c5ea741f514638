/*
 * Turns the named fields of a scene template into typed values and writes them into UI components.
 * RegisterComponentTypes gives the registry setters; a setter matches the field name, converts the
 * value with one of the small converters below and applies it. Setters of related types chain from
 * the general to the specific and answer false for a name they do not know, which Type turns into
 * an error, while a known field with a bad value throws from its converter. Asset references go
 * through g_lookup, the shared state here, so a lookup has to be installed before a template that
 * uses them is applied.
 */
#include "platform/ui/ComponentTypes.h"

#include <array>
#include <stdexcept>
#include <string>
#include <variant>

#include "platform/engine/bundle/Atlas.h"
#include "platform/engine/bundle/ComponentTypes.h"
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

using engine::TemplateValue;
using Field = std::string_view;

// Empty until SetAssetLookup runs. Asset treats an empty lookup like one that found nothing, so a
// reference then fails with "no loaded asset".
AssetLookup g_lookup;

// Never returns, which is what lets the converters below end on this call without a return value.
// They convert before the component is touched, so a rejected value leaves the old one in place.
[[noreturn]] void WrongKind(Field field, const std::string& wanted) {
    throw std::invalid_argument(std::string(field) + " must be " + wanted);
}

// Accepts both numeric alternatives of the value, so a template may write 2 or 2.0 for the same
// field. Booleans and texts are refused rather than converted.
double Number(Field f, const TemplateValue& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    WrongKind(f, "a number");
}
// Goes through Number and then narrows, so whole numbers are accepted here too and precision
// beyond a float is lost.
float Float(Field f, const TemplateValue& v) {
    return static_cast<float>(Number(f, v));
}
// Takes the integer alternative alone: 3.0 is refused although it is whole, because it arrives as
// a double. The range test comes before the cast, so 2147483648 is reported instead of wrapping to
// a negative number.
int Int(Field f, const TemplateValue& v) {
    auto* i = std::get_if<std::int64_t>(&v);
    if (!i || *i < INT32_MIN || *i > INT32_MAX) WrongKind(f, "a whole number");
    return static_cast<int>(*i);
}
// Numbers do not stand in for booleans: 1 is refused.
bool Bool(Field f, const TemplateValue& v) {
    auto* b = std::get_if<bool>(&v);
    if (!b) WrongKind(f, "true or false");
    return *b;
}
// Returns a reference into the value itself, without a copy, so the result must not outlive `v`.
const std::string& Text(Field f, const TemplateValue& v) {
    auto* s = std::get_if<std::string>(&v);
    if (!s) WrongKind(f, "a text");
    return *s;
}
// Needs the colour alternative; a plain vector of four numbers is refused even though it has as
// many parts.
engine::Color Colour(Field f, const TemplateValue& v) {
    auto* c = std::get_if<engine::TemplateColor>(&v);
    if (!c) WrongKind(f, "a colour");
    return {c->r, c->g, c->b, c->a};
}
// A vector of `min`..`max` numbers; missing ones are 0.
std::array<float, 4> Vec(Field f, const TemplateValue& v, int min, int max) {
    // The caller's `max` must not exceed 4, the size of the array returned. Since vec->size is
    // held to `max` here, the copy loop below cannot run past the end.
    auto* vec = std::get_if<engine::TemplateVector>(&v);
    if (!vec || vec->size < min || vec->size > max)
        WrongKind(f, min == max ? "a vector of " + std::to_string(min) + " numbers"
                                : "a vector of " + std::to_string(min) + " to " +
                                      std::to_string(max) + " numbers");
    // Zero-initialised, which is where the missing numbers come from: (5, 7) read with 2 to 3
    // allowed gives {5, 7, 0, 0}, so a position written with two numbers gets z = 0.
    std::array<float, 4> out{};
    for (int i = 0; i < vec->size; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<float>(vec->v[static_cast<std::size_t>(i)]);
    return out;
}
// Maps a text to an enumerator by its position in `names`, so the names must stand in the order of
// the enumerators, counted from 0. "Vertical" in kSortings is at index 3 and becomes
// Sorting::Vertical. The match is exact, including upper and lower case.
template <class E, std::size_t N>
E Enum(Field f, const TemplateValue& v, const std::array<const char*, N>& names) {
    const std::string& s = Text(f, v);
    for (std::size_t i = 0; i < N; ++i)
        if (s == names[i]) return static_cast<E>(i);
    // Reached when no name matched. The message lists the accepted names in quotes, such as: one
    // of "Down", "Up".
    std::string all;
    for (std::size_t i = 0; i < N; ++i)
        all += (i ? ", " : "") + std::string("\"") + names[i] + "\"";
    WrongKind(f, "one of " + all);
}
// Resolves a reference in three steps that fail with different messages: the value is no
// reference, nothing is loaded under the path, or the asset found is of another class. `kind` is
// used in the messages alone; the class check rests on T.
template <class T>
std::shared_ptr<T> Asset(Field f, const TemplateValue& v, const char* kind) {
    auto* ref = std::get_if<engine::AssetReference>(&v);
    if (!ref) WrongKind(f, std::string("a reference to ") + kind + " (@path)");
    // Calling an empty std::function would throw std::bad_function_call, which names neither the
    // field nor the path, hence the test first.
    std::shared_ptr<engine::Asset> asset = g_lookup ? g_lookup(ref->path) : nullptr;
    if (!asset) throw std::invalid_argument("no loaded asset " + ref->path);
    // The cast pointer shares ownership with `asset`, so the asset stays alive in the caller's
    // hands after this function returns.
    auto typed = std::dynamic_pointer_cast<T>(asset);
    if (!typed) throw std::invalid_argument("asset " + ref->path + " is not " + kind);
    return typed;
}

// Row by row from the top left. Enum casts the index to Pivot, so reordering this list would
// silently change what templates mean; widgets, grids and tables all read it.
constexpr std::array<const char*, 9> kPivots = {
    "TopLeft", "Top", "TopRight", "Left", "Center", "Right", "BottomLeft", "Bottom", "BottomRight"};
// Must follow the declaration of Sorting in ChildOrder.h. "Custom" selects the mode alone: the
// grid and table setters have no field for the comparison itself.
constexpr std::array<const char*, 5> kSortings = {"None", "Alphabetic", "Horizontal", "Vertical",
                                                  "Custom"};

// `type` is the full name as templates write it, such as "UI.Label", so the message can be matched
// with the template.
[[noreturn]] void UnknownField(const char* type, Field field) {
    throw std::invalid_argument(std::string(type) + " has no field " + std::string(field));
}

// The end of the setter chain, shared by widgets and panels. The result tells whether the field
// was consumed: true stops the chain, false lets the caller try its own names.
bool SetRectField(Rect& r, Field f, const TemplateValue& v) {
    if (f != "alpha") return false;
    r.SetAlpha(Float(f, v));
    return true;
}

// Covers the fields common to all widgets. Setters of derived widgets call it first and go on to
// their own names when it returns false, so a name handled here cannot be given another meaning
// further down the chain.
bool SetWidgetField(Widget& w, Field f, const TemplateValue& v) {
    if (SetRectField(w, f, v)) return true;
    if (f == "color") {
        // A template's colour is the widget's own colour, not a recolouring.
        w.SetColor(Colour(f, v));
        // Written after SetColor, so these two values stand whatever that call leaves in them.
        w.set_original_color = false;
        w.original_color = {1, 1, 1, 1};
    } else if (f == "size") {
        // Vec yields floats, so fractions are cut off here: (100.7, 50) sets 100 by 50. The
        // separate width and height fields go through Int and refuse a fraction instead.
        auto s = Vec(f, v, 2, 2);
        w.SetDimensions(static_cast<int>(s[0]), static_cast<int>(s[1]));
    } else if (f == "width") {
        w.SetWidth(Int(f, v));
    } else if (f == "height") {
        w.SetHeight(Int(f, v));
    } else if (f == "pivot") {
        w.SetPivot(Enum<Pivot>(f, v, kPivots));
    } else if (f == "depth") {
        w.SetDepth(Int(f, v));
    } else {
        return false;
    }
    return true;
}

// Adds the fill and slicing fields that sprites and texture widgets have in common; both setters
// below start with this one.
bool SetBasicSpriteField(BasicSprite& s, Field f, const TemplateValue& v) {
    if (SetWidgetField(s, f, v)) return true;
    if (f == "type") {
        s.SetType(Enum<SpriteType>(f, v, std::array<const char*, 3>{"Simple", "Sliced", "Filled"}));
    } else if (f == "fillDirection") {
        s.SetFillDirection(
            Enum<SpriteFill>(f, v,
                             std::array<const char*, 5>{"Horizontal", "Vertical", "Radial90",
                                                        "Radial180", "Radial360"}));
    } else if (f == "fillOrigin") {
        // A plain whole number rather than a name, unlike the direction above it, and passed on
        // without a range check against that direction.
        s.SetFillOrigin(Int(f, v));
    } else if (f == "fillClockwise") {
        s.SetFillClockwise(Bool(f, v));
    } else if (f == "fillAmount") {
        s.SetFillAmount(Float(f, v));
    } else if (f == "invert") {
        s.SetInvert(Bool(f, v));
    } else if (f == "fillCenter") {
        s.fillCenter = Bool(f, v);
    } else {
        return false;
    }
    return true;
}

// Serves both ProgressBar and Slider, which is registered with this same function and so accepts
// exactly the same fields.
bool SetProgressBarField(ProgressBar& p, Field f, const TemplateValue& v) {
    if (SetWidgetField(p, f, v)) return true;
    if (f == "value") {
        p.SetValue(Float(f, v));
    } else if (f == "fillDirection") {
        p.fillDirection = Enum<FillDirection>(
            f, v,
            std::array<const char*, 4>{"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"});
    } else if (f == "steps") {
        p.numberOfSteps = Int(f, v);
    } else if (f == "backgroundColor") {
        p.backgroundColor = Colour(f, v);
    } else if (f == "foreground") {
        // Kept as a path text and not resolved here, so the object it names need not exist yet
        // when the field is applied. The checkmark of a toggle and the label of an input field
        // work the same way.
        p.foregroundPath = Text(f, v);
    } else {
        return false;
    }
    return true;
}

// Registers T with a setter that tries `set` and reports unknown fields, and a copier over
// T::CopyFrom.
template <class T, class Set>
void Type(engine::ComponentTypeRegistry& r, const char* module, const char* name, const char* full,
          Set set) {
    // The registry receives module and name apart, while `full` is captured for error messages.
    // The lambda keeps the bare pointer, so `full` must outlive the registry's setter; the string
    // literals passed below do.
    engine::RegisterComponentType<T>(
        r, module, name,
        [set, full](T& c, Field f, const TemplateValue& v) {
            if (!set(c, f, v)) UnknownField(full, f);
        },
        [](const T& from, T& to) { to.CopyFrom(from); });
}

}  // namespace

// Replaces the previous lookup. Asset reads g_lookup when a field is applied, not when a type is
// registered, so this may be called before or after RegisterComponentTypes, and a later call also
// affects types already registered.
void SetAssetLookup(AssetLookup lookup) {
    g_lookup = std::move(lookup);
}

// Adding a field means adding a branch to the type's setter; a setter must return false for a name
// it does not handle, or the misspelt field would pass unnoticed. The names given here are what
// templates refer to, so changing one breaks the templates that use it.
void RegisterComponentTypes(engine::ComponentTypeRegistry& r) {
    Type<UIRoot>(r, "UI", "Root", "UI.Root", [](UIRoot& root, Field f, const TemplateValue& v) {
        if (f == "virtualResolution") {
            auto s = Vec(f, v, 2, 2);
            // Tested before the casts, which cut off fractions: 0.5 is refused, 1.9 becomes 1, and
            // neither side of the virtual resolution can end up as 0.
            if (s[0] < 1 || s[1] < 1) WrongKind(f, "two sizes of at least 1");
            root.virtualWidth = static_cast<int>(s[0]);
            root.virtualHeight = static_cast<int>(s[1]);
            return true;
        }
        return false;
    });
    Type<UICamera>(r, "UI", "Camera", "UI.Camera",
                   [](UICamera& c, Field f, const TemplateValue& v) {
                       // The threshold is narrowed to a float, while the two times below keep the
                       // full double from Number.
                       if (f == "dragThreshold")
                           c.dragThreshold = Float(f, v);
                       else if (f == "doubleClickTime")
                           c.doubleClickTime = Number(f, v);
                       else if (f == "tooltipDelay")
                           c.tooltipDelay = Number(f, v);
                       else
                           return false;
                       return true;
                   });
    // Registers the shared widget setter itself, without a lambda around it, since these two types
    // add no fields of their own.
    Type<Widget>(r, "UI", "Widget", "UI.Widget", SetWidgetField);
    Type<WidgetContainer>(r, "UI", "WidgetContainer", "UI.WidgetContainer", SetWidgetField);
    Type<Label>(r, "UI", "Label", "UI.Label", [](Label& l, Field f, const TemplateValue& v) {
        if (SetWidgetField(l, f, v)) return true;
        if (f == "text") {
            l.SetText(Text(f, v));
        } else if (f == "font") {
            // The one field that takes two kinds of value: a reference such as @path gives a
            // loaded font asset, passed on together with its file path, and a text is handed to
            // SetFont as a name. Any other kind is reported by Text as needing a text.
            if (std::holds_alternative<engine::AssetReference>(v)) {
                auto font = Asset<engine::FontAsset>(f, v, "a font");
                l.SetFontAsset(font, font->FilePath());
            } else {
                l.SetFont(Text(f, v));
            }
        } else if (f == "fontSize") {
            l.SetFontSize(Int(f, v));
        } else if (f == "fontStyle") {
            l.SetFontStyle(Enum<display::FontStyle>(
                f, v, std::array<const char*, 4>{"Normal", "Bold", "Italic", "BoldItalic"}));
        } else if (f == "effect") {
            l.SetEffectStyle(Enum<display::TextEffect>(
                f, v, std::array<const char*, 4>{"None", "Shadow", "Outline", "Outline8"}));
        } else if (f == "effectColor") {
            // Assigned directly, like effectDistance, the gradient colours and spacingY, whereas
            // the neighbouring fields go through setter methods.
            l.effectColor = Colour(f, v);
        } else if (f == "effectDistance") {
            l.effectDistance = Float(f, v);
        } else if (f == "gradient") {
            l.SetApplyGradient(Bool(f, v));
        } else if (f == "gradientTop") {
            l.gradientTop = Colour(f, v);
        } else if (f == "gradientBottom") {
            l.gradientBottom = Colour(f, v);
        } else if (f == "alignment") {
            l.SetAlignment(
                Enum<Alignment>(f, v, std::array<const char*, 3>{"Left", "Center", "Right"}));
        } else if (f == "overflow") {
            l.SetOverflow(
                Enum<Overflow>(f, v,
                               std::array<const char*, 4>{"ShrinkContent", "ClampContent",
                                                          "ResizeFreely", "ResizeHeight"}));
        } else if (f == "spacingY") {
            l.spacingY = Int(f, v);
        } else {
            return false;
        }
        return true;
    });
    Type<Sprite>(r, "UI", "Sprite", "UI.Sprite", [](Sprite& s, Field f, const TemplateValue& v) {
        if (SetBasicSpriteField(s, f, v)) return true;
        if (f == "atlas")
            s.SetAtlas(Asset<engine::Atlas>(f, v, "an atlas"));
        else if (f == "spriteName")
            s.SetSpriteName(Text(f, v));
        else if (f == "pixelPerfect") {
            // An action rather than a stored setting: true resizes on the spot, with whatever
            // atlas and sprite name have been applied by then, and false does nothing. It
            // therefore belongs after those fields in a template.
            if (Bool(f, v)) s.MakePixelPerfect();
        } else
            return false;
        return true;
    });
    Type<TextureWidget>(r, "UI", "Texture", "UI.Texture",
                        [](TextureWidget& t, Field f, const TemplateValue& v) {
                            if (SetBasicSpriteField(t, f, v)) return true;
                            if (f == "texture") {
                                t.SetMainTexture(Asset<engine::Texture>(f, v, "a texture"));
                            } else if (f == "uvRect") {
                                // All four numbers are required, as a shorter vector would leave a
                                // zero in the rectangle's last parts.
                                auto u = Vec(f, v, 4, 4);
                                t.uvRect = {u[0], u[1], u[2], u[3]};
                            } else if (f == "pixelPerfect") {
                                // As for sprites, this acts at once on the state reached so far,
                                // so the texture has to be applied before it.
                                if (Bool(f, v)) t.MakePixelPerfect();
                            } else {
                                return false;
                            }
                            return true;
                        });
    Type<ProgressBar>(r, "UI", "ProgressBar", "UI.ProgressBar", SetProgressBarField);
    Type<Slider>(r, "UI", "Slider", "UI.Slider", SetProgressBarField);
    Type<Toggle>(r, "UI", "Toggle", "UI.Toggle", [](Toggle& t, Field f, const TemplateValue& v) {
        // Goes through Set instead of a plain member, and Set sees `group` and `optionCanBeNone`
        // as they stand at that moment.
        if (f == "value")
            t.Set(Bool(f, v));
        else if (f == "group")
            t.group = Int(f, v);
        else if (f == "optionCanBeNone")
            t.optionCanBeNone = Bool(f, v);
        else if (f == "checkmark")
            t.checkmarkPath = Text(f, v);
        else
            return false;
        return true;
    });
    Type<InputField>(r, "UI", "Input", "UI.Input",
                     [](InputField& i, Field f, const TemplateValue& v) {
                         if (f == "value")
                             i.SetValue(Text(f, v));
                         else if (f == "defaultText")
                             i.defaultText = Text(f, v);
                         else if (f == "characterLimit")
                             i.characterLimit = Int(f, v);
                         else if (f == "label")
                             i.labelPath = Text(f, v);
                         else
                             return false;
                         return true;
                     });
    Type<Typewriter>(r, "UI", "TypewriterEffect", "UI.TypewriterEffect",
                     [](Typewriter& t, Field f, const TemplateValue& v) {
                         // With a single field the test is turned round: anything else is refused
                         // first.
                         if (f != "charsPerSecond") return false;
                         t.charsPerSecond = Float(f, v);
                         return true;
                     });
    Type<Panel>(r, "UI", "Panel", "UI.Panel", [](Panel& p, Field f, const TemplateValue& v) {
        // A panel shares alpha with widgets but not their other fields, so it starts from
        // SetRectField and reads its own depth below. That depth orders whole panels in Draw, not
        // widgets within one.
        if (SetRectField(p, f, v)) return true;
        if (f == "depth") {
            p.SetDepth(Int(f, v));
        } else if (f == "clipping") {
            p.SetClipping(Enum<Clipping>(f, v, std::array<const char*, 3>{"None", "Rect", "Soft"}));
        } else if (f == "clipRegion") {
            auto c = Vec(f, v, 4, 4);
            p.SetBaseClipRegion({c[0], c[1], c[2], c[3]});
        } else if (f == "clipSoftness") {
            auto c = Vec(f, v, 2, 2);
            p.SetClipSoftness({c[0], c[1]});
        } else if (f == "clipOffset") {
            auto c = Vec(f, v, 2, 2);
            p.SetClipOffset({c[0], c[1]});
        } else if (f == "renderQueue") {
            // With "StartAt", Draw numbers the panel's calls from startingRenderQueue; with
            // "Automatic" it continues the running count and ignores that field.
            p.renderQueue =
                Enum<RenderQueueMode>(f, v, std::array<const char*, 2>{"Automatic", "StartAt"});
        } else if (f == "startingRenderQueue") {
            p.startingRenderQueue = Int(f, v);
        } else {
            return false;
        }
        return true;
    });
    Type<ScrollView>(
        r, "UI", "ScrollView", "UI.ScrollView", [](ScrollView& s, Field f, const TemplateValue& v) {
            if (f == "movement")
                s.movement = Enum<Movement>(
                    f, v, std::array<const char*, 3>{"Horizontal", "Vertical", "Unrestricted"});
            else if (f == "restrictWithinPanel")
                s.restrictWithinPanel = Bool(f, v);
            else if (f == "momentumAmount")
                s.momentumAmount = Float(f, v);
            else if (f == "dampen")
                s.dampen = Float(f, v);
            else if (f == "scrollWheelFactor")
                s.scrollWheelFactor = Float(f, v);
            else
                return false;
            return true;
        });
    // This type and the next are registered without a setter or a copier, as they have no template
    // fields here.
    engine::RegisterComponentType<DragScrollView>(r, "UI", "DragScrollView");
    engine::RegisterComponentType<EventListener>(r, "UI", "EventListener");
    Type<SpringPanel>(r, "UI", "SpringPanel", "UI.SpringPanel",
                      [](SpringPanel& s, Field f, const TemplateValue& v) {
                          if (f == "target") {
                              // Two numbers are enough for a target in the plane; z is then 0.
                              auto t = Vec(f, v, 2, 3);
                              s.target = {t[0], t[1], t[2]};
                          } else if (f == "strength") {
                              s.strength = Float(f, v);
                          } else {
                              return false;
                          }
                          return true;
                      });
    Type<Grid>(r, "UI", "Grid", "UI.Grid", [](Grid& g, Field f, const TemplateValue& v) {
        if (f == "arrangement")
            g.arrangement =
                Enum<Arrangement>(f, v, std::array<const char*, 2>{"Horizontal", "Vertical"});
        else if (f == "sorting")
            g.sorting = Enum<Sorting>(f, v, kSortings);
        else if (f == "pivot")
            g.pivot = Enum<Pivot>(f, v, kPivots);
        else if (f == "maxPerLine")
            g.maxPerLine = Int(f, v);
        else if (f == "cellWidth")
            g.cellWidth = Float(f, v);
        else if (f == "cellHeight")
            g.cellHeight = Float(f, v);
        else if (f == "cellSize") {
            // Writes the same two members as cellWidth and cellHeight, so when a template uses
            // both forms the field applied last wins.
            auto c = Vec(f, v, 2, 2);
            g.cellWidth = c[0];
            g.cellHeight = c[1];
        } else if (f == "hideInactive")
            g.hideInactive = Bool(f, v);
        else
            return false;
        return true;
    });
    Type<Table>(r, "UI", "Table", "UI.Table", [](Table& t, Field f, const TemplateValue& v) {
        if (f == "columns")
            t.columns = Int(f, v);
        else if (f == "direction")
            t.direction = Enum<TableDirection>(f, v, std::array<const char*, 2>{"Down", "Up"});
        else if (f == "sorting")
            t.sorting = Enum<Sorting>(f, v, kSortings);
        else if (f == "pivot")
            t.pivot = Enum<Pivot>(f, v, kPivots);
        else if (f == "padding") {
            // Horizontal padding first, then vertical, both required.
            auto p = Vec(f, v, 2, 2);
            t.padding = {p[0], p[1]};
        } else if (f == "hideInactive")
            t.hideInactive = Bool(f, v);
        else if (f == "autoMove")
            t.autoMove = Bool(f, v);
        else
            return false;
        return true;
    });
    Type<WrapContent>(r, "UI", "WrapContent", "UI.WrapContent",
                      [](WrapContent& w, Field f, const TemplateValue& v) {
                          // The size and both index limits go through Int, so fractions are
                          // refused rather than cut off.
                          if (f == "itemSize")
                              w.itemSize = Int(f, v);
                          else if (f == "cullContent")
                              w.cullContent = Bool(f, v);
                          else if (f == "minIndex")
                              w.minIndex = Int(f, v);
                          else if (f == "maxIndex")
                              w.maxIndex = Int(f, v);
                          else
                              return false;
                          return true;
                      });
    // Listed under the module "Engine" although its class lives in this namespace, so templates
    // write "Engine.BoxCollider".
    Type<BoxCollider>(r, "Engine", "BoxCollider", "Engine.BoxCollider",
                      [](BoxCollider& b, Field f, const TemplateValue& v) {
                          if (f == "center") {
                              auto c = Vec(f, v, 2, 3);
                              b.center = {c[0], c[1], c[2]};
                          } else if (f == "size") {
                              // Given two numbers, the box gets a depth of 0.
                              auto s = Vec(f, v, 2, 3);
                              b.size = {s[0], s[1], s[2]};
                          } else if (f == "enabled") {
                              b.SetEnabled(Bool(f, v));
                          } else {
                              return false;
                          }
                          return true;
                      });
    Type<engine::QuadRenderer>(
        r, "Engine", "QuadRenderer", "Engine.QuadRenderer",
        [](engine::QuadRenderer& q, Field f, const TemplateValue& v) {
            if (f == "material") {
                q.SetSharedMaterial(Asset<engine::Material>(f, v, "a material"));
            } else if (f == "texture") {
                q.texture = Asset<engine::Texture>(f, v, "a texture");
            } else if (f == "color") {
                q.color = Colour(f, v);
            } else if (f == "size") {
                // The full width and height in the object's local units; DrawRenderer centres the
                // quad on the object's origin.
                auto s = Vec(f, v, 2, 2);
                q.size = {s[0], s[1]};
            } else if (f == "enabled") {
                q.SetEnabled(Bool(f, v));
            } else {
                return false;
            }
            return true;
        });
}

}  // namespace ui
