// The update's pure parts: version order, the remote manifest's checks and the plan against
// the installed manifest, the journal's text, the signature of a set.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/engine/AppSettings.h"
#include "src/launch/LaunchFiles.h"
#include "src/launch/UpdateManifest.h"
#include "src/launch/UpdateSettings.h"
#include "src/launch/UpdateSignature.h"
#include "src/launch/UpdateStaging.h"
#include "src/launch/UpdateVersion.h"

namespace {

using namespace Orvex;

// Feeds literal text to the version, manifest, journal, settings and signature functions and
// compares what comes back, so no case needs a server or a data directory. Most cases are tables
// run in a loop, with the failing row named in the message. The manifest cases build their lines
// as digest, path and size joined by bars; the parsed entries are also what the plan compares with
// the installed map. The settings case changes process-wide state, the current settings and
// environment variables, and puts it back before it ends.
const std::string kMd5A(32, 'a');
// Each digest has 32 hex letters, the length of an MD5 in hex, so a line built from it gets past
// the digest check. The two differ so that a changed file can be told from an unchanged one.
const std::string kMd5B(32, 'b');

TEST(UpdateVersionTest, VersionsCompareNumericallyComponentByComponent) {
    struct Case {
        const char* a;
        const char* b;
        // Empty when either text is no version: an empty component, a letter, a sign or a
        // ten-digit component.
        std::optional<int> order;
    } cases[] = {
        {"1.0.3", "1.0.2", 1}, {"1.0.2", "1.0.3", -1}, {"1.0.10", "1.0.9", 1},
        {"1.0", "1.0.0", 0},   {"2.0", "1.9.9", 1},    {"1.0.2", "1.0.2", 0},
        {"1..2", "1.0.2", {}}, {"1.0.x", "1.0", {}},   {"", "1.0", {}},
        {"1.0.", "1.0", {}},   {"-1.0", "1.0", {}},    {"1.0.1234567890", "1", {}},
    };
    // Components compare as numbers, so 1.0.10 is above 1.0.9 although it sorts below it as text.
    // A missing component counts as zero, which makes 1.0 equal to 1.0.0.
    for (const Case& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.order) << c.a << " " << c.b;
    EXPECT_EQ(FirstVersionComponent("1.0.3"), "1");
    EXPECT_EQ(FirstVersionComponent("12"), "12");
}

TEST(UpdateVersionTest, VersionsAndAppsAreTheSameByValueNotByText) {
    struct Case {
        const char* a;
        const char* b;
        bool sameVersion, sameApp;
    } cases[] = {
        {"1.0.2.0", "1.0.2", true, true}, {"01.0.3", "1.0.3", true, true},
        {"1.0.3", "1.0.2", false, true},  {"2.0", "1.9.9", false, false},
        {"01.0.3", "1.0.2", false, true}, {"x.1", "x.1", true, true},
        {"x.1", "y.1", false, false},
    };
    // Two versions are the same app when their first components agree by value: 01.0.3 and 1.0.2
    // share app 1. Text that is no version still matches itself, as x.1 does, but not y.1.
    for (const Case& c : cases) {
        EXPECT_EQ(SameVersion(c.a, c.b), c.sameVersion) << c.a << " " << c.b;
        EXPECT_EQ(SameApp(c.a, c.b), c.sameApp) << c.a << " " << c.b;
    }
}

TEST(UpdateManifestTest, OneBadLineRejectsTheWholeSet) {
    // A valid first line, so a rejection can only come from what a case adds to it.
    const std::string good = kMd5A + "|lua/a.lua|10\n";
    struct Case {
        // A std::string, because one path holds a NUL byte. That literal is built with its length
        // of 11, or it would end at the NUL.
        std::string text;
        const char* why;
    } cases[] = {
        {"", "is empty"},
        {good + kMd5A + "|../x.lua|1\n", "unsafe path"},
        {good + kMd5A + "|/etc/passwd|1\n", "unsafe path"},
        {good + kMd5A + "|lua\\x.lua|1\n", "unsafe path"},
        {good + kMd5A + std::string("|lua/a\0b|1\n", 11), "unsafe path"},
        {good + kMd5A + "|version.dat|1\n", "names a file of the client"},
        {good + kMd5A + "|update.staging/journal|1\n", "names a file of the client"},
        {good + good, "lists a path twice"},
        {good + "xyz|lua/b.lua|1\n", "no MD5 digest"},
        {good + kMd5A + "|lua/b.lua\n", "no MD5 digest"},
        {good + kMd5A + "|lua/b.lua|-1\n", "no size"},
        {good + kMd5A + "|lua/b.lua|\n", "no size"},
        {good + kMd5A + "|lua/./b.lua|1\n", "not plain"},
        {good + kMd5A + "|lua//b.lua|1\n", "not plain"},
        {good + kMd5A + "|lua/b/|1\n", "not plain"},
        {good + kMd5A + "|journal|1\n", "names a file of the client"},
        {good + kMd5A + "|update.backup/lua/a.lua|1\n", "names a file of the client"},
        {good + kMd5A + "|lua/a.lua/x.lua|1\n",
         "line 1 lists a file that other lines use as a directory"},
    };
    for (const Case& c : cases) {
        try {
            ParseUpdateManifest(c.text);
            ADD_FAILURE() << "accepted: " << c.why;
        } catch (const ExtractError& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
            // The text for the screen is the same whichever check failed.
            EXPECT_EQ(e.ScreenText(), ExtractError::kBadManifest);
        }
    }
    // The carriage return before the newline is not part of the size: "7\r\n" reads as 7.
    EXPECT_EQ(
        ParseUpdateManifest(good + kMd5B + "|data/x.assetbundle|7\r\n"),
        (std::vector<UpdateEntry>{{kMd5A, "lua/a.lua", 10}, {kMd5B, "data/x.assetbundle", 7}}));
}

TEST(UpdateManifestTest, ThePlanFetchesWhatDiffersAndRemovesWhatIsGone) {
    // The installed map as the launch reads it: untrimmed lines under their path.
    const auto installed =
        ReadManifestMap(kMd5A + "|lua/same.lua|1\r\n\n" + kMd5A + "|lua/changed.lua|1\n" + kMd5A +
                        "|lua/gone.lua|1\n" + kMd5A + "|orvex.settings|1\n");
    EXPECT_EQ(installed.at("lua/changed.lua"), kMd5A + "|lua/changed.lua|1");
    // The map keeps the carriage return, yet the plan below does not fetch this file, so a line
    // ending alone is no difference.
    EXPECT_EQ(installed.at("lua/same.lua"), kMd5A + "|lua/same.lua|1\r");
    const std::vector<UpdateEntry> remote = {{kMd5A, "lua/same.lua", 1},
                                             {kMd5B, "lua/changed.lua", 5},
                                             {kMd5B, "lua/added.lua", 7},
                                             {kMd5B, "orvex.settings", 9}};
    const UpdatePlan plan = PlanUpdate(installed, remote);
    // Fetches keep the order of the remote list.
    EXPECT_EQ(plan.fetch, (std::vector<UpdateEntry>{{kMd5B, "lua/changed.lua", 5},
                                                    {kMd5B, "lua/added.lua", 7}}));
    EXPECT_EQ(plan.remove, (std::vector<std::string>{"lua/gone.lua"}));
    // 5 for the changed file and 7 for the added one; the 9 of orvex.settings is left out.
    EXPECT_EQ(plan.downTotal, 12u);  // the app's settings are never an update's
}

TEST(UpdateManifestTest, InstalledLinesOutsideTheDataDirectoryAreNeitherRemovedNorCompared) {
    const auto installed =
        ReadManifestMap(kMd5A + "|/etc/passwd|1\n" + kMd5A + "|../outside.lua|1\n" + kMd5A +
                        "|lua/./a.lua|1\n" + kMd5A + "|lua/gone.lua|1\n");
    // The remote entry has the same digest and size as the installed "lua/./a.lua" line, so only
    // the spelling of the path can cause the fetch.
    const UpdatePlan plan = PlanUpdate(installed, {{kMd5A, "lua/a.lua", 1}});
    // Paths in the installed manifest name files to delete, so one that is absolute, climbs out or
    // is not plain must never reach this list.
    EXPECT_EQ(plan.remove, (std::vector<std::string>{"lua/gone.lua"}));
    EXPECT_EQ(plan.ignored,
              (std::vector<std::string>{"../outside.lua", "/etc/passwd", "lua/./a.lua"}));
    // "lua/./a.lua" is no installed line of "lua/a.lua": it is fetched.
    EXPECT_EQ(plan.fetch, (std::vector<UpdateEntry>{{kMd5A, "lua/a.lua", 1}}));
}

TEST(UpdateStagingTest, AJournalReadsBackWholeOrNotAtAll) {
    const UpdateJournal journal{"1.0.3", {"lua/a.lua", "data/b.assetbundle"}, {"lua/old.lua"}};
    const std::string text = FormatUpdateJournal(journal);
    EXPECT_EQ(ParseUpdateJournal(text), journal);
    // The first text loses its last four characters, as in a write cut short. The last two keep
    // everything before the first put and close with "end", so only the unsafe path or the unknown
    // word "move" can reject them.
    for (const std::string& damaged :
         {text.substr(0, text.size() - 4), std::string(), std::string("garbage\n"),
          text.substr(0, text.find("put")) + "put ../x\nend\n",
          text.substr(0, text.find("put")) + "move lua/a.lua\nend\n"})
        EXPECT_FALSE(ParseUpdateJournal(damaged).has_value()) << damaged;
}

TEST(UpdateSettingsTest, EveryRequestOfTheUpdateIsBoundedAndABadBoundNamesItsKey) {
    const engine::AppSettings environmentOnly;
    engine::AppSettings::SetCurrent(&environmentOnly);
    // These defaults hold only while the environment running the test sets none of the matching
    // variables.
    UpdateSettings s = UpdateSettings::Read();
    EXPECT_EQ(s.connectTimeout, 10);
    EXPECT_EQ(s.requestTimeout, 30);
    EXPECT_EQ(s.downloadTimeout, 600);
    EXPECT_EQ(s.minSpeed, 1024);
    EXPECT_EQ(s.minSpeedTime, 30);
    // The network manager's 0 ("none") leaves the update at its bound.
    ::setenv("ORVEX_HTTP_TOTAL_TIMEOUT", "0", 1);
    EXPECT_EQ(UpdateSettings::Read().requestTimeout, 30);
    ::unsetenv("ORVEX_HTTP_TOTAL_TIMEOUT");
    for (const char* key :
         {"update_download_timeout", "update_min_speed", "update_min_speed_time"}) {
        // Only one variable is 0 at a time: it is unset before the next key, or the error could
        // name the earlier key instead.
        const std::string variable = engine::AppSettings::EnvironmentName(key);
        ::setenv(variable.c_str(), "0", 1);
        try {
            UpdateSettings::Read();
            ADD_FAILURE() << key << " = 0 accepted";
        } catch (const engine::AppSettingsError& e) {
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
        ::unsetenv(variable.c_str());
    }
    // The settings object is local to this test, so the global pointer must be cleared before it
    // goes out of scope.
    engine::AppSettings::SetCurrent(nullptr);
}

TEST(UpdateSignatureTest, OnlyTheKeysSignatureOverThisVersionAndListVerifies) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    ASSERT_NE(key, nullptr);
    auto b64 = [](const unsigned char* p, std::size_t n) {
        // Base64 turns each started group of 3 bytes into 4 characters: 32 bytes give 44, 64 give
        // 88. EVP_EncodeBlock also writes a closing NUL, which lands on the string's own
        // terminator.
        std::string out(4 * ((n + 2) / 3), '\0');
        out.resize(static_cast<std::size_t>(
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), p, static_cast<int>(n))));
        return out;
    };
    unsigned char raw[32];
    // Goes in as the room in the buffer and comes back as the bytes written, as sigLength does
    // below.
    std::size_t rawLength = sizeof raw;
    ASSERT_EQ(EVP_PKEY_get_raw_public_key(key, raw, &rawLength), 1);
    const std::string publicKey = b64(raw, rawLength);
    const std::string manifest = kMd5A + "|lua/a.lua|10\n";
    const std::string message = UpdateSignedMessage("1.0.3", manifest);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    std::size_t sigLength = sizeof sig;
    // Ed25519 takes no separate digest, so that argument stays null, and the message must be
    // signed in one EVP_DigestSign call.
    ASSERT_EQ(EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key), 1);
    ASSERT_EQ(
        EVP_DigestSign(ctx, sig, &sigLength, reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()),
        1);
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    // The trailing newline, as a text file would have, must not spoil the signature.
    const std::string signature = b64(sig, sigLength) + "\n";

    EXPECT_TRUE(IsUpdatePublicKey(publicKey));
    EXPECT_TRUE(VerifyUpdateSignature(publicKey, "1.0.3", manifest, signature));
    EXPECT_FALSE(VerifyUpdateSignature(publicKey, "1.0.4", manifest, signature));  // replayed
    EXPECT_FALSE(VerifyUpdateSignature(publicKey, "1.0.3", manifest + "x", signature));
    // Valid base64, but it decodes to 3 bytes where a signature has 64.
    EXPECT_FALSE(VerifyUpdateSignature(publicKey, "1.0.3", manifest, "AAAA"));
    EXPECT_FALSE(VerifyUpdateSignature("not a key", "1.0.3", manifest, signature));
    // Dropping 4 characters leaves well-formed base64 of 29 bytes, so it is the length that rules
    // the key out.
    EXPECT_FALSE(IsUpdatePublicKey(publicKey.substr(4)));
}

}  // namespace
