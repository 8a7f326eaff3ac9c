/*
 * Keeps a stack of fixed-point matrices and carries points through the one on top. um_initialize
 * allocates the stack and must run first; until then the operations that touch a matrix report an
 * error and do nothing else. Loading, multiplying, translating and rotating change the top matrix
 * in place, and um_push and um_pop bracket such changes. The transforms only read the top matrix,
 * treating a point as a row vector with the translation in row 3. They differ in the width of
 * their results and in which coordinates they write.
 */
#include "um_matrix.h"

#include <cmath>
#include <cstring>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "qt_quaternion.h"
#include "uq_quaternion.h"

const int16_t um_id_matrix[4][4] = {
    {16384, 0, 0, 0}, {0, 16384, 0, 0}, {0, 0, 16384, 0}, {0, 0, 0, 16384}};
// Null until um_initialize succeeds and again after um_cleanup; um_stack_ready tests just this.
int16_t (*um_stack_ptr)[4][4] = nullptr;
// The index of the matrix in use, not a count: it runs from 0 to UM_STACK_LEVELS - 1.
int16_t um_topofstack = 0;

namespace {

constexpr int32_t kStackBytes = UM_STACK_LEVELS * int32_t(sizeof(int16_t[4][4]));

// (a × b) >> 14 with the sign kept, in 32 bits.
inline int32_t um_mult(int32_t a, int32_t b)
{
    // Two 16-bit factors give at most 2^30, so the product fits 32 bits. The shift rounds down and
    // not toward zero: 1 times 8192 (a half) gives 0, but -1 times 8192 gives -1.
    return (a * b) >> 14;
}

// A 32-bit coordinate times a matrix value, kept in 32 bits.
inline uint32_t um_mult_wide(int32_t a, int32_t b)
{
    // The product needs 64 bits: 200000 x 16384 is 3276800000, past the signed 32-bit range, and
    // shifts back to 200000. The result is unsigned so that callers' sums wrap around, where
    // signed overflow would be undefined.
    return uint32_t(int32_t((int64_t(a) * b) >> 14));
}

// The stack exists from um_initialize on; without it nothing may touch it.
bool um_stack_ready()
{
    if (um_stack_ptr) return true;
    em_error_report_with_string("The fixed-point matrix stack is not allocated");
    return false;
}

// Tests nothing itself; callers go through um_stack_ready first.
inline int16_t (*um_top())[4]
{
    return um_stack_ptr[um_topofstack];
}

// One column j of the transformed points, for 16-bit points.
inline int16_t um_column(const int16_t (*m)[4], int j, const UN_COORD3& p)
{
    // Each product is shifted on its own before the sum, and the sum is cut to 16 bits. With x =
    // 50, a matrix value of 8192 and a translation of 100, the x part gives 25 and the result is
    // 125.
    return int16_t(um_mult(p.x, m[0][j]) + um_mult(p.y, m[1][j]) + um_mult(p.z, m[2][j]) + m[3][j]);
}

// out and in have to be the same array or not overlap at all: only equal pointers select the
// point-by-point path, and the column passes read in again after writing part of out.
void um_xform_points(UN_COORD3* out, int32_t n, const UN_COORD3* in, const int16_t (*m)[4])
{
    // Column by column: each pass holds the three values of one column and the
    // translation. An output that is the input goes point by point, reading each
    // point before it is written.
    if (out == in) {
        for (int32_t i = 0; i < n; ++i) {
            UN_COORD3 p = in[i];
            out[i] = UN_COORD3{um_column(m, 0, p), um_column(m, 1, p), um_column(m, 2, p)};
        }
        return;
    }
    {
        const int32_t a = m[0][0], b = m[1][0], c = m[2][0], t = m[3][0];
        for (int32_t i = 0; i < n; ++i)
            out[i].x = int16_t(um_mult(in[i].x, a) + um_mult(in[i].y, b) + um_mult(in[i].z, c) + t);
    }
    {
        const int32_t a = m[0][1], b = m[1][1], c = m[2][1], t = m[3][1];
        for (int32_t i = 0; i < n; ++i)
            out[i].y = int16_t(um_mult(in[i].x, a) + um_mult(in[i].y, b) + um_mult(in[i].z, c) + t);
    }
    {
        const int32_t a = m[0][2], b = m[1][2], c = m[2][2], t = m[3][2];
        for (int32_t i = 0; i < n; ++i)
            out[i].z = int16_t(um_mult(in[i].x, a) + um_mult(in[i].y, b) + um_mult(in[i].z, c) + t);
    }
}

}  // namespace

void um_initialize()
{
    // A second call frees the earlier stack first, so it is not leaked.
    if (um_stack_ptr) um_cleanup();
    um_stack_ptr = reinterpret_cast<int16_t (*)[4][4]>(mm_pointer_create_clear_f(kStackBytes));
    um_topofstack = 0;
    // Only level 0 is made the identity. The levels above stay zero until um_push fills them from
    // the level below.
    if (um_stack_ptr) um_identity();
}

void um_cleanup()
{
    mm_pointer_dispose(reinterpret_cast<char*>(um_stack_ptr));
    um_stack_ptr = nullptr;
}

void um_push()
{
    if (!um_stack_ready()) return;
    // The last usable index is 99, so a push from there is refused and leaves the top matrix as it
    // is.
    if (um_topofstack >= UM_STACK_LEVELS - 1) {
        em_error_report_with_string("Matrix stack overflow");
        return;
    }
    um_topofstack += 1;
    // The new level starts as a copy, so later changes build on the enclosing transform while the
    // level below keeps it for um_pop.
    std::memcpy(um_stack_ptr[um_topofstack], um_stack_ptr[um_topofstack - 1], sizeof um_stack_ptr[0]);
}

void um_pop()
{
    // Popping moves only the index. At level 0 it drops to -1, the error is posted and the index
    // returns to 0, with the base matrix still in use.
    um_topofstack -= 1;
    if (um_topofstack < 0) {
        em_error_report_with_string("Matrix stack underflow");
        um_topofstack = 0;
    }
}

int16_t um_top_of_stack_get_f()
{
    return um_topofstack;
}

void um_top_of_stack_set(int16_t level)
{
    // A level outside the stack would make every later operation write past it.
    if (level < 0 || level >= UM_STACK_LEVELS) {
        em_error_report_with_string("Matrix stack level %d is outside the stack", int(level));
        return;
    }
    um_topofstack = level;
}

void um_load(int16_t (*m)[4])
{
    // memmove allows m to be the top matrix itself.
    if (um_stack_ready()) std::memmove(um_top(), m, sizeof um_stack_ptr[0]);
}

void um_get(int16_t (*m)[4])
{
    if (um_stack_ready()) std::memmove(m, um_top(), sizeof um_stack_ptr[0]);
}

void um_identity()
{
    if (um_stack_ready()) std::memcpy(um_top(), um_id_matrix, sizeof um_id_matrix);
}

void um_copy(int16_t (*dst)[4], int16_t (*src)[4])
{
    std::memmove(dst, src, sizeof um_id_matrix);
}

// Computes top = m x top, so with row vectors m acts on a point first and the earlier transform
// after it.
void um_multiply(int16_t (*m)[4])
{
    if (!um_stack_ready()) return;
    int16_t (*top)[4] = um_top();
    // The product is built aside because every row of it reads all of top. m[3][3] must be 16384
    // for top's translation to come through whole.
    int16_t r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[i][j] = int16_t(um_mult(m[i][0], top[0][j]) + um_mult(m[i][1], top[1][j]) +
                              um_mult(m[i][2], top[2][j]) + um_mult(m[i][3], top[3][j]));
    std::memcpy(top, r, sizeof r);
}

// Gives what um_multiply would with a pure translation matrix, but touches row 3 alone. The offset
// is measured along top's own axes: x = 100 under a half scale (8192) moves the points by 50.
void um_translate(int16_t x, int16_t y, int16_t z)
{
    if (!um_stack_ready()) return;
    int16_t (*top)[4] = um_top();
    for (int j = 0; j < 4; ++j)
        top[3][j] = int16_t(top[3][j] + um_mult(x, top[0][j]) + um_mult(y, top[1][j]) +
                            um_mult(z, top[2][j]));
}

void um_rotate(float degrees, int16_t axis)
{
    double a = double(degrees) * QT_DEGREES_TO_RADIANS;
    int16_t c = uq_float_to_unit_f(float(std::cos(a)));
    int16_t s = uq_float_to_unit_f(float(std::sin(a)));
    int16_t r[4][4];
    std::memcpy(r, um_id_matrix, sizeof r);
    switch (axis) {
    // A positive angle about axis 2 turns x toward y: with c = 0 and s = 16384, the point (100, 0,
    // 0) goes to (0, 100, 0).
    case 2: r[0][0] = c; r[0][1] = s; r[1][0] = int16_t(-s); r[1][1] = c; break;
    case 1: r[0][0] = c; r[0][2] = int16_t(-s); r[2][0] = s; r[2][2] = c; break;
    case 0: r[1][1] = c; r[1][2] = s; r[2][1] = int16_t(-s); r[2][2] = c; break;
    // For another axis number r stays the identity, and the multiplication leaves top unchanged.
    default: break;
    }
    um_multiply(r);
}

void um_xform_short(UN_COORD3* out, int16_t n, UN_COORD3* in)
{
    if (!um_stack_ready()) return;
    um_xform_points(out, n, in, um_top());
}

void um_xform(UN_COORD3* out, int32_t n, UN_COORD3* in)
{
    if (!um_stack_ready()) return;
    // The count passed on is 16 bits wide, hence the chunks: 70000 points go as 32000, 32000 and
    // 6000. Both pointers advance together, so an in-place call stays in place in every chunk.
    while (n > UM_XFORM_CHUNK) {
        um_xform_short(out, int16_t(UM_XFORM_CHUNK), in);
        out += UM_XFORM_CHUNK;
        in += UM_XFORM_CHUNK;
        n -= UM_XFORM_CHUNK;
    }
    if (n > 0) um_xform_short(out, int16_t(n), in);
}

void um_xform(gm_3d_point_type* out, int32_t n, UN_COORD3* in)
{
    if (!um_stack_ready()) return;
    const int16_t (*m)[4] = um_top();
    for (int j = 0; j < 3; ++j) {
        const int32_t a = m[0][j], b = m[1][j], c = m[2][j], t = m[3][j];
        for (int32_t i = 0; i < n; ++i) {
            // The sum is kept in 32 bits: 30000 plus a translation of 10000 gives 40000, which a
            // 16-bit result could not hold.
            int32_t v = um_mult(in[i].x, a) + um_mult(in[i].y, b) + um_mult(in[i].z, c) + t;
            (j == 0 ? out[i].x : j == 1 ? out[i].y : out[i].z) = v;
        }
    }
}

void um_xform(gm_3d_point_type* out, int32_t n, gm_3d_point_type* in)
{
    if (!um_stack_ready()) return;
    const int16_t (*m)[4] = um_top();
    auto column = [m](int j, const gm_3d_point_type& p) {
        return int32_t(um_mult_wide(p.x, m[0][j]) + um_mult_wide(p.y, m[1][j]) +
                       um_mult_wide(p.z, m[2][j]) + uint32_t(int32_t(m[3][j])));
    };
    // A column pass would overwrite x before the y and z passes read it, so in place each point is
    // copied and finished at once.
    if (out == in) {
        for (int32_t i = 0; i < n; ++i) {
            gm_3d_point_type p = in[i];
            out[i] = gm_3d_point_type{column(0, p), column(1, p), column(2, p)};
        }
        return;
    }
    for (int32_t i = 0; i < n; ++i) out[i].x = column(0, in[i]);
    for (int32_t i = 0; i < n; ++i) out[i].y = column(1, in[i]);
    for (int32_t i = 0; i < n; ++i) out[i].z = column(2, in[i]);
}

UN_COORD3* um_xform_one(UN_COORD3* out, UN_COORD3* in)
{
    if (!um_stack_ready()) return out;
    const int16_t (*m)[4] = um_top();
    // Copied first, since out may be in.
    UN_COORD3 p = *in;
    *out = UN_COORD3{um_column(m, 0, p), um_column(m, 1, p), um_column(m, 2, p)};
    return out;
}

coord3* um_xform_one_float(coord3* out, coord3* in)
{
    if (!um_stack_ready()) return out;
    float f[4][3];
    const int16_t (*m)[4] = um_top();
    // The translation row is divided by 16384 as well, so the float coordinates count 16384 units
    // as 1.0: a translation of 8192 moves the point by 0.5.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) f[i][j] = float(m[i][j]) / 16384.0f;
    coord3 p = *in;
    for (int j = 0; j < 3; ++j) {
        float v = p.x * f[0][j] + p.y * f[1][j] + p.z * f[2][j] + f[3][j];
        (j == 0 ? out->x : j == 1 ? out->y : out->z) = v;
    }
    return out;
}

// Writes y alone and leaves x and z of out as they were. It also works in place, because a point's
// y is written after its last use.
void um_xform_y(UN_COORD3* out, int32_t n, UN_COORD3* in)
{
    if (!um_stack_ready()) return;
    const int16_t (*m)[4] = um_top();
    const int32_t a = m[0][1], b = m[1][1], c = m[2][1], t = m[3][1];
    for (int32_t i = 0; i < n; ++i)
        out[i].y = int16_t(um_mult(in[i].x, a) + um_mult(in[i].y, b) + um_mult(in[i].z, c) + t);
}

void um_xform_y(gm_3d_point_type* out, int32_t n, UN_COORD3* in)
{
    if (!um_stack_ready()) return;
    const int16_t (*m)[4] = um_top();
    const int32_t a = m[0][1], b = m[1][1], c = m[2][1], t = m[3][1];
    for (int32_t i = 0; i < n; ++i)
        out[i].y = um_mult(in[i].x, a) + um_mult(in[i].y, b) + um_mult(in[i].z, c) + t;
}

int16_t um_xform_find_min_y(UN_COORD3* in, int32_t n)
{
    // The starting value is also the answer for no points or no stack, and it caps the result at
    // 16384.
    int16_t least = 16384;
    if (!um_stack_ready()) return least;
    const int16_t (*m)[4] = um_top();
    for (int32_t i = 0; i < n; ++i) {
        int16_t y = um_column(m, 1, in[i]);
        if (y < least) least = y;
    }
    return least;
}

int16_t um_xform_find_max_y(UN_COORD3* in, int32_t n)
{
    // Mirrors the minimum: the result is never below -16384, which is also the answer when there
    // are no points.
    int16_t most = -16384;
    if (!um_stack_ready()) return most;
    const int16_t (*m)[4] = um_top();
    for (int32_t i = 0; i < n; ++i) {
        int16_t y = um_column(m, 1, in[i]);
        if (y > most) most = y;
    }
    return most;
}

void um_xform_find_min_max_y(UN_COORD3* in, int32_t n, int16_t* least, int16_t* most)
{
    *least = 16384;
    *most = -16384;
    if (!um_stack_ready()) return;
    const int16_t (*m)[4] = um_top();
    for (int32_t i = 0; i < n; ++i) {
        const int16_t y = um_column(m, 1, in[i]);
        // Two separate tests, since one point may have to set both: a single y of 5 gives least =
        // most = 5. With no points least stays above most.
        if (y < *least) *least = y;
        if (y > *most) *most = y;
    }
}

void um_print(int16_t (*m)[4])
{
    (void)m;
}

void um_test_reset()
{
    um_cleanup();
    // um_cleanup frees the stack but keeps the index, so the level is reset here.
    um_topofstack = 0;
    uq_test_reset();
}
