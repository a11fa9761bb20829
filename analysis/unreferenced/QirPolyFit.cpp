/*
 * Fits a polynomial by least squares through one fixed pipeline in Fit. It builds the design row
 * 1, x, x^2, ... for every point, forms the normal matrix D^T D and the vector D^T y, solves them
 * with SolveGaussJordan, and then evaluates the fit and its residuals at every point. The scratch
 * vectors m_powers and m_design exist only during one call and are released at its end, so the
 * object keeps no point data between fits. The singular flag joins two verdicts: a pivot search
 * that found nothing and a determinant below kSingularBelow.
 */
#include "analysis/unreferenced/QirPolyFit.h"

#include <cmath>
#include <cstddef>

namespace trelvo {

void CQirPolyFit::Fit(const double* x, const double* y, int n, int degree, double* coefficients,
                      double* fitted, double* residuals, double* percent, bool* singular) {
    // A negative degree has no design matrix: refused like too few points.
    if (degree < 0 || degree + 1 >= n) {
        *singular = true;
        return;
    }
    const int c = degree + 1;
    const std::size_t size = (static_cast<std::size_t>(n) + 1) * static_cast<std::size_t>(c);
    m_powers.assign(size, 0.0);
    m_design.assign(size, 0.0);
    for (int i = 0; i < n; ++i) {
        double* p = &m_powers[static_cast<std::size_t>(i) * c];
        // For x = 3 and degree 2 the powers row becomes 3, 9 and the design row 1, 3, 9.
        if (degree > 0) p[0] = x[i];
        for (int j = 1; j < degree; ++j)
            p[j] = p[j - 1] * x[i];
        double* d = &m_design[static_cast<std::size_t>(i) * c];
        d[0] = 1;
        for (int k = 1; k <= degree; ++k)
            d[k] = p[k - 1];
    }
    // These c x c buffers are local; inverse receives the inverse of the normal matrix, which Fit
    // then drops.
    std::vector<double> normal(static_cast<std::size_t>(c) * c);
    std::vector<double> vector(c);
    std::vector<double> inverse(static_cast<std::size_t>(c) * c);
    BuildNormalMatrix(m_design.data(), n, c, normal.data());
    BuildNormalVector(y, m_design.data(), n, c, vector.data());
    double determinant = 0;
    const bool pivoted =
        SolveGaussJordan(normal.data(), vector.data(), c, coefficients, inverse.data(), &determinant);
    // Fitted values and residuals are written even after a failed solve, using the zeros left for
    // the unpivoted unknowns.
    ComputeFitResiduals(m_design.data(), y, coefficients, n, c, fitted, residuals, percent);
    *singular = !pivoted || determinant < kSingularBelow;
    // clear followed by shrink_to_fit gives the memory back; the early return above never
    // allocates it.
    m_powers.clear();
    m_powers.shrink_to_fit();
    m_design.clear();
    m_design.shrink_to_fit();
}

// Entry (r, s) is the dot product of design columns r and s over all rows, so the result is
// symmetric.
void CQirPolyFit::BuildNormalMatrix(const double* design, int rows, int columns, double* out) {
    for (int r = 0; r < columns; ++r)
        for (int s = 0; s < columns; ++s) {
            double sum = 0;
            for (int i = 0; i < rows; ++i)
                sum += design[static_cast<std::size_t>(i) * columns + r] *
                       design[static_cast<std::size_t>(i) * columns + s];
            out[r * columns + s] = sum;
        }
}

void CQirPolyFit::BuildNormalVector(const double* y, const double* design, int rows, int columns,
                                    double* out) {
    for (int r = 0; r < columns; ++r) {
        double sum = 0;
        for (int i = 0; i < rows; ++i)
            sum += design[static_cast<std::size_t>(i) * columns + r] * y[i];
        out[r] = sum;
    }
}

bool CQirPolyFit::SolveGaussJordan(const double* matrix, double* rhs, int order, double* solution,
                                   double* inverse, double* determinant) {
    const int c = order;
    // The elimination works in place in the inverse buffer, which holds the inverse once the
    // column swaps below are done.
    double* a = inverse;
    for (int i = 0; i < c * c; ++i)
        a[i] = matrix[i];
    std::vector<char> done(c, 0);
    std::vector<int> pivotRow(c), pivotColumn(c);
    *determinant = 1;
    int steps = 0;
    bool complete = true;
    for (int step = 0; step < c; ++step) {
        double best = 0;
        int r = -1, s = -1;
        // Full pivoting takes the largest magnitude among the rows and columns not yet used. A NaN
        // never wins, because any comparison with it is false.
        for (int i = 0; i < c; ++i) {
            if (done[i]) continue;
            for (int j = 0; j < c; ++j) {
                if (done[j]) continue;
                const double v = std::fabs(a[i * c + j]);
                if (v > best) {
                    best = v;
                    r = i;
                    s = j;
                }
            }
        }
        // Every candidate is 0 (or not a number): the system has no further
        // pivot. The unknowns not yet pivoted stay 0.
        if (r < 0) {
            complete = false;
            *determinant = 0;
            break;
        }
        done[s] = 1;
        pivotRow[step] = r;
        pivotColumn[step] = s;
        ++steps;
        // Swapping rows r and s puts the pivot on the diagonal at (s, s); each swap flips the
        // determinant's sign.
        if (r != s) {
            *determinant = -*determinant;
            for (int j = 0; j < c; ++j)
                SwapValues(a[r * c + j], a[s * c + j]);
            SwapValues(rhs[r], rhs[s]);
        }
        const double pivot = a[s * c + s];
        *determinant = CapDeterminant(pivot * *determinant);
        // Setting the pivot cell to 1 before dividing the row leaves 1/pivot in it, which builds
        // the inverse in the same array.
        a[s * c + s] = 1;
        for (int j = 0; j < c; ++j)
            a[s * c + j] /= pivot;
        rhs[s] /= pivot;
        for (int t = 0; t < c; ++t) {
            if (t == s) continue;
            const double u = a[t * c + s];
            // Zeroing the cell before the subtraction leaves -u/pivot in it, the inverse's entry
            // for that row.
            a[t * c + s] = 0;
            for (int j = 0; j < c; ++j)
                a[t * c + j] -= u * a[s * c + j];
            rhs[t] -= u * rhs[s];
        }
    }
    // The row swaps are undone as column swaps, in reverse order of the steps, to recover the
    // inverse of the unpermuted matrix.
    for (int step = steps - 1; step >= 0; --step) {
        const int r = pivotRow[step], s = pivotColumn[step];
        if (r != s)
            for (int i = 0; i < c; ++i)
                SwapValues(a[i * c + r], a[i * c + s]);
    }
    for (int i = 0; i < c; ++i)
        solution[i] = (complete || done[i]) ? rhs[i] : 0.0;
    return complete;
}

void CQirPolyFit::ComputeFitResiduals(const double* design, const double* y, const double* coefficients,
                                      int rows, int columns, double* fitted, double* residuals,
                                      double* percent) {
    m_fullScale = kFullScale;
    for (int i = 0; i < rows; ++i) {
        double sum = 0;
        for (int k = 0; k < columns; ++k)
            sum += coefficients[k] * design[static_cast<std::size_t>(i) * columns + k];
        fitted[i] = sum;
        // A residual is fitted minus measured, so a point below the curve gives a positive value.
        residuals[i] = fitted[i] - y[i];
        // The percentage is of kFullScale: a residual of 2.5 gives 0.25.
        percent[i] = residuals[i] / m_fullScale * 100;
    }
}

void CQirPolyFit::SwapValues(double& a, double& b) {
    const double t = a;
    a = b;
    b = t;
}

double CQirPolyFit::CapDeterminant(double x) {
    return x < kDeterminantCap ? x : kDeterminantCap;
}

} // namespace trelvo
