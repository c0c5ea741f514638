#pragma once
// One declarative table per component class: each row is a field's rule (name, kind, range)
// and how its value reaches the component (a member, or a setter for fields that act on
// more than one member). The same rows read a template, copy a component (rows that copy) and
// describe the type in its registry entry, so a field added to the table is read, copied,
// checked by the packer and documented at once.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"
#include "platform/engine/bundle/FieldRule.h"

namespace engine {

template <class T>
class FieldTable {
public:
    // Gets a value the row's rule accepted (its kind is right, its range clamped).
    using Read = std::function<void(T&, const TemplateValue&)>;
    using Copy = std::function<void(const T&, T&)>;

    // `typeName` ("UI.Label") names the type in "has no field" errors; with `qualified`,
    // reasons name a field "Type.field" rather than "field".
    explicit FieldTable(std::string typeName, bool qualified = false)
        : m_type(std::move(typeName)), m_qualified(qualified) {}

    // A field that reaches the component through `read`; copied by `copy` when given.
    FieldTable& Field(FieldRule rule, Read read, Copy copy = {}) {
        m_rows.push_back({std::move(rule), std::move(read), std::move(copy)});
        return *this;
    }
    // A field that is the member itself (of T or a base): read by the member's type, copied
    // by assignment.
    template <class M, class B>
    FieldTable& Member(FieldRule rule, M B::*member) {
        static_assert(std::is_base_of_v<B, T>);
        FieldRule kept = rule;
        return Field(
            std::move(rule),
            [member, kept](T& c, const TemplateValue& v) { c.*member = Convert<M>(kept, v); },
            [member](const T& from, T& to) { to.*member = from.*member; });
    }
    // Every row of `other` (the fields a base class shares), adapted to T.
    template <class B>
    FieldTable& Include(const FieldTable<B>& other) {
        static_assert(std::is_base_of_v<B, T>);
        for (const auto& row : other.Rows()) {
            Copy copy;
            if (row.copy) copy = [c = row.copy](const T& from, T& to) { c(from, to); };
            Field(
                row.rule, [r = row.read](T& c, const TemplateValue& v) { r(c, v); },
                std::move(copy));
        }
        return *this;
    }

    struct Row {
        FieldRule rule;
        Read read;
        Copy copy;
    };
    const std::vector<Row>& Rows() const { return m_rows; }
    const std::string& TypeName() const { return m_type; }

    std::vector<FieldRule> Rules() const {
        std::vector<FieldRule> rules;
        for (const Row& row : m_rows) rules.push_back(row.rule);
        return rules;
    }

    // Gives one template field to the component. Throws std::invalid_argument for a field the
    // table does not hold or a value its rule refuses; a value it clamps is used clamped.
    void Set(T& component, std::string_view name, const TemplateValue& value) const {
        for (const Row& row : m_rows) {
            if (row.rule.name != name) continue;
            const std::string label =
                m_qualified ? BareName() + "." + std::string(name) : std::string(name);
            FieldCheck check = CheckField(row.rule, value, label);
            if (check.result == FieldCheck::Result::Refused)
                throw std::invalid_argument(check.reason);
            row.read(component, check.value);
            return;
        }
        throw std::invalid_argument(m_type + " has no field " + std::string(name));
    }

    // Copies every field whose row copies.
    void CopyFields(const T& from, T& to) const {
        for (const Row& row : m_rows)
            if (row.copy) row.copy(from, to);
    }

    // The value of a field as a member of type M.
    template <class M>
    static M Convert(const FieldRule& rule, const TemplateValue& v) {
        if constexpr (std::is_same_v<M, bool>) {
            return std::get<bool>(v);
        } else if constexpr (std::is_enum_v<M>) {
            return static_cast<M>(FieldEnumIndex(rule, v));
        } else if constexpr (std::is_arithmetic_v<M>) {
            return static_cast<M>(FieldNumber(v));
        } else if constexpr (std::is_same_v<M, std::string>) {
            return std::get<std::string>(v);
        } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
            return FieldTextList(v);
        } else if constexpr (std::is_same_v<M, Vector3>) {
            const auto& t = std::get<TemplateVector>(v);
            return Vector3(static_cast<float>(t.v[0]), static_cast<float>(t.v[1]),
                           static_cast<float>(t.v[2]));
        } else if constexpr (std::is_same_v<M, Vector2>) {
            const auto& t = std::get<TemplateVector>(v);
            return Vector2{static_cast<float>(t.v[0]), static_cast<float>(t.v[1])};
        } else if constexpr (std::is_same_v<M, Color>) {
            const auto& c = std::get<TemplateColor>(v);
            return Color{c.r, c.g, c.b, c.a};
        } else {
            static_assert(sizeof(M) == 0, "no template conversion for this member type");
        }
    }

private:
    std::string BareName() const {
        const auto dot = m_type.rfind('.');
        return dot == std::string::npos ? m_type : m_type.substr(dot + 1);
    }

    std::string m_type;
    bool m_qualified;
    std::vector<Row> m_rows;
};

// Registers T under (module, type) with its table: the table reads its fields and describes
// them in the entry; a copy copies the table's fields, or runs `copy` instead when given (for
// classes whose copy carries more than their template fields).
template <class T>
void RegisterComponentType(ComponentTypeRegistry& registry, const std::string& module,
                           const std::string& type, FieldTable<T> table,
                           std::function<void(const T&, T&)> copy = {}) {
    auto shared = std::make_shared<const FieldTable<T>>(std::move(table));
    ComponentTypeRegistry::Copier copier = [shared, copy = std::move(copy)](const void* from,
                                                                            void* to) {
        const T& source = dynamic_cast<const T&>(*static_cast<const Component*>(from));
        if (copy)
            copy(source, *static_cast<T*>(to));
        else
            shared->CopyFields(source, *static_cast<T*>(to));
    };
    registry.Register(
        module, type,
        [](void* sceneObject) -> void* {
            return static_cast<void*>(&static_cast<SceneObject*>(sceneObject)->AddComponent<T>());
        },
        [shared](void* c, std::string_view field, const TemplateValue& value) {
            shared->Set(*static_cast<T*>(c), field, value);
        },
        std::move(copier), shared->Rules());
}

}  // namespace engine
