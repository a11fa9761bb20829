#pragma once
// Fast discrete Fourier, cosine and sine transforms of one dimension, in place on
// arrays of double whose length n (counted in doubles; complex data interleaved
// as re, im) is a power of two.
//
// Table forms take a table pair owned by the caller and kept between calls: ip
// (int, 2 + sqrt(m/2) entries) and w (double, nw + nc entries) for the largest
// length m in use; set ip[0] = 0 before the first call. A table is rebuilt only
// when a call needs a longer one. Table-free forms take (wr, wi) = (cos t, +-sin t)
// for the angle each states; wi >= 0 selects the + direction.
//
// Nothing is checked: lengths must be powers of two and the arrays and tables must
// have the sizes stated. Only DirectDft and SpectrumOfFloats test their pointers.
#include <vector>

namespace trelvo {

// X[k] = sum_{j<n/2} x[j] e^(s 2 pi i jk/(n/2)), s = +1 for isgn >= 0, else -1.
// Tables: nw = n/4.
void ComplexDft(int n, int isgn, double* a, int* ip, double* w);
// isgn >= 0: R[k], I[k] = sum a[j] cos, sin(2 pi jk/n), packed a[2k] = R[k],
// a[2k+1] = I[k] (0 < k < n/2), a[0] = R[0], a[1] = R[n/2]. isgn < 0 reads the
// same packing and gives back (n/2)*a after a forward call. Tables: nw = nc = n/4.
void RealDft(int n, int isgn, double* a, int* ip, double* w);
// isgn < 0: C[k] = sum a[j] cos(pi (j+1/2) k/n); isgn >= 0: C[k] = sum a[j]
// cos(pi j (k+1/2)/n). Tables: nw = n/4, nc = n.
void CosineDft(int n, int isgn, double* a, int* ip, double* w);
// isgn < 0: S[k] = sum a[j] sin(pi (j+1/2) k/n), 0 < k <= n, S[n] in a[0];
// isgn >= 0: S[k] = sum_{j=1..n} A[j] sin(pi j (k+1/2)/n), A[n] = a[0].
// Tables: nw = n/4, nc = n.
void SineDft(int n, int isgn, double* a, int* ip, double* w);
// C[k] = sum_{j=0..n} a[j] cos(pi jk/n) on a[0..n]; t holds n/2 + 1 doubles.
// Tables: nw = n/8, nc = n/2.
void SymmetricCosineDft(int n, double* a, double* t, int* ip, double* w);
// S[k] = sum_{j=1..n-1} a[j] sin(pi jk/n), 0 < k < n; a[0] = 0; t holds n/2 + 1
// doubles. Tables: nw = n/8, nc = n/2.
void AntisymmetricSineDft(int n, double* a, double* t, int* ip, double* w);

// The same transforms without tables. Angles: pi/(n/2) for the complex, pi/n for
// the real, pi/(2n) for the cosine and sine, pi/n for the symmetric forms.
void ComplexDftTrig(int n, double wr, double wi, double* a);
void RealDftTrig(int n, double wr, double wi, double* a);
void CosineDftTrig(int n, double wr, double wi, double* a);
void SineDftTrig(int n, double wr, double wi, double* a);
void SymmetricCosineDftTrig(int n, double wr, double wi, double* a);
void AntisymmetricSineDftTrig(int n, double wr, double wi, double* a);

// Direct O(n^2) transform of n complex values held in re and im. direction 1:
// X[k] = sum z[j] e^(-2 pi i jk/n); any other d: the terms of e^(-d 2 pi i jk/n)
// divided by n (d = -1 inverts direction 1). -1 on success; 0 when re or im is
// missing (arrays untouched) or when n < 2 or no work memory (both cleared).
int DirectDft(int direction, int n, double* re, double* im);

// Complex spectrum X[k] = sum x[j] e^(+2 pi i jk/N) of *n single-precision samples,
// zero-padded to N, the smallest power of two >= *n (at least 2); *n becomes N and
// re, im get the N parts. Nothing is done when a pointer is missing, *n < 2 or N
// would not fit an int.
void SpectrumOfFloats(const float* x, int* n, std::vector<float>* re, std::vector<float>* im);

} // namespace trelvo
