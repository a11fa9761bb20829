/*
 * Supplies expected values for the fast transforms: each function evaluates its transform's
 * defining sum term by term in long double and rounds to double only at the end. Phases are
 * reduced modulo their period as integers before they become angles, so large index products cost
 * no accuracy. Random, MaxAbs and MaxDiff provide seeded inputs and error measures, and TablePair
 * sizes the work tables the transforms take.
 */
#pragma once
// Direct O(n^2) sums in long double, written from the transforms' definitions,
// against which the fast transforms are checked.
#include <cmath>
#include <random>
#include <vector>

namespace fourierref {

using Vec = std::vector<double>;
// pi is written to long double precision, so the reference sums are not limited by a
// double-precision pi.
constexpr long double kPi = 3.141592653589793238462643383279502884L;

inline Vec Random(int n, unsigned seed) {
    // A fixed seed gives the same sequence on each run, so a failing case can be repeated.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    Vec v(n);
    for (double& x : v)
        x = d(rng);
    return v;
}

inline double MaxAbs(const Vec& v) {
    double m = 0;
    for (double x : v)
        m = std::fmax(m, std::fabs(x));
    return m;
}

inline double MaxDiff(const Vec& a, const Vec& b) {
    double m = 0;
    // The loop runs over a's size; b must be at least as long.
    for (std::size_t i = 0; i < a.size(); ++i)
        m = std::fmax(m, std::fabs(a[i] - b[i]));
    return m;
}

// n doubles = n/2 complex values; X[k] = sum x[j] e^(s 2 pi i jk/(n/2)).
inline Vec Complex(const Vec& x, int sign) {
    const int m = static_cast<int>(x.size()) / 2;
    Vec out(x.size());
    for (int k = 0; k < m; ++k) {
        long double sr = 0, si = 0;
        for (int j = 0; j < m; ++j) {
            // The integer product is reduced modulo m before scaling: for m = 4 and j = k = 3, 9 %
            // 4 = 1 gives a phase of sign times 2 pi / 4.
            const long double phi = sign * 2 * kPi * ((static_cast<long long>(j) * k) % m) / m;
            const long double c = std::cos(phi), s = std::sin(phi);
            sr += x[2 * j] * c - x[2 * j + 1] * s;
            si += x[2 * j] * s + x[2 * j + 1] * c;
        }
        out[2 * k] = static_cast<double>(sr);
        out[2 * k + 1] = static_cast<double>(si);
    }
    return out;
}

inline long double Cos(long double numerator, long double denominator) {
    return std::cos(kPi * numerator / denominator);
}
inline long double Sin(long double numerator, long double denominator) {
    return std::sin(kPi * numerator / denominator);
}

// Forward real transform in the packed layout.
inline Vec RealForward(const Vec& a) {
    const int n = static_cast<int>(a.size());
    auto R = [&](int k) {
        long double s = 0;
        for (int j = 0; j < n; ++j)
            s += a[j] * Cos(2.0L * ((static_cast<long long>(j) * k) % n), n);
        return static_cast<double>(s);
    };
    auto I = [&](int k) {
        long double s = 0;
        for (int j = 0; j < n; ++j)
            s += a[j] * Sin(2.0L * ((static_cast<long long>(j) * k) % n), n);
        return static_cast<double>(s);
    };
    Vec out(n);
    // Packed layout: out[0] holds R(0) and out[1] the last real term R(n/2), then R(k) and I(k)
    // follow in pairs for k = 1..n/2-1. The sine sums at k = 0 and k = n/2 vanish and are not
    // stored.
    out[0] = R(0);
    if (n > 1) out[1] = R(n / 2);
    for (int k = 1; k < n / 2; ++k) {
        out[2 * k] = R(k);
        out[2 * k + 1] = I(k);
    }
    return out;
}

// The inverse form read from the packed layout.
inline Vec RealInverse(const Vec& p) {
    const int n = static_cast<int>(p.size());
    Vec out(n);
    for (int j = 0; j < n; ++j) {
        // p[1] enters with the sign (-1)^j, the value of cos(pi j). No 1/n scaling is applied, so
        // a forward then inverse pass returns n/2 times the input.
        long double s = 0.5L * (p[0] + p[1] * ((j % 2) ? -1.0L : 1.0L));
        for (int k = 1; k < n / 2; ++k) {
            const long double num = 2.0L * ((static_cast<long long>(j) * k) % n);
            s += p[2 * k] * Cos(num, n) + p[2 * k + 1] * Sin(num, n);
        }
        out[j] = static_cast<double>(s);
    }
    return out;
}

inline Vec Cosine(const Vec& a, int isgn) {
    const int n = static_cast<int>(a.size());
    Vec out(n);
    for (int k = 0; k < n; ++k) {
        long double s = 0;
        for (int j = 0; j < n; ++j)
            s += a[j] * (isgn < 0 ? Cos((j + 0.5L) * k, n) : Cos(j * (k + 0.5L), n));
        out[k] = static_cast<double>(s);
    }
    return out;
}

inline Vec Sine(const Vec& a, int isgn) {
    const int n = static_cast<int>(a.size());
    Vec out(n);
    if (isgn < 0) {
        // k runs 1..n, and out[k % n] puts the k = n term at index 0.
        for (int k = 1; k <= n; ++k) {
            long double s = 0;
            for (int j = 0; j < n; ++j)
                s += a[j] * Sin((j + 0.5L) * k, n);
            out[k % n] = static_cast<double>(s);
        }
    } else {
        for (int k = 0; k < n; ++k) {
            long double s = 0;
            for (int j = 1; j <= n; ++j)
                s += (j == n ? a[0] : a[j]) * Sin(j * (k + 0.5L), n);
            out[k] = static_cast<double>(s);
        }
    }
    return out;
}

// On a[0..n].
inline Vec SymmetricCosine(const Vec& a) {
    const int n = static_cast<int>(a.size()) - 1;
    Vec out(n + 1);
    for (int k = 0; k <= n; ++k) {
        long double s = 0;
        for (int j = 0; j <= n; ++j)
            s += a[j] * Cos((static_cast<long long>(j) * k) % (2 * n), n);
        out[k] = static_cast<double>(s);
    }
    return out;
}

// On a[0..n-1] (a[0] ignored, result a[0] = 0).
inline Vec AntisymmetricSine(const Vec& a) {
    const int n = static_cast<int>(a.size());
    Vec out(n, 0.0);
    for (int k = 1; k < n; ++k) {
        long double s = 0;
        for (int j = 1; j < n; ++j)
            s += a[j] * Sin((static_cast<long long>(j) * k) % (2 * n), n);
        out[k] = static_cast<double>(s);
    }
    return out;
}

// Caller-held tables of exactly the stated sizes: ip of 2 + sqrt(m/2) entries for
// the largest complex length m, w of nw + nc entries (at least 1).
struct TablePair {
    TablePair(int m, int wSize)
        : ip(2 + static_cast<int>(std::ceil(std::sqrt(m / 2.0))), 0), w(wSize > 0 ? wSize : 1, 0.0) {}
    std::vector<int> ip;
    Vec w;
};

} // namespace fourierref
