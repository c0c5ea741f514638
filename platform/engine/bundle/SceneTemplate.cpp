/*
 * Reads the indented text of a scene template into a tree of SceneNode values and answers lookups
 * on that tree. SceneTemplate::Parse hands the text to a Parser, whose Run goes line by line and
 * keeps a stack of the blocks still open; the top of that stack decides whether a line is read as
 * part of an object or as a field of a component. A fault ends the parse by an exception from
 * LineContext::Fail, so a caller gets a complete tree or none. References walks the finished tree
 * and gathers the asset paths its fields hold.
 */
#include "platform/engine/bundle/SceneTemplate.h"

#include <algorithm>
#include <cctype>

#include "platform/engine/bundle/BundleError.h"
#include "platform/engine/bundle/TemplateText.h"

namespace engine {

namespace {

using text::LineContext;
using text::Token;

constexpr std::string_view kHeader = "orvex-scene";
constexpr int kIndentStep = 2;
// Deep enough for any real UI tree; stops hostile texts from exhausting the stack in the
// recursive walks over the tree.
constexpr std::size_t kMaxDepth = 256;

// Accepts a letter or underscore followed by letters, digits or underscores: "_x1" passes, "1x"
// does not. The casts matter because the character functions are undefined for a negative char.
bool IsFieldName(std::string_view name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// The keyword counts as a token, hence four for "position 1 2 3". A vector in parentheses is a
// single token and is refused here.
TemplateFloat3 ReadFloat3(const std::vector<Token>& tokens, const LineContext& at) {
    if (tokens.size() != 4) at.Fail("'" + tokens[0].text + "' takes three numbers");
    return {static_cast<float>(text::ToNumber(tokens[1], at)),
            static_cast<float>(text::ToNumber(tokens[2], at)),
            static_cast<float>(text::ToNumber(tokens[3], at))};
}

// One open block of the text: an object or a component, at the indentation of its first line.
struct Open {
    int indent;
    SceneNode* node;               // the object, or the owner of the component
    ComponentTemplate* component;  // null for an object block
    // Transform lines seen on this object, to refuse repeats.
    bool seenActive = false, seenPosition = false, seenRotation = false, seenScale = false;
};

// Holds a view of the body and a reference to the source name, so both must outlive the parser.
class Parser {
public:
    Parser(std::string_view body, const std::string& source) : m_text(body), m_source(source) {}

    SceneNode Run() {
        auto lines = text::SplitLines(m_text);
        bool headerSeen = false;
        bool rootSeen = false;
        SceneNode root;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string_view line = lines[i];
            // Blank and comment lines are counted too, so reported numbers match the text as
            // written.
            LineContext at{m_source, static_cast<int>(i + 1)};
            // Skipped before the indentation is looked at, so a comment at any depth neither
            // closes a block nor fails the indentation checks.
            if (text::IsBlankOrComment(line)) continue;
            int indent = text::Indentation(line, at);
            auto tokens = text::Tokenize(line, at);
            if (!headerSeen) {
                ReadHeader(tokens, indent, at);
                headerSeen = true;
                continue;
            }
            while (!m_open.empty() && m_open.back().indent >= indent) m_open.pop_back();
            // Blocks at this line's indentation or deeper are closed by now. With an object at 0
            // and its component at 2, a line at 2 closes the component and belongs to the object,
            // while a line at 4 is a field of the component.
            if (m_open.empty()) {
                if (indent != 0) at.Fail("the root object must not be indented");
                if (tokens[0].text != "object" || tokens[0].kind != Token::Kind::Word) {
                    at.Fail("expected 'object' at the top level, found '" + tokens[0].text + "'");
                }
                // A second line at indentation 0 has closed the first root and ends up here.
                if (rootSeen) at.Fail("a scene template has exactly one root object");
                rootSeen = true;
                root.name = ObjectName(tokens, at);
                m_open.push_back({0, &root, nullptr});
                continue;
            }
            // Refers into m_open, so it must not be used once a new block has been pushed, which
            // may move the elements.
            Open& parent = m_open.back();
            if (indent != parent.indent + kIndentStep) {
                at.Fail("unexpected indentation (" + std::to_string(indent) + " spaces; expected " +
                        std::to_string(parent.indent + kIndentStep) + ")");
            }
            if (parent.component) {
                ReadField(*parent.component, tokens, at);
            } else {
                ReadObjectLine(parent, indent, tokens, at);
            }
        }
        if (!headerSeen) {
            LineContext at{m_source, static_cast<int>(std::max<std::size_t>(lines.size(), 1))};
            at.Fail("empty text (expected the header '" + std::string(kHeader) + " 1')");
        }
        if (!rootSeen) {
            LineContext at{m_source, static_cast<int>(std::max<std::size_t>(lines.size(), 1))};
            at.Fail("no root object");
        }
        return root;
    }

private:
    void ReadHeader(const std::vector<Token>& tokens, int indent, const LineContext& at) {
        if (indent != 0 || tokens.size() != 2 || tokens[0].text != kHeader ||
            tokens[0].kind != Token::Kind::Word) {
            at.Fail("expected the header '" + std::string(kHeader) + " 1'");
        }
        // Compared as text, so "01" or a quoted "1" is refused as well.
        if (tokens[1].kind != Token::Kind::Word || tokens[1].text != "1") {
            at.Fail("unsupported scene template version '" + tokens[1].text + "'");
        }
    }

    static std::string ObjectName(const std::vector<Token>& tokens, const LineContext& at) {
        if (tokens.size() != 2) at.Fail("'object' takes one name");
        return text::ToName(tokens[1], at);
    }

    void ReadObjectLine(Open& parent, int indent, const std::vector<Token>& tokens,
                        const LineContext& at) {
        const Token& key = tokens[0];
        if (key.kind != Token::Kind::Word) at.Fail("expected a keyword");
        SceneNode& node = *parent.node;
        // The flags belong to the open block, so each object may give each of these lines once; a
        // repeat fails before its value is read.
        auto once = [&](bool& seen) {
            if (seen) at.Fail("'" + key.text + "' given twice for object '" + node.name + "'");
            seen = true;
        };
        if (key.text == "object") {
            // Only objects are open at this point, since a component on top would have taken the
            // line as a field. With 256 open, one more level is refused.
            if (m_open.size() >= kMaxDepth) at.Fail("objects nested too deeply");
            node.children.emplace_back();
            node.children.back().name = ObjectName(tokens, at);
            m_open.push_back({indent, &node.children.back(), nullptr});
        } else if (key.text == "component") {
            if (tokens.size() != 2 || tokens[1].kind != Token::Kind::Word) {
                at.Fail("'component' takes one type name (Module.Type)");
            }
            const std::string& full = tokens[1].text;
            ComponentTemplate component;
            component.line = at.line;
            // Split at the last dot: "A.B.C" gives module "A.B" and type "C", and "UI." fails for
            // want of a type.
            auto dot = full.rfind('.');
            if (dot == std::string::npos) {
                component.type = full;
            } else {
                component.module = full.substr(0, dot);
                component.type = full.substr(dot + 1);
            }
            if (component.type.empty()) at.Fail("component type name '" + full + "' has no type");
            node.components.push_back(std::move(component));
            // The address is taken after the push, so it points at the element in the node and the
            // field lines that follow fill it in place.
            m_open.push_back({indent, &node, &node.components.back()});
        } else if (key.text == "active") {
            once(parent.seenActive);
            if (tokens.size() != 2) at.Fail("'active' takes true or false");
            node.active = text::ToBool(tokens[1], at);
        } else if (key.text == "position") {
            once(parent.seenPosition);
            node.localPosition = ReadFloat3(tokens, at);
        } else if (key.text == "rotation") {
            once(parent.seenRotation);
            node.localEulerDegrees = ReadFloat3(tokens, at);
        } else if (key.text == "scale") {
            once(parent.seenScale);
            node.localScale = ReadFloat3(tokens, at);
        } else {
            at.Fail("unknown keyword '" + key.text +
                    "' (expected object, component, active, position, rotation or scale)");
        }
    }

    static void ReadField(ComponentTemplate& component, const std::vector<Token>& tokens,
                          const LineContext& at) {
        if (tokens[0].kind != Token::Kind::Word || !IsFieldName(tokens[0].text)) {
            at.Fail("expected a field name");
        }
        if (tokens.size() != 2) at.Fail("field '" + tokens[0].text + "' takes one value");
        // Keeps field names unique within a component, so Find has at most one match.
        if (component.Find(tokens[0].text)) {
            at.Fail("field '" + tokens[0].text + "' given twice");
        }
        // The value is converted before anything is appended, and both vectors grow together, so
        // index i in fieldLines stays the line of field i.
        component.fields.emplace_back(tokens[0].text, text::ToValue(tokens[1], at));
        component.fieldLines.push_back(at.line);
    }

    std::string_view m_text;
    const std::string& m_source;
    // Pointers stay valid: a vector only grows after the blocks inside its last element have
    // been closed (a sibling line closes them first).
    std::vector<Open> m_open;
};

// A node's own components come before its children, which gives the order of first use. The linear
// search drops repeats without disturbing that order; a plain text value that looks like a path is
// not counted.
void CollectReferences(const SceneNode& node, std::vector<std::string>& out) {
    for (const auto& component : node.components) {
        for (const auto& [name, value] : component.fields) {
            if (const auto* ref = std::get_if<AssetReference>(&value)) {
                if (std::find(out.begin(), out.end(), ref->path) == out.end()) {
                    out.push_back(ref->path);
                }
            }
        }
    }
    for (const auto& child : node.children) CollectReferences(child, out);
}

}  // namespace

// The pointer leads into `fields` and is invalidated when a field is added.
const TemplateValue* ComponentTemplate::Find(std::string_view field) const {
    for (const auto& [name, value] : fields) {
        if (name == field) return &value;
    }
    return nullptr;
}

// Sibling names may repeat, as the parser does not compare them; the earliest in text order wins.
const SceneNode* SceneNode::FindChild(std::string_view childName) const {
    for (const auto& child : children) {
        if (child.name == childName) return &child;
    }
    return nullptr;
}

SceneTemplate SceneTemplate::Parse(std::string_view body, const std::string& source) {
    SceneTemplate result;
    result.m_root = Parser(body, source).Run();
    return result;
}

std::vector<std::string> SceneTemplate::References() const {
    std::vector<std::string> out;
    CollectReferences(m_root, out);
    return out;
}

}  // namespace engine
