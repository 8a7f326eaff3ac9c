// Function blocks: lazily evaluated values and Jacobians wired into a graph. A block
// recomputes only when an input changed since its last evaluation; a change anywhere
// marks everything downstream stale.
#include <cstring>

#include "difman.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"

namespace {

// Slots come back zeroed, so a fresh input has no source and an empty value. Returns null when
// memory runs out.
fb_input* inputs_create(int16_t count)
{
    // One slot at least, so a block without inputs still has a store to point at.
    const int32_t slots = count > 0 ? count : 1;
    return reinterpret_cast<fb_input*>(mm_pointer_create_clear_f(slots * int32_t(sizeof(fb_input))));
}

// Drops the first entry for b only and keeps the order of the rest. The result tells
// dfm_fb_disconnect whether an input slot has to go as well.
bool consumer_remove(fblock* a, fblock* b)
{
    for (int16_t k = 0; k < a->consumer_count; ++k) {
        if (a->consumers[k] != b) continue;
        for (int16_t m = k; m + 1 < a->consumer_count; ++m) a->consumers[m] = a->consumers[m + 1];
        a->consumer_count = int16_t(a->consumer_count - 1);
        a->consumers[a->consumer_count] = nullptr;
        return true;
    }
    return false;
}

// Removes b's input slot fed by a; later slots shift down.
bool input_remove(fblock* b, fblock* a)
{
    for (int16_t k = 0; k < b->input_count; ++k) {
        if (b->inputs[k].source != a) continue;
        for (int16_t m = k; m + 1 < b->input_count; ++m) b->inputs[m] = b->inputs[m + 1];
        b->input_count = int16_t(b->input_count - 1);
        std::memset(&b->inputs[b->input_count], 0, sizeof(fb_input));
        return true;
    }
    return false;
}

}  // namespace

// The Jacobian gets one row per value and one column per input. Either everything is allocated or
// null comes back with nothing left behind.
fblock* dfm_fb_create(int16_t inputs, int16_t dim)
{
    if (inputs < 0 || dim < 0 || dim > DFM_MAX_VALUES) {
        em_error_report_with_string("A function block has at most %d values, not %d, and no fewer than 0 inputs",
                                    int(DFM_MAX_VALUES), int(dim));
        return nullptr;
    }
    fblock* b = reinterpret_cast<fblock*>(mm_pointer_create_clear_f(int32_t(sizeof(fblock))));
    if (!b) return nullptr;
    b->inputs = inputs_create(inputs);
    b->jacobian = b->inputs ? sparse_create(dim, inputs) : nullptr;
    if (!b->jacobian) {
        if (b->inputs) mm_pointer_dispose(reinterpret_cast<char*>(b->inputs));
        mm_pointer_dispose(reinterpret_cast<char*>(b));
        return nullptr;
    }
    b->input_count = inputs;
    b->value.count = dim;
    // Nothing has been computed yet, so both results start stale and the first evaluation does the
    // work.
    b->value_stale = 1;
    b->jac_stale = 1;
    return b;
}

// A null argument keeps the callback already set, so one of the two can be replaced alone.
void dfm_fb_set_eval(fblock* b, fb_eval_function eval, fb_jac_function jac)
{
    if (eval) b->eval = eval;
    if (jac) b->jac = jac;
}

bool dfm_fb_connect(fblock* a, fblock* b, int16_t i)
{
    if (i < 0 || i >= b->input_count) {
        em_error_report_with_string("A function block of %d inputs has no input %d", int(b->input_count), int(i));
        return false;
    }
    if (a->consumer_count >= DFM_MAX_CONSUMERS) {
        em_error_report_with_string("A function block feeds at most %d blocks", int(DFM_MAX_CONSUMERS));
        return false;
    }
    // The link is stored on both sides: a needs it to pass staleness down, b to pull values up.
    a->consumers[a->consumer_count] = b;
    a->consumer_count = int16_t(a->consumer_count + 1);
    b->inputs[i].source = a;
    dfm_fb_touch(b);
    return true;
}

// One call undoes one link. A pair joined through two inputs needs two calls, which is what
// constraint_unlink makes when a connector appears twice.
void dfm_fb_disconnect(fblock* a, fblock* b)
{
    // The link may run either way; each side loses its entry.
    if (consumer_remove(a, b)) input_remove(b, a);
    if (consumer_remove(b, a)) input_remove(a, b);
    dfm_fb_touch(a);
    dfm_fb_touch(b);
}

// The pointer leads into the block's own slot. Writing through it marks nothing stale, and
// dfm_fb_add_inputs frees the array it points into.
fbvector* dfm_fb_get_input(fblock* b, int16_t i)
{
    if (i < 0 || i >= b->input_count) return nullptr;
    return &b->inputs[i].value;
}

// On a slot with a source the value lasts only until the next evaluation, which copies the
// source's value over it.
void dfm_fb_set_input(fblock* b, int16_t i, const fbvector* v)
{
    if (i < 0 || i >= b->input_count) return;
    b->inputs[i].value = *v;
    dfm_fb_touch(b);
}

void dfm_fb_touch(fblock* b)
{
    // A block already stale has had its consumers marked too.
    if (b->value_stale && b->jac_stale) return;
    // The flags are set before the recursion, so a block reached by two paths passes the mark on
    // once.
    b->value_stale = 1;
    b->jac_stale = 1;
    for (int16_t k = 0; k < b->consumer_count; ++k) dfm_fb_touch(b->consumers[k]);
}

void dfm_fb_eval(fblock* b, fbvector* out)
{
    if (b->value_stale) {
        b->value_stale = 0;
        // Pulls each source's value into its slot first, so the callback sees current inputs.
        // Slots without a source keep what was set.
        for (int16_t k = 0; k < b->input_count; ++k)
            if (fblock* source = b->inputs[k].source) dfm_fb_eval(source, &b->inputs[k].value);
        const int16_t dim = b->value.count;
        if (b->eval) b->eval(b, &b->value, b->data);
        // The dimension is fixed at creation; a callback that changes the count has it put back.
        b->value.count = dim;
    }
    if (out) *out = b->value;
}

// Computes derivatives by the block's own inputs only; the callers chain them. It refreshes no
// values, so dfm_fb_eval is called first.
void dfm_fb_eval_jac(fblock* b)
{
    if (!b->jac_stale) return;
    b->jac_stale = 0;
    for (int16_t k = 0; k < b->input_count; ++k)
        if (fblock* source = b->inputs[k].source) dfm_fb_eval_jac(source);
    // The callback starts from an empty matrix; without a callback the Jacobian is zero.
    sparse_zero(b->jacobian);
    if (b->jac) b->jac(b, b->jacobian, b->data);
}

bool dfm_fb_add_inputs(fblock* b, int16_t n)
{
    if (n <= 0) return true;
    const int32_t count = int32_t(b->input_count) + n;
    // Input counts are 16 bits: 32000 inputs plus 1000 would be 33000, above 32767, and is
    // refused.
    if (count > INT16_MAX) {
        em_error_report_with_string("A function block cannot take %ld inputs", long(count));
        return false;
    }
    fb_input* inputs = inputs_create(int16_t(count));
    smx* jacobian = inputs ? sparse_create(b->value.count, int16_t(count)) : nullptr;
    if (!jacobian) {
        if (inputs) mm_pointer_dispose(reinterpret_cast<char*>(inputs));
        return false;
    }
    // Old slots keep their index, value and source, and the new ones follow at the end, zeroed.
    // The old Jacobian is dropped, not copied, because it is recomputed.
    std::memcpy(inputs, b->inputs, size_t(b->input_count) * sizeof(fb_input));
    mm_pointer_dispose(reinterpret_cast<char*>(b->inputs));
    sparse_free(b->jacobian);
    b->inputs = inputs;
    b->jacobian = jacobian;
    b->input_count = int16_t(count);
    b->value_stale = 0;  // let the touch below reach the consumers
    b->jac_stale = 0;
    dfm_fb_touch(b);
    return true;
}

int16_t dfm_fb_dim(fblock* b)
{
    return b->value.count;
}

void dfm_fb_setdata(fblock* b, void* data)
{
    b->data = data;
}

// Frees neither the data nor the links. The owner of the block disposes of the data and detaches
// its neighbours.
void dfm_fb_free(fblock* b)
{
    if (!b) return;
    mm_pointer_dispose(reinterpret_cast<char*>(b->inputs));
    sparse_free(b->jacobian);
    mm_pointer_dispose(reinterpret_cast<char*>(b));
}
