#pragma once
// Two-dimensional Fourier, cosine and sine transforms on `rows` row pointers of
// `cols` doubles each (complex data: cols/2 interleaved values per row), rows and
// cols powers of two, with the table pair (ip, w) of the one-dimensional
// transforms; the complex length that sizes the tables is m = max(2*rows, cols).
//
// Two sets with the same results: the first runs its own passes along the rows
// and down the columns in place; the ...ByColumns set runs the one-dimensional
// table transforms on every row and on every column copied into the work array t.
// Nothing is checked.

namespace trelvo {

// X[k1][k2] = sum x[j1][j2] e^(s 2 pi i (j1 k1/rows + j2 k2/(cols/2))).
void ComplexDft2d(int rows, int cols, int isgn, double** a, int* ip, double* w);
// The real transform, packed: a[k1][2k2] = R, a[k1][2k2+1] = I for 0 < k2 < cols/2;
// for 0 < k1 < rows/2: a[k1][0] = R[k1][0], a[k1][1] = I[k1][0],
// a[rows-k1][1] = R[k1][cols/2], a[rows-k1][0] = -I[k1][cols/2]; a[0][0] = R[0][0],
// a[0][1] = R[0][cols/2], a[rows/2][0] = R[rows/2][0], a[rows/2][1] =
// R[rows/2][cols/2]. isgn < 0 reads that packing: (rows*cols/2)*a after a forward call.
void RealDft2d(int rows, int cols, int isgn, double** a, int* ip, double* w);
// The one-dimensional cosine or sine transform of the direction along both
// indices. t (rows pointers of cols doubles) is accepted as work rows; the passes
// here run in place and do not need it.
void CosineDft2d(int rows, int cols, int isgn, double** a, double** t, int* ip, double* w);
void SineDft2d(int rows, int cols, int isgn, double** a, double** t, int* ip, double* w);

// The same transforms through the one-dimensional table transforms; t holds
// 2*rows doubles (complex, real) or rows doubles (cosine, sine).
void ComplexDft2dByColumns(int rows, int cols, int isgn, double** a, double* t, int* ip, double* w);
void RealDft2dByColumns(int rows, int cols, int isgn, double** a, double* t, int* ip, double* w);
void CosineDft2dByColumns(int rows, int cols, int isgn, double** a, double* t, int* ip, double* w);
void SineDft2dByColumns(int rows, int cols, int isgn, double** a, double* t, int* ip, double* w);

// Orthonormal 8x8 and 16x16 cosine transforms in place on 8 (16) row pointers.
// isgn < 0: C[k1][k2] = (2/N) s(k1) s(k2) sum sum a[j1][j2] cos(pi (j1+1/2) k1/N)
// cos(pi (j2+1/2) k2/N), s(0) = 1/sqrt 2, s(k) = 1; isgn >= 0: its exact inverse.
void CosineDft8x8(int isgn, double** a);
void CosineDft16x16(int isgn, double** a);

} // namespace trelvo
