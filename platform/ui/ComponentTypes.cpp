#include "platform/ui/ComponentTypes.h"

#include <stdexcept>
#include <string>
#include <variant>

#include "platform/engine/bundle/ComponentTypes.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UIRoot.h"

namespace ui {

namespace {

using engine::TemplateValue;

[[noreturn]] void WrongKind(std::string_view field, const char* wanted) {
    throw std::invalid_argument(std::string(field) + " must be " + wanted);
}

double Number(std::string_view field, const TemplateValue& v) {
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    WrongKind(field, "a number");
}

// The fields every widget takes; false when `field` is not one of them.
bool SetWidgetField(Widget& w, std::string_view field, const TemplateValue& v) {
    if (field == "size") {
        auto* vec = std::get_if<engine::TemplateVector>(&v);
        if (!vec || vec->size != 2) WrongKind(field, "a vector of two numbers");
        w.SetDimensions(static_cast<int>(vec->v[0]), static_cast<int>(vec->v[1]));
        return true;
    }
    if (field == "depth") {
        w.SetDepth(static_cast<int>(Number(field, v)));
        return true;
    }
    if (field != "color") return false;
    auto* c = std::get_if<engine::TemplateColor>(&v);
    if (!c) WrongKind(field, "a colour");
    // A template's colour is the widget's own colour, not a recolouring.
    w.SetColor({c->r, c->g, c->b, c->a});
    w.set_original_color = false;
    w.original_color = {1, 1, 1, 1};
    return true;
}

[[noreturn]] void UnknownField(const char* type, std::string_view field) {
    throw std::invalid_argument(std::string(type) + " has no field " + std::string(field));
}

}  // namespace

void RegisterComponentTypes(engine::ComponentTypeRegistry& registry) {
    engine::RegisterComponentType<UIRoot>(registry, "UI", "Root");
    engine::RegisterComponentType<Widget>(
        registry, "UI", "Widget", [](Widget& w, std::string_view field, const TemplateValue& v) {
            if (!SetWidgetField(w, field, v)) UnknownField("UI.Widget", field);
        });
    engine::RegisterComponentType<Label>(
        registry, "UI", "Label",
        [](Label& l, std::string_view field, const TemplateValue& v) {
            if (SetWidgetField(l, field, v)) return;
            if (field == "text") {
                auto* s = std::get_if<std::string>(&v);
                if (!s) WrongKind(field, "a text");
                l.SetText(*s);
            } else if (field == "fontSize") {
                l.SetFontSize(static_cast<int>(Number(field, v)));
            } else {
                UnknownField("UI.Label", field);
            }
        },
        [](const Label& from, Label& to) { to.CopyFrom(from); });
    engine::RegisterComponentType<Slider>(
        registry, "UI", "Slider",
        [](Slider& s, std::string_view field, const TemplateValue& v) {
            if (SetWidgetField(s, field, v)) return;
            if (field == "value") {
                s.SetValue(static_cast<float>(Number(field, v)));
            } else {
                UnknownField("UI.Slider", field);
            }
        },
        [](const Slider& from, Slider& to) { to.CopyFrom(from); });
}

}  // namespace ui
