#include "apps/tools/ApiWriters.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/lua/ApiView.h"
#include "platform/lua/LuaApi.h"

namespace tools {
namespace {

namespace detail = lua::detail;

using detail::ClassInfo;
using detail::FormDoc;
using detail::FunctionInfo;
using detail::MemberDoc;
using detail::TypeDoc;
using Kind = TypeDoc::Kind;

std::string ClassName(const lua::ApiView& r, std::type_index type, const char* otherwise) {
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

// How a type is spelt differs between the Markdown reference and the language server's
// annotations only in these few places.
struct TypeDialect {
    const char* rest;            // the type of a trailing "..." parameter
    bool enumsByClass;           // an enumeration named by its class rather than as "integer"
    const char* nullableSuffix;  // appended to a type that also takes nil
    bool namedCallbackParams;    // callback parameters spelt "p1: T" rather than "T"
    bool callbackObjects;        // a registered callback class accepted beside a function
};

constexpr TypeDialect kMarkdown{"...", true, "|nil", false, false};
constexpr TypeDialect kLuals{"any", false, "?", true, true};

std::string SpellType(const lua::ApiView& r, const TypeDoc& t, const TypeDialect& d) {
    std::string name;
    switch (t.kind) {
        case Kind::Any:
            return "any";
        case Kind::Nil:
            return "nil";
        case Kind::Rest:
            return d.rest;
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
            name = d.enumsByClass ? ClassName(r, t.cls, "integer") : "integer";
            break;
        case Kind::Callback: {
            std::vector<std::string> params, results;
            for (std::size_t i = 0; i < t.params.size(); ++i) {
                std::string p = SpellType(r, t.params[i], d);
                params.push_back(d.namedCallbackParams ? "p" + std::to_string(i + 1) + ": " + p
                                                       : p);
            }
            for (const auto& p : t.results) results.push_back(SpellType(r, p, d));
            name = "fun(" + Join(params, ", ") + ")";
            if (!results.empty()) name += ": " + Join(results, ", ");
            if (d.callbackObjects) {
                const ClassInfo* cls = r.Find(t.cls);
                if (cls && cls->defined) name = cls->fullName + "|" + name;
            }
            // A callback parameter takes nil as "no callback": saying so adds nothing.
            return name;
        }
    }
    return t.nullable ? name + d.nullableSuffix : name;
}

std::string MarkdownType(const lua::ApiView& r, const TypeDoc& t) {
    return SpellType(r, t, kMarkdown);
}

// A parameter as scripts pass it: without the object of an instance function; trailing ones
// with defaults are optional.
struct VisibleParam {
    TypeDoc type;
    std::string name;  // empty where the registration names none
    bool rest = false;
    bool defaulted = false;
};

std::vector<VisibleParam> VisibleParams(const FormDoc& form, bool instance) {
    std::vector<TypeDoc> params = form.params;
    if (instance && !params.empty()) params.erase(params.begin());
    const bool rest = !params.empty() && params.back().kind == Kind::Rest;
    const int single = static_cast<int>(params.size()) - (rest ? 1 : 0);
    std::vector<VisibleParam> out;
    out.reserve(params.size());
    for (int i = 0; i < static_cast<int>(params.size()); ++i) {
        VisibleParam p;
        p.type = params[i];
        p.rest = params[i].kind == Kind::Rest;
        if (i < static_cast<int>(form.names.size())) p.name = form.names[i];
        p.defaulted = i >= single - form.defaults && i < single;
        out.push_back(std::move(p));
    }
    return out;
}

std::string MarkdownParams(const lua::ApiView& r, const FormDoc& form, bool instance) {
    std::vector<std::string> out;
    for (const VisibleParam& v : VisibleParams(form, instance)) {
        std::string p = MarkdownType(r, v.type);
        if (!v.name.empty() && !v.rest) p = v.name + ": " + p;
        if (v.defaulted) p = "[" + p + "]";
        out.push_back(std::move(p));
    }
    return Join(out, ", ");
}

std::string MarkdownResults(const lua::ApiView& r, const std::vector<TypeDoc>& results) {
    std::vector<std::string> out;
    out.reserve(results.size());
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

void MemberRows(const lua::ApiView& r, const MemberDoc& m, std::string& out) {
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

std::string MarkdownReference(const lua::ApiView& registry) {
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
            if (cls->lazy) out += "\nRegistered the first time a script uses it.\n";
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

namespace {

// Names the language server reads as types: the class names, "integer" for enumerations (their
// values are plain numbers), nothing where the type is any.
std::string LualsType(const lua::ApiView& r, const TypeDoc& t) {
    return SpellType(r, t, kLuals);
}

struct LualsParam {
    std::string name;
    std::string type;
    bool optional = false;
    bool rest = false;
};

std::vector<LualsParam> LualsParams(const lua::ApiView& r, const FormDoc& form, bool instance) {
    const std::vector<VisibleParam> visible = VisibleParams(form, instance);
    std::vector<LualsParam> out;
    out.reserve(visible.size());
    for (std::size_t i = 0; i < visible.size(); ++i) {
        const VisibleParam& v = visible[i];
        LualsParam p;
        p.rest = v.rest;
        p.name = p.rest ? "..." : !v.name.empty() ? v.name : "p" + std::to_string(i + 1);
        TypeDoc t = v.type;
        p.optional = v.defaulted || (t.nullable && !p.rest);
        t.nullable = false;
        p.type = LualsType(r, t);
        out.push_back(std::move(p));
    }
    return out;
}

std::string LualsSignature(const lua::ApiView& r, const FormDoc& form, bool instance) {
    std::vector<std::string> params, results;
    for (const auto& p : LualsParams(r, form, instance))
        params.push_back(p.name + (p.optional ? "?" : "") + ": " + p.type);
    for (const auto& t : form.results) results.push_back(LualsType(r, t));
    std::string sig = "fun(" + Join(params, ", ") + ")";
    if (!results.empty()) sig += ": " + Join(results, ", ");
    return sig;
}

// `function Owner.Name(a, b) end` (or `Owner:Name` for an instance function), annotated by its
// first form; the others become overloads.
void LualsFunction(const lua::ApiView& r, const std::string& owner, const std::string& name,
                   const FunctionInfo& f, bool ctor, std::string& out) {
    if (f.forms.empty()) return;
    std::vector<FormDoc> forms;
    for (const auto& form : f.forms) {
        forms.push_back(form->Doc());
        if (ctor)
            for (auto& t : forms.back().results) t.nullable = false;
    }
    out += "\n";
    const auto params = LualsParams(r, forms.front(), f.instance);
    std::vector<std::string> names;
    for (const auto& p : params) {
        out += "---@param " + p.name + (p.optional ? "?" : "") + " " + p.type + "\n";
        names.push_back(p.name);
    }
    for (const auto& t : forms.front().results) out += "---@return " + LualsType(r, t) + "\n";
    for (std::size_t i = 1; i < forms.size(); ++i)
        out += "---@overload " + LualsSignature(r, forms[i], f.instance) + "\n";
    out +=
        "function " + owner + (f.instance ? ":" : ".") + name + "(" + Join(names, ", ") + ") end\n";
}

void LualsModules(const lua::ApiView& r, std::string& out) {
    std::vector<std::string> seen;
    auto declare = [&](const std::string& module) {
        for (std::size_t at = 0; at != std::string::npos;) {
            at = module.find('.', at + 1);
            const std::string prefix = module.substr(0, at);
            bool known = false;
            for (const auto& x : seen) known = known || x == prefix;
            if (known) continue;
            seen.push_back(prefix);
            out += prefix + " = {}\n";
        }
    };
    for (const ClassInfo* cls : r.Classes())
        if (!cls->module.empty()) declare(cls->module);
    for (const auto& f : r.ModuleFunctions())
        if (!f.module.empty()) declare(f.module);
}

}  // namespace

std::string LualsAnnotations(const lua::ApiView& registry) {
    std::string out =
        "---@meta\n"
        "-- The framework's script API for the Lua language server, generated by\n"
        "-- `orvex api --format luals` from the registration; do not edit.\n\n";
    LualsModules(registry, out);
    for (const auto& f : registry.ModuleFunctions()) {
        const std::string owner = f.module.empty() ? std::string() : f.module;
        if (f.function) {
            LualsFunction(registry, owner.empty() ? "_G" : owner, f.name, *f.function, false, out);
            continue;
        }
        out += "\n";
        std::vector<std::string> names;
        for (const auto& p : LualsParams(registry, f.form, false)) {
            out += "---@param " + p.name + (p.optional ? "?" : "") + " " + p.type + "\n";
            names.push_back(p.name);
        }
        for (const auto& t : f.form.results) out += "---@return " + LualsType(registry, t) + "\n";
        out += "function " + (owner.empty() ? std::string() : owner + ".") + f.name + "(" +
               Join(names, ", ") + ") end\n";
    }
    for (const ClassInfo* cls : registry.Classes()) {
        out += "\n---@class " + cls->fullName;
        if (cls->base) out += ": " + cls->base->fullName;
        out += "\n";
        for (const auto& m : cls->docs) {
            if (m.property)
                out += "---@field " + m.name + " " + LualsType(registry, m.property->get->Doc()) +
                       "\n";
            else if (!m.function && m.kind != "static function")
                out += "---@field " + m.name + " " + LualsType(registry, m.type) + "\n";
        }
        out += cls->fullName + " = {}\n";
        for (const auto& m : cls->docs) {
            if (m.function)
                LualsFunction(registry, cls->fullName, m.name, *m.function, m.kind == "ctor", out);
            else if (!m.property && m.kind == "static function")
                out += "\n---@param ... any\n---@return any\nfunction " + cls->fullName + "." +
                       m.name + "(...) end\n";
        }
    }
    return out;
}

namespace {

std::string LuaString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The global tables as a tree of names: module tables hold classes (and, as with
// `Engine.Application`, a class table may hold the classes of a module of the same name).
struct Node {
    std::string name;
    const ClassInfo* cls = nullptr;
    std::vector<Node> children;

    Node& Child(const std::string& n) {
        for (auto& c : children)
            if (c.name == n) return c;
        children.push_back({n, nullptr, {}});
        return children.back();
    }
};

void Insert(Node& root, const std::string& path, const ClassInfo* cls) {
    Node* node = &root;
    for (std::size_t start = 0;;) {
        const std::size_t dot = path.find('.', start);
        node = &node->Child(path.substr(start, dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (cls) node->cls = cls;
}

// A class table's own fields: statics, static and instance functions (both reachable through
// the class table, the bases' too), constants; writable static variables may be assigned.
void Emit(const Node& node, const std::string& indent, std::string& out) {
    if (!node.cls && node.children.empty()) {
        out += "{ read_only = true }";
        return;
    }
    out += "{ fields = {\n";
    std::vector<std::string> names;
    auto field = [&](const std::string& name) {
        for (const auto& n : names)
            if (n == name) return false;
        names.push_back(name);
        out += indent + "    [" + LuaString(name) + "] = ";
        return true;
    };
    for (const auto& child : node.children) {
        if (!field(child.name)) continue;
        Emit(child, indent + "    ", out);
        out += ",\n";
    }
    if (node.cls) {
        for (const ClassInfo* c = node.cls; c; c = c->base) {
            for (const auto& m : c->docs) {
                const bool instanceVariable = m.property && m.kind.rfind("variable", 0) == 0;
                if (instanceVariable || (c != node.cls && !m.function)) continue;
                if (c != node.cls && !m.function->instance) continue;
                if (!field(m.name)) continue;
                out += std::string("{ read_only = ") +
                       (m.property && m.property->set ? "false" : "true") + " },\n";
            }
        }
    }
    out += indent + "} }";
}

// Lua 5.1's own globals, which luacheck's standard already knows.
constexpr const char* kStandardGlobals[] = {
    "_G",       "_VERSION",   "assert",  "collectgarbage", "coroutine", "debug",  "dofile",
    "error",    "gcinfo",     "getfenv", "getmetatable",   "io",        "ipairs", "load",
    "loadfile", "loadstring", "math",    "module",         "newproxy",  "next",   "os",
    "package",  "pairs",      "pcall",   "print",          "rawequal",  "rawget", "rawset",
    "require",  "select",     "setfenv", "setmetatable",   "string",    "table",  "tonumber",
    "tostring", "type",       "unpack",  "xpcall"};

bool IsStandard(const std::string& name) {
    for (const char* s : kStandardGlobals)
        if (name == s) return true;
    return false;
}

// Fields that the runtime adds to Lua's own tables, read from a fresh copy of the standard one.
std::vector<std::string> AddedFields(lua_State* L, const char* table) {
    std::vector<std::string> fields;
    lua_State* plain = luaL_newstate();
    if (!plain) return fields;
    luaL_openlibs(plain);
    lua_getglobal(plain, table);
    lua_getglobal(L, table);
    if (lua_istable(L, -1) && lua_istable(plain, -1)) {
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            lua_pop(L, 1);
            if (lua_type(L, -1) != LUA_TSTRING) continue;
            const std::string name = lua_tostring(L, -1);
            lua_getfield(plain, -1, name.c_str());
            if (lua_isnil(plain, -1)) fields.push_back(name);
            lua_pop(plain, 1);
        }
    }
    lua_pop(L, 1);
    lua_close(plain);
    std::sort(fields.begin(), fields.end());
    return fields;
}

}  // namespace

std::string LuacheckGlobals(const lua::ApiView& registry) {
    Node root;
    for (const ClassInfo* cls : registry.Classes()) Insert(root, cls->fullName, cls);
    for (const auto& f : registry.ModuleFunctions())
        Insert(root, f.module.empty() ? f.name : f.module + "." + f.name, nullptr);
    lua_State* L = registry.L();
    std::vector<std::string> extraGlobals;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) != LUA_TSTRING) continue;
        const std::string name = lua_tostring(L, -1);
        bool registered = false;
        for (const auto& node : root.children) registered = registered || node.name == name;
        if (!IsStandard(name) && !registered) extraGlobals.push_back(name);
    }
    std::sort(extraGlobals.begin(), extraGlobals.end());
    std::string out =
        "-- The framework's globals for luacheck, generated by `orvex api --format luacheck`\n"
        "-- from the registration; do not edit.\n"
        "read_globals = {\n";
    for (const auto& name : extraGlobals) out += "    " + LuaString(name) + ",\n";
    for (const char* table : {"coroutine", "string", "table", "math", "os", "io", "debug"}) {
        const auto fields = AddedFields(L, table);
        if (fields.empty()) continue;
        // luacheck merges these fields into its standard definition of the table.
        out += "    [" + LuaString(table) + "] = { fields = {";
        for (const auto& f : fields) out += " [" + LuaString(f) + "] = { read_only = true },";
        out += " } },\n";
    }
    for (const auto& node : root.children) {
        out += "    [" + LuaString(node.name) + "] = ";
        Emit(node, "    ", out);
        out += ",\n";
    }
    return out + "}\n";
}

}  // namespace tools
