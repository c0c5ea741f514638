/*
 * Checks a parsed scene template in two separate walks over its object tree, each handling an
 * object's components before its children. The first tests component types and field values
 * against the registry and throws PackError at the first problem. The second looks at references
 * to sprites, fonts and child objects, and collects a warning for each one that cannot be met.
 * Both accept a null registry and then check less. Misspelled names go through one edit-distance
 * search, which adds a "did you mean" hint when a known name is close enough.
 */
#include "apps/orvex-pack/TemplateCheck.h"

#include <algorithm>
#include <cctype>
#include <variant>

#include "apps/orvex-pack/Packer.h"
#include "platform/engine/bundle/AssetKey.h"
#include "platform/engine/bundle/ComponentTypeRegistry.h"
#include "platform/engine/bundle/FieldRule.h"
#include "platform/engine/bundle/SceneTemplate.h"

namespace orvex_pack {

namespace {

// Edit distance that ignores case: the fewest insertions, deletions and replacements that turn `a`
// into `b`. One row of the usual table is kept and overwritten in place. Swapped letters count as
// two edits, so "Lable" is 2 away from "Label".
std::size_t Distance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // `diagonal` carries the previous row's value at j - 1, which row[j - 1] no longer holds
        // once it has been overwritten.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string Suggestion(std::string_view name, const std::vector<std::string>& candidates) {
    const std::string nearest = NearestName(name, candidates);
    return nearest.empty() ? std::string() : " (did you mean " + nearest + "?)";
}

// The joined form serves messages and name matching; registry lookups take module and type
// separately.
std::string Qualified(const engine::ComponentTemplate& c) {
    return c.module.empty() ? c.type : c.module + "." + c.type;
}

void CheckNode(const engine::SceneNode& node, const engine::ComponentTypeRegistry* types,
               const std::string& source) {
    for (const engine::ComponentTemplate& c : node.components) {
        const std::string type = Qualified(c);
        const auto* entry = types ? types->Find(c.module, c.type) : nullptr;
        // Without a registry `entry` is null too, but that says nothing about the type, so only a
        // failed lookup in a real registry is an error.
        if (types && !entry) {
            // A bare type name is also compared with the known names' bare parts, so that
            // "Sprite" finds "UI.Sprite".
            std::string nearest = NearestName(type, types->Names());
            if (nearest.empty()) {
                std::vector<std::string> bare;
                for (const auto* e : types->Entries()) bare.push_back(e->type);
                const std::string hit = NearestName(c.type, bare);
                // Maps the bare hit back to its full name. When several modules have a type of
                // that name, the first in Entries() order wins.
                for (const auto* e : types->Entries())
                    if (nearest.empty() && e->type == hit)
                        nearest = e->module.empty() ? e->type : e->module + "." + e->type;
            }
            throw PackError(source + ":" + std::to_string(c.line) + ": unknown component type " +
                            type + (nearest.empty() ? "" : " (did you mean " + nearest + "?)"));
        }
        // A type registered without a setter takes no fields at all; one with a setter but
        // no rules has fields this tool cannot see, so only their texts are checked.
        const bool takesNone = entry && !entry->setField;
        const bool described = entry && !entry->fields.empty();
        std::vector<std::string> known;
        if (entry)
            for (const engine::FieldRule& f : entry->fields) known.push_back(f.name);
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            const auto& [name, value] = c.fields[i];
            const int line = i < c.fieldLines.size() ? c.fieldLines[i] : 0;
            const auto fail = [&](const std::string& reason) {
                throw PackError(source + ":" + std::to_string(line) + ": field " + name + " of " +
                                type + ": " + reason);
            };
            // `rule` stays null for a type without rules, which sends the value to CheckText below
            // instead of CheckField.
            const engine::FieldRule* rule = described ? entry->FindField(name) : nullptr;
            if ((described && !rule) || takesNone)
                fail(type + " has no field " + name + Suggestion(name, known));
            const engine::FieldCheck check =
                rule ? engine::CheckField(*rule, value, name) : engine::CheckText(value, name);
            if (check.result != engine::FieldCheck::Result::Ok) fail(check.reason);
        }
    }
    for (const engine::SceneNode& child : node.children) CheckNode(child, types, source);
}

// The object `path` ("a/b") names below `node`; "" is `node` itself.
bool Resolves(const engine::SceneNode& node, std::string_view path) {
    const engine::SceneNode* at = &node;
    while (!path.empty() && at) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        // An empty part stays on the same object, so "a//b" and "/a/b" both mean "a/b". A part
        // that is not found makes `at` null and ends the loop.
        at = part.empty() ? at : at->FindChild(part);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return at != nullptr;
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Only `s` is lower-cased, so `end` must be given in lower case: "Title.TTF" ends with ".ttf".
bool EndsWith(std::string_view s, std::string_view end) {
    if (s.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), s.end() - end.size(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// Appends to `warnings` in tree order and never throws for a bad reference itself. Without a
// registry no field has a rule, so the sprite check is the only one that still runs.
void WarnNode(const engine::SceneNode& node, const engine::ComponentTypeRegistry* types,
              const PackageIndex& package, const std::string& source,
              std::vector<std::string>& warnings) {
    for (const engine::ComponentTemplate& c : node.components) {
        const auto* entry = types ? types->Find(c.module, c.type) : nullptr;
        const auto warn = [&](std::size_t i, const std::string& what) {
            // Falls back to the component's own line when the field has none recorded.
            const int line = i < c.fieldLines.size() ? c.fieldLines[i] : c.line;
            warnings.push_back(source + ":" + std::to_string(line) + ": field " +
                               c.fields[i].first + " of " + Qualified(c) + ": " + what);
        };
        for (std::size_t i = 0; i < c.fields.size(); ++i) {
            const auto& [name, value] = c.fields[i];
            const engine::FieldRule* rule = entry ? entry->FindField(name) : nullptr;
            if (name == "spriteName" && std::holds_alternative<std::string>(value)) {
                const auto* atlas = c.Find("atlas");
                // A sprite name can only be judged against an atlas referenced by the same
                // component; without one the field is passed over.
                if (!atlas || !std::holds_alternative<engine::AssetReference>(*atlas)) continue;
                const std::string& path = std::get<engine::AssetReference>(*atlas).path;
                // The index is looked up by asset key, not by the path as written in the template.
                const auto sprites = package.atlasSprites.find(engine::AssetKeyOf(path));
                const std::string& sprite = std::get<std::string>(value);
                if (sprites == package.atlasSprites.end()) {
                    // An empty sprite name is accepted, but only once the atlas itself has been
                    // found.
                    warn(i, path + " is not an atlas");
                } else if (!sprite.empty() && !sprites->second.count(sprite)) {
                    const std::vector<std::string> names(sprites->second.begin(),
                                                         sprites->second.end());
                    warn(i, "atlas " + path + " has no sprite \"" + sprite + "\"" +
                                Suggestion(sprite, names));
                }
            } else if (rule && rule->kind == engine::FieldRule::Kind::AssetOrText &&
                       rule->what == "a font") {
                // Font rules are recognised by their `what` text, so rewording it in the registry
                // would switch this check off. A reference must be among the packed fonts; plain
                // text is reported only when it ends like a font file, and other text passes.
                if (const auto* ref = std::get_if<engine::AssetReference>(&value)) {
                    if (!package.fonts.count(engine::AssetKeyOf(ref->path)))
                        warn(i, ref->path + " is not a packed font");
                } else if (const auto* file = std::get_if<std::string>(&value);
                           file && (EndsWith(*file, ".ttf") || EndsWith(*file, ".otf") ||
                                    EndsWith(*file, ".ttc"))) {
                    warn(i, "font file \"" + *file +
                                "\" is not packed (a font under assets/ is written @Path)");
                }
            } else if (rule && rule->childPath && std::holds_alternative<std::string>(value)) {
                // A text list holds several paths, each resolved and reported by itself, though
                // all with the field's line.
                const std::vector<std::string> parts =
                    rule->kind == engine::FieldRule::Kind::TextList
                        ? engine::FieldTextList(value)
                        : std::vector<std::string>{std::get<std::string>(value)};
                for (const std::string& part : parts) {
                    // Paths start at the object that holds the component, not at the template's
                    // root. Blanks around a path are dropped, and an empty path names the object
                    // itself, so it gives no warning.
                    if (!Resolves(node, Trimmed(part)))
                        warn(i,
                             "no object \"" + std::string(Trimmed(part)) + "\" below " + node.name);
                }
            }
        }
    }
    for (const engine::SceneNode& child : node.children)
        WarnNode(child, types, package, source, warnings);
}

}  // namespace

// Returns the closest candidate, or an empty string when none is within a third of the name's
// length, rounded down. For "Sprite" the limit starts at 6 / 3 + 1 = 3 and the distance must be
// below it, so two edits pass, while "UI.Sprite", three away, does not. Names under three letters
// match only when they differ by case alone. On a tie the earlier candidate stays.
std::string NearestName(std::string_view name, const std::vector<std::string>& candidates) {
    std::string best;
    std::size_t bestDistance = name.size() / 3 + 1;
    for (const std::string& candidate : candidates) {
        const std::size_t d = Distance(name, candidate);
        if (d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    return best;
}

// Returning normally means that the whole tree passed; a PackError names only the first fault met.
void CheckTemplateFields(const engine::SceneTemplate& sceneTemplate,
                         const engine::ComponentTypeRegistry* types, const std::string& source) {
    CheckNode(sceneTemplate.Root(), types, source);
}

// Leaves it to the caller whether warnings are fatal; an empty list means that no reference was
// found wanting.
std::vector<std::string> TemplateWarnings(const engine::SceneTemplate& sceneTemplate,
                                          const engine::ComponentTypeRegistry* types,
                                          const PackageIndex& package, const std::string& source) {
    std::vector<std::string> warnings;
    WarnNode(sceneTemplate.Root(), types, package, source, warnings);
    return warnings;
}

}  // namespace orvex_pack
