/*
 * Checks the two-dimensional transforms against the direct sums of FourierReference for every
 * shape in kShapes. Each transform runs in its row-pointer form and its ByColumns form with
 * separate table pairs; both results are compared with the reference, then inverted and rescaled
 * back to the input. Blocks are row-major doubles with one pointer per row, the form the
 * transforms take. The complex and real references are full 2-D sums, while the cosine and sine
 * references apply the 1-D sums through Separable. A 4x4 corner case and the 8x8 and 16x16 block
 * cosines add checks with hand-worked values.
 */
#include "analysis/unreferenced/FourierTransforms2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "analysis/unreferenced/tests/FourierReference.h"

using namespace fourierref;
using namespace trelvo;

namespace {

// A rows x cols block with row pointers, as the transforms take it.
struct Block {
    // ptr[i] points at the start of row i in data, so the transforms see the rows*cols doubles as
    // an array of rows.
    Block(int r, int c) : rows(r), cols(c), data(static_cast<std::size_t>(r) * c, 0.0), ptr(r) {
        for (int i = 0; i < r; ++i)
            ptr[i] = &data[static_cast<std::size_t>(i) * c];
    }
    static Block Random(int r, int c, unsigned seed) {
        Block b(r, c);
        b.data = fourierref::Random(r * c, seed);
        return b;
    }
    Block Copy() const {
        Block b(rows, cols);
        b.data = data;
        return b;
    }
    double& at(int i, int j) { return data[static_cast<std::size_t>(i) * cols + j]; }
    double at(int i, int j) const { return data[static_cast<std::size_t>(i) * cols + j]; }
    int rows, cols;
    Vec data;
    std::vector<double*> ptr;
};

// A one-dimensional reference along every row, then down every column.
Block Separable(const Block& in, const std::function<Vec(const Vec&)>& f) {
    Block out = in.Copy();
    // Rows are transformed first, then the columns of the row results; for a separable transform
    // the order does not change the result.
    for (int i = 0; i < in.rows; ++i) {
        const Vec row = f(Vec(in.data.begin() + static_cast<std::ptrdiff_t>(i) * in.cols,
                              in.data.begin() + static_cast<std::ptrdiff_t>(i + 1) * in.cols));
        for (int j = 0; j < in.cols; ++j)
            out.at(i, j) = row[j];
    }
    for (int j = 0; j < in.cols; ++j) {
        Vec col(in.rows);
        for (int i = 0; i < in.rows; ++i)
            col[i] = out.at(i, j);
        col = f(col);
        for (int i = 0; i < in.rows; ++i)
            out.at(i, j) = col[i];
    }
    return out;
}

Block ComplexReference(const Block& in, int sign) {
    const int m = in.cols / 2;
    Block out(in.rows, in.cols);
    for (int k1 = 0; k1 < in.rows; ++k1)
        for (int k2 = 0; k2 < m; ++k2) {
            long double sr = 0, si = 0;
            for (int j1 = 0; j1 < in.rows; ++j1)
                for (int j2 = 0; j2 < m; ++j2) {
                    // Both phases are reduced modulo their own period as integers. Each row holds
                    // m = cols/2 complex values, with real and imaginary parts interleaved.
                    const long double phi = sign * 2 * kPi *
                                            (static_cast<long double>((j1 * k1) % in.rows) / in.rows +
                                             static_cast<long double>((j2 * k2) % m) / m);
                    const long double c = std::cos(phi), s = std::sin(phi);
                    sr += in.at(j1, 2 * j2) * c - in.at(j1, 2 * j2 + 1) * s;
                    si += in.at(j1, 2 * j2) * s + in.at(j1, 2 * j2 + 1) * c;
                }
            out.at(k1, 2 * k2) = static_cast<double>(sr);
            out.at(k1, 2 * k2 + 1) = static_cast<double>(si);
        }
    return out;
}

// R and I of the real transform, packed as the transform packs them.
Block RealReference(const Block& in) {
    const int rows = in.rows, cols = in.cols;
    auto sum = [&](int k1, int k2, bool sine) {
        long double s = 0;
        for (int j1 = 0; j1 < rows; ++j1)
            for (int j2 = 0; j2 < cols; ++j2) {
                const long double phi = 2 * kPi *
                                        (static_cast<long double>((j1 * k1) % rows) / rows +
                                         static_cast<long double>((j2 * k2) % cols) / cols);
                s += in.at(j1, j2) * (sine ? std::sin(phi) : std::cos(phi));
            }
        return static_cast<double>(s);
    };
    Block out(rows, cols);
    // The inner frequencies k2 = 1..cols/2-1 sit in column pairs 2 k2 and 2 k2 + 1, as R and I.
    for (int k1 = 0; k1 < rows; ++k1)
        for (int k2 = 1; k2 < cols / 2; ++k2) {
            out.at(k1, 2 * k2) = sum(k1, k2, false);
            out.at(k1, 2 * k2 + 1) = sum(k1, k2, true);
        }
    for (int k1 = 1; k1 < rows / 2; ++k1) {
        out.at(k1, 0) = sum(k1, 0, false);
        out.at(k1, 1) = sum(k1, 0, true);
        out.at(rows - k1, 1) = sum(k1, cols / 2, false);
        out.at(rows - k1, 0) = -sum(k1, cols / 2, true);
    }
    // The four purely real corner terms (k1 of 0 or rows/2, k2 of 0 or cols/2) fill columns 0 and
    // 1 of rows 0 and rows/2.
    out.at(0, 0) = sum(0, 0, false);
    out.at(0, 1) = sum(0, cols / 2, false);
    out.at(rows / 2, 0) = sum(rows / 2, 0, false);
    out.at(rows / 2, 1) = sum(rows / 2, cols / 2, false);
    return out;
}

double Tolerance(const Block& expected) {
    // The bound grows with the element count and the largest magnitude: a 4x4 block whose largest
    // value is 3 allows 1e-12 * 16 * 4 = 6.4e-11.
    return 1e-12 * expected.rows * expected.cols * (MaxAbs(expected.data) + 1);
}

struct Shape {
    int rows, cols;
};

// Every side is a power of two of at least 2, in square, wide and tall shapes.
constexpr Shape kShapes[] = {{2, 2}, {2, 4},  {4, 2},  {4, 4},   {2, 16}, {16, 2},
                             {8, 8}, {4, 32}, {32, 4}, {16, 16}, {8, 64}};

// Table pair of the stated sizes for complex length m = max(2 rows, cols).
struct Tables2d {
    // For the shape {4, 32}, m = max(8, 32) = 32.
    Tables2d(const Shape& s, int wSize) : pair(std::max(2 * s.rows, s.cols), wSize) {}
    int* ip() { return pair.ip.data(); }
    double* w() { return pair.w.data(); }
    TablePair pair;
};

} // namespace

TEST(FourierTransforms2d, ComplexBothSetsAgainstDirectSumAndRoundTrip) {
    for (const Shape& s : kShapes) {
        for (int isgn : {1, -1}) {
            SCOPED_TRACE(std::to_string(s.rows) + "x" + std::to_string(s.cols) + " isgn " +
                         std::to_string(isgn));
            const Block x = Block::Random(s.rows, s.cols, 100u + s.rows * 7 + s.cols);
            const Block expected = ComplexReference(x, isgn >= 0 ? 1 : -1);
            const int m = std::max(2 * s.rows, s.cols);
            // The complex transforms get w of m/4 entries; below, the real ones get m/4 + cols/4
            // and the cosine and sine ones m/4 + n.
            Tables2d tables(s, m / 4);
            // The transforms work in place, so each run gets a copy and x stays the input for the
            // round-trip check.
            Block a = x.Copy();
            ComplexDft2d(s.rows, s.cols, isgn, a.ptr.data(), tables.ip(), tables.w());
            EXPECT_LE(MaxDiff(a.data, expected.data), Tolerance(expected));

            Tables2d other(s, m / 4);
            Block b = x.Copy();
            // t is one column's worth of work: rows complex values, stored as 2 * rows doubles.
            Vec t(2 * s.rows);
            ComplexDft2dByColumns(s.rows, s.cols, isgn, b.ptr.data(), t.data(), other.ip(), other.w());
            EXPECT_LE(MaxDiff(b.data, expected.data), Tolerance(expected));

            // The opposite sign inverts. Each row holds cols/2 complex values, so the pair
            // multiplies by rows * cols / 2, which is 64 for a 4x32 block.
            ComplexDft2d(s.rows, s.cols, -isgn, a.ptr.data(), tables.ip(), tables.w());
            ComplexDft2dByColumns(s.rows, s.cols, -isgn, b.ptr.data(), t.data(), other.ip(), other.w());
            const double factor = s.rows * s.cols / 2.0;
            for (Block* blk : {&a, &b}) {
                for (double& v : blk->data)
                    v /= factor;
                EXPECT_LE(MaxDiff(blk->data, x.data), Tolerance(x));
            }
        }
    }
}

TEST(FourierTransforms2d, RealBothSetsAgainstDirectSumAndRoundTrip) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(std::to_string(s.rows) + "x" + std::to_string(s.cols));
        const Block x = Block::Random(s.rows, s.cols, 200u + s.rows * 7 + s.cols);
        const Block expected = RealReference(x);
        const int m = std::max(2 * s.rows, s.cols);
        Tables2d tables(s, m / 4 + s.cols / 4);
        Block a = x.Copy();
        RealDft2d(s.rows, s.cols, 1, a.ptr.data(), tables.ip(), tables.w());
        EXPECT_LE(MaxDiff(a.data, expected.data), Tolerance(expected));

        Tables2d other(s, m / 4 + s.cols / 4);
        Block b = x.Copy();
        Vec t(2 * s.rows);
        RealDft2dByColumns(s.rows, s.cols, 1, b.ptr.data(), t.data(), other.ip(), other.w());
        EXPECT_LE(MaxDiff(b.data, expected.data), Tolerance(expected));

        // The real pair multiplies by rows * cols / 2, the same factor the RealInverse reference
        // shows, which is 8 for a 4x4 block.
        RealDft2d(s.rows, s.cols, -1, a.ptr.data(), tables.ip(), tables.w());
        RealDft2dByColumns(s.rows, s.cols, -1, b.ptr.data(), t.data(), other.ip(), other.w());
        const double factor = s.rows * s.cols / 2.0;
        for (Block* blk : {&a, &b}) {
            for (double& v : blk->data)
                v /= factor;
            EXPECT_LE(MaxDiff(blk->data, x.data), Tolerance(x));
        }
    }
}

TEST(FourierTransforms2d, RealFourByFourCorner) {
    Block x(4, 4);
    double total = 0, alternating = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // With values 1 + 4i + j^2 the sums can be worked by hand. The total is 168 (16 ones,
            // 96 from 4i and 56 from j^2). The alternating sum per row is 0 - 1 + 4 - 9 = -6, so
            // -24 over four rows.
            x.at(i, j) = 1 + i * 4 + j * j;
            total += x.at(i, j);
            alternating += (j % 2 ? -1 : 1) * x.at(i, j);
        }
    Tables2d tables({4, 4}, 4);
    RealDft2d(4, 4, 1, x.ptr.data(), tables.ip(), tables.w());
    // at(0, 0) is R(0, 0), the plain sum; at(0, 1) is R(0, cols/2), the column-alternating sum, as
    // in RealReference's corner layout.
    EXPECT_DOUBLE_EQ(x.at(0, 0), total);
    EXPECT_DOUBLE_EQ(x.at(0, 1), alternating);
}

TEST(FourierTransforms2d, CosineAndSineBothSetsAgainstSeparableSums) {
    for (const Shape& s : kShapes) {
        for (int isgn : {1, -1}) {
            SCOPED_TRACE(std::to_string(s.rows) + "x" + std::to_string(s.cols) + " isgn " +
                         std::to_string(isgn));
            const Block x = Block::Random(s.rows, s.cols, 300u + s.rows * 7 + s.cols);
            // n is the longer side: the ByColumns versions get a TablePair for complex length n,
            // while the row-pointer versions use m = max(2 rows, cols).
            const int n = std::max(s.rows, s.cols);
            const int m = std::max(2 * s.rows, s.cols);
            for (bool sine : {false, true}) {
                SCOPED_TRACE(sine ? "sine" : "cosine");
                const Block expected =
                    Separable(x, [&](const Vec& v) { return sine ? Sine(v, isgn) : Cosine(v, isgn); });
                Tables2d tables(s, m / 4 + n);
                Block a = x.Copy();
                // work is a scratch block of the same shape, which CosineDft2d and SineDft2d take
                // besides the data.
                Block work(s.rows, s.cols);
                if (sine)
                    SineDft2d(s.rows, s.cols, isgn, a.ptr.data(), work.ptr.data(), tables.ip(), tables.w());
                else
                    CosineDft2d(s.rows, s.cols, isgn, a.ptr.data(), work.ptr.data(), tables.ip(), tables.w());
                EXPECT_LE(MaxDiff(a.data, expected.data), Tolerance(expected));

                TablePair other(n, n / 4 + n);
                Block b = x.Copy();
                Vec t(s.rows);
                if (sine)
                    SineDft2dByColumns(s.rows, s.cols, isgn, b.ptr.data(), t.data(), other.ip.data(),
                                       other.w.data());
                else
                    CosineDft2dByColumns(s.rows, s.cols, isgn, b.ptr.data(), t.data(), other.ip.data(),
                                         other.w.data());
                EXPECT_LE(MaxDiff(b.data, expected.data), Tolerance(expected));

                // Only the isgn < 0 result is inverted; its inverse is the isgn = 1 form with a[0]
                // halved in each direction.
                if (isgn < 0) {
                    // First row and column halved, then the other direction.
                    for (int j = 0; j < s.cols; ++j)
                        a.at(0, j) *= 0.5;
                    for (int i = 0; i < s.rows; ++i)
                        a.at(i, 0) *= 0.5;
                    if (sine)
                        SineDft2d(s.rows, s.cols, 1, a.ptr.data(), work.ptr.data(), tables.ip(), tables.w());
                    else
                        CosineDft2d(s.rows, s.cols, 1, a.ptr.data(), work.ptr.data(), tables.ip(),
                                    tables.w());
                    // Each 1-D pair scales by half its length, so a 4x8 block is divided by 2 * 4
                    // = 8.
                    for (double& v : a.data)
                        v /= (s.rows / 2.0) * (s.cols / 2.0);
                    EXPECT_LE(MaxDiff(a.data, x.data), Tolerance(x));
                }
            }
        }
    }
}

TEST(FourierTransforms2d, BlockCosinesAgainstOrthonormalSums) {
    for (int n : {8, 16}) {
        SCOPED_TRACE(n);
        const Block x = Block::Random(n, n, 400u + n);
        // The reference is orthonormal: each 1-D sum is scaled by sqrt(2/n) and its k = 0 term
        // once more by 1/sqrt(2), so the forward and inverse pair needs no rescaling.
        const Block expected = Separable(x, [n](const Vec& v) {
            Vec out(n);
            for (int k = 0; k < n; ++k) {
                long double s = 0;
                for (int j = 0; j < n; ++j)
                    s += v[j] * std::cos(kPi * (j + 0.5L) * k / n);
                out[k] = static_cast<double>(s * std::sqrt(2.0L / n) * (k == 0 ? 1 / std::sqrt(2.0L) : 1));
            }
            return out;
        });
        auto transform = [n](int isgn, Block& b) {
            if (n == 8)
                CosineDft8x8(isgn, b.ptr.data());
            else
                CosineDft16x16(isgn, b.ptr.data());
        };
        Block a = x.Copy();
        transform(-1, a);
        // For n = 8 the bound is 6.4e-12, and for n = 16 it is 2.56e-11.
        EXPECT_LE(MaxDiff(a.data, expected.data), 1e-13 * n * n);
        transform(1, a);
        EXPECT_LE(MaxDiff(a.data, x.data), 1e-13 * n * n);

        // A constant block: one coefficient n * c, the others 0; and back.
        Block flat(n, n);
        for (double& v : flat.data)
            v = 2.5;
        transform(-1, flat);
        // In one dimension a constant c gives c n sqrt(2/n) / sqrt(2) = c sqrt(n), and in two
        // dimensions c n: 2.5 on the 8x8 block gives 20.
        EXPECT_NEAR(flat.at(0, 0), n * 2.5, 1e-12);
        for (int i = 1; i < n * n; ++i)
            EXPECT_NEAR(flat.data[i], 0, 1e-12) << i;
        transform(1, flat);
        for (double v : flat.data)
            EXPECT_NEAR(v, 2.5, 1e-12);
    }
}
