// Sparse block matrices, checked against dense Eigen matrices built from the same
// values, and their limits.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <random>
#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "sparse_matrix.h"
#include "tv_test_support.h"

namespace {

// Runs block matrix operations and the same arithmetic on dense Eigen matrices, then compares the
// two. A test gets its matrices from make(), fills them through fill_blocks(), which writes the
// values and registers the blocks, and reads results back with dense_of(). SetUp resets the
// program state before each test, and TearDown frees what make() recorded. The posted error is
// shared state, so a test that provokes several failures clears it between them.
class SparseTest : public ::testing::Test {
protected:
    void SetUp() override { tv_test_reset_program_state(); }
    void TearDown() override
    {
        for (smx* m : made) sparse_free(m);
    }
    // The fixture owns the returned matrix: a test that freed it itself would have it freed a
    // second time in TearDown.
    smx* make(int16_t rows, int16_t cols)
    {
        smx* m = sparse_create(rows, cols);
        // EXPECT rather than ASSERT, because a gtest ASSERT returns void and cannot stand in a
        // function that returns a value.
        EXPECT_NE(m, nullptr);
        made.push_back(m);
        return m;
    }
    std::vector<smx*> made;
};

using Dense = Eigen::MatrixXf;

// Reads the whole row-major store and ignores the block list, so a stray value outside the blocks
// shows up too. In a 3 x 5 matrix, cell (1, 2) is values[1 * 5 + 2] = values[7].
Dense dense_of(const smx* m)
{
    Dense d(m->rows, m->cols);
    for (int i = 0; i < m->rows; ++i)
        for (int j = 0; j < m->cols; ++j) d(i, j) = m->values[i * m->cols + j];
    return d;
}

// Fills the blocks with values, appending them to the block list.
void fill_blocks(smx* m, const std::vector<sblk>& blocks, std::mt19937& gen)
{
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    for (sblk b : blocks) {
        for (int i = b.row; i < b.row + b.row_count; ++i)
            for (int j = b.col; j < b.col + b.col_count; ++j) m->values[i * m->cols + j] = d(gen);
        sparse_add_block(m, &b);
    }
}

TEST_F(SparseTest, IdentityOnTheLeadingSquare)
{
    smx* m = make(3, 5);
    EXPECT_EQ(sparse_identity(m), m);
    EXPECT_EQ(m->identity, 1);
    ASSERT_EQ(m->block_count, 3);
    Dense expected = Dense::Zero(3, 5);
    for (int i = 0; i < 3; ++i) {
        expected(i, i) = 1.0f;
        EXPECT_EQ(m->blocks[i].row, i);
        EXPECT_EQ(m->blocks[i].col, i);
        EXPECT_EQ(m->blocks[i].row_count, 1);
        EXPECT_EQ(m->blocks[i].col_count, 1);
    }
    // Exact comparison is fine here, since 0 and 1 are exact in float.
    EXPECT_EQ(dense_of(m), expected);

    // A diagonal longer than the block list is held by one block over the square.
    smx* big = make(120, 120);
    // 120 single-cell blocks would overrun the list of 100, while 120 * 120 = 14400 values still
    // fit the store.
    sparse_identity(big);
    ASSERT_EQ(big->block_count, 1);
    EXPECT_EQ(big->blocks[0].row_count, 120);
    EXPECT_EQ(dense_of(big), Dense::Identity(120, 120));
    EXPECT_FALSE(em_error_occurred_f());

    // Flag, block list and values have to be cleared together: a flag left at 1 would make later
    // vector products copy their input.
    sparse_zero(m);
    EXPECT_EQ(m->identity, 0);
    EXPECT_EQ(m->block_count, 0);
    EXPECT_EQ(dense_of(m), Dense::Zero(3, 5));
}

TEST_F(SparseTest, MakeBlockTakesColumnsFirst)
{
    sblk b;
    // The bounds come as first and last column, then first and last row, both ends included:
    // columns 2 to 4 give a count of 4 - 2 + 1 = 3.
    sparse_make_block(&b, 2, 4, 1, 1);
    EXPECT_EQ(b.row, 1);
    EXPECT_EQ(b.col, 2);
    EXPECT_EQ(b.row_count, 1);
    EXPECT_EQ(b.col_count, 3);
}

TEST_F(SparseTest, MergeBlockKeepsOneBlockPerRegion)
{
    struct Case {
        const char* name;
        sblk added;
        int16_t expected_count;
        sblk expected_first;
    };
    // Fields are row, column, row count, column count, so this block covers rows 2 to 4 and
    // columns 2 to 4. The partial overlap case shares just cell (4, 4) with it and stays a block
    // of its own.
    const sblk existing{2, 2, 3, 3};
    const Case cases[] = {
        {"inside", {3, 3, 1, 2}, 1, existing},
        {"containing", {1, 1, 5, 5}, 1, {1, 1, 5, 5}},
        {"disjoint", {6, 0, 2, 2}, 2, existing},
        {"partial overlap", {4, 4, 3, 3}, 2, existing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        smx* m = make(10, 10);
        sblk e = existing, added = c.added;
        sparse_add_block(m, &e);
        merge_block(m, &added);
        // Stops the test on a wrong count, because the lines below index the block list by it.
        ASSERT_EQ(m->block_count, c.expected_count);
        EXPECT_EQ(m->blocks[0].row, c.expected_first.row);
        EXPECT_EQ(m->blocks[0].row_count, c.expected_first.row_count);
        if (c.expected_count == 2) {
            EXPECT_EQ(m->blocks[1].row, c.added.row);
        }
    }
    // A block over several: it takes the first one's place and the others go, so that no
    // value is held twice.
    smx* m = make(10, 10);
    // The 3 x 3 square covers the cells (0,0), (1,1) and (2,2) but not (5,5). It goes into slot 0,
    // two blocks vanish, and (5,5) moves up from slot 1 to stay at slot 1 of a list of two.
    for (sblk b : {sblk{0, 0, 1, 1}, sblk{5, 5, 1, 1}, sblk{1, 1, 1, 1}, sblk{2, 2, 1, 1}}) sparse_add_block(m, &b);
    sblk square{0, 0, 3, 3};
    merge_block(m, &square);
    ASSERT_EQ(m->block_count, 2);
    EXPECT_EQ(m->blocks[0].row_count, 3);
    EXPECT_EQ(m->blocks[1].row, 5);
}

TEST_F(SparseTest, ProductMatchesTheDenseProduct)
{
    std::mt19937 gen(31);
    smx* a = make(8, 9);
    smx* b = make(9, 7);
    smx* r = make(8, 7);
    fill_blocks(a, {{0, 0, 3, 4}, {4, 5, 3, 4}}, gen);
    // Two blocks of b in the same columns, both meeting a's first block: the shared
    // inner index must be counted once.
    fill_blocks(b, {{0, 1, 2, 3}, {2, 1, 3, 3}, {6, 4, 3, 3}}, gen);
    // Inner indices 0-1 come from b's first block and 2-3 from its second, and both add into rows
    // 0-2, columns 1-3 of r. The other blocks meet on inner indices 6-8 and fill rows 4-6, columns
    // 4-6.
    sparse_x_sparse(r, a, b);
    EXPECT_TRUE(dense_of(r).isApprox(dense_of(a) * dense_of(b), 1e-5f));
    // Every non-zero value of r lies in one of its blocks.
    Dense covered = Dense::Zero(8, 7);
    // Marks each cell that some block covers. Overlapping blocks do no harm to the mask, and zeros
    // inside a block are allowed; just the reverse, a value outside the blocks, is counted below.
    for (int k = 0; k < r->block_count; ++k) {
        const sblk& blk = r->blocks[k];
        covered.block(blk.row, blk.col, blk.row_count, blk.col_count).setOnes();
    }
    EXPECT_EQ((dense_of(r).array() != 0.0f && covered.array() == 0.0f).count(), 0);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(SparseTest, ProductWithAnIdentityIsACopy)
{
    std::mt19937 gen(32);
    smx* i = make(6, 6);
    smx* b = make(6, 4);
    smx* r = make(6, 4);
    sparse_identity(i);
    fill_blocks(b, {{1, 0, 2, 2}, {4, 2, 2, 2}}, gen);
    sparse_x_sparse(r, i, b);
    EXPECT_EQ(dense_of(r), dense_of(b));
    ASSERT_EQ(r->block_count, 2);
    EXPECT_EQ(r->blocks[1].row, 4);
    // The result holds b's values, so it must not inherit the flag of its left operand.
    EXPECT_EQ(r->identity, 0);
}

TEST_F(SparseTest, SumTransposeAndValueOperationsMatchDense)
{
    std::mt19937 gen(33);
    smx* a = make(6, 5);
    smx* b = make(6, 5);
    smx* r = make(6, 5);
    fill_blocks(a, {{0, 0, 2, 2}, {3, 2, 3, 3}}, gen);
    fill_blocks(b, {{2, 3, 1, 2}, {5, 0, 1, 5}}, gen);
    // Taken before sparse_negate() changes a in place; the later checks still need the original
    // values.
    const Dense da = dense_of(a), db = dense_of(b);

    sparse_add(r, a, b);
    EXPECT_TRUE(dense_of(r).isApprox(da + db));
    // b's row 5 crosses a's second block in cells (5,2) to (5,4), but neither contains the other,
    // so all 2 + 2 blocks remain.
    EXPECT_EQ(r->block_count, 4);

    smx* t = make(5, 6);
    sparse_transpose(t, a);
    EXPECT_EQ(t->rows, 5);
    EXPECT_EQ(t->cols, 6);
    EXPECT_EQ(dense_of(t), da.transpose());

    sparse_negate(a);
    EXPECT_EQ(dense_of(a), -da);

    float diag[6] = {2, 3, 4, 5, 6, 7};
    // Scales the diagonal cells alone, not whole columns. r still holds the sum formed before a
    // was negated.
    sparse_x_diag(r, diag);
    Dense expected = da + db;
    for (int k = 0; k < 5; ++k)
        if (expected(k, k) != 0.0f) expected(k, k) *= diag[k];
    EXPECT_TRUE(dense_of(r).isApprox(expected));

    float norms[5];
    sparse_col_norms(norms, b);
    // The results are squared lengths with no root taken: a column (3, 4) would give 25, not 5.
    for (int j = 0; j < 5; ++j) EXPECT_FLOAT_EQ(norms[j], db.col(j).squaredNorm());

    float row_in[6] = {1, -2, 3, 0.5f, -1, 2}, col_in[5] = {2, 1, -1, 0.5f, 3};
    float row_out[5], col_out[6];
    // The last argument is the length of the input vector: 6 rows for a row vector on the left, 5
    // columns for a column vector on the right.
    sparse_x_row(row_out, b, row_in, 6);
    sparse_x_column(col_out, b, col_in, 5);
    const Eigen::RowVectorXf expected_row = Eigen::Map<Eigen::RowVectorXf>(row_in, 6) * db;
    const Eigen::VectorXf expected_col = db * Eigen::Map<Eigen::VectorXf>(col_in, 5);
    for (int j = 0; j < 5; ++j) EXPECT_NEAR(row_out[j], expected_row(j), 1e-5);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(col_out[i], expected_col(i), 1e-5);
}

TEST_F(SparseTest, IdentityPlusAMatrixIsNoLongerTheIdentity)
{
    std::mt19937 gen(34);
    smx* m = make(4, 4);
    smx* d = make(4, 4);
    sparse_identity(m);
    fill_blocks(d, {{0, 0, 2, 2}}, gen);
    // m is operand and result at once. If its flag survived the sum, the product below would
    // return its input and lose d's share.
    sparse_add(m, m, d);
    EXPECT_EQ(m->identity, 0);
    float in[4] = {1, 2, 3, 4}, out[4];
    sparse_x_column(out, m, in, 4);
    const Eigen::VectorXf expected = (Dense::Identity(4, 4) + dense_of(d)) * Eigen::Map<Eigen::VectorXf>(in, 4);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], expected(i), 1e-5);
}

TEST_F(SparseTest, IdentityVectorProductsCopyTheInput)
{
    smx* m = make(3, 3);
    sparse_identity(m);
    m->values[1] = 5.0f;  // not read: the flag makes the product a copy
    // If the values were read, the row product would give 4 * 5 - 5 = 15 in place 1, and the
    // column product 4 + 5 * -5 = -21 in place 0.
    float in[3] = {4, -5, 6}, out[3];
    sparse_x_row(out, m, in, 3);
    EXPECT_EQ(std::vector<float>(out, out + 3), std::vector<float>(in, in + 3));
    sparse_x_column(out, m, in, 3);
    EXPECT_EQ(std::vector<float>(out, out + 3), std::vector<float>(in, in + 3));
}

TEST_F(SparseTest, PrintedPatternAndValues)
{
    smx* m = make(2, 2);
    m->values[0] = 1.0f;
    m->values[2] = -2.0f;
    m->values[3] = 0.00001f;
    char label[] = "J";
    testing::internal::CaptureStderr();
    // The pattern shows signs, and 0.00001 counts as blank there, although sparse_print() below
    // writes it out as 1e-05.
    sparse_print_pattern(m, label);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "J:\n\t| +  |\n\t| -  |\n");

    testing::internal::CaptureStderr();
    // With a null label the heading line is left out.
    sparse_print(m, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\t|  1  0  |\n\t|  -2  1e-05  |\n");

    sparse_identity(m);
    testing::internal::CaptureStderr();
    sparse_print(m, label);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "J:\n\tIDENTITY\n");
}

TEST_F(SparseTest, LimitsAreCheckedAndReported)
{
    struct Size {
        int16_t rows, cols;
    };
    // 8192 x 1 is refused for its side alone, as 8192 values would fit; 128 x 128 has allowed
    // sides but 16384 values, one too many.
    for (Size s : {Size{8192, 1}, Size{1, 8192}, Size{128, 128}, Size{-1, 4}}) {
        em_error_reset();
        // Calls sparse_create() directly, since make() expects a matrix and would record the null.
        EXPECT_EQ(sparse_create(s.rows, s.cols), nullptr) << s.rows << " x " << s.cols;
        EXPECT_TRUE(em_error_occurred_f());
    }
    em_error_reset();
    ASSERT_NE(make(8191, 2), nullptr);      // the longest side there may be
    smx* fits = make(127, 129);             // 16383 values, the most there may be
    ASSERT_NE(fits, nullptr);
    EXPECT_FALSE(em_error_occurred_f());

    // The 101st block.
    for (int16_t k = 0; k < SPARSE_MAX_BLOCKS; ++k) {
        sblk b{k, 0, 1, 1};
        sparse_add_block(fits, &b);
    }
    EXPECT_FALSE(em_error_occurred_f());
    // Row 110 is inside the 127 rows and apart from rows 0 to 99, so the full list is the one
    // reason to refuse it.
    sblk one_more{110, 0, 1, 1};
    sparse_add_block(fits, &one_more);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(fits->block_count, SPARSE_MAX_BLOCKS);

    // Blocks outside the matrix.
    em_error_reset();
    smx* m = make(4, 4);
    // In turn: past the last row, past the last column, a negative start and a negative count.
    for (sblk b : {sblk{3, 0, 2, 1}, sblk{0, 3, 1, 2}, sblk{-1, 0, 1, 1}, sblk{0, 0, -1, 2}}) {
        sparse_add_block(m, &b);
        merge_block(m, &b);
    }
    EXPECT_TRUE(em_error_occurred_f());
    // The error flag tells that at least one call complained; the empty list shows that none of
    // the eight got through.
    EXPECT_EQ(m->block_count, 0);
}

TEST_F(SparseTest, OperandsThatDoNotFitAreRefused)
{
    std::mt19937 gen(35);
    smx* a = make(3, 4);
    smx* b = make(5, 2);
    smx* r = make(3, 2);
    fill_blocks(a, {{0, 0, 3, 4}}, gen);
    fill_blocks(b, {{0, 0, 5, 2}}, gen);
    // A marker value: a product that is refused has to leave the result's store as it was.
    r->values[0] = 9.0f;
    sparse_x_sparse(r, a, b);  // 4 columns against 5 rows
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(r->values[0], 9.0f);

    em_error_reset();
    smx* small = make(2, 2);
    sparse_copy(small, a);  // 12 values into a store of 4
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(small->rows, 2);

    em_error_reset();
    sparse_transpose(small, b);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(small->rows, 2);

    em_error_reset();
    smx* c = make(3, 4);
    sparse_add(c, a, b);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(c->block_count, 0);

    // A copy into a larger store takes the source's dimensions.
    em_error_reset();
    smx* large = make(6, 6);
    // The store of 36 values has room for 12, and the rows are packed to the new width: cell (1,
    // 0) moves from index 6 to index 4.
    sparse_copy(large, a);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(large->rows, 3);
    EXPECT_EQ(large->cols, 4);
    EXPECT_EQ(dense_of(large), dense_of(a));
}

}  // namespace
