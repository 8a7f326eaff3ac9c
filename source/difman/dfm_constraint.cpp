// Constraints: a block over one or two connectors whose value must be zero. Its
// Jacobian over the world state is the chain rule through the connectors.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "difman.h"
#include "difman_internal.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"

namespace {

// A constraint value within this of zero, relative to the squared scale, is met.
constexpr float kSatisfied = 1.0e-4f;

void constraint_unlink(dfm_constraint* c)
{
    for (int16_t k = 0; k < c->connector_count; ++k)
        if (c->connectors[k]) dfm_fb_disconnect(c->connectors[k]->block, c->block);
}

// t (dim x n) := the columns [offset, offset + ji rows) of jk times ji, as one block over
// the columns ji touches. Values outside ji's blocks are zero, so the block may cover a
// few zeros; it keeps the world Jacobian to one block per connector however many
// joints a handle depends on.
void chain_product(smx* t, const smx* jk, int16_t offset, const smx* ji)
{
    sparse_zero(t);
    int32_t lo = INT32_MAX, hi = -1;
    for (int16_t k = 0; k < ji->block_count; ++k) {
        const sblk& b = ji->blocks[k];
        for (int32_t a = 0; a < t->rows; ++a)
            for (int32_t r = b.row; r < b.row + b.row_count; ++r) {
                const float coef = jk->values[a * jk->cols + offset + r];
                if (coef == 0.0f) continue;
                for (int32_t j = b.col; j < b.col + b.col_count; ++j)
                    t->values[a * t->cols + j] += coef * ji->values[r * ji->cols + j];
            }
        lo = std::min<int32_t>(lo, b.col);
        hi = std::max<int32_t>(hi, b.col + b.col_count - 1);
    }
    if (hi < 0 || t->rows == 0) return;
    sblk block{0, int16_t(lo), t->rows, int16_t(hi - lo + 1)};
    sparse_add_block(t, &block);
}

}  // namespace

dfm_constraint* dfm_create_constraint(int16_t count, dfm_connector** connectors, int16_t dim, const void* data,
                                      int32_t len, fb_eval_function eval, fb_jac_function jac)
{
    if (count < 1 || count > DFM_MAX_CONNECTORS || !connectors) {
        em_error_report_with_string("A constraint holds 1 to %d connectors, not %d", int(DFM_MAX_CONNECTORS),
                                    int(count));
        return nullptr;
    }
    int16_t inputs = 0;
    for (int16_t k = 0; k < count; ++k) {
        if (!connectors[k]) {
            em_error_report_with_string("A constraint's connector %d is missing", int(k));
            return nullptr;
        }
        inputs = int16_t(inputs + dfm_fb_dim(connectors[k]->block));
    }
    auto* c = reinterpret_cast<dfm_constraint*>(mm_pointer_create_clear_f(int32_t(sizeof(dfm_constraint))));
    if (!c) return nullptr;
    c->block = dfm_fb_create(inputs, dim);
    c->data = c->block ? mm_pointer_create_clear_f(len > 0 ? len : 1) : nullptr;
    if (!c->data) {
        dfm_fb_free(c->block);
        mm_pointer_dispose(reinterpret_cast<char*>(c));
        return nullptr;
    }
    if (len > 0 && data) std::memcpy(c->data, data, size_t(len));
    dfm_fb_set_eval(c->block, eval, jac);
    dfm_fb_setdata(c->block, c->data);
    int16_t input = 0;
    for (int16_t k = 0; k < count; ++k) {
        if (!dfm_fb_connect(connectors[k]->block, c->block, input)) {
            constraint_unlink(c);
            dfm_fb_free(c->block);
            mm_pointer_dispose(reinterpret_cast<char*>(c->data));
            mm_pointer_dispose(reinterpret_cast<char*>(c));
            return nullptr;
        }
        c->connectors[k] = connectors[k];
        c->connector_count = int16_t(k + 1);
        input = int16_t(input + dfm_fb_dim(connectors[k]->block));
    }
    c->enabled = 1;
    return c;
}

int16_t dfm_constraint_dimension(dfm_constraint* c)
{
    return dfm_fb_dim(c->block);
}

bool dfm_constraint_jacobian(dfm_constraint* c, smx* out)
{
    dfm_fb_eval(c->block, nullptr);
    dfm_fb_eval_jac(c->block);
    const int16_t dim = dfm_fb_dim(c->block);
    const int16_t n = out->cols;
    smx t;
    if (!dfm_matrix_get(&t, dim, n)) return false;
    bool ok = true;
    int16_t offset = 0;
    for (int16_t k = 0; ok && k < c->connector_count; ++k) {
        dfm_connector* conn = c->connectors[k];
        const int16_t cdim = dfm_fb_dim(conn->block);
        smx ji;
        if (!dfm_matrix_get(&ji, cdim, n)) {
            ok = false;
            break;
        }
        ok = dfm_connector_jacobian(conn, &ji);
        if (ok) {
            chain_product(&t, c->block->jacobian, offset, &ji);
            sparse_add(out, out, &t);
        }
        dfm_matrix_unget(&ji);
        offset = int16_t(offset + cdim);
    }
    dfm_matrix_unget(&t);
    return ok;
}

bool dfm_constraint_satisfied(dfm_constraint* c, fbvector* out)
{
    fbvector value;
    dfm_fb_eval(c->block, &value);
    if (out) *out = value;
    const float scale = dfm_get_scale();
    const float limit = kSatisfied * scale * scale;
    for (int16_t k = 0; k < value.count; ++k)
        if (std::fabs(value.value[k]) > limit) return false;
    return true;
}

void dfm_free_constraint(dfm_constraint* c)
{
    if (!c) return;
    dfm_world_forget_constraint(c);
    constraint_unlink(c);
    dfm_fb_free(c->block);
    mm_pointer_dispose(reinterpret_cast<char*>(c->data));
    mm_pointer_dispose(reinterpret_cast<char*>(c));
}
