/*
 * Exercises how application settings are read: parsing the text format, loading the file from a
 * directory, environment overrides, typed numbers and the process-wide current instance. Settings
 * are mostly parsed from inline strings, then read back through the getters or expected to fail
 * with an exact message, which ErrorOf turns into a string. Because a getter looks at the
 * environment before the parsed text, tests pin the variables they depend on with ScopedEnv, which
 * undoes its change on leaving the scope. Several checks also require that a setting's value never
 * shows up in an error or in the log.
 */
#include "platform/engine/AppSettings.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Log.h"

using engine::AppSettings;
using engine::AppSettingsError;

namespace {

// Sets (or unsets, for nullopt) one variable for the scope and puts the old state back.
class ScopedEnv {
public:
    // The old value is copied into a string before the variable changes, since the pointer from
    // getenv may not survive setenv. m_old stays empty for a variable that was not set, which
    // differs from one set to "".
    ScopedEnv(std::string name, std::optional<std::string> value) : m_name(std::move(name)) {
        if (const char* old = ::getenv(m_name.c_str())) m_old = old;
        if (value) {
            ::setenv(m_name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }
    // Nested scopes on the same variable unwind in reverse order, so each one restores the state
    // it found.
    ~ScopedEnv() {
        if (m_old) {
            ::setenv(m_name.c_str(), m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }
    // A copy would restore the variable a second time, perhaps after a later scope had changed it.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// Catches only AppSettingsError; another exception type escapes and fails the test. The fixed text
// for a run without an error makes a missing exception show up as a readable mismatch.
std::string ErrorOf(const auto& action) {
    try {
        action();
    } catch (const AppSettingsError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(AppSettingsTest, ParsesKeysValuesCommentsAndBlankLines) {
    // A variable left over from the developer's shell would win over the parsed text and break the
    // checks on these two keys.
    ScopedEnv noKey("ORVEX_CIPHER_KEY", std::nullopt);
    ScopedEnv noServer("ORVEX_RESOURCE_SERVER", std::nullopt);
    // The first line puts a byte order mark before a comment, so the mark must be skipped before
    // "#" is recognised. The cipher_key line shows that only the first "=" splits, that "#" inside
    // a value is kept and that the carriage return is dropped. The last line has no newline and
    // must still count.
    const std::string text =
        "\xEF\xBB\xBF# settings shipped with the game\n"
        "resource_server = http://127.0.0.1:8080\n"
        "\n"
        "   \t\n"
        "  # an indented comment = not a setting\n"
        "cipher_key=ab#cd=ef==\r\n"
        "\tcrash_app_id\t=\t0123456789abc   \n"
        "empty =\n"
        "greeting = 你好，世界\n"
        "http.connect-timeout = 10";
    const AppSettings settings = AppSettings::Parse(text, "test.settings");
    EXPECT_EQ(settings.Get("resource_server"), "http://127.0.0.1:8080");
    EXPECT_EQ(settings.Get("cipher_key"), "ab#cd=ef==");
    EXPECT_EQ(settings.Get("crash_app_id"), "0123456789abc");
    EXPECT_EQ(settings.Get("empty"), "");
    EXPECT_EQ(settings.Get("greeting"), "你好，世界");
    EXPECT_EQ(settings.Get("http.connect-timeout"), "10");
    EXPECT_EQ(settings.Get("an"), std::nullopt);
    // The indented comment contains "=", so splitting before testing for "#" would have produced
    // this key.
    EXPECT_EQ(settings.Get("# an indented comment"), std::nullopt);
    EXPECT_EQ(settings.GetOr("missing", "fallback"), "fallback");
    // The keys come back in alphabetical order, not in the order of the text.
    EXPECT_EQ(settings.FileKeys(),
              (std::vector<std::string>{"cipher_key", "crash_app_id", "empty", "greeting",
                                        "http.connect-timeout", "resource_server"}));
}

// A malformed line names the source and line number and never quotes the line, which may
// hold a secret.
TEST(AppSettingsTest, MalformedLinesNameFileAndLine) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"a = 1\n# fine\nsecret-without-equals\n", "app.settings:3: expected \"key = value\""},
        {"= secret-value", "app.settings:1: missing key before \"=\""},
        {"a = 1\r\nsecret key = 2",
         "app.settings:2: a key holds only letters, digits, \".\", "
         "\"-\" and \"_\""},
        {"a = secret\xff\n", "app.settings:1: not valid UTF-8 text"},
        {"\n\na = secret\xC0\xAF", "app.settings:3: not valid UTF-8 text"},
        {std::string("a = secret\0x", 12), "app.settings:1: not valid UTF-8 text"},
        {"a = 1\nb = 2\na = secret", "app.settings:3: duplicate key \"a\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string message = ErrorOf([&] { AppSettings::Parse(c.text, "app.settings"); });
        EXPECT_EQ(message, c.expected);
        // Each text above contains "secret" in the offending line, so a message that quoted the
        // line would be caught here.
        EXPECT_EQ(message.find("secret"), std::string::npos);
    }
}

TEST(AppSettingsTest, LoadsTheFileFromTheAssetsDirectoryAndLogsNoValue) {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-app-XXXXXX").string();
    // mkdtemp replaces the X characters inside the string itself, so the path may only be taken
    // from pattern afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path dir = pattern;
    ScopedEnv noKey("ORVEX_CIPHER_KEY", std::nullopt);

    // The directory is still empty, so loading has to throw and name the full path it tried.
    const std::string missing = ErrorOf([&] { AppSettings::Load(dir); });
    EXPECT_NE(missing.find((dir / "orvex.settings").string()), std::string::npos) << missing;

    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before Load reads it.
    std::ofstream(dir / "orvex.settings") << "cipher_key = TopSecretKeyText0123456789abcdef\n";
    {
        engine::LogCapture log;
        const AppSettings settings = AppSettings::Load(dir);
        EXPECT_EQ(settings.Get("cipher_key"), "TopSecretKeyText0123456789abcdef");
        for (const auto& line : log.Texts()) {
            EXPECT_EQ(line.find("TopSecret"), std::string::npos) << line;
        }
        // Loading logs exactly one line, holding the path and the key names.
        EXPECT_EQ(log.Texts(),
                  std::vector<std::string>{"application settings " +
                                           (dir / "orvex.settings").string() + ": cipher_key"});
    }

    std::ofstream(dir / "orvex.settings") << "ok = 1\nbroken line\n";
    EXPECT_EQ(ErrorOf([&] { AppSettings::Load(dir); }),
              (dir / "orvex.settings").string() + ":2: expected \"key = value\"");
    std::filesystem::remove_all(dir);
}

// Letters become upper case, while "." and "-" both become "_". Keys that differ only in these
// respects therefore share one variable.
TEST(AppSettingsTest, EnvironmentNames) {
    EXPECT_EQ(AppSettings::EnvironmentName("cipher_key"), "ORVEX_CIPHER_KEY");
    EXPECT_EQ(AppSettings::EnvironmentName("http.connect-timeout"), "ORVEX_HTTP_CONNECT_TIMEOUT");
    EXPECT_EQ(AppSettings::EnvironmentName("Crash_App_Id2"), "ORVEX_CRASH_APP_ID2");
}

TEST(AppSettingsTest, EnvironmentOverridesTheFile) {
    // Parsed once, before any override is set: the checks below pass only if the environment is
    // consulted on each Get and not captured by Parse.
    const AppSettings settings =
        AppSettings::Parse("cipher_key = from-file\nresource_server = http://file\n", "t");
    ScopedEnv server("ORVEX_RESOURCE_SERVER", std::nullopt);
    {
        ScopedEnv key("ORVEX_CIPHER_KEY", "from-env");
        ScopedEnv extra("ORVEX_JVM_CLASS_PATH", "/opt/classes");
        EXPECT_EQ(settings.Get("cipher_key"), "from-env");
        EXPECT_EQ(settings.Get("jvm_class_path"), "/opt/classes");  // not in the file at all
        EXPECT_EQ(settings.Get("resource_server"), "http://file");
    }
    {
        // A variable that is set but empty still overrides; only an unset one lets the file's
        // value through.
        ScopedEnv emptied("ORVEX_CIPHER_KEY", "");
        EXPECT_EQ(settings.Get("cipher_key"), "");
    }
    ScopedEnv none("ORVEX_CIPHER_KEY", std::nullopt);
    EXPECT_EQ(settings.Get("cipher_key"), "from-file");
    EXPECT_EQ(AppSettings().Get("cipher_key"), std::nullopt);
}

// Syntax and range fail with different messages: "big" is well formed, but its 20 digits exceed 64
// bits.
TEST(AppSettingsTest, NumbersParseOrFailNamingTheKey) {
    const AppSettings settings = AppSettings::Parse(
        "int = 10\nneg = -3\nbig = 99999999999999999999\nfrac = 1.5\nword = ten\n"
        "plus = +4\nhex = 0x10\nsci = 1e3\nnan = nan\ninf = inf\n",
        "t");
    EXPECT_EQ(settings.GetInt("int"), 10);
    EXPECT_EQ(settings.GetInt("neg"), -3);
    EXPECT_EQ(settings.GetInt("absent"), std::nullopt);
    EXPECT_EQ(settings.GetIntOr("absent", 30), 30);
    EXPECT_EQ(settings.GetIntOr("int", 30), 10);
    EXPECT_EQ(settings.GetDouble("frac"), 1.5);
    EXPECT_EQ(settings.GetDouble("sci"), 1000.0);
    EXPECT_EQ(settings.GetDouble("int"), 10.0);
    EXPECT_EQ(settings.GetDoubleOr("absent", 2.5), 2.5);

    EXPECT_EQ(ErrorOf([&] { (void)settings.GetInt("big"); }),
              "application setting \"big\" is out of the integer range");
    // "sci" is refused here although GetDouble reads it as 1000, and a leading plus sign is
    // refused as well.
    for (const char* key : {"frac", "word", "plus", "hex", "sci"}) {
        EXPECT_EQ(ErrorOf([&] { (void)settings.GetInt(key); }),
                  "application setting \"" + std::string(key) + "\" is not a decimal integer");
    }
    // strtod would accept "nan", "inf" and "0x10", so these must be ruled out explicitly.
    for (const char* key : {"word", "nan", "inf", "hex"}) {
        EXPECT_EQ(
            ErrorOf([&] { (void)settings.GetDouble(key); }),
            "application setting \"" + std::string(key) + "\" is not a finite decimal number");
    }
    // A bad override is as much an error as a bad file value, also with a fallback given.
    ScopedEnv bad("ORVEX_INT", "10s");
    // The fallback stands in for an absent key only, never for a value that does not parse.
    EXPECT_THROW((void)settings.GetIntOr("int", 1), AppSettingsError);
}

// SetCurrent keeps the address of the caller's object, so the pointer has to be reset when that
// object is destroyed or it would dangle. The first assertion relies on no earlier test leaving an
// instance registered.
TEST(AppSettingsTest, CurrentIsClearedWithTheInstance) {
    ASSERT_EQ(AppSettings::Current(), nullptr);
    {
        const AppSettings settings = AppSettings::Parse("a = 1", "t");
        AppSettings::SetCurrent(&settings);
        EXPECT_EQ(AppSettings::Current()->Get("a"), "1");
    }
    EXPECT_EQ(AppSettings::Current(), nullptr);
}

}  // namespace
