/*
 * Parses the text form of a material line by line into a description. The first line that is
 * neither blank nor a comment must be the header; after it, name, queue and texture may come in
 * any order, each at most once and each with one value. Errors are reported with the source and
 * the line at which they were found.
 */
#include "platform/engine/bundle/Material.h"

#include <algorithm>
#include <limits>

#include "platform/engine/bundle/TemplateText.h"

namespace engine {

MaterialDescription MaterialDescription::Parse(std::string_view body, const std::string& source,
                                               const std::string& defaultName) {
    MaterialDescription result;
    // Stands unless a name line replaces it.
    result.name = defaultName;
    bool headerSeen = false, nameSeen = false, queueSeen = false;
    auto lines = text::SplitLines(body);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text::LineContext at{source, static_cast<int>(i + 1)};
        if (text::IsBlankOrComment(lines[i])) continue;
        if (text::Indentation(lines[i], at) != 0) at.Fail("material lines are not indented");
        auto tokens = text::Tokenize(lines[i], at);
        const std::string& key = tokens[0].text;
        if (!headerSeen) {
            if (tokens.size() != 2 || key != "orvex-material") {
                at.Fail("expected the header 'orvex-material 1'");
            }
            if (tokens[1].text != "1")
                at.Fail("unsupported material version '" + tokens[1].text + "'");
            headerSeen = true;
            continue;
        }
        if (tokens.size() != 2) at.Fail("'" + key + "' takes one value");
        // Called before the value is read, so a repeated keyword is reported as such even if its
        // second value is malformed too.
        auto once = [&](bool& seen) {
            if (seen) at.Fail("'" + key + "' given twice");
            seen = true;
        };
        if (key == "name") {
            once(nameSeen);
            result.name = text::ToName(tokens[1], at);
        } else if (key == "queue") {
            once(queueSeen);
            std::int64_t queue = text::ToInteger(tokens[1], at);
            // Checked in 64 bits before the cast narrows the value: with a 32-bit int, 2147483647
            // is accepted and 2147483648 is refused instead of wrapping to a negative queue.
            if (queue < 0 || queue > std::numeric_limits<int>::max()) {
                at.Fail("render queue " + tokens[1].text + " is out of range");
            }
            result.renderQueue = static_cast<int>(queue);
        } else if (key == "texture") {
            // The result itself shows whether a texture was given, so no separate flag is kept.
            if (result.texture) at.Fail("'texture' given twice");
            if (tokens[1].kind != text::Token::Kind::Reference) {
                at.Fail("'texture' takes an asset reference (@Path/To/Texture)");
            }
            result.texture = AssetReference{tokens[1].text};
        } else {
            at.Fail("unknown keyword '" + key + "' (expected name, queue or texture)");
        }
    }
    if (!headerSeen) {
        text::LineContext at{source, static_cast<int>(std::max<std::size_t>(lines.size(), 1))};
        at.Fail("empty text (expected the header 'orvex-material 1')");
    }
    return result;
}

}  // namespace engine
