// Point and orientation handles held by the constraint solver: their Jacobians against
// an independent model of the pose, a locked handle that stays put while the arm is
// pushed, and the records' bookkeeping.
#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <cstring>
#include <vector>

#include "difman.h"
#include "ik_constraints.h"
#include "ik_test_fixture.h"

namespace {

using namespace ik_test;

// Runs the skeleton fixture together with the constraint solver. The tests compare exact solver
// counts and state lengths, so each one has to begin with an empty solver, and the expected
// geometry comes from Eigen instead of the functions under test.
class IkConstraintTest : public IkTest {
protected:
    void SetUp() override
    {
        // Anything still registered from an earlier test would be added to the object and
        // constraint counts checked below, so the solver is emptied before the skeleton is built.
        dfm_test_reset();
        IkTest::SetUp();
    }
    void TearDown() override
    {
        IkTest::TearDown();
        dfm_test_reset();
        // The refused-constraint test raises an error on purpose; left set, it would fail a later
        // check that no error occurred.
        em_error_reset();
    }

    // Bends the chest and right arm about different, mostly oblique axes. In an unturned pose each
    // joint's own axes coincide with the world's, and a Jacobian that confused the two frames
    // would still pass.
    void pose_arm()
    {
        set_pose_value(CHEST, turn(10.0, {1.0f, 0.0f, 0.0f}));
        set_pose_value(R_SHOULDER, turn(35.0, {1.0f, 0.5f, 0.2f}));
        set_pose_value(R_ELBOW, turn(40.0, {0.0f, 0.3f, 1.0f}));
        set_pose_value(R_HAND, turn(-20.0, {0.2f, 1.0f, 0.0f}));
    }

    // World position of a point fixed to joint j after joint `turned` is given a small extra
    // rotation about one of its own axes. Calling it with plus and minus the same angle gives the
    // two samples for a numerical derivative.
    Eigen::Vector3d eigen_point(int16_t j, const COORD3& local, int16_t turned, int axis, double radians)
    {
        Eigen::Vector3d unit = Eigen::Vector3d::Zero();
        unit(axis) = 1.0;
        Eigen::Vector3d pivot;
        Eigen::Quaterniond rotation;
        eigen_world(j, &pivot, &rotation, turned, Eigen::Quaterniond(Eigen::AngleAxisd(radians, unit)));
        return pivot + rotation * eigen_of(local);
    }

    // Values are stored row by row: in a matrix of 15 columns, row 2, column 4 is entry 2 * 15 + 4
    // = 34. Indices are not checked.
    float column(smx* m, int row, int col) { return m->values[row * m->cols + col]; }
};

TEST_F(IkConstraintTest, APointHandlesJacobianIsTheDerivativeOfItsWorldPointPerRadian)
{
    pose_arm();
    const COORD3 tip{0.0f, -0.1f, 0.05f};
    // The handle call takes a non-const pointer, so it gets a copy and `tip` stays the reference
    // for the Eigen model.
    COORD3 point = tip;
    const int16_t id = skel_make_handle(ik.get(), IK_HANDLE_POINT, R_HAND, &point);
    ASSERT_GT(id, 0);
    skel_enable_constraints(ik.get(), 1);
    const int16_t n = dfm_obj_state_len(static_cast<dfm_physobj*>(ik->physobj));
    // Hand, elbow, shoulder, chest and spine, three axes each; the anchor (the root) stays.
    ASSERT_EQ(n, 15);
    smx* m = sparse_create(3, n);
    skel_handle_jacobian(skel_find_handle(id), m);
    EXPECT_EQ(m->block_count, 5);
    constexpr double kStep = 1.0e-4;
    int checked = 0;
    for (int16_t j : {SPINE, CHEST, R_SHOULDER, R_ELBOW, R_HAND}) {
        int16_t ids[3];
        float mins[3], maxs[3];
        const int16_t dofs = skel_get_dofs(ik.get(), j, ids, mins, maxs);
        for (int16_t k = 0; k < dofs; ++k) {
            // A central difference: its error shrinks with the square of the step, so at 1e-4
            // radians it is far below the 1e-3 tolerance, which is left for the float arithmetic
            // and the rounded pose.
            const Eigen::Vector3d diff = (eigen_point(R_HAND, tip, j, ids[k], kStep) -
                                          eigen_point(R_HAND, tip, j, ids[k], -kStep)) /
                                         (2.0 * kStep);
            // A joint's columns start at its variable index and follow the order of the axes
            // returned in ids, so k selects the column while ids[k] selects the axis to turn
            // about.
            const int col = ik->variable_index[j] + k;
            for (int row = 0; row < 3; ++row) EXPECT_NEAR(column(m, row, col), diff(row), 1.0e-3) << j << " " << k;
            ++checked;
        }
    }
    // Proves that every column was compared; a joint reporting no free axes would otherwise skip
    // its loop silently.
    EXPECT_EQ(checked, n);
    sparse_free(m);
}

// Turning a joint rotates everything below it about that joint's axis, so the expected column is
// simply the axis in world space and needs no numerical derivative.
TEST_F(IkConstraintTest, AnOrientationHandlesColumnsAreTheAxesOfItsJointsInTheWorld)
{
    pose_arm();
    const int16_t id = skel_make_handle(ik.get(), IK_HANDLE_ORIENTATION, R_ELBOW);
    ASSERT_GT(id, 0);
    // Four joints from spine to elbow with three axes each give 12 columns; the hand lies beyond
    // this handle.
    smx* m = sparse_create(3, 12);
    skel_handle_jacobian(skel_find_handle(id), m);
    for (int16_t j : {SPINE, CHEST, R_SHOULDER, R_ELBOW}) {
        Eigen::Vector3d pivot;
        Eigen::Quaterniond rotation;
        eigen_world(j, &pivot, &rotation);
        int16_t ids[3];
        float mins[3], maxs[3];
        const int16_t dofs = skel_get_dofs(ik.get(), j, ids, mins, maxs);
        for (int16_t k = 0; k < dofs; ++k) {
            const Eigen::Vector3d axis = rotation * Eigen::Vector3d::Unit(ids[k]);
            for (int row = 0; row < 3; ++row)
                EXPECT_NEAR(column(m, row, ik->variable_index[j] + k), axis(row), 1.0e-4) << j << " " << k;
        }
    }
    // A CCD handle has no Jacobian here.
    COORD3 point{0.0f, -0.1f, 0.0f};
    // This handle sits on the hand, one joint further out, hence the 15 columns of the next
    // matrix.
    const int16_t ccd = skel_make_handle(ik.get(), IK_HANDLE_CCD, R_HAND, &point);
    smx* z = sparse_create(3, 15);
    skel_handle_jacobian(skel_find_handle(ccd), z);
    EXPECT_EQ(z->block_count, 0);
    sparse_free(z);
    sparse_free(m);
}

// Step callback for dfm_solve. It reads its arguments in the order the caller passed them, counter
// first and connector second; va_arg cannot check this, so both places must change together. It
// applies the push on each call and returns false once the counter reaches zero.
bool push_tip(va_list args)
{
    int* left = va_arg(args, int*);
    auto* tip = va_arg(args, dfm_connector*);
    COORD3 force{0.0f, 0.0f, 1.0f};
    dfm_apply_force(tip, &force);
    return --*left > 0;
}

TEST_F(IkConstraintTest, ALockedPointHandleStaysOnItsMarkWhileTheArmIsPushed)
{
    // The same push over the same time in few steps and in many small ones: the pose's
    // fixed-point rounding of every step must not build up into a drift of the hand.
    struct Case {
        float step;
        int steps;
    };
    // Both cases cover two units of time: 2000 * 0.001 and 200 * 0.01.
    for (const Case& c : {Case{0.001f, 2000}, Case{0.01f, 200}}) {
        SCOPED_TRACE(c.steps);
        // Rebuilds the fixture inside the loop so the second case starts from the original pose
        // and an empty solver; the framework's own TearDown then pairs with the last SetUp.
        TearDown();
        SetUp();
        // A two-link chain: the upper arm and the forearm below the chest.
        skel_set_anchor(ik.get(), CHEST);
        COORD3 at_pivot{0.0f, 0.0f, 0.0f};
        const int16_t elbow = skel_make_handle(ik.get(), IK_HANDLE_POINT, R_ELBOW, &at_pivot);
        COORD3 hand{0.0f, -0.3f, 0.0f};
        const int16_t tip = skel_make_handle(ik.get(), IK_HANDLE_POINT, R_ELBOW, &hand);
        ASSERT_GT(elbow, 0);
        ASSERT_GT(tip, 0);
        COORD3 mark, tip_before;
        skel_eval_handle(elbow, &mark);
        skel_eval_handle(tip, &tip_before);

        skel_lock(elbow, 1.0f, 1.0f, nullptr);
        ASSERT_NE(skel_get_constraints(), nullptr);
        EXPECT_EQ(skel_get_constraints()->handles[0], skel_find_handle(elbow));
        EXPECT_TRUE(skel_handle_is_constrained(ik.get(), elbow));
        EXPECT_FALSE(skel_handle_is_constrained(ik.get(), tip));
        EXPECT_TRUE(skel_is_constrained(ik.get(), R_SHOULDER));
        skel_enable_constraints(ik.get(), 1);
        // Shoulder and elbow contribute three axes each; the chest is the anchor and adds none.
        EXPECT_EQ(dfm_get_state_len(), 6);

        dfm_set_stepsize(c.step);
        int left = c.steps;
        // The cast matters because the connector travels through variadic arguments and must
        // arrive as the exact type push_tip reads.
        ASSERT_TRUE(dfm_solve(push_tip, &left, static_cast<dfm_connector*>(skel_find_handle(tip)->connector)));
        EXPECT_EQ(left, 0);
        EXPECT_FALSE(em_error_occurred_f());
        COORD3 held, tip_after;
        skel_eval_handle(elbow, &held);
        skel_eval_handle(tip, &tip_after);
        EXPECT_LT(distance(held, mark), 1.0e-3);
        // Pushed along +z, the hand went forward.
        EXPECT_GT(tip_after.z, tip_before.z + 0.1f);
    }
}

TEST_F(IkConstraintTest, EnablingPutsTheFigureIntoTheSolverAndDisablingTakesItOut)
{
    COORD3 point{0.0f, -0.1f, 0.0f};
    const int16_t id = skel_make_handle(ik.get(), IK_HANDLE_POINT, R_HAND, &point);
    COORD3 target{0.1f, 0.2f, 0.3f};
    IK_SKEL_CONSTRAINT* record = skel_constrain(ik.get(), id, &target);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->reserved, 0);
    EXPECT_EQ(record->handle_count, 1);
    EXPECT_EQ(record->registered, 1);
    // The constraint is in the solver at once; the figure only once enabled.
    EXPECT_EQ(dfm_get_constraint_count(), 1);
    EXPECT_EQ(dfm_get_object_count(), 0);
    skel_enable_constraints(ik.get(), 1);
    EXPECT_EQ(ik->constraints_enabled, 1);
    EXPECT_EQ(dfm_get_object_count(), 1);
    EXPECT_EQ(dfm_get_state_len(), 15);

    // The constraint's value is the handle's point less the target.
    fbvector value;
    // The return value is ignored because the handle is not at its target yet; what is wanted here
    // is the remaining offset.
    dfm_constraint_satisfied(record->constraint, &value);
    COORD3 now;
    skel_eval_handle(id, &now);
    EXPECT_FLOAT_EQ(value.value[0], now.x - 0.1f);
    EXPECT_FLOAT_EQ(value.value[2], now.z - 0.3f);

    skel_enable_constraints(ik.get(), 0);
    // Disabling unregisters the record but keeps it, so the same pointer can be registered again
    // below.
    EXPECT_EQ(record->registered, 0);
    EXPECT_EQ(ik->constraints_enabled, 0);
    EXPECT_EQ(dfm_get_constraint_count(), 0);
    EXPECT_EQ(dfm_get_object_count(), 0);
    skel_enable_constraints(ik.get(), 1);
    EXPECT_EQ(record->registered, 1);
    EXPECT_EQ(dfm_get_constraint_count(), 1);

    // Deleting the handle takes its record with it.
    ASSERT_TRUE(skel_delete_handle(id));
    // Checked through the list, since `record` must not be read after the handle is deleted.
    EXPECT_EQ(skel_get_constraints(), nullptr);
    EXPECT_EQ(dfm_get_constraint_count(), 0);
    EXPECT_FALSE(skel_is_constrained(ik.get(), R_HAND));
}

TEST_F(IkConstraintTest, LockingAHeldHandleAgainMovesItsTargetToWhereItIsNow)
{
    COORD3 point{0.0f, -0.1f, 0.0f};
    const int16_t id = skel_make_handle(ik.get(), IK_HANDLE_POINT, R_HAND, &point);
    skel_lock(id, 1.0f, 0.0f, nullptr);
    IK_SKEL_CONSTRAINT* record = skel_get_constraints();
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(dfm_constraint_satisfied(record->constraint, nullptr));
    // The arm is turned outside the solver, then the handle is locked where it is now.
    QUATERNION raised = turn(30.0, {0.0f, 0.0f, 1.0f});
    skel_set_value(ik.get(), R_SHOULDER, &raised);
    skel_lock(id, 1.0f, 0.0f, nullptr);
    // The second lock reuses the existing record; a duplicate would show up as a second list entry
    // and as a joint count of 2.
    EXPECT_EQ(skel_get_constraints(), record);
    EXPECT_EQ(record->next, nullptr);
    fbvector value;
    EXPECT_TRUE(dfm_constraint_satisfied(record->constraint, &value));
    COORD3 now;
    skel_eval_handle(id, &now);
    float target[3];
    // The constraint's data begins with the three target coordinates, copied out here as plain
    // floats.
    std::memcpy(target, record->constraint->data, sizeof target);
    EXPECT_FLOAT_EQ(target[0], now.x);
    EXPECT_FLOAT_EQ(target[1], now.y);
    IK_JOINT_INFO info;
    ASSERT_TRUE(skel_get_joint(ik.get(), R_HAND, &info));
    EXPECT_EQ(info.constraint_count, 1);
}

TEST_F(IkConstraintTest, ARefusedConstraintLeavesTheListAndTheCountsAsTheyWere)
{
    COORD3 point{0.0f, -0.1f, 0.0f};
    const int16_t first = skel_make_handle(ik.get(), IK_HANDLE_POINT, R_HAND, &point);
    const int16_t second = skel_make_handle(ik.get(), IK_HANDLE_POINT, L_HAND, &point);
    skel_lock(first, 1.0f, 0.0f, nullptr);
    IK_SKEL_CONSTRAINT* head = skel_get_constraints();
    ASSERT_NE(head, nullptr);
    // Fill the solver's rows with fourteen more three-row constraints of its own.
    dfm_physobj* filler = dfm_create_obj(0, nullptr, nullptr, nullptr, nullptr, nullptr);
    std::vector<dfm_constraint*> fill;
    // The first lock holds 3 rows and these add 14 * 3 = 42, making 45; the second lock would need
    // 48 and is expected to be refused.
    for (int k = 0; k < 14; ++k) {
        dfm_connector* c = dfm_create_connector(filler, CONN_POINT, nullptr, nullptr);
        fill.push_back(dfm_create_constraint(1, &c, 3, nullptr, 0, nullptr, nullptr));
        ASSERT_TRUE(dfm_add_constraint(fill.back()));
    }
    IK_JOINT_INFO before;
    ASSERT_TRUE(skel_get_joint(ik.get(), L_HAND, &before));

    skel_lock(second, 1.0f, 0.0f, nullptr);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(skel_get_constraints(), head);
    EXPECT_EQ(head->next, nullptr);
    EXPECT_FALSE(skel_handle_is_constrained(ik.get(), second));
    IK_JOINT_INFO after;
    ASSERT_TRUE(skel_get_joint(ik.get(), L_HAND, &after));
    EXPECT_EQ(after.constraint_count, before.constraint_count);
    // The elbow is on the chain up from the left hand, so a refusal must leave no mark on the
    // joints above the handle either.
    EXPECT_FALSE(skel_is_constrained(ik.get(), L_ELBOW));

    // Constraints go first because they refer to the connectors, then the connectors, then their
    // object. The loop always frees entry 0 and relies on each call lowering the count.
    for (dfm_constraint* k : fill) dfm_free_constraint(k);
    while (filler->connector_count > 0) dfm_free_connector(filler->connectors[0]);
    dfm_free_obj(filler);
}

}  // namespace
