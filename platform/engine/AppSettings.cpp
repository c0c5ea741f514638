/*
 * Parses "key = value" text into a map and hands the values out as strings, integers, doubles or
 * booleans. Load reads the file and Parse fills the map, throwing at the first line it cannot
 * take. Value lookups go through Get, where an environment variable wins over the file; the typed
 * getters then parse the string on each call. An absent key gives nullopt or the caller's
 * fallback, but a malformed value throws. SetCurrent publishes one instance process-wide by
 * address, without owning it.
 */
#include "platform/engine/AppSettings.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/engine/Log.h"
#include "platform/engine/WholeFile.h"

namespace engine {

namespace {

std::atomic<const AppSettings*> g_current{nullptr};
// Goes up whenever g_current is set, or cleared by the destructor, so a reader can tell that
// values it took earlier may be stale.
std::atomic<std::uint64_t> g_generation{0};

std::string_view Trim(std::string_view text) {
    // "\r" is here so that files with CRLF line ends parse the same: Parse splits on "\n" alone.
    constexpr std::string_view kSpace = " \t\r";
    const auto first = text.find_first_not_of(kSpace);
    // Blank text must leave here: substr with a start of npos would throw std::out_of_range.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(kSpace);
    return text.substr(first, last - first + 1);
}

bool IsKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, and no NUL (which no
// environment variable could carry either).
bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        std::uint32_t code = 0;
        std::uint32_t minimum = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2;
            code = c & 0x1F;
            minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
            minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
            code = c & 0x07;
            minimum = 0x10000;
        } else {
            return false;
        }
        // Keeps the loop below from reading past the end when the text stops inside a sequence.
        if (i + static_cast<std::size_t>(length) > text.size()) return false;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

[[noreturn]] void LineError(std::string_view source, std::size_t line, std::string_view what) {
    throw AppSettingsError(std::string(source) + ":" + std::to_string(line) + ": " +
                           std::string(what));
}

[[noreturn]] void ValueError(std::string_view key, std::string_view what) {
    // The value itself stays out of the message: it may be a secret.
    throw AppSettingsError("application setting \"" + std::string(key) + "\" " + std::string(what));
}

}  // namespace

AppSettings::~AppSettings() {
    // A failed exchange writes the current pointer into its first argument, so it needs a local
    // copy. Destroying an instance that is not the current one changes nothing.
    const AppSettings* self = this;
    if (g_current.compare_exchange_strong(self, nullptr)) g_generation.fetch_add(1);
}

AppSettings AppSettings::Load(const std::filesystem::path& assetsDirectory) {
    const std::filesystem::path file = assetsDirectory / kFileName;
    std::string text;
    try {
        text = ReadWholeFile(file);
    } catch (const FileReadError& e) {
        throw AppSettingsError("cannot read application settings " + file.string() + ": " +
                               e.reason());
    }
    AppSettings settings = Parse(text, file.string());

    // Only the keys are logged, since a value may be a secret.
    std::string keys;
    for (const auto& [key, value] : settings.m_values) keys += (keys.empty() ? "" : ", ") + key;
    Log::Debug("application settings " + file.string() + ": " + keys);
    return settings;
}

AppSettings AppSettings::Parse(std::string_view text, std::string_view sourceName) {
    AppSettings settings;
    // A byte order mark left in place would hide a "#" on the first line or make its key invalid.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);

        // Errors name the line but never quote it: a broken line may still be a secret.
        if (!IsValidUtf8(raw)) LineError(sourceName, lineNumber, "not valid UTF-8 text");
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') continue;
        // The first "=" splits the line, so "a = b=c" gives key "a" and value "b=c". A "#" after
        // the value stays part of it, and "a =" stores an empty value.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            LineError(sourceName, lineNumber, "expected \"key = value\"");
        }
        const std::string_view key = Trim(line.substr(0, equals));
        const std::string_view value = Trim(line.substr(equals + 1));
        if (key.empty()) LineError(sourceName, lineNumber, "missing key before \"=\"");
        for (char c : key) {
            if (!IsKeyChar(c)) {
                LineError(sourceName, lineNumber,
                          "a key holds only letters, digits, \".\", \"-\" and \"_\"");
            }
        }
        // emplace leaves an existing entry alone and reports false, so a repeated key is an error
        // and not a silent override. Keys differing only in case count as different here.
        if (!settings.m_values.emplace(std::string(key), std::string(value)).second) {
            LineError(sourceName, lineNumber, "duplicate key \"" + std::string(key) + "\"");
        }
    }
    return settings;
}

// Compares the environment forms, so another spelling that would read the same variable counts as
// secret too.
bool AppSettings::IsSecret(std::string_view key) {
    return EnvironmentName(key) == EnvironmentName(kCipherKey);
}

// After the prefix, text_cache_max_bytes becomes TEXT_CACHE_MAX_BYTES. The mapping is not one to
// one: "a.b", "a-b" and "A_B" share a variable.
std::string AppSettings::EnvironmentName(std::string_view key) {
    std::string name = "ORVEX_";
    for (char c : key) {
        if (c == '.' || c == '-') {
            name += '_';
        } else if (c >= 'a' && c <= 'z') {
            name += static_cast<char>(c - 'a' + 'A');
        } else {
            name += c;
        }
    }
    return name;
}

std::optional<std::string> AppSettings::Get(std::string_view key) const {
    // A variable that is set but empty still wins over the file, and GetInt, GetDouble and GetBool
    // then throw on it.
    if (const char* env = std::getenv(EnvironmentName(key).c_str())) return std::string(env);
    if (auto it = m_values.find(key); it != m_values.end()) return it->second;
    return std::nullopt;
}

std::string AppSettings::GetOr(std::string_view key, std::string_view fallback) const {
    auto value = Get(key);
    return value ? std::move(*value) : std::string(fallback);
}

std::optional<std::int64_t> AppSettings::GetInt(std::string_view key) const {
    const auto value = Get(key);
    if (!value) return std::nullopt;
    const std::string_view digits = Trim(*value);
    std::int64_t result = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    if (ec == std::errc::result_out_of_range) ValueError(key, "is out of the integer range");
    // from_chars stops at the first character it cannot use, so the end check is what refuses
    // "12px". It takes a leading "-" but no "+".
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
        ValueError(key, "is not a decimal integer");
    }
    return result;
}

std::int64_t AppSettings::GetIntOr(std::string_view key, std::int64_t fallback) const {
    return GetInt(key).value_or(fallback);
}

std::uint64_t AppSettings::GetPositiveOr(std::string_view key, std::uint64_t fallback,
                                         std::uint64_t max) const {
    const auto value = GetInt(key);
    if (!value) return fallback;
    // The test against 1 comes first because a negative value would turn huge in the cast. The
    // fallback is returned without being held to `max`.
    if (*value < 1 || static_cast<std::uint64_t>(*value) > max)
        ValueError(key, "must be a positive integer not above " + std::to_string(max));
    return static_cast<std::uint64_t>(*value);
}

std::optional<double> AppSettings::GetDouble(std::string_view key) const {
    const auto value = Get(key);
    if (!value) return std::nullopt;
    const std::string_view number = Trim(*value);
    double result = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), result);
    // from_chars also accepts "inf" and "nan", hence the isfinite test.
    if (number.empty() || ec != std::errc() || end != number.data() + number.size() ||
        !std::isfinite(result)) {
        ValueError(key, "is not a finite decimal number");
    }
    return result;
}

double AppSettings::GetDoubleOr(std::string_view key, double fallback) const {
    return GetDouble(key).value_or(fallback);
}

std::optional<bool> AppSettings::GetBool(std::string_view key) const {
    const auto value = Get(key);
    if (!value) return std::nullopt;
    const std::string_view text = Trim(*value);
    // The match is case-sensitive: "True" throws.
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    ValueError(key, "is neither \"true\" nor \"false\"");
}

bool AppSettings::GetBoolOr(std::string_view key, bool fallback) const {
    return GetBool(key).value_or(fallback);
}

// Lists the file's keys only; a setting given by the environment alone does not appear.
std::vector<std::string> AppSettings::FileKeys() const {
    std::vector<std::string> keys;
    keys.reserve(m_values.size());
    for (const auto& [key, value] : m_values) keys.push_back(key);
    return keys;
}

const AppSettings* AppSettings::Current() {
    return g_current.load();
}

void AppSettings::SetCurrent(const AppSettings* settings) {
    g_current.store(settings);
    // Raised after the store, so a thread that sees the new count also sees this pointer or a
    // later one.
    g_generation.fetch_add(1);
}

std::uint64_t AppSettings::Generation() {
    return g_generation.load();
}

}  // namespace engine
