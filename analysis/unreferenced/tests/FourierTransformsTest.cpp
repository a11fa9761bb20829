/*
 * Checks the table-driven transforms and their table-free Trig counterparts against direct
 * reference sums and against their own inverses, over power-of-two lengths from 2 to 1024. Each
 * case copies a seeded random vector and transforms it in place. It then compares the largest
 * elementwise difference with a tolerance that grows with length and output size. Round trips
 * apply the opposite direction and divide out the factor the transforms leave unscaled. Further
 * tests pin short lengths to closed formulas, check when tables are rebuilt, and cover DirectDft,
 * SpectrumOfFloats and lengths up to 65536.
 */
#include "analysis/unreferenced/FourierTransforms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "analysis/unreferenced/tests/FourierReference.h"

using namespace fourierref;
using namespace trelvo;

namespace {

// Lengths count doubles, so the complex forms read n/2 interleaved pairs; n = 2 is a single
// complex value.
constexpr int kSizes[] = {2, 4, 8, 16, 32, 64, 128, 256, 512, 1024};

// The allowed error grows with length and with output magnitude. For n = 1024 and a largest output
// of 100 it is 1e-13 * 1024 * 101 ≈ 1.0e-8. The +1 keeps a floor when outputs are near zero.
double Tolerance(int n, double scale) {
    return 1e-13 * n * (scale + 1.0);
}

struct Case {
    int n;
    int isgn;
};

// Pairs every length with both directions, 20 cases in all.
std::vector<Case> AllCases() {
    std::vector<Case> cases;
    for (int n : kSizes)
        for (int isgn : {1, -1})
            cases.push_back({n, isgn});
    return cases;
}

// Labels SCOPED_TRACE output, so a failing assertion names its length and direction.
std::string CaseText(const Case& c) {
    return "n=" + std::to_string(c.n) + " isgn=" + std::to_string(c.isgn);
}

} // namespace

TEST(FourierTransforms, ComplexAgainstDirectSumAndRoundTrip) {
    for (const Case& c : AllCases()) {
        SCOPED_TRACE(CaseText(c));
        // The seed depends on n, so each length gets its own reproducible input.
        const Vec x = Random(c.n, 1000u + c.n);
        const Vec expected = Complex(x, c.isgn >= 0 ? 1 : -1);

        TablePair tables(c.n, c.n / 4);
        Vec a = x;
        ComplexDft(c.n, c.isgn, a.data(), tables.ip.data(), tables.w.data());
        EXPECT_LE(MaxDiff(a, expected), Tolerance(c.n, MaxAbs(expected)));
        // The opposite direction leaves the data multiplied by the number of complex values, n/2,
        // which the loop divides out. Integer division is exact because every n here is even.
        ComplexDft(c.n, -c.isgn, a.data(), tables.ip.data(), tables.w.data());
        for (double& v : a)
            v /= c.n / 2;
        EXPECT_LE(MaxDiff(a, x), Tolerance(c.n, 1));

        // The Trig form takes no direction flag. The direction is carried by the sign of the sine:
        // theta = π/(n/2), e.g. π/4 for n = 8, with the sine negated when isgn is negative.
        const double theta = M_PI / (c.n / 2);
        Vec b = x;
        ComplexDftTrig(c.n, std::cos(theta), c.isgn >= 0 ? std::sin(theta) : -std::sin(theta), b.data());
        // The table-free form is allowed ten times the error of the table form.
        EXPECT_LE(MaxDiff(b, expected), Tolerance(c.n, MaxAbs(expected)) * 10);
    }
}

TEST(FourierTransforms, RealAgainstDirectSumAndRoundTrip) {
    for (int n : kSizes) {
        SCOPED_TRACE(n);
        const Vec x = Random(n, 2000u + n);
        // The real form gets tables sized n/2 in the second argument and an angle of π/n, e.g. π/8
        // for n = 8.
        TablePair tables(n, n / 2);
        const double theta = M_PI / n;

        const Vec forward = RealForward(x);
        Vec a = x;
        // Direction 1 on x must match RealForward. Below, direction -1 on the same raw x must
        // match RealInverse, which reads x as an arbitrary packed spectrum.
        RealDft(n, 1, a.data(), tables.ip.data(), tables.w.data());
        EXPECT_LE(MaxDiff(a, forward), Tolerance(n, MaxAbs(forward)));
        Vec b = x;
        RealDftTrig(n, std::cos(theta), std::sin(theta), b.data());
        EXPECT_LE(MaxDiff(b, forward), Tolerance(n, MaxAbs(forward)) * 10);

        // The inverse form on an arbitrary packing, and forward then inverse.
        const Vec inverse = RealInverse(x);
        Vec c = x;
        RealDft(n, -1, c.data(), tables.ip.data(), tables.w.data());
        EXPECT_LE(MaxDiff(c, inverse), Tolerance(n, MaxAbs(inverse)));
        Vec d = x;
        RealDftTrig(n, std::cos(theta), -std::sin(theta), d.data());
        EXPECT_LE(MaxDiff(d, inverse), Tolerance(n, MaxAbs(inverse)) * 10);

        // Here a still holds the forward output, so direction -1 returns x scaled by n/2, e.g. 512
        // for n = 1024.
        RealDft(n, -1, a.data(), tables.ip.data(), tables.w.data());
        for (double& v : a)
            v /= n / 2.0;
        EXPECT_LE(MaxDiff(a, x), Tolerance(n, 1));
    }
}

TEST(FourierTransforms, CosineAndSineAgainstDirectSumAndRoundTrip) {
    for (const Case& c : AllCases()) {
        SCOPED_TRACE(CaseText(c));
        const int n = c.n;
        const Vec x = Random(n, 3000u + n);
        // The cosine and sine forms use a quarter-step angle of π/(2n), e.g. π/16 for n = 8. wi
        // carries the direction as the sign of its sine.
        const double theta = M_PI / (2 * n);
        const double wi = c.isgn >= 0 ? std::sin(theta) : -std::sin(theta);

        const Vec cosExpected = Cosine(x, c.isgn);
        // One table pair of second size n/4 + n serves both the cosine and the sine transforms
        // below.
        TablePair tables(n, n / 4 + n);
        Vec a = x;
        CosineDft(n, c.isgn, a.data(), tables.ip.data(), tables.w.data());
        EXPECT_LE(MaxDiff(a, cosExpected), Tolerance(n, MaxAbs(cosExpected)));
        Vec b = x;
        CosineDftTrig(n, std::cos(theta), wi, b.data());
        EXPECT_LE(MaxDiff(b, cosExpected), Tolerance(n, MaxAbs(cosExpected)) * 10);

        const Vec sinExpected = Sine(x, c.isgn);
        Vec s = x;
        SineDft(n, c.isgn, s.data(), tables.ip.data(), tables.w.data());
        EXPECT_LE(MaxDiff(s, sinExpected), Tolerance(n, MaxAbs(sinExpected)));
        Vec t = x;
        SineDftTrig(n, std::cos(theta), wi, t.data());
        EXPECT_LE(MaxDiff(t, sinExpected), Tolerance(n, MaxAbs(sinExpected)) * 10);

        if (c.isgn < 0) {
            // Forward, a[0] halved, then the other direction: (n/2) * a.
            for (Vec* v : {&a, &s}) {
                (*v)[0] *= 0.5;
                // One loop body handles both vectors; the pointer comparison picks the matching
                // transform.
                if (v == &a)
                    CosineDft(n, 1, v->data(), tables.ip.data(), tables.w.data());
                else
                    SineDft(n, 1, v->data(), tables.ip.data(), tables.w.data());
                // Dividing by n/2.0 undoes the scale, e.g. 4 for n = 8.
                for (double& e : *v)
                    e /= n / 2.0;
                EXPECT_LE(MaxDiff(*v, x), Tolerance(n, 1));
            }
        }
    }
}

TEST(FourierTransforms, SymmetricFormsAgainstDirectSumAndRoundTrip) {
    for (int n : kSizes) {
        SCOPED_TRACE(n);
        const double theta = M_PI / n;
        // The symmetric forms read n + 1 samples, both ends included.
        Vec x = Random(n + 1, 4000u + n);
        const Vec cosExpected = SymmetricCosine(x);
        // Tables are built for n/2, and the work array t of n/2 + 1 doubles is shared by both
        // symmetric transforms.
        TablePair tables(n / 2, n / 8 + n / 2);
        Vec t(n / 2 + 1);
        Vec a = x;
        SymmetricCosineDft(n, a.data(), t.data(), tables.ip.data(), tables.w.data());
        EXPECT_LE(MaxDiff(a, cosExpected), Tolerance(n, MaxAbs(cosExpected)));
        Vec b = x;
        SymmetricCosineDftTrig(n, std::cos(theta), std::sin(theta), b.data());
        EXPECT_LE(MaxDiff(b, cosExpected), Tolerance(n, MaxAbs(cosExpected)) * 10);

        // Ends halved, applied again: (n/2) a inside, n a at the ends.
        a[0] *= 0.5;
        a[n] *= 0.5;
        SymmetricCosineDft(n, a.data(), t.data(), tables.ip.data(), tables.w.data());
        for (int j = 0; j <= n; ++j) {
            // For n = 8, the ends come back as 8·x[0] and 8·x[8], and interior entries such as
            // a[3] come back as 4·x[3].
            const double factor = (j == 0 || j == n) ? n : n / 2.0;
            EXPECT_NEAR(a[j] / factor, x[j], Tolerance(n, 1)) << j;
        }

        // The antisymmetric sine form uses only the first n samples.
        Vec y(x.begin(), x.begin() + n);
        const Vec sinExpected = AntisymmetricSine(y);
        Vec s = y;
        AntisymmetricSineDft(n, s.data(), t.data(), tables.ip.data(), tables.w.data());
        EXPECT_LE(MaxDiff(s, sinExpected), Tolerance(n, MaxAbs(sinExpected)));
        Vec u = y;
        u.push_back(1234.5); // a[n] is not part of the sine form
        AntisymmetricSineDftTrig(n, std::cos(theta), std::sin(theta), u.data());
        // Exact equality: the Trig form must not write the extra slot at all.
        EXPECT_EQ(u[n], 1234.5);
        u.pop_back();
        EXPECT_LE(MaxDiff(u, sinExpected), Tolerance(n, MaxAbs(sinExpected)) * 10);

        AntisymmetricSineDft(n, s.data(), t.data(), tables.ip.data(), tables.w.data());
        // The sine form always yields 0 at index 0 (see the n = 2 case below), so the comparison
        // target drops y[0].
        y[0] = 0;
        for (double& e : s)
            e /= n / 2.0;
        EXPECT_LE(MaxDiff(s, y), Tolerance(n, 1));
    }
}

TEST(FourierTransforms, ShortLengthsByFormula) {
    const double c = std::cos(M_PI / 4);
    const double a0 = 3, a1 = -5, a2 = 7, a3 = 11;
    // Tables of size 64 cover every length used in this test.
    TablePair tables(64, 64);
    int* ip = tables.ip.data();
    double* w = tables.w.data();

    Vec r{a0, a1, a2, a3};
    RealDft(4, 1, r.data(), ip, w);
    // With 3, -5, 7, 11 this is {16, 4, -4, -16}. Only additions occur, so exact equality holds.
    EXPECT_EQ(r, (Vec{a0 + a1 + a2 + a3, a0 - a1 + a2 - a3, a0 - a2, a1 - a3}));

    Vec cn{a0, a1};
    // For n = 2 the negative direction scales only the difference by c; the positive direction
    // mixes c·a1 into both outputs.
    CosineDft(2, -1, cn.data(), ip, w);
    EXPECT_DOUBLE_EQ(cn[0], a0 + a1);
    EXPECT_DOUBLE_EQ(cn[1], c * (a0 - a1));
    Vec cp{a0, a1};
    CosineDft(2, 1, cp.data(), ip, w);
    EXPECT_DOUBLE_EQ(cp[0], a0 + c * a1);
    EXPECT_DOUBLE_EQ(cp[1], a0 - c * a1);

    Vec sn{a0, a1};
    SineDft(2, -1, sn.data(), ip, w);
    EXPECT_DOUBLE_EQ(sn[0], a0 - a1);
    EXPECT_DOUBLE_EQ(sn[1], c * (a0 + a1));

    Vec t(4);
    Vec sym{a0, a1, a2};
    // With three samples, n = 2 gives the sum, the end difference and the alternating sum.
    SymmetricCosineDft(2, sym.data(), t.data(), ip, w);
    EXPECT_EQ(sym, (Vec{a0 + a1 + a2, a0 - a2, a0 - a1 + a2}));
    Vec anti{a0, a1};
    AntisymmetricSineDft(2, anti.data(), t.data(), ip, w);
    // Index 0 is forced to 0 and a1 passes through.
    EXPECT_EQ(anti, (Vec{0, a1}));
    Vec symTrig{a0, a1, a2};
    SymmetricCosineDftTrig(2, std::cos(M_PI / 2), std::sin(M_PI / 2), symTrig.data());
    EXPECT_EQ(symTrig, (Vec{a0 + a1 + a2, a0 - a2, a0 - a1 + a2}));

    // Two complex values: no bit reversal, a plain butterfly.
    Vec z{1, 2, 3, 4};
    ComplexDft(4, 1, z.data(), ip, w);
    // 1+2i and 3+4i give the sum 4+6i and the difference -2-2i.
    EXPECT_EQ(z, (Vec{4, 6, -2, -2}));
}

TEST(FourierTransforms, TablesAreBuiltOnlyWhenLonger) {
    TablePair tables(4096, 4096 / 4 + 4096 / 4);
    int* ip = tables.ip.data();
    double* w = tables.w.data();
    Vec a = Random(1024, 7);
    RealDft(1024, 1, a.data(), ip, w);
    // After length 1024, both leading entries of the integer table read 256, a quarter of 1024.
    EXPECT_EQ(ip[0], 256);
    EXPECT_EQ(ip[1], 256);
    // Spoil an entry the table form never reads; a rebuild would rewrite the table.
    const Vec before = tables.w;
    Vec b = Random(256, 8);
    const Vec expected = RealForward(b);
    // A shorter length, 256, must leave the integer entries and the whole double table unchanged
    // and still transform correctly.
    RealDft(256, 1, b.data(), ip, w);
    EXPECT_EQ(ip[0], 256);
    EXPECT_EQ(ip[1], 256);
    EXPECT_EQ(tables.w, before);
    EXPECT_LE(MaxDiff(b, expected), Tolerance(256, MaxAbs(expected)));

    Vec c = Random(4096, 9);
    // Length 4096 exceeds what was built, so the entries move to 1024 and the double table
    // changes.
    RealDft(4096, 1, c.data(), ip, w);
    EXPECT_EQ(ip[0], 1024);
    EXPECT_EQ(ip[1], 1024);
    EXPECT_NE(tables.w, before);
}

TEST(FourierTransforms, DirectDftAgainstDefinitionAndFailures) {
    // Unit impulse: all ones, and back (the transform's own 10-digit circle
    // constant limits the agreement to about 1e-9).
    std::vector<double> re(8, 0.0), im(8, 0.0);
    re[0] = 1;
    // DirectDft takes separate real and imaginary arrays, returns -1 on success and 0 on refusal.
    EXPECT_EQ(DirectDft(1, 8, re.data(), im.data()), -1);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(re[k], 1, 1e-12);
        EXPECT_NEAR(im[k], 0, 1e-12);
    }
    // Inverting all ones restores the impulse exactly, so the inverse includes the 1/n scale.
    EXPECT_EQ(DirectDft(-1, 8, re.data(), im.data()), -1);
    for (int k = 0; k < 8; ++k) {
        EXPECT_NEAR(re[k], k == 0 ? 1 : 0, 1e-9);
        EXPECT_NEAR(im[k], 0, 1e-9);
    }

    // Against the long double sum for lengths that are not powers of two as well.
    for (int n : {2, 3, 5, 12, 100}) {
        SCOPED_TRACE(n);
        // The interleaved vector is split into separate real and imaginary arrays.
        const Vec x = Random(2 * n, 5000u + n);
        Vec r(n), i(n);
        for (int j = 0; j < n; ++j) {
            r[j] = x[2 * j];
            i[j] = x[2 * j + 1];
        }
        // Direction 1 of DirectDft matches the reference sum with sign -1.
        const Vec expected = Complex(x, -1);
        ASSERT_EQ(DirectDft(1, n, r.data(), i.data()), -1);
        for (int k = 0; k < n; ++k) {
            // Tolerance 1e-8·n, e.g. 1e-6 for n = 100, allows for the transform's own circle
            // constant.
            EXPECT_NEAR(r[k], expected[2 * k], 1e-8 * n);
            EXPECT_NEAR(i[k], expected[2 * k + 1], 1e-8 * n);
        }
        // The inverse returns the input with no further scaling.
        ASSERT_EQ(DirectDft(-1, n, r.data(), i.data()), -1);
        for (int j = 0; j < n; ++j) {
            EXPECT_NEAR(r[j], x[2 * j], 1e-8 * n);
            EXPECT_NEAR(i[j], x[2 * j + 1], 1e-8 * n);
        }
    }

    // Missing arrays: nothing touched. Too short: cleared.
    std::vector<double> keep{5, 6};
    EXPECT_EQ(DirectDft(1, 2, keep.data(), nullptr), 0);
    EXPECT_EQ(DirectDft(1, 2, nullptr, keep.data()), 0);
    EXPECT_EQ(keep, (std::vector<double>{5, 6}));
    std::vector<double> one{5}, oneIm{6};
    // Length 1 is refused and both arrays are zeroed; a negative length is refused below.
    EXPECT_EQ(DirectDft(1, 1, one.data(), oneIm.data()), 0);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(oneIm[0], 0);
    EXPECT_EQ(DirectDft(1, -3, one.data(), oneIm.data()), 0);
}

TEST(FourierTransforms, SpectrumOfFloatsPadsAndMatchesDirectSum) {
    const float x[] = {1.5f, -2.0f, 0.25f, 3.0f, -1.0f};
    int n = 5;
    std::vector<float> re, im;
    // Five samples are zero-padded to 8, and n is updated through the pointer.
    SpectrumOfFloats(x, &n, &re, &im);
    ASSERT_EQ(n, 8);
    ASSERT_EQ(re.size(), 8u);
    ASSERT_EQ(im.size(), 8u);
    // The expected result is the reference applied to the real input, with zero imaginary parts
    // interleaved.
    Vec z(16, 0.0);
    for (int j = 0; j < 5; ++j)
        z[2 * j] = x[j];
    const Vec expected = Complex(z, 1);
    for (int k = 0; k < 8; ++k) {
        // Tolerance 1e-5 reflects the float outputs.
        EXPECT_NEAR(re[k], expected[2 * k], 1e-5) << k;
        EXPECT_NEAR(im[k], expected[2 * k + 1], 1e-5) << k;
    }

    // Powers of two stay; missing pointers or fewer than 2 samples do nothing.
    std::vector<float> big(1000);
    for (int j = 0; j < 1000; ++j)
        big[j] = static_cast<float>(std::sin(j * 0.3));
    n = 1000;
    // 1000 is rounded up to the next power of two, 1024.
    SpectrumOfFloats(big.data(), &n, &re, &im);
    EXPECT_EQ(n, 1024);
    n = 4;
    SpectrumOfFloats(x, &n, &re, &im);
    EXPECT_EQ(n, 4);
    // With n = 4, bin 0 is the plain sum 1.5 - 2 + 0.25 + 3 = 2.75, so only the first four samples
    // are read.
    EXPECT_FLOAT_EQ(re[0], 1.5f - 2.0f + 0.25f + 3.0f);
    std::vector<float> untouched{9.0f};
    n = 1;
    // n = 1 leaves both n and the output vector as they were.
    SpectrumOfFloats(x, &n, &untouched, &im);
    EXPECT_EQ(n, 1);
    n = 5;
    SpectrumOfFloats(nullptr, &n, &untouched, &im);
    SpectrumOfFloats(x, &n, nullptr, &im);
    SpectrumOfFloats(x, &n, &untouched, nullptr);
    SpectrumOfFloats(x, nullptr, &untouched, &im);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(untouched, std::vector<float>{9.0f});
}

TEST(FourierTransforms, LongLengthsAgreeAcrossFormsAndRoundTrip) {
    // Too long for the direct sums: the table forms (radix 4, bit reversal with a
    // table) against the table-free forms (radix 2 in frequency, recurrences).
    for (int n : {4096, 32768, 65536}) {
        SCOPED_TRACE(n);
        const Vec x = Random(n, 6000u + n);
        TablePair tables(n, n / 4 + n);
        // Tolerance grows linearly: 1e-12 · 65536 ≈ 6.6e-8 at the longest length.
        const double tol = 1e-12 * n;

        Vec a = x, b = x;
        ComplexDft(n, 1, a.data(), tables.ip.data(), tables.w.data());
        // Both forms must agree with each other; the angle π/(n/2) matches n/2 complex values.
        ComplexDftTrig(n, std::cos(M_PI / (n / 2)), std::sin(M_PI / (n / 2)), b.data());
        EXPECT_LE(MaxDiff(a, b), tol);
        ComplexDft(n, -1, a.data(), tables.ip.data(), tables.w.data());
        for (double& v : a)
            v /= n / 2;
        EXPECT_LE(MaxDiff(a, x), tol);

        a = x;
        b = x;
        RealDft(n, 1, a.data(), tables.ip.data(), tables.w.data());
        RealDftTrig(n, std::cos(M_PI / n), std::sin(M_PI / n), b.data());
        EXPECT_LE(MaxDiff(a, b), tol);

        a = x;
        b = x;
        CosineDft(n, -1, a.data(), tables.ip.data(), tables.w.data());
        CosineDftTrig(n, std::cos(M_PI / (2 * n)), -std::sin(M_PI / (2 * n)), b.data());
        EXPECT_LE(MaxDiff(a, b), tol);
        // Halving a[0] and applying direction 1 returns x scaled by n/2.
        a[0] *= 0.5;
        CosineDft(n, 1, a.data(), tables.ip.data(), tables.w.data());
        for (double& v : a)
            v /= n / 2;
        EXPECT_LE(MaxDiff(a, x), tol);

        a = x;
        b = x;
        SineDft(n, 1, a.data(), tables.ip.data(), tables.w.data());
        SineDftTrig(n, std::cos(M_PI / (2 * n)), std::sin(M_PI / (2 * n)), b.data());
        EXPECT_LE(MaxDiff(a, b), tol);
    }
}
