// Sparse block matrices for the constraint solver: the values are stored densely
// (row-major floats) but the matrix remembers the rectangular blocks that hold its
// non-zero values, so products, sums and matrix-vector products visit only those.
// Values outside the blocks are zero; every operation that fills a matrix clears it
// first or expects it cleared. The identity flag turns products with the identity into
// copies.
//
// Limits: 100 blocks per matrix, rows and columns at most 8191 each and at most 16383
// values. A matrix, block or operand outside them, or whose dimensions do not fit the
// operation, is refused with an error on the error stack and nothing is changed.
#pragma once

#include <cstdint>

constexpr int16_t SPARSE_MAX_BLOCKS = 100;
constexpr int16_t SPARSE_MAX_DIMENSION = 8191;
constexpr int32_t SPARSE_MAX_VALUES = 16383;

// A block: its first row and column and its size.
struct sblk {
    int16_t row;
    int16_t col;
    int16_t row_count;
    int16_t col_count;
};

struct smx {
    int16_t rows;
    int16_t cols;
    uint8_t identity;
    int16_t block_count;
    sblk blocks[SPARSE_MAX_BLOCKS];
    float* values;  // rows x cols, value (i, j) at i * cols + j
};

// A new empty matrix with its values cleared; null (error posted) when the size is
// outside the limits or memory is short.
smx* sparse_create(int16_t rows, int16_t cols);
void sparse_free(smx* m);
// No blocks, not the identity, every value 0.
void sparse_zero(smx* m);
// The identity on the leading square, with one 1x1 block per diagonal value (one block
// over the whole square when the diagonal is longer than the block list).
smx* sparse_identity(smx* m);
// b = columns c0 .. c1 and rows r0 .. r1 (columns first).
void sparse_make_block(sblk* b, int16_t c0, int16_t c1, int16_t r0, int16_t r1);
void sparse_add_block(smx* m, sblk* b);
// Adds b unless a block already contains it; replaces the first block that b contains
// and drops the others it contains.
void merge_block(smx* m, sblk* b);
// dst := src, dimensions included; dst's store must hold src's values.
void sparse_copy(smx* dst, smx* src);
// dst := src transposed; dst is expected cleared and its store large enough.
void sparse_transpose(smx* dst, smx* src);
void sparse_negate(smx* m);
// Multiplies each diagonal value (k, k) inside a block by d[k].
void sparse_x_diag(smx* m, float* d);
// out[j] = the sum of squares of column j's block values (cols values).
void sparse_col_norms(float* out, smx* m);
// r := a x b; r must have a's rows and b's columns.
void sparse_x_sparse(smx* r, smx* a, smx* b);
// r := a + b; all three have the same dimensions (r may be a).
void sparse_add(smx* r, smx* a, smx* b);
// out (cols values) := in (rows values) x m. n is not used.
void sparse_x_row(float* out, smx* m, float* in, int16_t n);
// out (rows values) := m x in (cols values). n is not used.
void sparse_x_column(float* out, smx* m, float* in, int16_t n);
// The values, or their sign pattern, on standard error under the label (may be null).
void sparse_print(smx* m, char* label);
void sparse_print_pattern(smx* m, char* label);
