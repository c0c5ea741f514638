/*
 * Checks how raw header lines become a list of name and value pairs, and how that list is
 * searched. Each case feeds its lines in order to a collector of its own and compares the whole
 * list taken at the end, so order, letter case and duplicates count. The lookup tests build their
 * lists by hand and so do not depend on the collector.
 */
#include "platform/http/Headers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace http {
namespace {

std::vector<Header> Collect(const std::vector<std::string>& lines) {
    HeaderCollector collector;
    for (const std::string& line : lines) collector.Feed(line);
    return collector.Take();
}

struct CollectCase {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Header> expected;
};

class HttpHeaderCollectorTest : public ::testing::TestWithParam<CollectCase> {};

TEST_P(HttpHeaderCollectorTest, KeepsTheFinalResponsesHeaders) {
    EXPECT_EQ(Collect(GetParam().lines), GetParam().expected);
}

// A blank line ends a block without discarding it; the headers of a later response replace it. In
// RedirectHeadersDropped the 302 gives Location, then the 200 leaves only Content-Length. A folded
// line joins with one space whatever blanks it starts with, so three lines give "one two three".
INSTANTIATE_TEST_SUITE_P(
    Lines, HttpHeaderCollectorTest,
    ::testing::Values(
        CollectCase{"OrderCaseAndDuplicates",
                    {"HTTP/1.1 200 OK\r\n", "X-b: 2\r\n", "Set-Cookie: a=1\r\n",
                     "set-cookie: b=2\r\n", "A: 1\r\n", "\r\n"},
                    {{"X-b", "2"}, {"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}, {"A", "1"}}},
        CollectCase{
            "ValueBlanksTrimmedInnerKept",
            {"HTTP/1.1 200 OK\r\n", "Date: \t Tue, 01 Jan 2030 00:00:00 GMT \r\n", "Empty:\r\n"},
            {{"Date", "Tue, 01 Jan 2030 00:00:00 GMT"}, {"Empty", ""}}},
        CollectCase{"ValueWithColons",
                    {"Location: http://h:1/a?b=c:d\n"},
                    {{"Location", "http://h:1/a?b=c:d"}}},
        CollectCase{"FoldedLineJoinsPreviousValue",
                    {"HTTP/1.1 200 OK\r\n", "X-Long: one\r\n", "  two\r\n", "\tthree\r\n"},
                    {{"X-Long", "one two three"}}},
        CollectCase{"RedirectHeadersDropped",
                    {"HTTP/1.1 302 Found\r\n", "Location: /next\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
                     "Content-Length: 3\r\n", "\r\n"},
                    {{"Content-Length", "3"}}},
        CollectCase{"InterimResponseDropped",
                    {"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/2 201\r\n", "x: y\r\n"},
                    {{"x", "y"}}},
        CollectCase{"NonHeaderLinesIgnored",
                    {"HTTP/1.1 200 OK\r\n", "garbage\r\n", ": no name\r\n", "  orphan fold\r\n",
                     "Ok: 1\r\n"},
                    {{"Ok", "1"}}}),
    [](const auto& tested) { return std::string(tested.param.name); });

TEST(HttpFindHeaderTest, FirstMatchIgnoringCase) {
    const std::vector<Header> headers{{"Set-Cookie", "a"}, {"DATE", "d"}, {"set-cookie", "b"}};
    EXPECT_EQ(FindHeader(headers, "set-COOKIE"), "a");
    EXPECT_EQ(FindHeader(headers, "Date"), "d");
    // A name must match over its full length: "Dat" is only a prefix of "DATE". A miss is nullopt,
    // which keeps it apart from a header with an empty value.
    EXPECT_EQ(FindHeader(headers, "Dat"), std::nullopt);
    EXPECT_EQ(FindHeader({}, "Date"), std::nullopt);
    EXPECT_TRUE(HeaderNameEquals("Content-Type", "content-type"));
    EXPECT_FALSE(HeaderNameEquals("Content-Type", "Content-Typ"));
}

}  // namespace
}  // namespace http
