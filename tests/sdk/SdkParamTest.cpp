/*
 * Checks how one element of a script call's param list is read as a 32-bit integer or as a text.
 * Each call passes the list, the index to read and the name of the operation, which then appears
 * in the error message. One table holds values that must convert and another holds values that
 * must be refused, so a change to the conversion rules usually means moving or adding a row. The
 * last test covers lists too short for the index.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "src/core/Error.h"
#include "src/sdk/SdkParam.h"

namespace {

using Orvex::Value;

struct IntegerCase {
    Value value;
    std::int32_t expected;
};

TEST(SdkParam, IntegersRoundHalvesToEvenAndParseTexts) {
    // A half goes to the even neighbour: 2.5 lies between 2 and 3 and gives 2, while 3.5 gives 4.
    // Other fractions go to the nearest integer, so 2.5001 gives 3.
    const std::vector<IntegerCase> cases = {
        {Value(2.5), 2},
        {Value(3.5), 4},
        {Value(-2.5), -2},
        {Value(-3.5), -4},
        {Value(0.5), 0},
        {Value(1.5), 2},
        {Value(2.4999), 2},
        {Value(2.5001), 3},
        {Value(-0.4), 0},
        {Value(2.5f), 2},
        {Value(7), 7},
        {Value(std::int64_t{-2147483648}), std::numeric_limits<std::int32_t>::min()},
        {Value(2147483647.0), std::numeric_limits<std::int32_t>::max()},
        // Rounds to the even -2147483648, which fits.
        {Value(-2147483648.5), std::numeric_limits<std::int32_t>::min()},
        {Value("42"), 42},
        {Value(" -7 "), -7},
        {Value("+3"), 3},
        {Value(true), 1},
        {Value(false), 0},
    };
    for (const IntegerCase& c : cases) {
        // The value sits behind a text that is no integer, so reading slot 0 by mistake would
        // throw.
        EXPECT_EQ(SdkParam::Integer({Value("x"), c.value}, 1, "UpdateGameArchive"), c.expected)
            << c.value.ToString();
    }
}

TEST(SdkParam, ValuesThatAreNoIntegerAreClearErrors) {
    // The range applies to the rounded value: 2147483647.5 goes to the even 2147483648, one above
    // the maximum. Texts are not rounded, so "2.5" is refused although the number 2.5 is accepted.
    const std::vector<Value> bad = {
        Value(2147483647.5),  // rounds to 2^31
        Value(-2147483649.0),
        Value(1e10),
        Value(std::int64_t{1} << 31),
        Value(std::numeric_limits<double>::quiet_NaN()),
        Value(std::numeric_limits<double>::infinity()),
        Value("2.5"),
        Value("abc"),
        Value(""),
        Value("+-5"),
        Value("99999999999"),
        Value(),  // none: would otherwise address slot 0
    };
    for (const Value& value : bad) {
        try {
            SdkParam::Integer({value}, 0, "GetGameArchive");
            ADD_FAILURE() << "accepted " << value.ToString();
        } catch (const Orvex::Error& e) {
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test. The message must name the operation and the slot.
            EXPECT_EQ(
                std::string(e.what()).rfind("SDKInterfaceAndroid.GetGameArchive: param[0] ", 0), 0u)
                << e.what();
        }
    }
}

TEST(SdkParam, TextsAreTheTextFormWithNoneAsEmpty) {
    // An empty value is a valid text but, as the table above shows, not a valid integer.
    EXPECT_EQ(SdkParam::Text({Value()}, 0, "Pay"), "");
    EXPECT_EQ(SdkParam::Text({Value("abc")}, 0, "Pay"), "abc");
    EXPECT_EQ(SdkParam::Text({Value(2.5)}, 0, "Pay"), "2.5");
    EXPECT_EQ(SdkParam::Text({Value(12)}, 0, "Pay"), "12");
    EXPECT_EQ(SdkParam::Text({Value(true)}, 0, "Pay"), "True");
    EXPECT_EQ(SdkParam::Text({Value("a"), Value("b")}, 1, "Pay"), "b");
}

TEST(SdkParam, TooFewElementsIsAnError) {
    try {
        SdkParam::Text({}, 0, "Pay");
        FAIL();
    } catch (const Orvex::Error& e) {
        EXPECT_STREQ(e.what(), "SDKInterfaceAndroid.Pay: param needs 1 element, got 0");
    }
    // The number needed is the index plus one, so index 1 asks for 2 elements. This also covers
    // the plural wording.
    try {
        SdkParam::Integer({Value("save")}, 1, "UpdateGameArchive");
        FAIL();
    } catch (const Orvex::Error& e) {
        EXPECT_STREQ(e.what(),
                     "SDKInterfaceAndroid.UpdateGameArchive: param needs 2 elements, got 1");
    }
}

}  // namespace
