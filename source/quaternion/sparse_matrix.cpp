/*
 * Does matrix arithmetic on a dense row-major store while walking just the rectangles in a
 * matrix's block list. The checks at the top report an error and answer false, and copies, sums
 * and products stop on that answer. A caller creates a matrix, registers blocks and fills in
 * values; products and sums build the result's block list through sparse_block_merge. Values and
 * blocks have to agree, because the block loops pass over a value outside the listed blocks even
 * though the store holds it. The identity flag is a shortcut that products and prints test before
 * they look at values.
 */
#include "sparse_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"

namespace {

inline int32_t sparse_value_count(const smx* m)
{
    return int32_t(m->rows) * int32_t(m->cols);
}

// The values the store can hold, whatever the matrix's dimensions say now.
int32_t sparse_capacity(const smx* m)
{
    if (!m->values) return 0;
    return mm_pointer_size_get_f(reinterpret_cast<const char*>(m->values)) / int32_t(sizeof(float));
}

inline float& sparse_at(smx* m, int32_t i, int32_t j)
{
    return m->values[i * int32_t(m->cols) + j];
}

bool sparse_size_allowed(int32_t rows, int32_t cols)
{
    // The dimensions are tested before the product, so rows * cols is at most 8191 * 8191 and
    // stays within 32 bits. 127 x 129 gives 16383 values and is allowed; 128 x 128 gives 16384 and
    // is refused.
    return rows >= 0 && cols >= 0 && rows <= SPARSE_MAX_DIMENSION &&
           cols <= SPARSE_MAX_DIMENSION && rows * cols <= SPARSE_MAX_VALUES;
}

bool sparse_block_fits(const smx* m, const sblk& b)
{
    // The end of a block may equal the dimension: in a matrix of 4 rows, a block at row 3 fits
    // with 1 row (3 + 1 = 4) but not with 2. A block with a count of 0 also passes.
    return b.row >= 0 && b.col >= 0 && b.row_count >= 0 && b.col_count >= 0 &&
           int32_t(b.row) + b.row_count <= m->rows && int32_t(b.col) + b.col_count <= m->cols;
}

bool sparse_block_check(const smx* m, const sblk& b)
{
    if (sparse_block_fits(m, b)) return true;
    em_error_report_with_string(
        "The block of %d x %d values at row %d, column %d lies outside a %d x %d sparse matrix",
        int(b.row_count), int(b.col_count), int(b.row), int(b.col), int(m->rows), int(m->cols));
    return false;
}

// Compares with the allocated store and not with dst's present dimensions, so a matrix made as 4 x
// 4 can take a 2 x 8 result: both need 16 values.
bool sparse_room_check(const smx* dst, int32_t values)
{
    if (sparse_capacity(dst) >= values) return true;
    em_error_report_with_string("A sparse matrix of %d values cannot take %ld values",
                                int(sparse_capacity(dst)), long(values));
    return false;
}

bool sparse_dimensions_check(bool fit, const char* operation)
{
    if (fit) return true;
    em_error_report_with_string("The sparse matrices' dimensions do not fit the %s", operation);
    return false;
}

inline bool sparse_overlap(const sblk& a, const sblk& b)
{
    // The ranges are half open, so blocks that merely touch do not overlap: rows 0 .. 1 end at 2,
    // and a block starting at row 2 is clear of them.
    return a.row < b.row + b.row_count && b.row < a.row + a.row_count &&
           a.col < b.col + b.col_count && b.col < a.col + a.col_count;
}

// Whether inner lies within outer, rows and columns.
inline bool sparse_inside(const sblk& inner, const sblk& outer)
{
    return inner.row >= outer.row && inner.row + inner.row_count <= outer.row + outer.row_count &&
           inner.col >= outer.col && inner.col + inner.col_count <= outer.col + outer.col_count;
}

// Appends without comparing b with the blocks already listed. Both refusals come before the first
// write, so a refused block leaves the matrix as it was.
bool sparse_block_append(smx* m, const sblk& b)
{
    if (!sparse_block_check(m, b)) return false;
    if (m->block_count >= SPARSE_MAX_BLOCKS) {
        em_error_report_with_string("A sparse matrix holds at most %d blocks",
                                    int(SPARSE_MAX_BLOCKS));
        return false;
    }
    m->blocks[m->block_count] = b;
    m->block_count = int16_t(m->block_count + 1);
    return true;
}

// Compares b with the listed blocks in order. A block equal to b counts as covering it, so a
// repeated merge adds nothing. Blocks that overlap b only in part are left alone, and b is then
// appended beside them.
bool sparse_block_merge(smx* m, const sblk& b)
{
    if (!sparse_block_check(m, b)) return false;
    bool covered = false;
    for (int16_t i = 0; i < m->block_count; ++i) {
        sblk& e = m->blocks[i];
        if (!sparse_overlap(e, b)) continue;
        if (sparse_inside(b, e)) {
            // The search goes on after a covering block is found, since a later block may still
            // lie inside b and be replaced by it.
            covered = true;
            continue;
        }
        if (sparse_inside(e, b)) {
            // b takes the place of the first block it contains. Any later block it also
            // contains goes: a value held by two blocks would be counted twice by every
            // block-wise operation (an identity's 1x1 blocks under a square added over it).
            e = b;
            // Closes the gaps in place and keeps the order. With blocks P, Q, R, S and a b that
            // contains Q and S, b takes slot 1, R stays in slot 2 and the count becomes 3.
            int16_t kept = int16_t(i + 1);
            for (int16_t k = int16_t(i + 1); k < m->block_count; ++k)
                if (!sparse_inside(m->blocks[k], b)) m->blocks[kept++] = m->blocks[k];
            m->block_count = kept;
            return true;
        }
    }
    if (covered) return true;
    return sparse_block_append(m, b);
}

// Calls f(i, j) for every value of every block (a value in two blocks twice).
template <typename F>
void sparse_block_values(const smx* m, F f)
{
    for (int16_t k = 0; k < m->block_count; ++k) {
        const sblk& b = m->blocks[k];
        for (int32_t i = b.row; i < b.row + b.row_count; ++i)
            for (int32_t j = b.col; j < b.col + b.col_count; ++j) f(i, j);
    }
}

// The leading square of the identity applied to a vector: the first min(rows, cols)
// values are copied, the rest of the out_count values are 0.
void sparse_identity_apply(float* out, int32_t out_count, const smx* m, const float* in)
{
    const int32_t n = std::min<int32_t>(m->rows, m->cols);
    for (int32_t k = 0; k < out_count; ++k) out[k] = k < n ? in[k] : 0.0f;
}

}  // namespace

smx* sparse_create(int16_t rows, int16_t cols)
{
    if (!sparse_size_allowed(rows, cols)) {
        em_error_report_with_string(
            "A sparse matrix of %d x %d values is too large (at most %d rows or columns and "
            "%ld values)",
            int(rows), int(cols), int(SPARSE_MAX_DIMENSION), long(SPARSE_MAX_VALUES));
        return nullptr;
    }
    // The cleared memory already means no blocks and not the identity, so only the store and the
    // dimensions are set below.
    smx* m = reinterpret_cast<smx*>(mm_pointer_create_clear_f(int32_t(sizeof(smx))));
    if (!m) return nullptr;
    // A matrix with 0 rows or columns still gets a store of one float, so values is never null in
    // a matrix that was created.
    const int32_t count = std::max<int32_t>(1, int32_t(rows) * cols);
    m->values = reinterpret_cast<float*>(mm_pointer_create_clear_f(count * int32_t(sizeof(float))));
    if (!m->values) {
        // The struct is given back here because the caller receives null and could not free it.
        mm_pointer_dispose(reinterpret_cast<char*>(m));
        return nullptr;
    }
    m->rows = rows;
    m->cols = cols;
    return m;
}

void sparse_free(smx* m)
{
    if (!m) return;
    // The store goes first: its address is held in the struct, which must not be read once it is
    // disposed of.
    mm_pointer_dispose(reinterpret_cast<char*>(m->values));
    mm_pointer_dispose(reinterpret_cast<char*>(m));
}

void sparse_zero(smx* m)
{
    m->block_count = 0;
    m->identity = 0;
    // Clears as many values as the present dimensions cover, so the dimensions have to be right
    // before this is called.
    std::memset(m->values, 0, size_t(sparse_value_count(m)) * sizeof(float));
}

smx* sparse_identity(smx* m)
{
    sparse_zero(m);
    // On a matrix that is not square the diagonal ends at the shorter side: 3 x 5 gets 3 ones, and
    // the last two columns stay 0.
    const int16_t n = std::min(m->rows, m->cols);
    for (int32_t i = 0; i < n; ++i) sparse_at(m, i, i) = 1.0f;
    if (n <= SPARSE_MAX_BLOCKS) {
        for (int16_t i = 0; i < n; ++i) sparse_block_append(m, sblk{i, i, 1, 1});
    } else {
        // More diagonal values than blocks: one block over the square holds them all.
        sparse_block_append(m, sblk{0, 0, n, n});
    }
    // Has to come after sparse_zero, which clears the flag.
    m->identity = 1;
    return m;
}

void sparse_make_block(sblk* b, int16_t c0, int16_t c1, int16_t r0, int16_t r1)
{
    // Both ends are inclusive, hence the + 1 in the counts: columns 3 .. 5 and rows 0 .. 1 give a
    // block at row 0, column 3 of 2 x 3 values.
    b->row = r0;
    b->col = c0;
    b->row_count = int16_t(r1 - r0 + 1);
    b->col_count = int16_t(c1 - c0 + 1);
}

void sparse_add_block(smx* m, sblk* b)
{
    sparse_block_append(m, *b);
}

void merge_block(smx* m, sblk* b)
{
    sparse_block_merge(m, *b);
}

// Copies the whole dense store, so dst need not be cleared beforehand. The room check comes before
// the first write, and a refused copy leaves dst unchanged.
void sparse_copy(smx* dst, smx* src)
{
    if (dst == src) return;
    const int32_t count = sparse_value_count(src);
    if (!sparse_room_check(dst, count)) return;
    std::memcpy(dst->values, src->values, size_t(count) * sizeof(float));
    dst->rows = src->rows;
    dst->cols = src->cols;
    dst->identity = src->identity;
    dst->block_count = src->block_count;
    std::copy(src->blocks, src->blocks + src->block_count, dst->blocks);
}

void sparse_transpose(smx* dst, smx* src)
{
    if (!sparse_room_check(dst, sparse_value_count(src))) return;
    // The new dimensions must be in place before values are written, because sparse_at uses dst's
    // cols as the length of a row.
    dst->rows = src->cols;
    dst->cols = src->rows;
    dst->block_count = src->block_count;
    for (int16_t k = 0; k < src->block_count; ++k) {
        const sblk b = src->blocks[k];
        // A 2 x 3 block at row 1, column 4 becomes a 3 x 2 block at row 4, column 1.
        dst->blocks[k] = sblk{b.col, b.row, b.col_count, b.row_count};
    }
    sparse_block_values(src, [&](int32_t i, int32_t j) { sparse_at(dst, j, i) = sparse_at(src, i, j); });
}

void sparse_negate(smx* m)
{
    sparse_block_values(m, [m](int32_t i, int32_t j) { sparse_at(m, i, j) = -sparse_at(m, i, j); });
}

void sparse_x_diag(smx* m, float* d)
{
    for (int16_t k = 0; k < m->block_count; ++k) {
        const sblk& b = m->blocks[k];
        // The diagonal crosses a block where its row and column ranges meet. Rows 2 .. 4 with
        // columns 3 .. 6 give first = 3 and end = min(5, 7) = 5, so values 3 and 4 are scaled;
        // ranges that do not meet give an empty loop.
        const int32_t first = std::max(b.row, b.col);
        const int32_t end = std::min(b.row + b.row_count, b.col + b.col_count);
        for (int32_t i = first; i < end; ++i) sparse_at(m, i, i) *= d[i];
    }
}

// Sums squares and takes no root. A column that no block reaches yields 0.
void sparse_col_norms(float* out, smx* m)
{
    std::fill(out, out + m->cols, 0.0f);
    sparse_block_values(m, [&](int32_t i, int32_t j) {
        const float v = sparse_at(m, i, j);
        out[j] += v * v;
    });
}

// With an identity factor the other one is copied, and r takes over its dimensions. Otherwise each
// pair of blocks that share inner indexes adds its partial product to r.
void sparse_x_sparse(smx* r, smx* a, smx* b)
{
    if (a->identity) {
        sparse_copy(r, b);
        return;
    }
    if (b->identity) {
        sparse_copy(r, a);
        return;
    }
    if (!sparse_dimensions_check(
            r->rows == a->rows && r->cols == b->cols && a->cols == b->rows, "product"))
        return;
    // r is cleared before the factors are read, so past this point it must be a matrix other than
    // a and b.
    sparse_zero(r);
    for (int16_t ka = 0; ka < a->block_count; ++ka) {
        const sblk& A = a->blocks[ka];
        for (int16_t kb = 0; kb < b->block_count; ++kb) {
            const sblk& B = b->blocks[kb];
            // A's columns and B's rows are the same inner index. Columns 0 .. 2 against rows 2 ..
            // 4 share index 2 and contribute; against rows 3 .. 4 the pair is skipped.
            if (!(B.row < A.col + A.col_count && A.col < B.row + B.row_count)) continue;
            // The block is registered before its values are added, so a full block list ends the
            // product before values fall outside the listed blocks.
            if (!sparse_block_merge(r, sblk{A.row, B.col, A.row_count, B.col_count})) return;
            // Only the inner indexes that both blocks hold: the others meet a zero of one
            // factor here, and a value another block of b holds is added with that block.
            const int32_t inner_first = std::max(A.col, B.row);
            const int32_t inner_end = std::min(A.col + A.col_count, B.row + B.row_count);
            for (int32_t l = A.row; l < A.row + A.row_count; ++l)
                for (int32_t u = B.col; u < B.col + B.col_count; ++u) {
                    float sum = 0.0f;
                    for (int32_t v = inner_first; v < inner_end; ++v)
                        sum += sparse_at(a, l, v) * sparse_at(b, v, u);
                    // Added and not assigned, because several pairs of blocks may contribute to
                    // the same value of r.
                    sparse_at(r, l, u) += sum;
                }
        }
    }
}

void sparse_add(smx* r, smx* a, smx* b)
{
    if (!sparse_dimensions_check(a->rows == b->rows && a->cols == b->cols && r->rows == a->rows &&
                                     r->cols == a->cols,
                                 "sum"))
        return;
    // When r is a, its values and blocks are already in place. Otherwise r is overwritten here
    // before b is read, so r must not be b.
    if (r != a) {
        std::memcpy(r->values, a->values, size_t(sparse_value_count(a)) * sizeof(float));
        r->block_count = a->block_count;
        std::copy(a->blocks, a->blocks + a->block_count, r->blocks);
    }
    for (int16_t k = 0; k < b->block_count; ++k) {
        // Taken by value: merging into r may rewrite its block list, which is also b's list when
        // all three are one matrix.
        const sblk B = b->blocks[k];
        for (int32_t i = B.row; i < B.row + B.row_count; ++i)
            for (int32_t j = B.col; j < B.col + B.col_count; ++j) sparse_at(r, i, j) += sparse_at(b, i, j);
        if (!sparse_block_merge(r, B)) break;
    }
    // The sum is the identity only when nothing was added to one.
    r->identity = a->identity && b->block_count == 0;
}

void sparse_x_row(float* out, smx* m, float* in, int16_t)
{
    if (m->identity) {
        sparse_identity_apply(out, m->cols, m, in);
        return;
    }
    // out is cleared before in is read, so the two must not share memory.
    std::fill(out, out + m->cols, 0.0f);
    sparse_block_values(m, [&](int32_t i, int32_t j) { out[j] += in[i] * sparse_at(m, i, j); });
}

// The counterpart of sparse_x_row: rows of m are summed against in, so out has one value per row,
// and here too out and in must be separate.
void sparse_x_column(float* out, smx* m, float* in, int16_t)
{
    if (m->identity) {
        sparse_identity_apply(out, m->rows, m, in);
        return;
    }
    std::fill(out, out + m->rows, 0.0f);
    sparse_block_values(m, [&](int32_t i, int32_t j) { out[i] += sparse_at(m, i, j) * in[j]; });
}

void sparse_print(smx* m, char* label)
{
    if (label) std::fprintf(stderr, "%s:\n", label);
    if (m->identity) {
        std::fprintf(stderr, "\tIDENTITY\n");
        return;
    }
    for (int32_t i = 0; i < m->rows; ++i) {
        std::fprintf(stderr, "\t|  ");
        for (int32_t j = 0; j < m->cols; ++j) std::fprintf(stderr, "%g  ", double(sparse_at(m, i, j)));
        std::fprintf(stderr, "|\n");
    }
}

void sparse_print_pattern(smx* m, char* label)
{
    if (label) std::fprintf(stderr, "%s:\n", label);
    if (m->identity) {
        std::fprintf(stderr, "\tIDENTITY\n");
        return;
    }
    for (int32_t i = 0; i < m->rows; ++i) {
        std::fprintf(stderr, "\t| ");
        for (int32_t j = 0; j < m->cols; ++j) {
            const float v = sparse_at(m, i, j);
            // Values within 0.0001 of zero print as a blank, so 0.00005 leaves a gap while 0.2
            // prints + and -0.5 prints -. A value that is not a number fails both tests and prints
            // +.
            std::fputc(std::fabs(double(v)) <= 1e-4 ? ' ' : v < 0.0f ? '-' : '+', stderr);
        }
        std::fprintf(stderr, " |\n");
    }
}
