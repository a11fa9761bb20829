#pragma once
// Least-squares fit of a polynomial of a given degree to n points (x, y): the
// normal equations of the Vandermonde design matrix solved by Gauss-Jordan
// elimination with full pivoting. Coefficient k multiplies x^k.
#include <vector>

namespace trelvo {

class CQirPolyFit {
public:
    static constexpr double kFullScale = 1000.0; // percentages are of this
    static constexpr double kSingularBelow = 1e-7;
    static constexpr double kDeterminantCap = 1e20;

    CQirPolyFit() = default;
    virtual ~CQirPolyFit() = default;

    // The caller owns every array: coefficients holds degree + 1 values, the others n.
    // When degree < 0 or degree + 1 >= n, singular is set and nothing else is written.
    // Otherwise every output is written; singular tells a determinant of the normal
    // matrix below 1e-7, or a system without a usable pivot (the unknowns that
    // could not be pivoted are then 0).
    void Fit(const double* x, const double* y, int n, int degree, double* coefficients, double* fitted,
             double* residuals, double* percent, bool* singular);

private:
    // Row-major out = D^T D of a rows x columns design matrix.
    static void BuildNormalMatrix(const double* design, int rows, int columns, double* out);
    static void BuildNormalVector(const double* y, const double* design, int rows, int columns, double* out);
    // Solves A x = b; inverse gets A^-1, determinant the capped product of the
    // pivots. False when a step found no non-zero pivot (determinant then 0).
    static bool SolveGaussJordan(const double* matrix, double* rhs, int order, double* solution,
                                 double* inverse, double* determinant);
    void ComputeFitResiduals(const double* design, const double* y, const double* coefficients, int rows,
                             int columns, double* fitted, double* residuals, double* percent);
    static void SwapValues(double& a, double& b);
    static double CapDeterminant(double x);

    double m_fullScale = 0;
    std::vector<double> m_powers; // n rows of x^1..x^degree, within one fit
    std::vector<double> m_design; // n rows of degree + 1 columns, within one fit
};

} // namespace trelvo
