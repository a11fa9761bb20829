/*
 * Checks CQirPolyFit::Fit against an independent least-squares solver and against cases worked by
 * hand. RunFit fills every output slot with a marker value before the fit, so a test can tell
 * which outputs Fit wrote and which it left alone. Randomised runs over several degrees compare
 * the coefficients, fitted values, residuals (fitted minus measured) and percentages of a full
 * scale of 1000. Further cases cover rejected input that must leave the outputs untouched, and
 * singular systems that are flagged while still returning finite values.
 */
#include "analysis/unreferenced/QirPolyFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

using trelvo::CQirPolyFit;

namespace {

using Vec = std::vector<double>;

// Least squares straight from the Vandermonde matrix by Householder QR in long
// double: no normal equations, no Gauss-Jordan.
Vec LeastSquaresQr(const Vec& x, const Vec& y, int degree) {
    // Each row of the design matrix holds x_i^0 through x_i^degree, in c = degree + 1 columns.
    const int n = static_cast<int>(x.size()), c = degree + 1;
    std::vector<std::vector<long double>> a(n, std::vector<long double>(c));
    std::vector<long double> b(y.begin(), y.end());
    for (int i = 0; i < n; ++i) {
        long double p = 1;
        for (int k = 0; k < c; ++k, p *= x[i])
            a[i][k] = p;
    }
    // Each Householder step reflects rows k..n-1 so that column k is zero below the diagonal. The
    // reflection is applied to the remaining columns and to b alike. alpha takes the sign opposite
    // to a[k][k], so v[k] never cancels.
    for (int k = 0; k < c; ++k) {
        long double norm = 0;
        for (int i = k; i < n; ++i)
            norm += a[i][k] * a[i][k];
        norm = std::sqrt(norm);
        const long double alpha = a[k][k] > 0 ? -norm : norm;
        std::vector<long double> v(n, 0);
        for (int i = k; i < n; ++i)
            v[i] = a[i][k];
        v[k] -= alpha;
        long double vv = 0;
        for (int i = k; i < n; ++i)
            vv += v[i] * v[i];
        // A column that is already zero below row k needs no reflection.
        if (vv == 0) continue;
        for (int j = k; j < c; ++j) {
            long double d = 0;
            for (int i = k; i < n; ++i)
                d += v[i] * a[i][j];
            for (int i = k; i < n; ++i)
                a[i][j] -= 2 * d / vv * v[i];
        }
        long double d = 0;
        for (int i = k; i < n; ++i)
            d += v[i] * b[i];
        for (int i = k; i < n; ++i)
            b[i] -= 2 * d / vv * v[i];
    }
    Vec coef(c);
    // Back substitution on the upper triangle. Because the reflections are orthogonal, this gives
    // the least-squares solution, provided n >= c and no diagonal entry is zero.
    for (int k = c - 1; k >= 0; --k) {
        long double s = b[k];
        for (int j = k + 1; j < c; ++j)
            s -= a[k][j] * coef[j];
        coef[k] = static_cast<double>(s / a[k][k]);
    }
    return coef;
}

struct Result {
    Vec coef, fitted, residuals, percent;
    bool singular = false;
};

// At least one coefficient slot is allocated even for a negative degree. y must be at least as
// long as x, because n is taken from x.
Result RunFit(const Vec& x, const Vec& y, int degree, double fill = 777.0) {
    const int n = static_cast<int>(x.size());
    Result r;
    r.coef.assign(std::max(degree + 1, 1), fill);
    r.fitted.assign(n, fill);
    r.residuals.assign(n, fill);
    r.percent.assign(n, fill);
    CQirPolyFit fit;
    fit.Fit(x.data(), y.data(), n, degree, r.coef.data(), r.fitted.data(), r.residuals.data(),
            r.percent.data(), &r.singular);
    return r;
}

} // namespace

// The fixed seed makes the data repeatable. x is spread evenly over [-1, 1] with a small jitter,
// and y is a cubic plus noise, so degrees below 3 are true approximations. The smallest n used,
// degree + 2, is the fewest points Fit accepts.
TEST(QirPolyFit, AgreesWithLeastSquaresByQr) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int degree = 0; degree <= 5; ++degree) {
        for (int n : {degree + 2, degree + 5, 40}) {
            SCOPED_TRACE("degree " + std::to_string(degree) + " n " + std::to_string(n));
            Vec x(n), y(n);
            for (int i = 0; i < n; ++i) {
                x[i] = -1.0 + 2.0 * i / (n - 1) + 0.01 * unit(rng);
                y[i] = 3 - 2 * x[i] + 0.5 * x[i] * x[i] * x[i] + 0.1 * unit(rng);
            }
            const Vec expected = LeastSquaresQr(x, y, degree);
            const Result r = RunFit(x, y, degree);
            EXPECT_FALSE(r.singular);
            for (int k = 0; k <= degree; ++k)
                EXPECT_NEAR(r.coef[k], expected[k], 1e-8) << k;
            for (int i = 0; i < n; ++i) {
                double f = 0, p = 1;
                for (int k = 0; k <= degree; ++k, p *= x[i])
                    f += expected[k] * p;
                EXPECT_NEAR(r.fitted[i], f, 1e-8);
                // Residuals are fitted minus measured, and the percentage is of a full scale of
                // 1000.
                EXPECT_DOUBLE_EQ(r.residuals[i], r.fitted[i] - y[i]);
                EXPECT_DOUBLE_EQ(r.percent[i], r.residuals[i] / 1000.0 * 100);
            }
        }
    }
}

TEST(QirPolyFit, SmallCasesByHand) {
    // A straight line through its points.
    Result r = RunFit({0, 1, 2}, {1, 3, 5}, 1);
    EXPECT_FALSE(r.singular);
    EXPECT_NEAR(r.coef[0], 1, 1e-12);
    EXPECT_NEAR(r.coef[1], 2, 1e-12);
    for (double e : r.residuals)
        EXPECT_NEAR(e, 0, 1e-12);

    // Degree 0: the mean, percentages of the full scale 1000.
    r = RunFit({1, 2, 3, 4}, {10, 20, 30, 60}, 0);
    EXPECT_FALSE(r.singular);
    EXPECT_DOUBLE_EQ(r.coef[0], 30);
    EXPECT_DOUBLE_EQ(r.percent[0], (30 - 10) / 10.0);
    EXPECT_DOUBLE_EQ(r.percent[3], (30 - 60) / 10.0);
    // A residual of 5 is 0.5 %.
    r = RunFit({0, 1}, {-5, 5}, 0);
    EXPECT_DOUBLE_EQ(r.residuals[0], 5);
    EXPECT_DOUBLE_EQ(r.percent[0], 0.5);
}

// Each case has n <= degree + 1, no points or a negative degree. All must set the flag and leave
// every 777 in place.
TEST(QirPolyFit, TooFewPointsOrNoDegreeTouchNothing) {
    struct Case {
        Vec x;
        int degree;
    };
    const Case cases[] = {
        {{0, 1, 2}, 2},                            // degree + 1 must be smaller than n
        {{0, 1, 2}, 5},  {{}, 0}, {{0, 1, 2}, -1}, // no design matrix
        {{0, 1, 2}, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degree);
        const Result r = RunFit(c.x, Vec(c.x.size(), 1.0), c.degree);
        EXPECT_TRUE(r.singular);
        for (double v : r.coef)
            EXPECT_EQ(v, 777.0);
        for (const Vec* v : {&r.fitted, &r.residuals, &r.percent})
            for (double e : *v)
                EXPECT_EQ(e, 777.0);
    }
}

TEST(QirPolyFit, SingularSystemsAreFlaggedWithFiniteResults) {
    // Every x the same: the slope cannot be told; the fit is the mean, flagged.
    Result r = RunFit({2, 2, 2, 2}, {1, 2, 3, 6}, 1);
    EXPECT_TRUE(r.singular);
    for (double v : r.coef)
        EXPECT_TRUE(std::isfinite(v));
    for (double f : r.fitted)
        EXPECT_NEAR(f, 3, 1e-12);

    // Degree 3 on two distinct x values: rank 2 of 4.
    r = RunFit({0, 0, 0, 1, 1, 1}, {1, 1, 1, 4, 4, 4}, 3);
    EXPECT_TRUE(r.singular);
    for (double v : r.coef)
        EXPECT_TRUE(std::isfinite(v));
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(r.fitted[i], i < 3 ? 1 : 4, 1e-9);

    // Tiny x: the determinant of the normal matrix is below 1e-7 although the
    // system is solved.
    Vec x, y;
    for (int i = 0; i < 10; ++i) {
        x.push_back(1e-3 * i);
        y.push_back(2 + 3e3 * 1e-3 * i);
    }
    r = RunFit(x, y, 2);
    EXPECT_TRUE(r.singular);
    EXPECT_NEAR(r.coef[0], 2, 1e-6);
    EXPECT_NEAR(r.coef[1], 3e3, 1e-3);

    // Values that are not numbers give no pivot: flagged, never a crash.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    r = RunFit({0, nan, 2, 3}, {1, 2, 3, 4}, 1);
    EXPECT_TRUE(r.singular);
    // A NaN in y only is not asserted to set the flag; the check is only that NaN reaches the
    // coefficients.
    r = RunFit({0, 1, 2, 3}, {1, nan, 3, 4}, 1);
    EXPECT_TRUE(std::isnan(r.coef[0])); // a value that is not a number reaches the result
}
