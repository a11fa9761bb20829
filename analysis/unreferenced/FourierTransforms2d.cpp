/*
 * Computes two-dimensional transforms as one-dimensional passes along every row and down every
 * column. The in-place set puts rows and row elements into bit-reversed order once and calls the
 * shared kernels directly, reaching columns through column accessors. The ByColumns set calls the
 * FourierTransforms.h table transforms on each row and on each column copied into t. Each entry
 * point first grows (ip, w) for its longest pass. The 8x8 and 16x16 cosine blocks need no tables:
 * their constants are built once per size in function-local statics.
 */
#include "analysis/unreferenced/FourierTransforms2d.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "analysis/unreferenced/FourierKernels.h"
#include "analysis/unreferenced/FourierTransforms.h"

namespace trelvo {

namespace {

using fourier::ComplexColumn;
using fourier::RealColumn;
using fourier::Tables;

// ip[0] holds the twiddle count nw, so the table serves complex lengths up to 4*ip[0] and is
// rebuilt with nw = n/4 only for a longer n. After n = 64 (nw = 16), a call with n = 32 keeps it;
// ip[0] = 0 makes the first call build it.
void EnsureTwiddles(int n, int* ip, double* w) {
    if (n > 4 * ip[0]) fourier::MakeTwiddleTable(n / 4, ip, w);
}

// Exchanges whole rows into bit-reversed order.
void ReverseRowOrder(int rows, int cols, double** a, int* ip) {
    // One or two rows are already in bit-reversed order. Pair indices over 2*rows doubles are
    // halved to row numbers, and each pair swaps all cols doubles of the two rows.
    if (rows <= 2) return;
    fourier::BitReversePairs(2 * rows, ip + 2,
                             [&](int j, int k) { std::swap_ranges(a[j / 2], a[j / 2] + cols, a[k / 2]); });
}

// Complex transform down every column pair (rows already in bit-reversed order).
void ColumnKernels(int rows, int cols, int isgn, double** a, const double* w) {
    // Columns c and c+1 are the real and imaginary parts of rows complex values, hence the kernel
    // length 2*rows.
    for (int c = 0; c < cols; c += 2) {
        if (isgn >= 0)
            fourier::ComplexKernelForward(2 * rows, ComplexColumn{a, c}, w);
        else
            fourier::ComplexKernelBackward(2 * rows, ComplexColumn{a, c}, w);
    }
}

// Separates the transforms of columns 0 and 1 (forward) or joins them (inverse).
void SeparateFirstColumns(int rows, double** a) {
    // After the row real transforms, columns 0 and 1 hold two real sequences (R[.][0] and
    // R[.][cols/2] in the one-dimensional packing), which the column transform mixed as u + i v;
    // rows k1 and rows-k1 are combined to split them. Rows 0 and rows/2 pair with themselves and
    // are left as they are, so rows = 2 changes nothing.
    for (int k1 = 1; k1 < rows / 2; ++k1) {
        double* p = a[k1];
        double* q = a[rows - k1];
        // x and y are taken before q is overwritten: p[0] = 3, q[0] = 1 become the half sum 2 and
        // the half difference 1.
        const double x = 0.5 * (p[0] - q[0]);
        q[0] = x;
        p[0] -= x;
        const double y = 0.5 * (p[1] + q[1]);
        q[1] = y;
        p[1] -= y;
    }
}

// Undoes SeparateFirstColumns exactly, with no factor: p[0] = 2, q[0] = 1 return to 3 and 1.
void JoinFirstColumns(int rows, double** a) {
    for (int k1 = 1; k1 < rows / 2; ++k1) {
        double* p = a[k1];
        double* q = a[rows - k1];
        const double x = p[0] - q[0];
        p[0] += q[0];
        q[0] = x;
        const double y = q[1] - p[1];
        p[1] += q[1];
        q[1] = y;
    }
}

template <class Steps>
void RowsAndColumns(int rows, int cols, int isgn, double** a, const Tables& t, Steps steps) {
    for (int r = 0; r < rows; ++r)
        steps(cols, isgn, a[r], t);
    for (int c = 0; c < cols; ++c)
        steps(rows, isgn, RealColumn{a, c}, t);
}

// Builds twiddles for the complex length max(2*rows, cols) and a cosine table of max(rows, cols)
// entries, stored after the ip[0] twiddle values in w and rebuilt when ip[1] falls short of either
// length.
void EnsureCosineTables2d(int rows, int cols, int* ip, double* w) {
    EnsureTwiddles(std::max(2 * rows, cols), ip, w);
    if (ip[1] < rows || ip[1] < cols) fourier::MakeCosineTable(std::max(rows, cols), ip, w + ip[0]);
}

// CosineDft and SineDft want nw = n/4 and nc = n; building both for the longer side here keeps the
// row and column calls from rebuilding them.
void EnsureCosineTablesByColumns(int rows, int cols, int* ip, double* w) {
    const int n = std::max(rows, cols);
    EnsureTwiddles(n, ip, w);
    if (n > ip[1]) fourier::MakeCosineTable(n, ip, w + ip[0]);
}

template <class Transform>
void EachColumnThrough(int rows, int cols, double** a, double* t, Transform transform) {
    for (int c = 0; c < cols; ++c) {
        for (int r = 0; r < rows; ++r)
            t[r] = a[r][c];
        transform(t);
        for (int r = 0; r < rows; ++r)
            a[r][c] = t[r];
    }
}

template <class Transform>
void EachColumnPairThrough(int rows, int cols, double** a, double* t, Transform transform) {
    for (int c = 0; c < cols; c += 2) {
        for (int r = 0; r < rows; ++r) {
            t[2 * r] = a[r][c];
            t[2 * r + 1] = a[r][c + 1];
        }
        transform(t);
        for (int r = 0; r < rows; ++r) {
            a[r][c] = t[2 * r];
            a[r][c + 1] = t[2 * r + 1];
        }
    }
}

// Orthonormal cosine transform of N points at x[0], x[1], ... (any accessor) by
// an even-odd butterfly: the sums x[j] + x[N-1-j] give the even outputs through
// the transform of N/2 points scaled by cos(pi/4), the differences give the odd
// outputs through the constants sqrt(2/N) cos(m pi/(2N)), m odd.
template <int N> struct BlockCosine;

// Each size is built on first use and shared by every later call, including the recursion from the
// next larger size.
template <int N> const BlockCosine<N>& BlockCosineOf() {
    static const BlockCosine<N> instance;
    return instance;
}

template <int N> struct BlockCosine {
    static constexpr double kHalfRoot = 0.70710678118654752; // cos(pi/4)
    std::array<std::array<double, N / 2>, N / 2> odd{};      // [k][j]: output 2k+1, difference j

    BlockCosine() {
        const double pi = 4 * std::atan(1.0);
        const double scale = std::sqrt(2.0 / N);
        for (int k = 0; k < N / 2; ++k)
            for (int j = 0; j < N / 2; ++j)
                odd[k][j] = scale * std::cos(pi * (2 * j + 1) * (2 * k + 1) / (2 * N));
    }

    template <class A> void Forward(A x) const {
        std::array<double, N / 2> s, d;
        for (int j = 0; j < N / 2; ++j) {
            s[j] = x[j] + x[N - 1 - j];
            d[j] = x[j] - x[N - 1 - j];
        }
        // The even outputs are sqrt(2/N)/sqrt(4/N) = 1/sqrt 2 times the orthonormal transform of
        // s, hence kHalfRoot. At N = 2 the recursion stops, giving x[0] = (x0+x1)/sqrt 2 and x[1]
        // = odd[0][0]*(x0-x1) = (x0-x1)/sqrt 2.
        if constexpr (N > 2) BlockCosineOf<N / 2>().Forward(s.data());
        for (int k = 0; k < N / 2; ++k) {
            double sum = 0;
            for (int j = 0; j < N / 2; ++j)
                sum += odd[k][j] * d[j];
            x[2 * k + 1] = sum;
        }
        for (int k = 0; k < N / 2; ++k)
            x[2 * k] = kHalfRoot * s[k];
    }

    // The transpose of Forward: the even half back through the inverse of N/2
    // points, the odd half through the transposed constants.
    template <class A> void Inverse(A x) const {
        // s and d are both filled from x before any x is written; since the transform matrix is
        // orthogonal, this transpose undoes Forward up to rounding.
        std::array<double, N / 2> s, d;
        for (int k = 0; k < N / 2; ++k)
            s[k] = kHalfRoot * x[2 * k];
        for (int j = 0; j < N / 2; ++j) {
            double sum = 0;
            for (int k = 0; k < N / 2; ++k)
                sum += odd[k][j] * x[2 * k + 1];
            d[j] = sum;
        }
        if constexpr (N > 2) BlockCosineOf<N / 2>().Inverse(s.data());
        for (int j = 0; j < N / 2; ++j) {
            x[j] = s[j] + d[j];
            x[N - 1 - j] = s[j] - d[j];
        }
    }
};

// Runs rows first, then columns through RealColumn; the two passes commute, so the inverse in the
// same order undoes the forward.
template <int N> void CosineBlock(int isgn, double** a) {
    const BlockCosine<N>& dct = BlockCosineOf<N>();
    for (int r = 0; r < N; ++r) {
        if (isgn < 0)
            dct.Forward(a[r]);
        else
            dct.Inverse(a[r]);
    }
    for (int c = 0; c < N; ++c) {
        if (isgn < 0)
            dct.Forward(RealColumn{a, c});
        else
            dct.Inverse(RealColumn{a, c});
    }
}

} // namespace

// The kernels expect bit-reversed input, so elements within each row and then whole rows are
// permuted before any kernel runs. With cols <= 4 a row holds at most two complex values, already
// in order.
void ComplexDft2d(int rows, int cols, int isgn, double** a, int* ip, double* w) {
    EnsureTwiddles(std::max(2 * rows, cols), ip, w);
    if (cols > 4)
        for (int r = 0; r < rows; ++r)
            fourier::BitReverse(cols, ip + 2, a[r]);
    ReverseRowOrder(rows, cols, a, ip);
    for (int r = 0; r < rows; ++r) {
        if (isgn >= 0)
            fourier::ComplexKernelForward(cols, a[r], w);
        else
            fourier::ComplexKernelBackward(cols, a[r], w);
    }
    ColumnKernels(rows, cols, isgn, a, w);
}

void RealDft2d(int rows, int cols, int isgn, double** a, int* ip, double* w) {
    EnsureTwiddles(std::max(2 * rows, cols), ip, w);
    // RealDft of cols needs nc = cols/4 cosine values after the twiddles; the Tables value below
    // reads ip[0] and ip[1] after both builds.
    if (cols > 4 * ip[1]) fourier::MakeCosineTable(cols / 4, ip, w + ip[0]);
    const Tables t{ip, w, ip[0], ip[1]};
    // Forward runs rows, then column pairs, then the split; the inverse runs the reverse steps in
    // reverse order. Reordering rows after the row transforms leaves those transforms intact.
    if (isgn >= 0) {
        for (int r = 0; r < rows; ++r)
            fourier::RealDftSteps(cols, 1, a[r], t);
        ReverseRowOrder(rows, cols, a, ip);
        ColumnKernels(rows, cols, 1, a, w);
        SeparateFirstColumns(rows, a);
    } else {
        JoinFirstColumns(rows, a);
        ReverseRowOrder(rows, cols, a, ip);
        ColumnKernels(rows, cols, -1, a, w);
        for (int r = 0; r < rows; ++r)
            fourier::RealDftSteps(cols, -1, a[r], t);
    }
}

void CosineDft2d(int rows, int cols, int isgn, double** a, double** /*t*/, int* ip, double* w) {
    EnsureCosineTables2d(rows, cols, ip, w);
    RowsAndColumns(rows, cols, isgn, a, Tables{ip, w, ip[0], ip[1]},
                   [](int n, int sgn, auto x, const Tables& t) { fourier::CosineDftSteps(n, sgn, x, t); });
}

void SineDft2d(int rows, int cols, int isgn, double** a, double** /*t*/, int* ip, double* w) {
    EnsureCosineTables2d(rows, cols, ip, w);
    RowsAndColumns(rows, cols, isgn, a, Tables{ip, w, ip[0], ip[1]},
                   [](int n, int sgn, auto x, const Tables& t) { fourier::SineDftSteps(n, sgn, x, t); });
}

void ComplexDft2dByColumns(int rows, int cols, int isgn, double** a, double* t, int* ip, double* w) {
    // Sized for max(2*rows, cols) so that neither the row calls nor the 2*rows column calls
    // rebuild the table between passes.
    EnsureTwiddles(std::max(2 * rows, cols), ip, w);
    for (int r = 0; r < rows; ++r)
        ComplexDft(cols, isgn, a[r], ip, w);
    EachColumnPairThrough(rows, cols, a, t, [&](double* x) { ComplexDft(2 * rows, isgn, x, ip, w); });
}

void RealDft2dByColumns(int rows, int cols, int isgn, double** a, double* t, int* ip, double* w) {
    EnsureTwiddles(std::max(2 * rows, cols), ip, w);
    if (cols > 4 * ip[1]) fourier::MakeCosineTable(cols / 4, ip, w + ip[0]);
    if (isgn >= 0) {
        for (int r = 0; r < rows; ++r)
            RealDft(cols, 1, a[r], ip, w);
        EachColumnPairThrough(rows, cols, a, t, [&](double* x) { ComplexDft(2 * rows, 1, x, ip, w); });
        SeparateFirstColumns(rows, a);
    } else {
        JoinFirstColumns(rows, a);
        EachColumnPairThrough(rows, cols, a, t, [&](double* x) { ComplexDft(2 * rows, -1, x, ip, w); });
        for (int r = 0; r < rows; ++r)
            RealDft(cols, -1, a[r], ip, w);
    }
}

void CosineDft2dByColumns(int rows, int cols, int isgn, double** a, double* t, int* ip, double* w) {
    EnsureCosineTablesByColumns(rows, cols, ip, w);
    for (int r = 0; r < rows; ++r)
        CosineDft(cols, isgn, a[r], ip, w);
    EachColumnThrough(rows, cols, a, t, [&](double* x) { CosineDft(rows, isgn, x, ip, w); });
}

void SineDft2dByColumns(int rows, int cols, int isgn, double** a, double* t, int* ip, double* w) {
    EnsureCosineTablesByColumns(rows, cols, ip, w);
    for (int r = 0; r < rows; ++r)
        SineDft(cols, isgn, a[r], ip, w);
    EachColumnThrough(rows, cols, a, t, [&](double* x) { SineDft(rows, isgn, x, ip, w); });
}

void CosineDft8x8(int isgn, double** a) {
    CosineBlock<8>(isgn, a);
}

void CosineDft16x16(int isgn, double** a) {
    CosineBlock<16>(isgn, a);
}

} // namespace trelvo
