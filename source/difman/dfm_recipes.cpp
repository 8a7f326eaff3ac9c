// The solver's numerics: 1-based vectors, the Runge-Kutta step, the quality-controlled
// step and its driver, and the decomposition behind the Lagrange multipliers.
#include "dfm_recipes.h"

#include <Eigen/SVD>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"

namespace {

// The driver's error scale is a constant, not derived from the state: the joint angles
// it integrates are all of one kind and size.
constexpr float kErrorScale = 180.0f;
constexpr int32_t kMaxSteps = 10000;
// Below this error the step is far better than asked for, and the next may be 4 h.
constexpr float kGrowLimit = 6.0e-4f;
constexpr float kSafety = 0.9f;
constexpr float kShrinkPower = -0.25f;
constexpr float kGrowPower = -0.2f;
// The fifth-order correction of step doubling: (y_two_halves - y_full) / 15.
constexpr float kCorrection = 0.06666666f;

// rk4's three work vectors, allocated once and grown when a larger system comes.
float* m_rk_dym = nullptr;
float* m_rk_dyt = nullptr;
float* m_rk_yt = nullptr;
int m_rk_size = 0;

// The quality-controlled step's saved state, its derivative and the full-step result.
float m_ysav[DFM_RKQC_MAX_STATE + 1];
float m_dysav[DFM_RKQC_MAX_STATE + 1];
float m_ytemp[DFM_RKQC_MAX_STATE + 1];

bool rk_work_ready(int n)
{
    if (n <= m_rk_size) return true;
    float* dym = vector(1, n);
    float* dyt = dym ? vector(1, n) : nullptr;
    float* yt = dyt ? vector(1, n) : nullptr;
    if (!yt) {
        if (dyt) free_vector(dyt, 1, n);
        if (dym) free_vector(dym, 1, n);
        return false;
    }
    dfm_recipes_reset();
    m_rk_dym = dym;
    m_rk_dyt = dyt;
    m_rk_yt = yt;
    m_rk_size = n;
    return true;
}

}  // namespace

float* vector(int32_t lo, int32_t hi)
{
    const int32_t count = hi - lo + 1;
    char* block = count > 0 ? mm_pointer_create(count * int32_t(sizeof(float))) : nullptr;
    if (!block) {
        nrerror("allocation failure in vector()");
        return nullptr;
    }
    return reinterpret_cast<float*>(block) - lo;
}

void free_vector(float* v, int32_t lo, int32_t)
{
    if (v) mm_pointer_dispose(reinterpret_cast<char*>(v + lo));
}

void nrerror(const char* message)
{
    em_error_report_with_string("Numerical Recipes run-time error...\n%s\n", message);
}

void dfm_recipes_reset()
{
    if (m_rk_size > 0) {
        free_vector(m_rk_dym, 1, m_rk_size);
        free_vector(m_rk_dyt, 1, m_rk_size);
        free_vector(m_rk_yt, 1, m_rk_size);
    }
    m_rk_dym = m_rk_dyt = m_rk_yt = nullptr;
    m_rk_size = 0;
}

bool rk4(float* y, float* dydx, int n, float t, float h, float* yout, dfm_derivs_function derivs)
{
    if (!rk_work_ready(n)) return false;
    float* dym = m_rk_dym;
    float* dyt = m_rk_dyt;
    float* yt = m_rk_yt;
    const float hh = h * 0.5f;
    const float h6 = h / 6.0f;
    const float th = t + hh;
    for (int i = 1; i <= n; ++i) yt[i] = y[i] + hh * dydx[i];
    derivs(th, yt, dyt);
    for (int i = 1; i <= n; ++i) yt[i] = y[i] + hh * dyt[i];
    derivs(th, yt, dym);
    for (int i = 1; i <= n; ++i) {
        yt[i] = y[i] + h * dym[i];
        dym[i] += dyt[i];
    }
    derivs(t + h, yt, dyt);
    for (int i = 1; i <= n; ++i) yout[i] = y[i] + h6 * (dydx[i] + dyt[i] + 2.0f * dym[i]);
    return true;
}

bool dfm_rkqc(float* y, float* dydx, int16_t n, float* t, float htry, float eps, float* yscal, float* hdid,
              float* hnext, dfm_derivs_function derivs)
{
    if (n > DFM_RKQC_MAX_STATE) {
        em_error_report_with_string("The adaptive step takes at most %d values, not %d",
                                    int(DFM_RKQC_MAX_STATE), int(n));
        return false;
    }
    const float xsav = *t;
    for (int i = 1; i <= n; ++i) {
        m_ysav[i] = y[i];
        m_dysav[i] = dydx[i];
    }
    float h = htry;
    float errmax = 0.0f;
    for (;;) {
        const float hh = 0.5f * h;
        if (!rk4(m_ysav, m_dysav, n, xsav, hh, m_ytemp, derivs)) return false;
        *t = xsav + hh;
        derivs(*t, m_ytemp, dydx);
        if (!rk4(m_ytemp, dydx, n, *t, hh, y, derivs)) return false;
        *t = xsav + h;
        if (*t == xsav) std::fputs("Step size too small in routine RKQC", stderr);
        if (!rk4(m_ysav, m_dysav, n, xsav, h, m_ytemp, derivs)) return false;
        errmax = 0.0f;
        for (int i = 1; i <= n; ++i) {
            m_ytemp[i] = y[i] - m_ytemp[i];
            errmax = std::max(errmax, std::fabs(m_ytemp[i] / yscal[i]));
        }
        errmax /= eps;
        if (errmax <= 1.0f) break;
        h = kSafety * h * std::pow(errmax, kShrinkPower);
    }
    *hdid = h;
    *hnext = errmax > kGrowLimit ? kSafety * h * std::pow(errmax, kGrowPower) : 4.0f * h;
    for (int i = 1; i <= n; ++i) y[i] += m_ytemp[i] * kCorrection;
    return true;
}

bool odestepper(float* ystart, int16_t n, float t1, float t2, float eps, float h1, float hmin, int16_t* nok,
                int16_t* nbad, dfm_derivs_function derivs, dfm_stepper_function stepper)
{
    float* y = vector(1, n);
    float* yscal = y ? vector(1, n) : nullptr;
    float* dydx = yscal ? vector(1, n) : nullptr;
    bool reached = false;
    if (dydx) {
        float t = t1;
        float h = t2 > t1 ? std::fabs(h1) : -std::fabs(h1);
        *nok = *nbad = 0;
        for (int i = 1; i <= n; ++i) y[i] = ystart[i];
        for (int32_t step = 0; step < kMaxSteps; ++step) {
            derivs(t, y, dydx);
            for (int i = 1; i <= n; ++i) yscal[i] = kErrorScale;
            // The last step ends on t2 exactly.
            if (h > 0.0f ? t + h > t2 : t + h < t2) h = t2 - t;
            float hdid = 0.0f, hnext = 0.0f;
            if (!stepper(y, dydx, n, &t, h, eps, yscal, &hdid, &hnext, derivs)) break;
            if (hdid == h)
                ++*nok;
            else
                ++*nbad;
            if ((t - t2) * (t2 - t1) >= 0.0f) {
                for (int i = 1; i <= n; ++i) ystart[i] = y[i];
                reached = true;
                break;
            }
            if (std::fabs(hnext) <= hmin) std::fputs("Step size too small in ODEINT", stderr);
            h = hnext;
            if (step == kMaxSteps - 1) std::fputs("Too many steps in routine ODEINT", stderr);
        }
    }
    if (dydx) free_vector(dydx, 1, n);
    if (yscal) free_vector(yscal, 1, n);
    if (y) free_vector(y, 1, n);
    return reached;
}

bool svdcmp(float** a, int m, int n, float* w, float** v)
{
    if (m < n) nrerror("SVDCMP: You must augment A with extra zero rows");
    if (m <= 0 || n <= 0) return true;
    // The decomposition runs in double, which keeps the float results within float
    // rounding of A even for the nearly singular systems of redundant constraints.
    Eigen::MatrixXd A(m, n);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) A(i, j) = double(a[i + 1][j + 1]);
    const int k = std::min(m, n);
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(A, Eigen::ComputeThinU | Eigen::ComputeFullV);
    const Eigen::MatrixXd& U = svd.matrixU();
    const Eigen::MatrixXd& V = svd.matrixV();
    // With fewer rows than columns, U keeps its m columns and the rest of a is zero: the
    // missing singular values are 0, so A = U diag(w) Vᵀ still holds.
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) a[i + 1][j + 1] = j < k ? float(U(i, j)) : 0.0f;
    for (int j = 0; j < n; ++j) w[j + 1] = j < k ? float(svd.singularValues()(j)) : 0.0f;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) v[i + 1][j + 1] = float(V(i, j));
    return true;
}

bool svbksb(float** u, float* w, float** v, int m, int n, float* b, float* x)
{
    float* tmp = vector(1, n);
    if (!tmp) return false;
    for (int j = 1; j <= n; ++j) {
        float s = 0.0f;
        if (w[j] != 0.0f) {
            for (int i = 1; i <= m; ++i) s += u[i][j] * b[i];
            s /= w[j];
        }
        tmp[j] = s;
    }
    for (int j = 1; j <= n; ++j) {
        float s = 0.0f;
        for (int k = 1; k <= n; ++k) s += v[j][k] * tmp[k];
        x[j] = s;
    }
    free_vector(tmp, 1, n);
    return true;
}
