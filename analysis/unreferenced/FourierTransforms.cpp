/*
 * Runs the library's public transforms over caller data. The table forms keep caller-held tables:
 * ip[0] and ip[1] record how many twiddle and cosine entries w holds. A table is rebuilt only when
 * n needs more entries than ip records, so ip and w must be kept between calls, and a zeroed ip
 * forces the first build. The Trig forms build no tables; they derive rotations by recurrence from
 * the caller's (wr, wi). The symmetric forms reduce to half-length cosine or sine transforms by
 * repeated halving. DirectDft and SpectrumOfFloats stand apart: one sums directly, the other pads
 * floats and runs the table-free complex steps.
 */
#include "analysis/unreferenced/FourierTransforms.h"

#include <climits>
#include <cmath>
#include <memory>
#include <new>

#include "analysis/unreferenced/FourierKernels.h"

namespace trelvo {

namespace fourier {

// Setting ip[1] to 1 marks any cosine table as stale, because it sits at w + nw and moves when nw
// changes.
void MakeTwiddleTable(int nw, int* ip, double* w) {
    ip[0] = nw;
    ip[1] = 1;
    if (nw > 2) {
        const int h = nw / 2;
        // delta is (pi/4)/(nw/2) = pi/(2 nw). Entries come in (cos, sin) pairs; the upper half
        // mirrors the lower half with the two swapped. For nw = 8, delta = pi/16, giving w[2..3] =
        // (cos pi/8, sin pi/8) and w[6..7] = (sin pi/8, cos pi/8). The table is then bit-reversed,
        // using ip + 2 as work.
        const double delta = std::atan(1.0) / h;
        w[0] = 1;
        w[1] = 0;
        w[h] = std::cos(delta * h);
        w[h + 1] = w[h];
        for (int j = 2; j < h; j += 2) {
            const double x = std::cos(delta * j);
            const double y = std::sin(delta * j);
            w[j] = x;
            w[j + 1] = y;
            w[nw - j] = y;
            w[nw - j + 1] = x;
        }
        BitReverse(nw, ip + 2, w);
    }
}

// Every entry c[x] equals 0.5 cos(x pi/(2 nc)), because 0.5 sin(j delta) is 0.5 cos((nc - j)
// delta); DirectCosines computes the same values without a table.
void MakeCosineTable(int nc, int* ip, double* c) {
    ip[1] = nc;
    if (nc > 1) {
        const int h = nc / 2;
        const double delta = std::atan(1.0) / h;
        c[0] = 0.5;
        c[h] = 0.5 * std::cos(delta * h);
        for (int j = 1; j < h; ++j) {
            c[j] = 0.5 * std::cos(delta * j);
            c[nc - j] = 0.5 * std::sin(delta * j);
        }
    }
}

} // namespace fourier

namespace {

using fourier::Tables;

// ---- table-free steps ----

// Radix-2 decimation in frequency with rotation factors from recurrences; natural
// order in and out. The sign of wi selects the direction.
template <class A> void ComplexTrigSteps(int n, double wr, double wi, A a) {
    int m = n;
    while (m > 4) {
        const int l = m / 2;
        double wkr = 1, wki = 0;
        // Each pass doubles the incoming angle before using it, so (wdr, wdi) is the rotation of
        // the first odd complex element; a caller passes half the first pass's step.
        double wdr = 1 - 2 * wi * wi;
        double wdi = 2 * wi * wr;
        const double ss = 2 * wdi;
        wr = wdr;
        wi = wdi;
        for (int j = 0; j <= n - m; j += m) {
            const int i = j + l;
            double xr = a[j] - a[i], xi = a[j + 1] - a[i + 1];
            a[j] += a[i];
            a[j + 1] += a[i + 1];
            a[i] = xr;
            a[i + 1] = xi;
            xr = a[j + 2] - a[i + 2];
            xi = a[j + 3] - a[i + 3];
            a[j + 2] += a[i + 2];
            a[j + 3] += a[i + 3];
            a[i + 2] = wdr * xr - wdi * xi;
            a[i + 3] = wdr * xi + wdi * xr;
        }
        for (int k = 4; k <= l - 4; k += 4) {
            // Three-term recurrence with ss = 2 sin(phi), where phi is this pass's angle; it moves
            // wk and wd forward by two complex steps each. From wk = 1 and wd = e^(i phi), it
            // gives wk = e^(2 i phi) and wd = e^(3 i phi).
            wkr -= ss * wdi;
            wdi += ss * wkr;
            wki += ss * wdr;
            wdr -= ss * wki;
            for (int j = k; j <= n - m + k; j += m) {
                const int i = j + l;
                double xr = a[j] - a[i], xi = a[j + 1] - a[i + 1];
                a[j] += a[i];
                a[j + 1] += a[i + 1];
                a[i] = wkr * xr - wki * xi;
                a[i + 1] = wkr * xi + wki * xr;
                xr = a[j + 2] - a[i + 2];
                xi = a[j + 3] - a[i + 3];
                a[j + 2] += a[i + 2];
                a[j + 3] += a[i + 3];
                a[i + 2] = wdr * xr - wdi * xi;
                a[i + 3] = wdr * xi + wdi * xr;
            }
        }
        m = l;
    }
    // This is the last radix-2 pass, over pairs of complex values; it needs no rotation. When n is
    // 2, no pass runs, since one complex value is its own transform.
    if (m > 2) {
        for (int j = 0; j <= n - 4; j += 4) {
            const double xr = a[j] - a[j + 2], xi = a[j + 1] - a[j + 3];
            a[j] += a[j + 2];
            a[j + 1] += a[j + 3];
            a[j + 2] = xr;
            a[j + 3] = xi;
        }
    }
    // The passes leave their outputs in bit-reversed order; this puts them back in natural order.
    if (n > 4) fourier::BitReverseTrig(n, a);
}

// The cosine "table" of nc entries evaluated directly: 0.5 cos(x pi/(2 nc)),
// where theta = pi/(2 nc).
struct DirectCosines {
    double theta;
    double operator()(int x) const { return 0.5 * std::cos(theta * x); }
};

// Real transform without its last butterfly; theta = pi/n.
void RealTrigForwardCore(int n, double theta, double* a) {
    // With theta = pi/n, the doubling gives 4 pi/n, which is the step of the n/2-point complex
    // transform.
    ComplexTrigSteps(n, std::cos(2 * theta), std::sin(2 * theta), a);
    // Here nc = n/4 and the angle is 2 theta, since pi/(2 nc) = 2 pi/n matches the table
    // convention of MakeCosineTable.
    if (n > 4) fourier::RealRotationForward(n, a, n / 4, DirectCosines{2 * theta});
}

void RealTrigBackwardCore(int n, double theta, double* a) {
    if (n > 4) fourier::RealRotationBackward(n, a, n / 4, DirectCosines{2 * theta});
    ComplexTrigSteps(n, std::cos(2 * theta), -std::sin(2 * theta), a);
}

// theta = pi/(2n); the cosine table of these transforms has nc = n entries.
void CosineTrigSteps(int n, bool forward, double theta, double* a) {
    // The backward direction runs the forward steps in reverse order: fold, inverse real core,
    // then the same rotation.
    if (!forward) {
        fourier::CosineFoldBackward(n, a);
        RealTrigBackwardCore(n, 2 * theta, a);
        fourier::CosineRotation(n, a, n, DirectCosines{theta});
    } else {
        fourier::CosineRotation(n, a, n, DirectCosines{theta});
        RealTrigForwardCore(n, 2 * theta, a);
        fourier::CosineFoldForward(n, a);
    }
}

void SineTrigSteps(int n, bool forward, double theta, double* a) {
    if (!forward) {
        fourier::SineFoldBackward(n, a);
        RealTrigBackwardCore(n, 2 * theta, a);
        fourier::SineRotation(n, a, n, DirectCosines{theta});
    } else {
        fourier::SineRotation(n, a, n, DirectCosines{theta});
        RealTrigForwardCore(n, 2 * theta, a);
        fourier::SineFoldForward(n, a);
    }
}

// Only the size of the angle is returned; the callers pick the direction separately from the sign
// of wi.
double AngleOf(double wr, double wi) {
    return std::atan2(std::fabs(wi), wr);
}

} // namespace

// ---- table forms ----

void ComplexDft(int n, int isgn, double* a, int* ip, double* w) {
    // Rebuilding resets ip[1], so in RealDft the cosine check below always rebuilds after a
    // twiddle rebuild. For example, with n = 1024 and ip[0] = 128, 1024 > 512, so a 256-entry
    // table is built.
    if (n > 4 * ip[0]) fourier::MakeTwiddleTable(n / 4, ip, w);
    fourier::ComplexDftSteps(n, isgn, a, Tables{ip, w, ip[0], ip[1]});
}

void RealDft(int n, int isgn, double* a, int* ip, double* w) {
    if (n > 4 * ip[0]) fourier::MakeTwiddleTable(n / 4, ip, w);
    if (n > 4 * ip[1]) fourier::MakeCosineTable(n / 4, ip, w + ip[0]);
    fourier::RealDftSteps(n, isgn, a, Tables{ip, w, ip[0], ip[1]});
}

void CosineDft(int n, int isgn, double* a, int* ip, double* w) {
    if (n > 4 * ip[0]) fourier::MakeTwiddleTable(n / 4, ip, w);
    // The cosine and sine rotations step through the table with stride nc/n, so these transforms
    // need n cosine entries rather than n/4.
    if (n > ip[1]) fourier::MakeCosineTable(n, ip, w + ip[0]);
    fourier::CosineDftSteps(n, isgn, a, Tables{ip, w, ip[0], ip[1]});
}

void SineDft(int n, int isgn, double* a, int* ip, double* w) {
    if (n > 4 * ip[0]) fourier::MakeTwiddleTable(n / 4, ip, w);
    if (n > ip[1]) fourier::MakeCosineTable(n, ip, w + ip[0]);
    fourier::SineDftSteps(n, isgn, a, Tables{ip, w, ip[0], ip[1]});
}

// Repeated halving: at a pass of length m the data b[0..m] stand for the values
// whose transform gives the outputs of index s*k (s the pass's stride). The
// differences b[j] - b[m-j] give the odd k through a cosine transform of length
// m/2; the sums carry into the next pass, held in t.
void SymmetricCosineDft(int n, double* a, double* t, int* ip, double* w) {
    // Data has n + 1 values. With n == 1, a[0] and a[1] become their sum and difference; with n ==
    // 0, nothing changes.
    if (n < 2) {
        if (n == 1) {
            const double x = a[0] - a[1];
            a[0] += a[1];
            a[1] = x;
        }
        return;
    }
    // The inner transforms are at most n/2 long, hence n/8 twiddles and n/2 cosines. t must hold
    // n/2 + 1 doubles.
    if (n > 8 * ip[0]) fourier::MakeTwiddleTable(n / 8, ip, w);
    if (n > 2 * ip[1]) fourier::MakeCosineTable(n / 2, ip, w + ip[0]);
    const Tables tables{ip, w, ip[0], ip[1]};
    double* b = a;
    int m = n;
    int s = 1;
    while (m > 2) {
        const int h = m / 2;
        for (int j = 0; j < h; ++j) {
            const double x = b[j], y = b[m - j];
            b[j] = x - y;
            b[m - j] = x + y;
        }
        // On the first pass, the sums in a[h..m] are copied to t before the outputs spread across
        // a[1..m-1] and overwrite them. The middle value a[h] has no partner and carries
        // unchanged. For n = 8, outputs fill a[1], a[3], a[5], a[7], then a[2], a[6], then a[0],
        // a[4], a[8].
        if (b == a) {
            for (int j = 0; j <= h; ++j)
                t[j] = a[m - j];
            fourier::CosineDftSteps(h, 1, a, tables);
            // Going downward reads a[k] before anything at 2k + 1 > k is written.
            for (int k = h - 1; k >= 0; --k)
                a[2 * k + 1] = a[k];
        } else {
            fourier::CosineDftSteps(h, 1, t, tables);
            for (int k = 0; k < h; ++k)
                a[s * (2 * k + 1)] = t[k];
            // The sums were stored reversed at t[m-j]; this restores their order in t[0..h] for
            // the next pass.
            for (int j = 0; j <= h; ++j)
                t[j] = t[m - j];
        }
        b = t;
        m = h;
        s *= 2;
    }
    // The last pass has three values, which give outputs 0, s and 2s.
    const double b0 = b[0], b1 = b[1], b2 = b[2];
    a[0] = b0 + b1 + b2;
    a[s] = b0 - b2;
    a[2 * s] = b0 - b1 + b2;
}

// As SymmetricCosineDft with the roles of sums and differences exchanged: the
// sums (with b[m/2] as the sine transform's last value, held in slot 0) give the
// odd outputs; the differences carry into the next pass.
void AntisymmetricSineDft(int n, double* a, double* t, int* ip, double* w) {
    // With n == 1 the only output is zero. At every pass the sums feed the sine transform, with
    // b[h] as its last value, and the differences carry.
    if (n < 2) {
        if (n == 1) a[0] = 0;
        return;
    }
    if (n > 8 * ip[0]) fourier::MakeTwiddleTable(n / 8, ip, w);
    if (n > 2 * ip[1]) fourier::MakeCosineTable(n / 2, ip, w + ip[0]);
    const Tables tables{ip, w, ip[0], ip[1]};
    double* b = a;
    int m = n;
    int s = 1;
    while (m > 2) {
        const int h = m / 2;
        for (int j = 1; j < h; ++j) {
            const double x = b[j], y = b[m - j];
            b[j] = x + y;
            b[m - j] = x - y;
        }
        b[0] = b[h];
        if (b == a) {
            for (int j = 1; j < h; ++j)
                t[j] = a[m - j];
            fourier::SineDftSteps(h, 1, a, tables);
            for (int k = h - 1; k >= 0; --k)
                a[2 * k + 1] = a[k];
        } else {
            fourier::SineDftSteps(h, 1, t, tables);
            for (int k = 0; k < h; ++k)
                a[s * (2 * k + 1)] = t[k];
            for (int j = 1; j < h; ++j)
                t[j] = t[m - j];
        }
        b = t;
        m = h;
        s *= 2;
    }
    // Output 0 of an antisymmetric sequence is zero.
    a[s] = b[1];
    a[0] = 0;
}

// ---- table-free forms ----

void ComplexDftTrig(int n, double wr, double wi, double* a) {
    ComplexTrigSteps(n, wr, wi, a);
}

void RealDftTrig(int n, double wr, double wi, double* a) {
    const double theta = AngleOf(wr, wi);
    if (wi >= 0) {
        RealTrigForwardCore(n, theta, a);
        const double x = a[0] - a[1];
        a[0] += a[1];
        a[1] = x;
    } else {
        a[1] = 0.5 * (a[0] - a[1]);
        a[0] -= a[1];
        RealTrigBackwardCore(n, theta, a);
    }
}

void CosineDftTrig(int n, double wr, double wi, double* a) {
    CosineTrigSteps(n, wi >= 0, AngleOf(wr, wi), a);
}

void SineDftTrig(int n, double wr, double wi, double* a) {
    SineTrigSteps(n, wi >= 0, AngleOf(wr, wi), a);
}

// Without a work array every pass keeps its carried values in a[0..m/2-1] with the
// last one in a[n], and its outputs in a[m/2..m-1] in bit-reversed order; the
// closing bit reversal of a[0..n-1] puts every output in place.
void SymmetricCosineDftTrig(int n, double wr, double wi, double* a) {
    // No work array is used: a holds n + 1 values, and a[n] carries each pass's last value.
    if (n < 2) {
        if (n == 1) {
            const double x = a[0] - a[1];
            a[0] += a[1];
            a[1] = x;
        }
        return;
    }
    double theta = AngleOf(wr, wi); // pi/m at a pass of length m
    int m = n;
    while (m > 2) {
        const int h = m / 2;
        for (int j = 1; j < h; ++j) {
            const double x = a[j], y = a[m - j];
            a[j] = x + y;
            a[m - j] = x - y;
        }
        // The middle value a[h] becomes the next pass's last value, stored in a[n]. The pair x0
        // and xm gives that pass's sum at a[0] and this pass's index-0 difference at a[h].
        const double x0 = a[0], xm = a[n];
        a[n] = a[h];
        a[0] = x0 + xm;
        a[h] = x0 - xm;
        // The differences stand at a[h] (index 0) and a[m-j] (index j): put them in order.
        for (int i = h + 1, j = m - 1; i < j; ++i, --j)
            std::swap(a[i], a[j]);
        // theta = pi/m = pi/(2h), which is the angle CosineTrigSteps expects for length h.
        CosineTrigSteps(h, true, theta, a + h);
        fourier::BitReverseReal(h, a + h);
        m = h;
        theta *= 2;
    }
    // The final pass's values come from a[0], a[1] and the carried a[n].
    const double b0 = a[0], b1 = a[1], b2 = a[n];
    a[0] = b0 + b1 + b2;
    a[1] = b0 - b2;
    a[n] = b0 - b1 + b2;
    fourier::BitReverseReal(n, a);
}

void AntisymmetricSineDftTrig(int n, double wr, double wi, double* a) {
    if (n < 2) {
        if (n == 1) a[0] = 0;
        return;
    }
    double theta = AngleOf(wr, wi);
    int m = n;
    while (m > 2) {
        const int h = m / 2;
        // Unlike the cosine form, the differences stay low to carry, and the sums move up to feed
        // the sine transform.
        for (int j = 1; j < h; ++j) {
            const double x = a[j], y = a[m - j];
            a[j] = x - y;
            a[m - j] = x + y;
        }
        // The sums stand at a[m-j] (index j), a[h] is the sine transform's last value (index 0).
        for (int i = h + 1, j = m - 1; i < j; ++i, --j)
            std::swap(a[i], a[j]);
        SineTrigSteps(h, true, theta, a + h);
        fourier::BitReverseReal(h, a + h);
        m = h;
        theta *= 2;
    }
    a[0] = 0;
    fourier::BitReverseReal(n, a);
}

// ---- direct transform and spectrum ----

int DirectDft(int direction, int n, double* re, double* im) {
    // Returns 0 on null arrays, n < 2 or allocation failure, and -1 after a transform. In the last
    // two failure cases, re and im are zeroed.
    if (!re || !im) return 0;
    std::unique_ptr<double[]> wre, wim;
    if (n >= 2) {
        wre.reset(new (std::nothrow) double[n]);
        wim.reset(new (std::nothrow) double[n]);
    }
    if (n < 2 || !wre || !wim) {
        for (int i = 0; i < n; ++i)
            re[i] = im[i] = 0;
        return 0;
    }
    for (int k = 0; k < n; ++k) {
        double sr = 0, si = 0;
        for (int j = 0; j < n; ++j) {
            double phi, scale;
            // Direction 1 sums with e^(-2 pi i jk/n) unscaled. Any other value uses angle
            // -direction * 2 pi jk/n and divides by n, so -1 gives the + exponent scaled by 1/n.
            if (direction == 1) {
                phi = j * (k * (-6.283185308) / n);
                scale = 1;
            } else {
                phi = j * ((-direction) * 2 * 3.141592654 * k / n);
                scale = n;
            }
            const double c = std::cos(phi), s = std::sin(phi);
            double tr = re[j] * c - im[j] * s;
            double ti = re[j] * s + im[j] * c;
            if (direction != 1) {
                tr /= scale;
                ti /= scale;
            }
            sr += tr;
            si += ti;
        }
        wre[k] = sr;
        wim[k] = si;
    }
    // Outputs were buffered because each one reads every input; writing them in place would
    // corrupt later sums.
    for (int k = 0; k < n; ++k) {
        re[k] = wre[k];
        im[k] = wim[k];
    }
    return -1;
}

void SpectrumOfFloats(const float* x, int* n, std::vector<float>* re, std::vector<float>* im) {
    // On any early return, re, im and *n are left untouched.
    if (!x || !n || !re || !im || *n < 2) return;
    // count can reach nearly twice *n, so this limit keeps 2 * count within int.
    if (*n > INT_MAX / 4) return; // N complex values need 2N doubles
    // Pads to the next power of two, at least 2. For *n = 5, count = 8; a holds 16 doubles with x
    // at the even slots, and *n becomes 8.
    int count = 2;
    while (count < *n)
        count *= 2;
    std::vector<double> a(2 * static_cast<std::size_t>(count), 0.0);
    for (int j = 0; j < *n; ++j)
        a[2 * j] = x[j];
    const double pi = 3.1415927f;
    // The angle pi/count doubles to 2 pi/count, the step of a count-point transform. A positive wi
    // gives the + exponent.
    ComplexTrigSteps(2 * count, std::cos(pi / count), std::sin(pi / count), a.data());
    re->assign(count, 0.0f);
    im->assign(count, 0.0f);
    for (int k = 0; k < count; ++k) {
        (*re)[k] = static_cast<float>(a[2 * k]);
        (*im)[k] = static_cast<float>(a[2 * k + 1]);
    }
    *n = count;
}

} // namespace trelvo
