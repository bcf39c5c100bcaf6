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
    {0.95, 12, 1.782288}, {0.95, 15, 1.753050}, {0.95, 20, 1.724718}, {0.95, 25, 1.708141}, {0.95, 30, 1.697261},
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

// The half-width as the test computes it from the lengths: the sample standard
// deviation, the table's t and the widening for one new cycle, rounded half up.
int ExpectedHalfWidth(const std::vector<Int16>& lengths) {
    double n = static_cast<double>(lengths.size());
    double mean = 0.0;
    for (Int16 length : lengths) mean += length / n;
    double squares = 0.0;
    for (Int16 length : lengths) squares += (length - mean) * (length - mean);
    double s = std::sqrt(squares / (n - 1.0));
    return static_cast<int>(std::floor(TableT95(static_cast<int>(n) - 1) * s * std::sqrt(1.0 + 1.0 / n) + 0.5));
}

TEST(NextStartRangeTest, HalfWidthOverSetsOfCycles) {
    struct Case {
        std::vector<Int16> lengths;
        int halfWidth;  // by hand; checked against the computation above as well
    };
    const Case cases[] = {
        {{27, 29, 31, 26, 30}, 5},  // s 2.07, t 2.132, widened by 1.095: 4.84
        {{28, 28, 28, 28}, 0},      // no spread at all
        {{28, 30}, 11},             // two cycles: t(0.95, 1) = 6.31, s 1.41, x 1.22: 10.94
        {{28, 29}, 5},              // 6.31 x 0.707 x 1.22 = 5.47
        {{26, 27, 28, 29, 30, 31, 32, 26, 27, 28, 29}, 4},
        {{21, 35, 28, 40, 19, 33}, 18},
        {{29, 29, 29, 29, 29, 29, 29, 29, 29, 30}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lengths.size() << " cycles from " << c.lengths.front());
        const Int16 count = static_cast<Int16>(c.lengths.size());
        EXPECT_EQ(NextStartHalfWidth(c.lengths.data(), count), ExpectedHalfWidth(c.lengths));
        EXPECT_EQ(NextStartHalfWidth(c.lengths.data(), count), c.halfWidth);
    }
}

TEST(NextStartRangeTest, RunsAroundTheNextStartAndNeedsTwoCycles) {
    const std::vector<Int16> lengths = {27, 29, 31, 26, 30};
    const CalendarDate next{8, 4, 2024};
    NextStartRange range = RangeOfNextStart(lengths.data(), 5, next);
    ASSERT_TRUE(range.Known);
    EXPECT_EQ(range.HalfWidth, 5);
    EXPECT_EQ(IsoDate(range.From), "2024-04-03");
    EXPECT_EQ(IsoDate(range.To), "2024-04-13");

    EXPECT_FALSE(RangeOfNextStart(lengths.data(), 1, next).Known);
    EXPECT_FALSE(RangeOfNextStart(lengths.data(), 0, next).Known);
    EXPECT_EQ(NextStartHalfWidth(lengths.data(), 1), -1);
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
}  // namespace
