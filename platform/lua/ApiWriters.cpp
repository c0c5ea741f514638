#include "platform/lua/ApiWriters.h"

#include <string>
#include <vector>

#include "platform/lua/Registry.h"

namespace lua {
namespace {

using detail::ClassInfo;
using detail::FormDoc;
using detail::FunctionInfo;
using detail::MemberDoc;
using detail::TypeDoc;
using Kind = TypeDoc::Kind;

std::string ClassName(const Registry& r, std::type_index type, const char* otherwise) {
    const ClassInfo* cls = r.Find(type);
    return cls && cls->defined ? cls->fullName : std::string(otherwise);
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += separator;
        out += p;
    }
    return out;
}

std::string MarkdownType(const Registry& r, const TypeDoc& t) {
    std::string name;
    switch (t.kind) {
        case Kind::Any:
            return "any";
        case Kind::Nil:
            return "nil";
        case Kind::Rest:
            return "...";
        case Kind::Boolean:
            name = "boolean";
            break;
        case Kind::Integer:
            name = "integer";
            break;
        case Kind::Number:
            name = "number";
            break;
        case Kind::String:
            name = "string";
            break;
        case Kind::Function:
            name = "function";
            break;
        case Kind::Table:
            name = "table";
            break;
        case Kind::Object:
            name = ClassName(r, t.cls, "userdata");
            break;
        case Kind::Enum:
            name = ClassName(r, t.cls, "integer");
            break;
        case Kind::Callback: {
            std::vector<std::string> params, results;
            for (const auto& p : t.params) params.push_back(MarkdownType(r, p));
            for (const auto& p : t.results) results.push_back(MarkdownType(r, p));
            name = "fun(" + Join(params, ", ") + ")";
            if (!results.empty()) name += ": " + Join(results, ", ");
            // A callback parameter takes nil as "no callback": saying so adds nothing.
            return name;
        }
    }
    return t.nullable ? name + "|nil" : name;
}

// The parameters as scripts pass them: without the object of an instance function; trailing
// ones with defaults in brackets.
std::string MarkdownParams(const Registry& r, const FormDoc& form, bool instance) {
    std::vector<TypeDoc> params = form.params;
    if (instance && !params.empty()) params.erase(params.begin());
    const bool rest = !params.empty() && params.back().kind == Kind::Rest;
    const int single = static_cast<int>(params.size()) - (rest ? 1 : 0);
    std::vector<std::string> out;
    for (int i = 0; i < static_cast<int>(params.size()); ++i) {
        std::string p = MarkdownType(r, params[i]);
        if (i < static_cast<int>(form.names.size()) && params[i].kind != Kind::Rest)
            p = form.names[i] + ": " + p;
        if (i >= single - form.defaults && i < single) p = "[" + p + "]";
        out.push_back(std::move(p));
    }
    return Join(out, ", ");
}

std::string MarkdownResults(const Registry& r, const std::vector<TypeDoc>& results) {
    std::vector<std::string> out;
    for (const auto& t : results) out.push_back(MarkdownType(r, t));
    return Join(out, ", ");
}

// A code span in a table cell: a bare "|" would end the cell.
std::string Code(const std::string& text) {
    if (text.empty()) return {};
    std::string out = "`";
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out + "`";
}

std::string Row(const std::string& name, const std::string& kind, const std::string& params,
                const std::string& results) {
    return "| `" + name + "` | " + kind + " | " + Code(params) + " | " + Code(results) + " |\n";
}

void MemberRows(const Registry& r, const MemberDoc& m, std::string& out) {
    if (m.function) {
        for (const auto& form : m.function->forms) {
            FormDoc doc = form->Doc();
            // A constructor's object is never nil.
            if (m.kind == "ctor")
                for (auto& t : doc.results) t.nullable = false;
            out += Row(m.name, m.kind, MarkdownParams(r, doc, m.function->instance),
                       MarkdownResults(r, doc.results));
        }
    } else if (m.property) {
        out += Row(m.name, m.kind, "", MarkdownType(r, m.property->get->Doc()));
    } else if (m.kind == "static function") {  // written against the C API: no metadata
        out += Row(m.name, m.kind, "...", "...");
    } else {
        out += Row(m.name, m.kind, "", MarkdownType(r, m.type));
    }
}

}  // namespace

std::string MarkdownReference(const Registry& registry) {
    std::vector<std::string> modules;
    auto addModule = [&](const std::string& m) {
        for (const auto& x : modules)
            if (x == m) return;
        modules.push_back(m);
    };
    for (const ClassInfo* cls : registry.Classes()) addModule(cls->module);
    for (const auto& f : registry.ModuleFunctions()) addModule(f.module);

    const char* header = "| Member | Kind | Parameters | Returns |\n|---|---|---|---|\n";
    std::string out = "# Script API reference\n";
    for (const auto& module : modules) {
        out += "\n## " +
               (module.empty() ? std::string("Global namespace") : "Module `" + module + "`") +
               "\n";
        bool any = false;
        for (const auto& f : registry.ModuleFunctions()) {
            if (f.module != module) continue;
            if (!any) out += std::string("\n") + header;
            any = true;
            if (f.function)
                MemberRows(registry, MemberDoc(f.name, f.kind, f.function), out);
            else
                out += Row(f.name, f.kind, MarkdownParams(registry, f.form, false),
                           MarkdownResults(registry, f.form.results));
        }
        for (const ClassInfo* cls : registry.Classes()) {
            if (cls->module != module) continue;
            const char* what = cls->isStaticLibrary ? "static library"
                               : cls->isCallback    ? "callback type"
                               : cls->valueType     ? "value type"
                                                    : "class";
            out += "\n### `" + cls->fullName + "` (" + what + ")\n";
            if (cls->base) out += "\nBase: `" + cls->base->fullName + "`\n";
            if (cls->docs.empty()) {
                out += "\nNo members of its own.\n";
                continue;
            }
            out += std::string("\n") + header;
            for (const auto& m : cls->docs) MemberRows(registry, m, out);
        }
    }
    return out;
}

}  // namespace lua
