// The UI toolkit for scripts: each class in the global namespace under its component type name
// without the dot ("UI.Label" is UILabel), with its public members; script functions handed to
// the callback lists are wrapped by the binding layer (they hold its function handle).

#include <functional>
#include <memory>
#include <string>

#include "platform/engine/SceneObject.h"
#include "platform/engine/bundle/Atlas.h"
#include "platform/engine/bundle/Texture.h"
#include "platform/lua/ClassBuilder.h"
#include "platform/lua/NamedCallback.h"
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
#include "platform/ui/Toolkit.h"
#include "platform/ui/Typewriter.h"
#include "platform/ui/UICamera.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/WrapContent.h"
#include "src/bind/BindAll.h"

namespace Orvex::bind {

namespace {

using engine::Vector3;
using Action = std::function<void()>;

template <class E>
int ToInt(E e) {
    return static_cast<int>(e);
}

}  // namespace

void BindUI(lua::Registry& r) {
    lua::ClassBuilder<ui::Rect>(r, "", "UIRect")
        .Base<engine::Behaviour>()
        .Property("alpha", &ui::Rect::alpha, &ui::Rect::SetAlpha);

    lua::ClassBuilder<ui::Widget>(r, "", "UIWidget")
        .Base<ui::Rect>()
        .Property("color", &ui::Widget::color, &ui::Widget::SetColor)
        .Property("original_color", &ui::Widget::original_color)
        .Property("set_original_color", &ui::Widget::set_original_color)
        .Property("width", &ui::Widget::width, &ui::Widget::SetWidth)
        .Property("height", &ui::Widget::height, &ui::Widget::SetHeight)
        .Property("depth", &ui::Widget::depth, &ui::Widget::SetDepth)
        .Property(
            "pivot", [](const ui::Widget& w) { return ToInt(w.pivot()); },
            [](ui::Widget& w, int p) { w.SetPivot(static_cast<ui::Pivot>(p)); })
        .Function("SetDimensions", &ui::Widget::SetDimensions)
        .Function("GetWorldCorners",
                  [](const ui::Widget& w, int i) {
                      return w.WorldCorners().at(static_cast<std::size_t>(i));
                  })
        .Property("drawCall",
                  [](const ui::Widget& w) { return const_cast<ui::DrawCall*>(w.drawCall()); });
    lua::ClassBuilder<ui::WidgetContainer>(r, "", "UIWidgetContainer").Base<ui::Widget>();

    lua::ClassBuilder<ui::BasicSprite>(r, "", "UIBasicSprite")
        .Base<ui::Widget>()
        .Property(
            "type", [](const ui::BasicSprite& s) { return ToInt(s.type()); },
            [](ui::BasicSprite& s, int t) { s.SetType(static_cast<ui::SpriteType>(t)); })
        .Property(
            "fillDirection", [](const ui::BasicSprite& s) { return ToInt(s.fillDirection()); },
            [](ui::BasicSprite& s, int d) { s.SetFillDirection(static_cast<ui::SpriteFill>(d)); })
        .Property("fillAmount", &ui::BasicSprite::fillAmount, &ui::BasicSprite::SetFillAmount)
        .Property("invert", &ui::BasicSprite::invert, &ui::BasicSprite::SetInvert)
        .Property("fillOrigin", &ui::BasicSprite::fillOrigin, &ui::BasicSprite::SetFillOrigin)
        .Property("fillClockwise", &ui::BasicSprite::fillClockwise,
                  &ui::BasicSprite::SetFillClockwise)
        .Property("fillCenter", &ui::BasicSprite::fillCenter);
    lua::ClassBuilder<ui::Sprite>(r, "", "UISprite")
        .Base<ui::BasicSprite>()
        .Property("spriteName", &ui::Sprite::spriteName,
                  [](ui::Sprite& s, const std::string& n) { s.SetSpriteName(n); })
        .Function("MakePixelPerfect", &ui::Sprite::MakePixelPerfect);
    lua::ClassBuilder<ui::TextureWidget>(r, "", "UITexture")
        .Base<ui::BasicSprite>()
        .Property("mainTexture",
                  [](const ui::TextureWidget& t) {
                      return const_cast<engine::Texture*>(t.texture().get());
                  })
        .Function("MakePixelPerfect", &ui::TextureWidget::MakePixelPerfect);

    using engine::SceneObject;
    lua::ClassBuilder<ui::Toolkit>(r, "", "UIToolkit")
        .StaticLibrary()
        .Static(
            "AddChild",
            [](SceneObject* parent, std::string name) {
                return parent ? &ui::Toolkit::AddChild(*parent, std::move(name)) : nullptr;
            },
            lua::Defaults(std::string("New Object")))
        .Static("SetActiveChildren",
                [](SceneObject* o, bool state) {
                    if (o) ui::Toolkit::SetActiveChildren(*o, state);
                })
        .Static("GetActive", [](const SceneObject* o) { return ui::Toolkit::GetActive(o); })
        .Static("WidgetBoundsCenter",
                [](const SceneObject* space, const SceneObject* content) {
                    return space && content ? ui::Toolkit::WidgetBoundsCenter(*space, *content)
                                            : Vector3{};
                })
        .Static("WidgetBoundsSize",
                [](const SceneObject* space, const SceneObject* content) {
                    return space && content ? ui::Toolkit::WidgetBoundsSize(*space, *content)
                                            : Vector3{};
                })
        .Static("MovePanel", [](SceneObject* panelObject, Vector3 delta) {
            if (panelObject) ui::Toolkit::MovePanel(*panelObject, delta);
        });

    lua::ClassBuilder<ui::Label>(r, "", "UILabel")
        .Base<ui::Widget>()
        .Property("text", &ui::Label::text,
                  [](ui::Label& l, const std::string& t) { l.SetText(t); })
        .Property("fontSize", &ui::Label::fontSize, &ui::Label::SetFontSize)
        .Property(
            "fontStyle", [](const ui::Label& l) { return ToInt(l.fontStyle()); },
            [](ui::Label& l, int s) { l.SetFontStyle(static_cast<display::FontStyle>(s)); })
        .Property(
            "effectStyle", [](const ui::Label& l) { return ToInt(l.effectStyle()); },
            [](ui::Label& l, int e) { l.SetEffectStyle(static_cast<display::TextEffect>(e)); })
        .Property("effectColor", &ui::Label::effectColor)
        .Property("effectDistance", &ui::Label::effectDistance)
        .Property("applyGradient", &ui::Label::applyGradient, &ui::Label::SetApplyGradient)
        .Property("gradientTop", &ui::Label::gradientTop)
        .Property("gradientBottom", &ui::Label::gradientBottom)
        .Property(
            "alignment", [](const ui::Label& l) { return ToInt(l.alignment()); },
            [](ui::Label& l, int a) { l.SetAlignment(static_cast<ui::Alignment>(a)); })
        .Property(
            "overflowMethod", [](const ui::Label& l) { return ToInt(l.overflow()); },
            [](ui::Label& l, int o) { l.SetOverflow(static_cast<ui::Overflow>(o)); })
        .Property("spacingY", &ui::Label::spacingY);

    lua::ClassBuilder<ui::ProgressBar>(r, "", "UIProgressBar")
        .Base<ui::Widget>()
        .Property("value", &ui::ProgressBar::value, &ui::ProgressBar::SetValue)
        .Property("numberOfSteps", &ui::ProgressBar::numberOfSteps)
        .Function("AddOnChange", [](ui::ProgressBar& p,
                                    std::function<void(float)> f) { p.AddOnChange(std::move(f)); })
        .Function("RemoveAllOnChange", &ui::ProgressBar::RemoveAllOnChange);
    lua::ClassBuilder<ui::Slider>(r, "", "UISlider").Base<ui::ProgressBar>();

    lua::ClassBuilder<ui::Toggle>(r, "", "UIToggle")
        .Base<engine::Behaviour>()
        .Property("value", &ui::Toggle::value, &ui::Toggle::Set)
        .Property("group", &ui::Toggle::group)
        .Property("optionCanBeNone", &ui::Toggle::optionCanBeNone)
        .Function("Set", &ui::Toggle::Set)
        .Function("AddOnChange", [](ui::Toggle& t, Action f) { t.onChange.Add(std::move(f)); })
        .Function("RemoveAllOnChange", [](ui::Toggle& t) { return t.onChange.RemoveAll(); })
        .StaticProperty("current", [] { return ui::Toggle::current; })
        .Static("GetActiveToggle", &ui::Toggle::GetActiveToggle);

    lua::ClassBuilder<ui::InputField>(r, "", "UIInput")
        .Base<engine::Behaviour>()
        .Property("value", &ui::InputField::value,
                  [](ui::InputField& i, const std::string& v) { i.SetValue(v); })
        .Property("defaultText", &ui::InputField::defaultText)
        .Property("characterLimit", &ui::InputField::characterLimit)
        .Property("caretPosition", &ui::InputField::caretPosition)
        .Property("isSelected", &ui::InputField::isSelected)
        .Function("AddOnChange", [](ui::InputField& i, Action f) { i.onChange.Add(std::move(f)); })
        .Function("RemoveAllOnChange", [](ui::InputField& i) { return i.onChange.RemoveAll(); })
        .Function("AddOnSubmit", [](ui::InputField& i, Action f) { i.onSubmit.Add(std::move(f)); })
        .StaticProperty("current", [] { return ui::InputField::current; });

    lua::ClassBuilder<ui::Typewriter>(r, "", "UITypewriterEffect")
        .Base<engine::Behaviour>()
        .Property("charsPerSecond", &ui::Typewriter::charsPerSecond)
        .Property("isActive", &ui::Typewriter::isActive)
        .Function("ResetToBeginning", &ui::Typewriter::ResetToBeginning)
        .Function("Finish", &ui::Typewriter::Finish)
        .Function("AddOnFinished",
                  [](ui::Typewriter& t, Action f) { t.onFinished.Add(std::move(f)); })
        .Function("RemoveAllOnFinished",
                  [](ui::Typewriter& t) { return t.onFinished.RemoveAll(); });

    lua::ClassBuilder<ui::DrawCall>(r, "", "UIDrawCall")
        .Property("renderQueue", &ui::DrawCall::renderQueue);
    lua::ClassBuilder<ui::Panel>(r, "", "UIPanel")
        .Base<ui::Rect>()
        .Property("depth", &ui::Panel::depth, &ui::Panel::SetDepth)
        .Property(
            "clipping", [](const ui::Panel& p) { return ToInt(p.clipping()); },
            [](ui::Panel& p, int c) { p.SetClipping(static_cast<ui::Clipping>(c)); })
        .Property("clipOffset", &ui::Panel::clipOffset, &ui::Panel::SetClipOffset)
        .Property("clipSoftness", &ui::Panel::clipSoftness, &ui::Panel::SetClipSoftness)
        .Property("startingRenderQueue", &ui::Panel::startingRenderQueue)
        .Function("GetWorldCorner",
                  [](const ui::Panel& p, int i) {
                      return p.worldCorners().at(static_cast<std::size_t>(i));
                  })
        .Function("SetOnClipMove", [](ui::Panel& p, std::function<void(ui::Panel*)> f) {
            p.onClipMove =
                f ? [f](ui::Panel& moved) { f(&moved); } : std::function<void(ui::Panel&)>();
        });

    lua::ClassBuilder<ui::ScrollView>(r, "", "UIScrollView")
        .Base<engine::Behaviour>()
        .Property(
            "movement", [](const ui::ScrollView& s) { return ToInt(s.movement); },
            [](ui::ScrollView& s, int m) { s.movement = static_cast<ui::Movement>(m); })
        .Property("restrictWithinPanel", &ui::ScrollView::restrictWithinPanel)
        .Property("isDragging", &ui::ScrollView::isDragging)
        .Function("ResetPosition", &ui::ScrollView::ResetPosition)
        .Function("MoveRelative", &ui::ScrollView::MoveRelative)
        .Function("RestrictWithinBounds", &ui::ScrollView::RestrictWithinBounds);
    lua::ClassBuilder<ui::SpringPanel>(r, "", "UISpringPanel")
        .Base<engine::Behaviour>()
        .Property("target", &ui::SpringPanel::target)
        .Property("strength", &ui::SpringPanel::strength)
        .Static("Begin", [](engine::SceneObject* o, Vector3 target, float strength) {
            return o ? &ui::SpringPanel::Begin(*o, target, strength) : nullptr;
        });

    lua::ClassBuilder<ui::Grid>(r, "", "UIGrid")
        .Base<engine::Behaviour>()
        .Property("cellWidth", &ui::Grid::cellWidth)
        .Property("cellHeight", &ui::Grid::cellHeight)
        .Property("maxPerLine", &ui::Grid::maxPerLine)
        .Property("repositionNow", &ui::Grid::repositionNow)
        .Property("hideInactive", &ui::Grid::hideInactive)
        .Property(
            "arrangement", [](const ui::Grid& g) { return ToInt(g.arrangement); },
            [](ui::Grid& g, int a) { g.arrangement = static_cast<ui::Arrangement>(a); })
        .Property(
            "sorting", [](const ui::Grid& g) { return ToInt(g.sorting); },
            [](ui::Grid& g, int s) { g.sorting = static_cast<ui::Sorting>(s); })
        .Function("Reposition", &ui::Grid::Reposition);
    lua::ClassBuilder<ui::Table>(r, "", "UITable")
        .Base<engine::Behaviour>()
        .Property("columns", &ui::Table::columns)
        .Property("padding", &ui::Table::padding)
        .Property("autoMove", &ui::Table::autoMove)
        .Property("repositionNow", &ui::Table::repositionNow)
        .Function("Reposition", &ui::Table::Reposition);
    lua::ClassBuilder<ui::WrapContent>(r, "", "UIWrapContent")
        .Base<engine::Behaviour>()
        .Property("itemSize", &ui::WrapContent::itemSize)
        .Property("minIndex", &ui::WrapContent::minIndex)
        .Property("maxIndex", &ui::WrapContent::maxIndex)
        .Property("cullContent", &ui::WrapContent::cullContent)
        .Function("SortBasedOnScrollMovement", &ui::WrapContent::SortBasedOnScrollMovement)
        .Function("WrapContent", &ui::WrapContent::WrapItems)
        .Function("SetOnInitializeItem",
                  [](ui::WrapContent& w, std::function<void(engine::SceneObject*, int, int)> f) {
                      w.onInitializeItem = std::move(f);
                  });

    lua::ClassBuilder<ui::UIRoot>(r, "", "UIRoot")
        .Base<engine::Behaviour>()
        .Property("manualWidth", &ui::UIRoot::virtualWidth)
        .Property("manualHeight", &ui::UIRoot::virtualHeight);
    lua::ClassBuilder<ui::UICamera>(r, "", "UICamera")
        .Base<engine::Behaviour>()
        .Property("selectedObject", &ui::UICamera::selectedObject, &ui::UICamera::SetSelectedObject)
        .Property("hoveredObject", &ui::UICamera::hoveredObject)
        .Property("isOverUI", &ui::UICamera::isOverUI)
        .Static("First", &ui::UICamera::First);

    lua::ClassBuilder<ui::EventListener>(r, "", "UIEventListener")
        .Base<engine::Behaviour>()
        .Static("Get",
                [](engine::SceneObject* o) { return o ? &ui::EventListener::Get(*o) : nullptr; })
        .Function("AddOnClick",
                  [](ui::EventListener& l, std::function<void(engine::SceneObject*)> f) {
                      l.onClick.Add(std::move(f));
                  })
        .Function("RemoveAllOnClick", [](ui::EventListener& l) { return l.onClick.RemoveAll(); });
}

namespace {
// The parameterless delegates are each a type of their own over System.Action.
struct GridRepositionTag {};
struct EventDelegateTag {};
struct TableRepositionTag {};
struct ToggleChangeTag {};
struct ScrollMovementTag {};
struct InputChangeTag {};
}  // namespace

// The callback constructors of the toolkit's delegate types, in sub-tables of their owning
// classes. The listener's one-object callback has no constructor among them: scripts get one
// from LuaHelper.VoidDelegate, so its type is registered here without one.
void BindUICallbacks(lua::Registry& r) {
    lua::RegisterCallback<void(ui::Panel*)>(r, "UIPanel", "OnClippingMoved");
    lua::RegisterCallback<void(ui::DrawCall*)>(r, "UIDrawCall", "OnRender");
    lua::RegisterCallback<void(ui::Label*)>(r, "UILabel", "OnTextChanged");
    lua::RegisterCallback<void(ui::Widget*)>(r, "UIWidget", "OnDimensionsChanged");
    lua::RegisterNamedCallback<void(), GridRepositionTag>(r, "UIGrid", "OnReposition");
    lua::RegisterCallback<void(engine::SceneObject*, int, int)>(r, "UIWrapContent",
                                                                "OnInitializeItem");
    lua::RegisterNamedCallback<void(), EventDelegateTag>(r, "UIEventDelegate", "Callback");
    lua::RegisterNamedCallback<void(), TableRepositionTag>(r, "UITable", "OnReposition");
    lua::RegisterNamedCallback<void(), ToggleChangeTag>(r, "UIToggle", "OnChange");
    lua::RegisterNamedCallback<void(), ScrollMovementTag>(r, "UIScrollView", "OnMovement");
    lua::RegisterCallback<void(ui::UICamera*)>(r, "UICamera", "OnEvent");
    lua::RegisterCallback<void(float)>(r, "UIProgressBar", "OnValueChange");
    lua::RegisterNamedCallback<void(), InputChangeTag>(r, "UIInput", "OnChange");
    lua::RegisterCallbackType<void(engine::SceneObject*)>(r, "UIEventListener", "ObjectCallback");
}

}  // namespace Orvex::bind
