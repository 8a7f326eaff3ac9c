// Physical objects and their connectors: an object's state is read and written through
// its callbacks; each connector is a block over the object's state values whose value
// and Jacobian the client computes.
#include <algorithm>
#include <cstring>

#include "difman.h"
#include "difman_internal.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"

namespace {

// The number of values the connector's block yields; a kind not listed gives 0.
int16_t connector_dimension(CONN_TYPE kind)
{
    if (kind == CONN_SCALAR) return 1;
    if (kind == CONN_POINT || kind == CONN_ORIENTATION) return 3;
    return 0;
}

// Moves the list to a new array one entry longer. If that cannot be allocated, the old list stays
// as it was.
bool connector_list_append(dfm_physobj* obj, dfm_connector* c)
{
    const int32_t count = int32_t(obj->connector_count) + 1;
    auto** list = reinterpret_cast<dfm_connector**>(mm_pointer_create_clear_f(count * int32_t(sizeof(dfm_connector*))));
    if (!list) return false;
    if (obj->connectors) {
        std::memcpy(list, obj->connectors, size_t(obj->connector_count) * sizeof(dfm_connector*));
        mm_pointer_dispose(reinterpret_cast<char*>(obj->connectors));
    }
    list[obj->connector_count] = c;
    obj->connectors = list;
    obj->connector_count = int16_t(count);
    return true;
}

void connector_list_remove(dfm_physobj* obj, dfm_connector* c)
{
    for (int16_t k = 0; k < obj->connector_count; ++k) {
        if (obj->connectors[k] != c) continue;
        for (int16_t m = k; m + 1 < obj->connector_count; ++m) obj->connectors[m] = obj->connectors[m + 1];
        // The array keeps its size; only the count drops, and the next append allocates from the
        // count.
        obj->connector_count = int16_t(obj->connector_count - 1);
        return;
    }
}

}  // namespace

dfm_physobj* dfm_create_obj(int16_t, dfm_state_len_function get_len, dfm_state_function get_state,
                            dfm_state_function set_state, dfm_state_function get_imass,
                            dfm_limits_function get_limits)
{
    auto* obj = reinterpret_cast<dfm_physobj*>(mm_pointer_create_clear_f(int32_t(sizeof(dfm_physobj))));
    if (!obj) return nullptr;
    obj->state_len = get_len;
    obj->get_state = get_state;
    obj->set_state = set_state;
    obj->get_imass = get_imass;
    obj->get_limits = get_limits;
    // A negative index means the object is not in the world; dfm_connector_jacobian and
    // dfm_apply_force test for it.
    obj->index = -1;
    return obj;
}

// The length is asked of the client each time and not stored, so it can change between calls.
int16_t dfm_obj_state_len(dfm_physobj* obj)
{
    return obj->state_len ? obj->state_len(obj) : 0;
}

void dfm_obj_getstate(dfm_physobj* obj, float* values)
{
    if (obj->get_state) obj->get_state(obj, values);
}

// Hands the state to the client, then copies it into each connector's inputs, where slot i holds
// state value i as a single number. The array must hold as many values as the state length.
void dfm_obj_setstate(dfm_physobj* obj, float* values)
{
    if (obj->set_state) obj->set_state(obj, values);
    for (int16_t k = 0; k < obj->connector_count; ++k) {
        fblock* b = obj->connectors[k]->block;
        // The block and the state may differ in length for a while: with 5 inputs and 6 state
        // values, only the first 5 are copied.
        const int16_t count = std::min(b->input_count, dfm_obj_state_len(obj));
        for (int16_t i = 0; i < count; ++i) {
            b->inputs[i].value.count = 1;
            b->inputs[i].value.value[0] = values[i];
        }
        // One touch for all the inputs: the same staleness as a touch per input.
        dfm_fb_touch(b);
    }
}

void dfm_obj_getimass(dfm_physobj* obj, float* values)
{
    if (obj->get_imass) obj->get_imass(obj, values);
}

void dfm_obj_getlimits(dfm_physobj* obj, float* lower, float* upper)
{
    if (obj->get_limits) obj->get_limits(obj, lower, upper);
}

// Turns an object's own state index into a world one: an object at index 6 has its value 2 at 8.
// It means something only while the object is in the world.
int16_t dfm_obj_index(dfm_physobj* obj, int16_t i)
{
    return int16_t(obj->index + i);
}

void dfm_obj_setdata(dfm_physobj* obj, void* data)
{
    obj->data = data;
}

void* dfm_obj_getdata(dfm_physobj* obj)
{
    return obj->data;
}

// Widens each connector's block by n inputs to match a longer state. The client's length callback
// has to report the new length itself.
bool dfm_obj_addvars(dfm_physobj* obj, int16_t n)
{
    if (n > 0)
        for (int16_t k = 0; k < obj->connector_count; ++k)
            if (!dfm_connector_addvars(obj->connectors[k], n)) return false;
    dfm_update();
    return true;
}

// Frees the list but not the connectors or the client's data. Connectors go first, since
// dfm_free_connector still reads its object.
void dfm_free_obj(dfm_physobj* obj)
{
    if (!obj) return;
    dfm_world_forget_obj(obj);
    if (obj->connectors) mm_pointer_dispose(reinterpret_cast<char*>(obj->connectors));
    mm_pointer_dispose(reinterpret_cast<char*>(obj));
}

dfm_connector* dfm_create_connector(dfm_physobj* obj, CONN_TYPE kind, fb_eval_function eval, fb_jac_function jac)
{
    auto* c = reinterpret_cast<dfm_connector*>(mm_pointer_create_clear_f(int32_t(sizeof(dfm_connector))));
    if (!c) return nullptr;
    c->kind = kind;
    c->obj = obj;
    // One input per state value, as counted now; later growth goes through dfm_obj_addvars.
    c->block = dfm_fb_create(dfm_obj_state_len(obj), connector_dimension(kind));
    // Joining the object's list is the last step that can fail, so a failure leaves no entry to
    // take out.
    if (!c->block || !connector_list_append(obj, c)) {
        dfm_fb_free(c->block);
        mm_pointer_dispose(reinterpret_cast<char*>(c));
        return nullptr;
    }
    dfm_fb_set_eval(c->block, eval, jac);
    return c;
}

bool dfm_connector_addvars(dfm_connector* c, int16_t n)
{
    return dfm_fb_add_inputs(c->block, n);
}

// Keeps its own copy of the bytes, zeroed when data is null. The new copy is made before the old
// one is freed, so a failure leaves the connector unchanged.
bool dfm_connector_data(dfm_connector* c, int32_t len, const void* data)
{
    char* copy = mm_pointer_create_clear_f(len > 0 ? len : 1);
    if (!copy) return false;
    if (len > 0 && data) std::memcpy(copy, data, size_t(len));
    if (c->data) mm_pointer_dispose(reinterpret_cast<char*>(c->data));
    c->data = copy;
    dfm_fb_setdata(c->block, copy);
    return true;
}

bool dfm_connector_jacobian(dfm_connector* c, smx* out)
{
    sparse_zero(out);
    // Values come before derivatives, so the Jacobian callback works from current inputs.
    dfm_fb_eval(c->block, nullptr);
    dfm_fb_eval_jac(c->block);
    // Not in the world: its derivatives have no columns to land in.
    if (c->obj->index < 0) return true;
    const smx* jb = c->block->jacobian;
    for (int16_t k = 0; k < jb->block_count; ++k) {
        const sblk& b = jb->blocks[k];
        // Rows stay and columns shift to the object's place in the world: at index 6, local
        // columns 0 to 2 become 6 to 8, and entry (1, 2) lands at (1, 8).
        sblk moved{b.row, dfm_obj_index(c->obj, b.col), b.row_count, b.col_count};
        if (int32_t(moved.col) + moved.col_count > out->cols || int32_t(moved.row) + moved.row_count > out->rows) {
            em_error_report_with_string("A connector's Jacobian reaches beyond the world's %d state values",
                                        int(out->cols));
            return false;
        }
        // The block must be listed as well as its values written, because chain_product reads only
        // listed blocks.
        sparse_add_block(out, &moved);
        for (int32_t i = b.row; i < b.row + b.row_count; ++i)
            for (int32_t j = b.col; j < b.col + b.col_count; ++j)
                out->values[i * out->cols + moved.col + (j - b.col)] = jb->values[i * jb->cols + j];
    }
    return true;
}

// Adds the transposed Jacobian times the force to the world's forces, so several calls sum up.
// With f = (0, 2, 0), an entry of 0.5 at row 1, column 2 and index 6, forces[8] grows by 1.
void dfm_apply_force(dfm_connector* c, coord3* f)
{
    if (c->obj->index < 0) return;
    dfm_fb_eval(c->block, nullptr);
    dfm_fb_eval_jac(c->block);
    const smx* jb = c->block->jacobian;
    const float fv[3] = {f->x, f->y, f->z};
    float* forces = dfm_get_forces();
    const int16_t n = dfm_get_state_len();
    for (int16_t k = 0; k < jb->block_count; ++k) {
        const sblk& b = jb->blocks[k];
        // The force has three components, so no row past the third is read. A scalar connector has
        // one row and takes only f->x.
        for (int32_t i = b.row; i < b.row + b.row_count && i < 3; ++i)
            for (int32_t j = b.col; j < b.col + b.col_count; ++j) {
                const int32_t world = dfm_obj_index(c->obj, int16_t(j));
                if (world < n) forces[world] += fv[i] * jb->values[i * jb->cols + j];
            }
    }
}

void dfm_free_connector(dfm_connector* c)
{
    if (!c) return;
    // A constraint it fed keeps its slot, now without a source.
    for (int16_t k = 0; k < c->block->consumer_count; ++k) {
        fblock* consumer = c->block->consumers[k];
        // The slot keeps the last value copied into it, and dfm_fb_eval skips slots without a
        // source. This has to happen before the block is freed.
        for (int16_t i = 0; i < consumer->input_count; ++i)
            if (consumer->inputs[i].source == c->block) consumer->inputs[i].source = nullptr;
        dfm_fb_touch(consumer);
    }
    dfm_fb_free(c->block);
    if (c->data) mm_pointer_dispose(reinterpret_cast<char*>(c->data));
    connector_list_remove(c->obj, c);
    mm_pointer_dispose(reinterpret_cast<char*>(c));
}
