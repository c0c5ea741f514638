/*
 * Keeps component types in one map ordered by the pair (module, type) and answers lookups by pair,
 * by dotted name or by bare type name from it. Lookups and listings hand out pointers to the map's
 * own entries, which stay put while further types are registered. The dotted name is not stored:
 * it is joined on demand for messages, sorting and the field reference.
 */
#include "platform/engine/bundle/ComponentTypeRegistry.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

namespace {

std::string Qualified(const std::string& module, const std::string& type) {
    return module.empty() ? type : module + "." + type;
}

}  // namespace

void ComponentTypeRegistry::Register(std::string module, std::string type, Factory factory,
                                     FieldSetter setField, Copier copy,
                                     std::vector<FieldRule> fields) {
    if (type.empty()) throw std::invalid_argument("component type without a name");
    if (!factory)
        throw std::invalid_argument("component type " + Qualified(module, type) +
                                    " registered without a factory");
    // The key takes copies, so module and type are still whole for the error text and for the
    // entry that takes them over below.
    auto key = std::make_pair(module, type);
    if (m_entries.count(key)) {
        throw std::invalid_argument("component type " + Qualified(module, type) +
                                    " is already registered");
    }
    m_entries.emplace(std::move(key),
                      Entry{std::move(module), std::move(type), std::move(factory),
                            std::move(setField), std::move(copy), std::move(fields)});
}

const ComponentTypeRegistry::Entry* ComponentTypeRegistry::Find(std::string_view module,
                                                                std::string_view type) const {
    auto it = m_entries.find(std::make_pair(std::string(module), std::string(type)));
    return it == m_entries.end() ? nullptr : &it->second;
}

const ComponentTypeRegistry::Entry* ComponentTypeRegistry::Find(
    std::string_view qualifiedName) const {
    // A module may itself hold dots: "UI.Text.Label" looks up module "UI.Text" and type "Label".
    auto dot = qualifiedName.rfind('.');
    if (dot == std::string_view::npos) return Find(std::string_view{}, qualifiedName);
    return Find(qualifiedName.substr(0, dot), qualifiedName.substr(dot + 1));
}

const ComponentTypeRegistry::Entry* ComponentTypeRegistry::FindByTypeName(
    std::string_view typeName) const {
    if (typeName.find('.') != std::string_view::npos) return Find(typeName);
    const Entry* found = nullptr;
    // The map is ordered by module first, so a bare type name cannot use its order and every entry
    // is visited, also to notice a second match.
    for (const auto& [key, entry] : m_entries) {
        if (entry.type != typeName) continue;
        if (found) return nullptr;
        found = &entry;
    }
    return found;
}

const FieldRule* ComponentTypeRegistry::Entry::FindField(std::string_view name) const {
    for (const FieldRule& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

std::vector<const ComponentTypeRegistry::Entry*> ComponentTypeRegistry::Entries() const {
    std::vector<const Entry*> entries;
    for (const auto& [key, entry] : m_entries) entries.push_back(&entry);
    // Pair order is not dotted-name order: type "Zoom" without a module comes first in the map,
    // yet sorts after "Audio.Source" here.
    std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) {
        return Qualified(a->module, a->type) < Qualified(b->module, b->type);
    });
    return entries;
}

std::string ComponentTypeRegistry::FieldReference() const {
    std::string text = "| type | fields |\n|---|---|\n";
    for (const Entry* e : Entries()) {
        // A setter without rules means the fields are unknown, so the type gets no row; a type
        // without a setter takes no fields and is listed as "none".
        if (e->setField && e->fields.empty()) continue;  // fields not described
        std::string fields;
        for (const FieldRule& f : e->fields)
            fields += (fields.empty() ? "" : "; ") + DescribeField(f);
        text += "| `" + Qualified(e->module, e->type) + "` | " +
                (fields.empty() ? "none" : fields) + " |\n";
    }
    return text;
}

std::vector<std::string> ComponentTypeRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& [key, entry] : m_entries) names.push_back(Qualified(entry.module, entry.type));
    return names;
}

}  // namespace engine
