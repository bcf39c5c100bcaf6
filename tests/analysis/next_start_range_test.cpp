#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/next_start_range.h"
#include "core/dates.h"

namespace {
// Student's t from published tables, to six decimals.
struct TableValue {
    double p;
    int degrees;
    double t;
};
constexpr TableValue PublishedT[] = {
    {0.95, 1, 6.313752},  {0.95, 2, 2.919986},  {0.95, 3, 2.353363},  {0.95, 4, 2.131847},  {0.95, 5, 2.015048},
    {0.95, 6, 1.943180},  {0.95, 7, 1.894579},  {0.95, 8, 1.859548},  {0.95, 9, 1.833113},  {0.95, 10, 1.812461},
    {0.95, 11, 1.795885}, {0.95, 12, 1.782288}, {0.95, 15, 1.753050}, {0.95, 20, 1.724718}, {0.95, 25, 1.708141}, {0.95, 30, 1.697261},
    {0.95, 60, 1.670649}, {0.95, 120, 1.657651}, {0.975, 1, 12.706205}, {0.975, 10, 2.228139},
    {0.99, 5, 3.364930},  {0.995, 3, 5.840909}, {0.9, 2, 1.885618},
};

double TableT95(int degrees) {
    for (const TableValue& value : PublishedT)
        if (value.p == 0.95 && value.degrees == degrees) return value.t;
    ADD_FAILURE() << "no table value for " << degrees << " degrees";
    return 0.0;
}

TEST(StudentTQuantileTest, MatchesThePublishedTablesAndIsSymmetric) {
    for (const TableValue& value : PublishedT) {
        SCOPED_TRACE(testing::Message() << "p " << value.p << ", " << value.degrees << " degrees");
        EXPECT_NEAR(StudentTQuantile(value.p, value.degrees), value.t, 2e-6);
        EXPECT_NEAR(StudentTQuantile(1.0 - value.p, value.degrees), -value.t, 2e-6);
    }
    EXPECT_EQ(StudentTQuantile(0.5, 7), 0.0);
    // Far out it nears the normal z(0.95) = 1.644854 by (z^3 + z) / 4n.
    const double z = 1.6448536;
    EXPECT_NEAR(StudentTQuantile(0.95, 100000), z + (z * z * z + z) / 400000.0, 1e-6);
}

TEST(RegularizedIncompleteBetaTest, ClosedFormsOfSmallParameters) {
    struct Case {
        double x, a, b, expected;
    };
    const Case cases[] = {
        {0.3, 1.0, 1.0, 0.3},                            // I_x(1, 1) = x
        {0.3, 3.0, 1.0, 0.027},                          // I_x(a, 1) = x^a
        {0.3, 1.0, 4.0, 1.0 - std::pow(0.7, 4.0)},       // I_x(1, b) = 1 - (1 - x)^b
        {0.5, 2.5, 2.5, 0.5},                            // symmetric about one half
        {0.9, 2.0, 2.0, 0.9 * 0.9 * (3.0 - 2.0 * 0.9)},  // I_x(2, 2) = x^2 (3 - 2x)
        {0.0, 2.0, 3.0, 0.0},
        {1.0, 2.0, 3.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", a " << c.a << ", b " << c.b);
        EXPECT_NEAR(RegularizedIncompleteBeta(c.x, c.a, c.b), c.expected, 1e-12);
    }
}

// The half-width as the test computes it from the lengths: the sample variance pooled
// with one cycle's worth of a 3-day spread, the table's t at n degrees of freedom and
// the widening for one new cycle, then the whole days h with h + 1/2 nearest it.
int ExpectedHalfWidth(const std::vector<Int16>& lengths) {
    double n = static_cast<double>(lengths.size());
    double mean = 0.0;
    for (Int16 length : lengths) mean += length / n;
    double squares = 0.0;
    for (Int16 length : lengths) squares += (length - mean) * (length - mean);
    double s = std::sqrt((1.0 * 3.0 * 3.0 + squares) / (1.0 + n - 1.0));
    return static_cast<int>(std::floor(TableT95(static_cast<int>(n)) * s * std::sqrt(1.0 + 1.0 / n)));
}

CycleSums SumsOf(const std::vector<Int16>& lengths) {
    CycleSums sums;
    for (Int16 length : lengths) sums.Add(length);
    return sums;
}

TEST(NextStartRangeTest, HalfWidthOverSetsOfCycles) {
    struct Case {
        std::vector<Int16> lengths;
        int halfWidth;  // by hand; checked against the computation above as well
    };
    const Case cases[] = {
        {{27, 29, 31, 26, 30}, 5},  // s^2 4.3 pooled: (9 + 17.2) / 5, s_eff 2.29, t(5) 2.015, x 1.095: 5.05
        {{28, 28, 28, 28}, 3},      // no spread of her own: s_eff 1.5, t(4) 2.132, x 1.118: 3.58
        {{28, 28}, 7},              // two alike: s_eff 2.12, t(2) 2.920, x 1.225: 7.59
        {{28, 30}, 8},              // (9 + 2) / 2: s_eff 2.35, 8.39
        {{28, 29}, 7},              // 7.79
        {{26, 27, 28, 29, 30, 31, 32, 26, 27, 28, 29}, 3},  // 3.91: a year of her own outweighs the 3 days
        {{21, 35, 28, 40, 19, 33}, 15},                    // 15.95
        {{29, 29, 29, 29, 29, 29, 29, 29, 29, 30}, 1},     // 1.89
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lengths.size() << " cycles from " << c.lengths.front());
        const Int16 count = static_cast<Int16>(c.lengths.size());
        EXPECT_EQ(NextStartHalfWidth(c.lengths.data(), count), ExpectedHalfWidth(c.lengths));
        EXPECT_EQ(NextStartHalfWidth(c.lengths.data(), count), c.halfWidth);
        // The look back's running sums give the very same figure.
        EXPECT_EQ(NextStartHalfWidth(SumsOf(c.lengths)), c.halfWidth);
    }
}

TEST(NextStartRangeTest, RunsAroundTheNextStartAndNeedsTwoCycles) {
    const std::vector<Int16> lengths = {27, 29, 31, 26, 30};
    const CalendarDate latest{11, 3, 2024};
    const CalendarDate next{8, 4, 2024};
    NextStartRange range = RangeOfNextStart(lengths.data(), 5, next, latest);
    ASSERT_TRUE(range.Known);
    EXPECT_EQ(range.HalfWidth, 5);
    EXPECT_EQ(range.EarlyDays, 5);
    EXPECT_EQ(IsoDate(range.From), "2024-04-03");
    EXPECT_EQ(IsoDate(range.To), "2024-04-13");

    EXPECT_FALSE(RangeOfNextStart(lengths.data(), 1, next, latest).Known);
    EXPECT_FALSE(RangeOfNextStart(lengths.data(), 0, next, latest).Known);
    EXPECT_EQ(NextStartHalfWidth(lengths.data(), 1), -1);
    EXPECT_EQ(NextStartHalfWidth(SumsOf({28})), -1);
}

TEST(NextStartRangeTest, BeginsNoEarlierThanFifteenDaysAfterTheLatestStart) {
    // Mean 23, half-width 14: nine days after the latest start would be no cycle a tag
    // makes, so the range begins on its 15th day and ends where it did.
    const std::vector<Int16> lengths = {16, 30, 18, 28};
    const CalendarDate latest{1, 3, 2027};
    const CalendarDate next = AddDays(latest, 23);
    for (const NextStartRange& range :
         {RangeOfNextStart(lengths.data(), 4, next, latest), RangeOfNextStart(SumsOf(lengths), next, latest)}) {
        ASSERT_TRUE(range.Known);
        EXPECT_EQ(range.HalfWidth, 14);
        EXPECT_EQ(IsoDate(range.From), "2027-03-16");
        EXPECT_EQ(range.EarlyDays, 8);
        EXPECT_EQ(IsoDate(range.To), "2027-04-07");
    }
}

TEST(OverdueDaysTest, CountsOnlyAfterTheExpectedDay) {
    const CalendarDate expected{13, 1, 2027};
    const CalendarDate latest{16, 12, 2026};
    struct Case {
        CalendarDate today;
        long overdue;
    };
    const Case cases[] = {
        {{12, 1, 2027}, 0}, {{13, 1, 2027}, 0}, {{14, 1, 2027}, 1}, {{25, 1, 2027}, 12}, {{3, 2, 2027}, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(IsoDate(c.today));
        EXPECT_EQ(OverdueDays(expected, latest, c.today), c.overdue);
    }
    // A start tagged on or after the expected day ends the wait.
    EXPECT_EQ(OverdueDays(expected, CalendarDate{13, 1, 2027}, CalendarDate{25, 1, 2027}), 0);
}

TEST(LateDaysTest, CountsOnlyAfterTheRangesLastDay) {
    // Four cycles of 28 days: expected Monday 18 January, 90 % range 15 to 21 January.
    const std::vector<Int16> lengths = {28, 28, 28, 28};
    const CalendarDate latest{21, 12, 2026};
    const CalendarDate expected{18, 1, 2027};
    const NextStartRange range = RangeOfNextStart(lengths.data(), 4, expected, latest);
    ASSERT_EQ(DaySpan(range.From, range.To), "15 to 21 January 2027");
    struct Case {
        CalendarDate today;
        long overdue, late;
    };
    const Case cases[] = {
        {{18, 1, 2027}, 0, 0}, {{19, 1, 2027}, 1, 0}, {{21, 1, 2027}, 3, 0},
        {{22, 1, 2027}, 4, 1}, {{9, 2, 2027}, 22, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(IsoDate(c.today));
        EXPECT_EQ(OverdueDays(expected, latest, c.today), c.overdue);
        EXPECT_EQ(LateDays(range, latest, c.today), c.late);
    }
    // A start tagged since ends the wait; without a range nothing is late.
    EXPECT_EQ(LateDays(range, CalendarDate{25, 1, 2027}, CalendarDate{9, 2, 2027}), 0);
    EXPECT_EQ(LateDays(NextStartRange(), latest, CalendarDate{9, 2, 2027}), 0);
}
}  // namespace
