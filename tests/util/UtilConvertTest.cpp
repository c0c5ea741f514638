/*
 * Feeds numbers, texts, booleans and an empty value to the conversions in Util and compares the
 * results, mostly through tables of input and expected output. The cases sit on the edges where a
 * conversion changes its answer: exact halves, the ends of the 32-bit and 64-bit ranges, and texts
 * that only begin like a number. Input that cannot be converted has to raise Orvex::Error and not
 * yield a substitute value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "src/core/Error.h"
#include "src/util/Util.h"

using Orvex::Util;
using Orvex::Value;

namespace {

struct IntCase {
    Value in;
    std::int64_t out;
};

TEST(UtilConvert, IntRoundsHalvesToEvenAndParsesTexts) {
    // A half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, for numbers and texts
    // alike. The range applies to the rounded value: 2147483647.4 rounds down to the largest
    // 32-bit integer and is accepted.
    const IntCase cases[] = {
        {2.5, 2},
        {3.5, 4},
        {-2.5, -2},
        {-3.5, -4},
        {2.4999, 2},
        {2.5000001, 3},
        {0.5, 0},
        {1.5, 2},
        {7, 7},
        {2.5f, 2},
        {"42", 42},
        {" -17 ", -17},
        {"+8", 8},
        {"2.5", 2},
        {"3.5", 4},
        {"1e3", 1000},
        {true, 1},
        {false, 0},
        {Value(), 0},
        {2147483647.4, 2147483647},
        {-2147483648.0, std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) EXPECT_EQ(Util::Int(c.in), c.out) << c.in.ToString();
}

TEST(UtilConvert, IntRaisesForTextsThatAreNoNumberAndForOverflow) {
    const Value bad[] = {"", "abc", "12abc", "1.2.3", "--1", "+-1", "nan", "0x10", " ", "+"};
    for (const auto& v : bad) EXPECT_THROW(Util::Int(v), Orvex::Error) << v.ToString();
    // 2147483647.5 lies between an odd and an even integer, so it rounds up to 2147483648, one
    // past the range. "inf" counts as overflow here, while "nan" above is no number.
    const Value overflow[] = {2147483647.5,  2147483648.0,
                              -2147483649.0, std::int64_t{1} << 40,
                              "2147483648",  "99999999999999999999999",
                              "1e10",        "inf",
                              1e300};
    for (const auto& v : overflow) EXPECT_THROW(Util::Int(v), Orvex::Error) << v.ToString();
    // A call that did not throw would slip through this block, but the first loop already requires
    // "abc" to raise; only the wording is checked here.
    try {
        Util::Int("abc");
    } catch (const Orvex::Error& e) {
        EXPECT_STREQ(e.what(), "Int: \"abc\" is not a number");
    }
}

TEST(UtilConvert, LongCoversSixtyFourBitsExactlyAndChecksTheRange) {
    // A double has 53 bits of precision and would turn this text into 2^63, so the exact result
    // shows that integer texts are not passed through one.
    EXPECT_EQ(Util::Long("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Util::Long("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Util::Long(std::numeric_limits<std::int64_t>::max()),
              std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Util::Long(4.5), 4);
    EXPECT_EQ(Util::Long(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    // 2^63 is an exact double but no 64-bit integer: caught before the cast.
    EXPECT_THROW(Util::Long(9223372036854775808.0), Orvex::Error);
    EXPECT_THROW(Util::Long("9223372036854775808"), Orvex::Error);
    EXPECT_THROW(Util::Long("x"), Orvex::Error);
}

TEST(UtilConvert, FloatRoundsTheDoubleFormOfTheFloatToTwoDecimals) {
    struct Case {
        Value in;
        float out;
    };
    // 2.345 as a float is 2.34500002861..., so it rounds up; the decimal text would round to
    // even (2.34). 0.125 is exact in a float: a true half, to even.
    const Case cases[] = {{2.345, 2.35f},   {"2.345", 2.35f}, {0.125, 0.12f}, {0.375, 0.38f},
                          {-0.125, -0.12f}, {1, 1.0f},        {"7", 7.0f},    {2.5f, 2.5f},
                          {1e20, 1e20f},    {"1e-50", 0.0f}};
    for (const auto& c : cases) EXPECT_EQ(Util::Float(c.in), c.out) << c.in.ToString();
    EXPECT_THROW(Util::Float("abc"), Orvex::Error);
    // 1e39 is a valid double but above the largest float, about 3.4e38.
    EXPECT_THROW(Util::Float(1e39), Orvex::Error);
    EXPECT_THROW(Util::Float("1e39"), Orvex::Error);
    EXPECT_THROW(Util::Float("nan"), Orvex::Error);
}

TEST(UtilConvert, BitsOfIntegers) {
    // Widening keeps the sign: -1 stays -1 and does not become 4294967295.
    EXPECT_EQ(Util::BitHanding(-1), std::int64_t{-1});
    EXPECT_EQ(Util::BitHanding(std::numeric_limits<std::int32_t>::min()),
              std::int64_t{-2147483648LL});
    EXPECT_EQ(Util::BitHanding(5), 5);
    struct Case {
        std::int32_t value, bit;
        int out;
    };
    // The bit index is taken modulo 32, so 33 reads bit 1: set in 2 (binary 10), clear in 5
    // (binary 101). For -1 the top bit must come back as 1, not as a sign-extended -1.
    const Case cases[] = {{5, 2, 1},  {5, 1, 0},   {5, 0, 1},        {2, 33, 1},
                          {5, 33, 0}, {-1, 31, 1}, {1 << 30, 30, 1}, {5, -30, 1}};  // -30 & 31 == 2
    for (const auto& c : cases)
        EXPECT_EQ(Util::getIntegerSomeBit(c.value, c.bit), c.out) << c.value << "," << c.bit;
}

}  // namespace
