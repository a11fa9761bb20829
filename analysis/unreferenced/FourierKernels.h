#pragma once
// Building blocks of the Fourier, cosine and sine transforms: the caller-held
// tables, the bit reversals and the butterfly kernels. The kernels are written
// over an accessor `a` with a[i] giving a double& at "double index" i, so that the
// same code runs on a flat array and, for the two-dimensional transforms, down a
// column of row pointers. Internal to this library.
#include <cmath>
#include <utility>

namespace trelvo::fourier {

// A column pair (2*col, 2*col + 1) of row pointers seen as one complex array.
struct ComplexColumn {
    double** rows;
    int col;
    double& operator[](int i) const { return rows[i >> 1][col + (i & 1)]; }
};

// One real column of row pointers.
struct RealColumn {
    double** rows;
    int col;
    double& operator[](int i) const { return rows[i][col]; }
};

// Twiddle table of nw entries in w; ip[0] = nw, ip[1] = 1 (the cosine table behind
// it is no longer valid).
void MakeTwiddleTable(int nw, int* ip, double* w);
// Cosine table of nc entries at c (= w + nw); ip[1] = nc.
void MakeCosineTable(int nc, int* ip, double* c);

// Complex bit reversal of n doubles (n/2 complex values) with ip as work area:
// swapPair(j, k) exchanges the complex values at double indices j and k.
template <class Swap> void BitReversePairs(int n, int* ip, Swap swapPair) {
    ip[0] = 0;
    int l = n;
    int m = 1;
    while (4 * m < l) {
        l /= 2;
        for (int j = 0; j < m; ++j)
            ip[m + j] = ip[j] + l;
        m *= 2;
    }
    const bool twice = 4 * m == l;
    for (int k = 1; k < m; ++k) {
        for (int j = 0; j < k; ++j) {
            const int j1 = 2 * j + ip[k];
            const int k1 = 2 * k + ip[j];
            swapPair(j1, k1);
            if (twice) swapPair(j1 + 2 * m, k1 + 2 * m);
        }
    }
}

template <class A> void BitReverse(int n, int* ip, A a) {
    BitReversePairs(n, ip, [&](int j, int k) {
        std::swap(a[j], a[k]);
        std::swap(a[j + 1], a[k + 1]);
    });
}

// Complex bit reversal without a table.
template <class A> void BitReverseTrig(int n, A a) {
    const int m = n / 4;
    const int m2 = 2 * m;
    int k = 0;
    auto swapPair = [&](int p, int q) {
        std::swap(a[p], a[q]);
        std::swap(a[p + 1], a[q + 1]);
    };
    for (int j = 0; j <= m2 - 4; j += 4) {
        if (j < k)
            swapPair(j, k);
        else if (j > k)
            swapPair(n - 2 - j, n - 2 - k);
        swapPair(j + 2, m2 + k);
        int l = m;
        while (k >= l) {
            k -= l;
            l /= 2;
        }
        k += l;
    }
}

// Bit reversal of n single doubles without a table.
template <class A> void BitReverseReal(int n, A a) {
    if (n < 3) return;
    const int m = n / 4;
    const int m2 = 2 * m;
    int k = 0;
    for (int j = 0; j <= m2 - 2; j += 2) {
        if (j < k)
            std::swap(a[j], a[k]);
        else if (j > k)
            std::swap(a[n - 1 - j], a[n - 1 - k]);
        std::swap(a[j + 1], a[m2 + k]);
        int l = m;
        while (k >= l) {
            k -= l;
            l /= 2;
        }
        k += l;
    }
}

// Radix-4 passes and a last radix-2 pass over bit-reversed complex data, giving
// X[k] = sum x[j] e^(+2 pi i jk/(n/2)) in natural order.
template <class A> void ComplexKernelForward(int n, A a, const double* w) {
    int l = 2;
    while (2 * l < n) {
        const int m = 4 * l;
        for (int j = 0; j < l; j += 2) {
            const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
            const double x0r = a[j] + a[j1], x0i = a[j + 1] + a[j1 + 1];
            const double x1r = a[j] - a[j1], x1i = a[j + 1] - a[j1 + 1];
            const double x2r = a[j2] + a[j3], x2i = a[j2 + 1] + a[j3 + 1];
            const double x3r = a[j2] - a[j3], x3i = a[j2 + 1] - a[j3 + 1];
            a[j] = x0r + x2r;
            a[j + 1] = x0i + x2i;
            a[j2] = x0r - x2r;
            a[j2 + 1] = x0i - x2i;
            a[j1] = x1r - x3i;
            a[j1 + 1] = x1i + x3r;
            a[j3] = x1r + x3i;
            a[j3 + 1] = x1i - x3r;
        }
        if (m < n) {
            const double wk1r = w[2];
            for (int j = m; j < m + l; j += 2) {
                const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
                const double x0r = a[j] + a[j1], x0i = a[j + 1] + a[j1 + 1];
                const double x1r = a[j] - a[j1], x1i = a[j + 1] - a[j1 + 1];
                const double x2r = a[j2] + a[j3], x2i = a[j2 + 1] + a[j3 + 1];
                const double x3r = a[j2] - a[j3], x3i = a[j2 + 1] - a[j3 + 1];
                a[j] = x0r + x2r;
                a[j + 1] = x0i + x2i;
                a[j2] = x2i - x0i;
                a[j2 + 1] = x0r - x2r;
                double yr = x1r - x3i, yi = x1i + x3r;
                a[j1] = wk1r * (yr - yi);
                a[j1 + 1] = wk1r * (yr + yi);
                yr = x3i + x1r;
                yi = x3r - x1i;
                a[j3] = wk1r * (yi - yr);
                a[j3 + 1] = wk1r * (yi + yr);
            }
            int k1 = 2;
            for (int k = 2 * m; k <= n - m; k += m, ++k1) {
                const int ks = (k1 % 2 == 0) ? 1 : -1;
                const double wk1r = w[2 * k1], wk1i = w[2 * k1 + 1];
                const double wk2r = ks * w[k1], wk2i = w[k1 + ks];
                const double wk3r = wk1r - 2 * wk2i * wk1i;
                const double wk3i = 2 * wk2i * wk1r - wk1i;
                for (int j = k; j < k + l; j += 2) {
                    const int j1 = j + l, j2 = j1 + l, j3 = j2 + l;
                    const double x0r = a[j] + a[j1], x0i = a[j + 1] + a[j1 + 1];
                    const double x1r = a[j] - a[j1], x1i = a[j + 1] - a[j1 + 1];
                    const double x2r = a[j2] + a[j3], x2i = a[j2 + 1] + a[j3 + 1];
                    const double x3r = a[j2] - a[j3], x3i = a[j2 + 1] - a[j3 + 1];
                    a[j] = x0r + x2r;
                    a[j + 1] = x0i + x2i;
                    double xr = x0r - x2r, xi = x0i - x2i;
                    a[j2] = wk2r * xr - wk2i * xi;
                    a[j2 + 1] = wk2r * xi + wk2i * xr;
                    xr = x1r - x3i;
                    xi = x1i + x3r;
                    a[j1] = wk1r * xr - wk1i * xi;
                    a[j1 + 1] = wk1r * xi + wk1i * xr;
                    xr = x1r + x3i;
                    xi = x1i - x3r;
                    a[j3] = wk3r * xr - wk3i * xi;
                    a[j3 + 1] = wk3r * xi + wk3i * xr;
                }
            }
        }
        l = m;
    }
    if (l < n) {
        for (int j = 0; j < l; j += 2) {
            const int j1 = j + l;
            const double xr = a[j] - a[j1], xi = a[j + 1] - a[j1 + 1];
            a[j] += a[j1];
            a[j + 1] += a[j1 + 1];
            a[j1] = xr;
            a[j1 + 1] = xi;
        }
    }
}

template <class A> void NegateImaginary(int n, A a) {
    for (int j = 1; j < n; j += 2)
        a[j] = -a[j];
}

// The - exponent: the forward kernel on the conjugated data, conjugated back.
template <class A> void ComplexKernelBackward(int n, A a, const double* w) {
    NegateImaginary(n, a);
    ComplexKernelForward(n, a, w);
    NegateImaginary(n, a);
}

// Separation of the real transform from the half-length complex one. c(x) gives
// the cosine table's entry x of a table of nc entries (0.5 cos(x pi/(2 nc))).
template <class A, class C> void RealRotationForward(int n, A a, int nc, C c) {
    const int ks = 4 * nc / n;
    int kk = 0;
    for (int j = 2; j < n / 2; j += 2) {
        const int k = n - j;
        kk += ks;
        const double wkr = 0.5 - c(nc - kk), wki = c(kk);
        const double xr = a[j] - a[k], xi = a[j + 1] + a[k + 1];
        const double yr = wkr * xr - wki * xi, yi = wkr * xi + wki * xr;
        a[j] -= yr;
        a[j + 1] -= yi;
        a[k] += yr;
        a[k + 1] -= yi;
    }
}

template <class A, class C> void RealRotationBackward(int n, A a, int nc, C c) {
    const int ks = 4 * nc / n;
    int kk = 0;
    for (int j = 2; j < n / 2; j += 2) {
        const int k = n - j;
        kk += ks;
        const double wkr = 0.5 - c(nc - kk), wki = c(kk);
        const double xr = a[j] - a[k], xi = a[j + 1] + a[k + 1];
        const double yr = wkr * xr + wki * xi, yi = wkr * xi - wki * xr;
        a[j] -= yr;
        a[j + 1] -= yi;
        a[k] += yr;
        a[k + 1] -= yi;
    }
}

template <class A, class C> void CosineRotation(int n, A a, int nc, C c) {
    const int ks = nc / n;
    int kk = ks;
    for (int k = 1; k < n / 2; ++k) {
        const int j = n - k;
        const double wkr = c(kk) - c(nc - kk), wki = c(kk) + c(nc - kk);
        kk += ks;
        const double ak = a[k], aj = a[j];
        a[k] = wkr * ak + wki * aj;
        a[j] = wki * ak - wkr * aj;
    }
    a[n / 2] = 2 * c(kk) * a[n / 2];
}

template <class A, class C> void SineRotation(int n, A a, int nc, C c) {
    const int ks = nc / n;
    int kk = ks;
    for (int k = 1; k < n / 2; ++k) {
        const int j = n - k;
        const double wkr = c(kk) - c(nc - kk), wki = c(kk) + c(nc - kk);
        kk += ks;
        const double ak = a[k], aj = a[j];
        a[k] = wki * aj - wkr * ak;
        a[j] = wkr * aj + wki * ak;
    }
    a[n / 2] = 2 * c(kk) * a[n / 2];
}

// The folds of the cosine and sine transforms around the half-length real transform.
template <class A> void CosineFoldBackward(int n, A a) { // before the inverse real transform
    const double x = a[n - 1];
    for (int j = n - 2; j >= 2; j -= 2) {
        a[j + 1] = a[j] - a[j - 1];
        a[j] += a[j - 1];
    }
    a[1] = a[0] - x;
    a[0] += x;
}

template <class A>
void CosineFoldForward(int n, A a) { // after the forward real transform, without its last butterfly
    const double x0 = a[0], x1 = a[1];
    a[0] = x0 + x1;
    for (int j = 2; j < n; j += 2) {
        a[j - 1] = a[j] - a[j + 1];
        a[j] += a[j + 1];
    }
    a[n - 1] = x0 - x1;
}

template <class A> void SineFoldBackward(int n, A a) {
    const double x = a[n - 1];
    for (int j = n - 2; j >= 2; j -= 2) {
        a[j + 1] = -a[j] - a[j - 1];
        a[j] -= a[j - 1];
    }
    a[1] = x + a[0];
    a[0] -= x;
}

template <class A> void SineFoldForward(int n, A a) {
    const double x0 = a[0], x1 = a[1];
    a[0] = x0 + x1;
    for (int j = 2; j < n; j += 2) {
        a[j - 1] = -a[j] - a[j + 1];
        a[j] -= a[j + 1];
    }
    a[n - 1] = x1 - x0;
}

// The table transforms' steps over an accessor, with the tables already built
// (w holds nw twiddles, then nc cosines). Bit reversal uses ip + 2.
struct Tables {
    int* ip;
    const double* w;
    int nw;
    int nc;
    const double* c() const { return w + nw; }
};

template <class A> void ComplexDftSteps(int n, int isgn, A a, const Tables& t) {
    if (n > 4) BitReverse(n, t.ip + 2, a);
    if (isgn >= 0)
        ComplexKernelForward(n, a, t.w);
    else
        ComplexKernelBackward(n, a, t.w);
}

// The real transform without its last butterfly (a[0], a[1]).
template <class A> void RealDftForwardCore(int n, A a, const Tables& t) {
    const double* c = t.c();
    if (n > 4) BitReverse(n, t.ip + 2, a);
    ComplexKernelForward(n, a, t.w);
    if (n > 4) RealRotationForward(n, a, t.nc, [c](int x) { return c[x]; });
}

template <class A> void RealDftBackwardCore(int n, A a, const Tables& t) {
    const double* c = t.c();
    if (n > 4) {
        RealRotationBackward(n, a, t.nc, [c](int x) { return c[x]; });
        BitReverse(n, t.ip + 2, a);
    }
    ComplexKernelBackward(n, a, t.w);
}

template <class A> void RealDftSteps(int n, int isgn, A a, const Tables& t) {
    if (isgn >= 0) {
        RealDftForwardCore(n, a, t);
        const double x = a[0] - a[1];
        a[0] += a[1];
        a[1] = x;
    } else {
        a[1] = 0.5 * (a[0] - a[1]);
        a[0] -= a[1];
        RealDftBackwardCore(n, a, t);
    }
}

template <class A> void CosineDftSteps(int n, int isgn, A a, const Tables& t) {
    const double* c = t.c();
    auto cos = [c](int x) { return c[x]; };
    if (isgn < 0) {
        CosineFoldBackward(n, a);
        RealDftBackwardCore(n, a, t);
        CosineRotation(n, a, t.nc, cos);
    } else {
        CosineRotation(n, a, t.nc, cos);
        RealDftForwardCore(n, a, t);
        CosineFoldForward(n, a);
    }
}

template <class A> void SineDftSteps(int n, int isgn, A a, const Tables& t) {
    const double* c = t.c();
    auto cos = [c](int x) { return c[x]; };
    if (isgn < 0) {
        SineFoldBackward(n, a);
        RealDftBackwardCore(n, a, t);
        SineRotation(n, a, t.nc, cos);
    } else {
        SineRotation(n, a, t.nc, cos);
        RealDftForwardCore(n, a, t);
        SineFoldForward(n, a);
    }
}

} // namespace trelvo::fourier
