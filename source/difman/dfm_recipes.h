// The constraint solver's numerical routines: 1-based float vectors, a classical
// fourth-order Runge-Kutta step, a quality-controlled step by step doubling with the
// adaptive driver around it, and the singular value decomposition with its
// back-substitution. Every vector and matrix is 1-based: a vector of n floats is used
// as v[1..n], a matrix as m[1..rows][1..cols].
//
// Messages are reports: they go on the error stack (or standard error, where a step
// only warns) and the routine carries on, except that a failed allocation is a failure
// the routine returns, never a null vector it goes on with.
#pragma once

#include <cstdint>

// (t, state[1..n], derivative[1..n]): writes the derivative of the state at time t.
typedef void (*dfm_derivs_function)(float t, float* state, float* derivative);

// The quality-controlled step the driver uses: (state, derivative, n, t, trial step,
// tolerance, error scales, step taken, next step, derivative function); false when it
// could not step (memory or capacity).
typedef bool (*dfm_stepper_function)(float* y, float* dydx, int16_t n, float* t, float htry, float eps,
                                     float* yscal, float* hdid, float* hnext, dfm_derivs_function derivs);

// The quality-controlled step's work vectors hold at most this many values.
constexpr int16_t DFM_RKQC_MAX_STATE = 99;

// A vector valid for indices lo..hi; null, with the allocation failure reported, when
// memory runs out.
float* vector(int32_t lo, int32_t hi);
void free_vector(float* v, int32_t lo, int32_t hi);
// Posts "Numerical Recipes run-time error..." with the message on the error stack.
void nrerror(const char* message);

// One classical fourth-order step from t over h, given the derivative at t; result may
// be the state itself. False (nothing written) when its work vectors could not be had.
bool rk4(float* y, float* dydx, int n, float t, float h, float* yout, dfm_derivs_function derivs);

// One step by step doubling: shrinks the trial step until the error estimate is within
// the tolerance, reports the step taken and suggests the next, and applies the
// fifth-order correction. False when n is above DFM_RKQC_MAX_STATE (error posted).
bool dfm_rkqc(float* y, float* dydx, int16_t n, float* t, float htry, float eps, float* yscal, float* hdid,
              float* hnext, dfm_derivs_function derivs);

// Integrates ystart[1..n] from t1 to t2 with adaptive steps. True when t2 was reached
// (the state is then copied back); false after too many steps or a failed step, the
// caller's state untouched.
bool odestepper(float* ystart, int16_t n, float t1, float t2, float eps, float h1, float hmin, int16_t* nok,
                int16_t* nbad, dfm_derivs_function derivs, dfm_stepper_function stepper);

// a[1..m][1..n] := U, w[1..n] the singular values (non-negative), v[1..n][1..n] := V, with
// A = U diag(w) Vᵀ. With m < n the augment message is posted first and the decomposition
// still made (the missing singular values are 0). False when memory ran out.
bool svdcmp(float** a, int m, int n, float* w, float** v);
// x[1..n] := V diag(1/w) Uᵀ b, terms with w_j = 0 left out. False when memory ran out.
bool svbksb(float** u, float* w, float** v, int m, int n, float* b, float* x);

// Gives back the Runge-Kutta step's work vectors (tests start clean).
void dfm_recipes_reset();
