/*
 * Draws many numbers from Util's random functions and checks both the limits and which values turn
 * up. Random on integers excludes its upper end, RandomInt includes it, and GetRandomSet fills a
 * vector from the same half-open kind of range. The edges follow: equal bounds, inverted bounds,
 * and the limits of int.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "platform/engine/Random.h"
#include "src/core/Error.h"
#include "src/util/Util.h"

using Orvex::Util;

namespace {

// Enough that missing one of four equally likely values is practically impossible: the chance is
// about 0.75 to the power 2000.
constexpr int kDraws = 2000;

TEST(UtilRandom, IntegerRangesExcludeMaxAndRandomIntIncludesIt) {
    // A fixed seed makes the sequence repeatable, so a failure comes back on the next run.
    engine::Random::InitState(7);
    std::set<int> seenRange, seenInt;
    for (int i = 0; i < kDraws; ++i) {
        const int r = Util::Random(1, 4);
        ASSERT_GE(r, 1);
        ASSERT_LT(r, 4);
        seenRange.insert(r);
        const int k = Util::RandomInt(1, 4);
        ASSERT_GE(k, 1);
        ASSERT_LE(k, 4);
        seenInt.insert(k);
    }
    EXPECT_EQ(seenRange, (std::set<int>{1, 2, 3}));
    EXPECT_EQ(seenInt, (std::set<int>{1, 2, 3, 4}));
}

TEST(UtilRandom, FloatRangeIncludesBothEndsAndIsFractional) {
    engine::Random::InitState(11);
    bool fractional = false;
    for (int i = 0; i < kDraws; ++i) {
        // The float arguments select the other overload, whose upper bound is allowed.
        const float f = Util::Random(1.0f, 6.0f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 6.0f);
        // The cast cuts off the fraction, so one value that differs from its cut form is enough to
        // rule out whole-number draws.
        fractional |= f != static_cast<float>(static_cast<int>(f));
    }
    EXPECT_TRUE(fractional);
    EXPECT_EQ(Util::Random(2.5f, 2.5f), 2.5f);
}

TEST(UtilRandom, EmptyRangesGiveMinAndInvertedRangesRaise) {
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(Util::RandomInt(3, 3), 3);
        EXPECT_EQ(Util::Random(3, 3), 3);
    }
    // The arguments are count, minimum and maximum. Equal bounds give the minimum each time,
    // although a half-open range from 9 to 9 holds nothing.
    EXPECT_EQ(Util::GetRandomSet(4, 9, 9), (std::vector<int>{9, 9, 9, 9}));
    EXPECT_THROW(Util::Random(5, 3), Orvex::Error);
    EXPECT_THROW(Util::RandomInt(5, 3), Orvex::Error);
    EXPECT_THROW(Util::GetRandomSet(2, 5, 3), Orvex::Error);
    EXPECT_THROW(Util::GetRandomSet(-1, 0, 3), Orvex::Error);
    // A count of zero is valid and gives an empty vector, while -1 above raises.
    EXPECT_TRUE(Util::GetRandomSet(0, 0, 3).empty());
}

TEST(UtilRandom, BoundsOfTheIntegerTypeDoNotOverflow) {
    constexpr int hi = std::numeric_limits<int>::max(), lo = std::numeric_limits<int>::min();
    std::set<int> seen;
    // An inclusive maximum turned into an exclusive one by adding 1 would overflow int here.
    for (int i = 0; i < 200; ++i) seen.insert(Util::RandomInt(hi - 1, hi));
    EXPECT_EQ(seen, (std::set<int>{hi - 1, hi}));
    EXPECT_EQ(Util::RandomInt(hi, hi), hi);
    EXPECT_EQ(Util::Random(lo, lo + 1), lo);
    (void)Util::RandomInt(lo, hi);  // the whole range is a valid request
}

TEST(UtilRandom, RandomSetDrawsInTheHalfOpenRange) {
    // 500 draws from -2 up to but not including 2 must show four values, zero and negatives among
    // them.
    const std::vector<int> set = Util::GetRandomSet(500, -2, 2);
    ASSERT_EQ(set.size(), 500u);
    std::set<int> seen(set.begin(), set.end());
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1}));
}

}  // namespace
