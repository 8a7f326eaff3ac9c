// The constraint solver's world over small objects whose state is a plain array:
// forces, constraints held by the multipliers, the step loop, lazy blocks, limits and
// the capacities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "difman.h"
#include "em_error_mgr.h"

namespace {

// An object whose state is its own array, with per-value inverse masses and limits.
struct Body {
    // All four vectors must have the same length: each callback copies as many floats as its own
    // vector holds, while the object is sized by x.
    std::vector<float> x, imass, lower, upper;
    dfm_physobj* obj = nullptr;
};

int16_t body_len(dfm_physobj* o)
{
    // Every callback finds its Body through the object's data pointer, so the pointer has to be
    // set before anything asks the object for its length or state.
    return int16_t(static_cast<Body*>(dfm_obj_getdata(o))->x.size());
}
void body_get(dfm_physobj* o, float* v)
{
    const Body* b = static_cast<Body*>(dfm_obj_getdata(o));
    std::memcpy(v, b->x.data(), b->x.size() * sizeof(float));
}
void body_set(dfm_physobj* o, float* v)
{
    Body* b = static_cast<Body*>(dfm_obj_getdata(o));
    // The counterpart of body_get. Results of a step reach the Body this way, which is why the
    // tests can read x directly after dfm_solve.
    std::memcpy(b->x.data(), v, b->x.size() * sizeof(float));
}
void body_imass(dfm_physobj* o, float* v)
{
    const Body* b = static_cast<Body*>(dfm_obj_getdata(o));
    std::memcpy(v, b->imass.data(), b->imass.size() * sizeof(float));
}
void body_limits(dfm_physobj* o, float* lo, float* hi)
{
    const Body* b = static_cast<Body*>(dfm_obj_getdata(o));
    std::memcpy(lo, b->lower.data(), b->lower.size() * sizeof(float));
    std::memcpy(hi, b->upper.data(), b->upper.size() * sizeof(float));
}

// A scalar connector: the weighted sum of the state values named in its data
// (count, then index and weight pairs), read from its inputs.
struct SumData {
    int16_t count;
    // Room for four terms; a longer list passed to sum() would write past these arrays.
    int16_t index[4];
    float weight[4];
};
void sum_value(fblock* b, fbvector* out, void* data)
{
    const SumData* s = static_cast<SumData*>(data);
    out->count = 1;
    out->value[0] = 0.0f;
    // The index names an input slot of the block, with one slot for each state value. Weights 1
    // and 1 on the values 0.5 and 0.5 give 1.
    for (int16_t k = 0; k < s->count; ++k) out->value[0] += s->weight[k] * dfm_fb_get_input(b, s->index[k])->value[0];
}
void sum_jac(fblock*, smx* m, void* data)
{
    const SumData* s = static_cast<SumData*>(data);
    // The derivative of a weighted sum by one of its values is that value's weight. The matrix has
    // a single row, so the state index is also the position in values. Each nonzero entry is
    // registered as a 1 x 1 block at row 0. The weight is assigned, not added, so an index may
    // appear only once in the terms.
    for (int16_t k = 0; k < s->count; ++k) {
        m->values[s->index[k]] = s->weight[k];
        sblk block{0, s->index[k], 1, 1};
        sparse_add_block(m, &block);
    }
}
// Constraint: the connector's value equals the float in the data.
void equals_value(fblock* b, fbvector* out, void* data)
{
    float target;
    // The data is raw bytes, so the target is copied out and not read through a cast pointer. A
    // connector value of 1.2 with target 1 gives 0.2, and the constraint holds at 0.
    std::memcpy(&target, data, sizeof target);
    out->count = 1;
    out->value[0] = dfm_fb_get_input(b, 0)->value[0] - target;
}
void equals_jac(fblock*, smx* m, void*)
{
    // The target is a constant, so the derivative of the difference by the connector's value is 1.
    sparse_identity(m);
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override { dfm_test_reset(); }
    void TearDown() override
    {
        // The world is cleared first, so that it no longer refers to what is freed next.
        // Constraints go before the connectors they use, and connectors before their object. The
        // Body structs go last, with the fixture itself, so the data pointers stay valid
        // throughout.
        dfm_test_reset();
        for (dfm_constraint* c : constraints) dfm_free_constraint(c);
        for (auto& b : bodies)
            if (b->obj) {
                while (b->obj->connector_count > 0) dfm_free_connector(b->obj->connectors[0]);
                dfm_free_obj(b->obj);
            }
        em_error_reset();
    }

    Body* body(std::vector<float> x, std::vector<float> imass = {})
    {
        // The object keeps a pointer to its Body, so each Body is allocated on its own and does
        // not move when the vector of bodies grows.
        auto b = std::make_unique<Body>();
        b->x = x;
        // Without given masses every inverse mass is 1, so force and velocity agree up to the
        // sensitivity. The limits of -100 and 100 lie far outside the values used by the tests.
        b->imass = imass.empty() ? std::vector<float>(x.size(), 1.0f) : imass;
        b->lower.assign(x.size(), -100.0f);
        b->upper.assign(x.size(), 100.0f);
        b->obj = dfm_create_obj(int16_t(x.size()), body_len, body_get, body_set, body_imass, body_limits);
        dfm_obj_setdata(b->obj, b.get());
        bodies.push_back(std::move(b));
        return bodies.back().get();
    }

    dfm_connector* sum(Body* b, std::vector<std::pair<int16_t, float>> terms)
    {
        dfm_connector* c = dfm_create_connector(b->obj, CONN_SCALAR, sum_value, sum_jac);
        SumData data{};
        data.count = int16_t(terms.size());
        for (size_t k = 0; k < terms.size(); ++k) {
            data.index[k] = terms[k].first;
            data.weight[k] = terms[k].second;
        }
        EXPECT_TRUE(dfm_connector_data(c, int32_t(sizeof data), &data));
        // Hands the current state to the new connector's inputs, so that its value can be read
        // even if the object is never added to the world.
        dfm_obj_setstate(b->obj, b->x.data());
        return c;
    }

    dfm_constraint* hold(dfm_connector* c, float target)
    {
        dfm_constraint* k = dfm_create_constraint(1, &c, 1, &target, int32_t(sizeof target), equals_value, equals_jac);
        // Recorded here whether or not the world later accepts it, so that teardown frees refused
        // constraints too.
        constraints.push_back(k);
        return k;
    }

    void push(std::vector<float> f)
    {
        // Values left out at the end count as zero force. The length comes from the world, so the
        // objects must be added before this is called.
        f.resize(size_t(dfm_get_state_len()), 0.0f);
        dfm_add_force(f.data());
    }

    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<dfm_constraint*> constraints;
};

TEST_F(WorldTest, WithoutConstraintsAnEulerStepMovesByStepSensitivityMassAndForce)
{
    Body* a = body({1.0f, 2.0f}, {1.0f, 0.5f});
    Body* b = body({-1.0f}, {2.0f});
    ASSERT_TRUE(dfm_add_obj(a->obj));
    ASSERT_TRUE(dfm_add_obj(b->obj));
    dfm_set_scale(2.0f);
    dfm_set_stepsize(0.1f);
    // The world's state is the objects' values in the order they were added: 1 and 4 act on the
    // first body, -2 on the second. The results are 1.025, 2.05 and -1.1.
    push({1.0f, 4.0f, -2.0f});
    ASSERT_TRUE(dfm_solve(nullptr));
    // h x sensitivity x W x f, sensitivity 1/4.
    EXPECT_FLOAT_EQ(a->x[0], 1.0f + 0.1f * 0.25f * 1.0f * 1.0f);
    EXPECT_FLOAT_EQ(a->x[1], 2.0f + 0.1f * 0.25f * 0.5f * 4.0f);
    EXPECT_FLOAT_EQ(b->x[0], -1.0f + 0.1f * 0.25f * 2.0f * -2.0f);
    // The forces act for one evaluation only.
    EXPECT_EQ(dfm_get_forces()[1], 0.0f);
}

TEST_F(WorldTest, TheScaleSetsSensitivityAndFeedbackGain)
{
    dfm_set_scale(2.0f);
    // The sensitivity is 1 / scale², so 1/4 at scale 2, and the feedback gain is a tenth of it.
    EXPECT_FLOAT_EQ(dfm_get_sensitivity(), 0.25f);
    EXPECT_FLOAT_EQ(dfm_get_feedback_k(), 0.025f);
    EXPECT_FLOAT_EQ(dfm_get_scale(), 2.0f);
}

TEST_F(WorldTest, AConstraintHoldsWhileTheForcePushesAlongIt)
{
    // x0 + x1 = 1 with unequal masses: pushing x0 moves both, their sum stays.
    Body* a = body({0.5f, 0.5f}, {1.0f, 3.0f});
    dfm_constraint* k = hold(sum(a, {{0, 1.0f}, {1, 1.0f}}), 1.0f);
    ASSERT_TRUE(dfm_add_obj(a->obj));
    ASSERT_TRUE(dfm_add_constraint(k));
    dfm_set_stepsize(0.05f);
    for (int i = 0; i < 20; ++i) {
        // The force is used up by each step and has to be given again. One step moves x0 by 0.05 x
        // 0.75 = 0.0375 and x1 by as much the other way, so twenty steps end at 1.25 and -0.25.
        push({1.0f, 0.0f});
        ASSERT_TRUE(dfm_solve(nullptr));
    }
    EXPECT_NEAR(a->x[0] + a->x[1], 1.0f, 1.0e-4f);
    // With W = diag(1, 3): A = 4, λ = -1/4, v = ((1 - 1/4) x 1, -1/4 x 3).
    EXPECT_NEAR(a->x[0] - 0.5f, 0.75f * 20 * 0.05f, 1.0e-4f);
    EXPECT_NEAR(a->x[1] - 0.5f, -0.75f * 20 * 0.05f, 1.0e-4f);
}

TEST_F(WorldTest, TwoIdenticalConstraintsStillHold)
{
    Body* a = body({0.5f, 0.5f});
    dfm_constraint* k1 = hold(sum(a, {{0, 1.0f}, {1, 1.0f}}), 1.0f);
    // Two equal rows make the matrix for the multipliers singular: all four entries are 2. With
    // force 2 the multipliers must sum to -1, and however that is shared out the velocity is (1,
    // -1), so ten steps of 0.1 take x0 to 1.5.
    dfm_constraint* k2 = hold(sum(a, {{0, 1.0f}, {1, 1.0f}}), 1.0f);
    ASSERT_TRUE(dfm_add_obj(a->obj));
    ASSERT_TRUE(dfm_add_constraint(k1));
    ASSERT_TRUE(dfm_add_constraint(k2));
    dfm_set_stepsize(0.1f);
    for (int i = 0; i < 10; ++i) {
        push({2.0f, 0.0f});
        ASSERT_TRUE(dfm_solve(nullptr));
    }
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_NEAR(a->x[0] + a->x[1], 1.0f, 1.0e-4f);
    EXPECT_NEAR(a->x[0], 0.5f + 10 * 0.1f * 1.0f, 1.0e-4f);
    for (dfm_constraint* k : {k1, k2}) EXPECT_TRUE(dfm_constraint_satisfied(k, nullptr));
}

TEST_F(WorldTest, ADisabledConstraintKeepsItsRowsAndDropsOut)
{
    Body* a = body({0.0f, 0.0f});
    dfm_constraint* on_x0 = hold(sum(a, {{0, 1.0f}}), 0.0f);
    dfm_constraint* on_x1 = hold(sum(a, {{1, 1.0f}}), 0.0f);
    ASSERT_TRUE(dfm_add_obj(a->obj));
    ASSERT_TRUE(dfm_add_constraint(on_x0));
    ASSERT_TRUE(dfm_add_constraint(on_x1));
    // Both rows are still counted, but only x0 is held. The force on x1 now acts freely and moves
    // it by 0.5 x 1.
    dfm_constraint_on(on_x1, false);
    EXPECT_EQ(dfm_get_row_count(), 2);
    dfm_set_stepsize(0.5f);
    push({1.0f, 1.0f});
    ASSERT_TRUE(dfm_solve(nullptr));
    EXPECT_NEAR(a->x[0], 0.0f, 1.0e-6f);
    EXPECT_FLOAT_EQ(a->x[1], 0.5f);
}

bool count_down(va_list args)
{
    // The arguments are read in the order in which dfm_solve received them, first the remaining
    // count and then the call counter. Starting from 3, the answers are true, true, false.
    int* left = va_arg(args, int*);
    int* calls = va_arg(args, int*);
    ++*calls;
    return --*left > 0;
}

TEST_F(WorldTest, SolveStepsOnceWithoutACallbackAndUntilTheCallbackSaysStop)
{
    Body* a = body({0.0f});
    ASSERT_TRUE(dfm_add_obj(a->obj));
    // Step size 0: a step that moves nothing.
    push({1.0f});
    ASSERT_TRUE(dfm_solve(nullptr));
    EXPECT_EQ(a->x[0], 0.0f);

    // The zero step used up the first force, so it is pushed again, and only this one moves x0,
    // from 0 to 1.
    dfm_set_stepsize(1.0f);
    push({1.0f});
    ASSERT_TRUE(dfm_solve(nullptr));
    EXPECT_FLOAT_EQ(a->x[0], 1.0f);

    // The callback's forces act in the evaluation that calls it; three calls, three steps.
    int left = 3, calls = 0;
    // A lambda without captures converts to the plain function pointer that the callback needs, so
    // the counters travel as arguments. The answer false ends the loop only after the current
    // step, so all three forces of 2 take effect: 1 + 3 x 2 = 7.
    auto pushing = [](va_list args) {
        float f = 2.0f;
        dfm_add_force(&f);
        return count_down(args);
    };
    ASSERT_TRUE(dfm_solve(pushing, &left, &calls));
    EXPECT_EQ(calls, 3);
    EXPECT_FLOAT_EQ(a->x[0], 7.0f);
}

TEST_F(WorldTest, TheRungeKuttaIntegratorsFollowAConstantForce)
{
    for (int16_t integrator : {1, 2}) {
        SCOPED_TRACE(integrator);
        dfm_test_reset();
        Body* a = body({0.0f, 1.0f});
        ASSERT_TRUE(dfm_add_obj(a->obj));
        dfm_integrator(integrator);
        dfm_set_stepsize(0.5f);
        // These integrators evaluate the forces several times in a step, and a pushed force lasts
        // for one evaluation, so the callback supplies it anew each time. Returning false limits
        // the run to one step: 0 + 0.5 x 1 and 1 - 0.5 x 2.
        auto pushing = [](va_list) {
            float f[2] = {1.0f, -2.0f};
            dfm_add_force(f);
            return false;
        };
        ASSERT_TRUE(dfm_solve(pushing));
        EXPECT_NEAR(a->x[0], 0.5f, 1.0e-5f);
        EXPECT_NEAR(a->x[1], 0.0f, 1.0e-5f);
        // The object leaves the world before the next round resets it and adds a new one.
        dfm_rem_obj(a->obj);
    }
}

TEST_F(WorldTest, TheReservedIntegratorStepsNothingAndEndsTheLoop)
{
    Body* a = body({1.0f});
    ASSERT_TRUE(dfm_add_obj(a->obj));
    dfm_integrator(3);
    dfm_set_stepsize(1.0f);
    // A callback that would never stop: the step never asks it, so the loop must end.
    int calls = 0;
    auto forever = [](va_list args) {
        ++*va_arg(args, int*);
        return true;
    };
    EXPECT_TRUE(dfm_solve(forever, &calls));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(a->x[0], 1.0f);
}

TEST_F(WorldTest, AConstraintIsSatisfiedWithinAShareOfTheSquaredScale)
{
    // At scale 2 a value counts as zero up to 1e-4 x 4.
    struct Case {
        float value;
        bool satisfied;
    };
    // The bound is 4e-4, and the values lie just inside and just outside it on both sides of zero.
    const Case cases[] = {{0.0f, true}, {3.9e-4f, true}, {-3.9e-4f, true}, {4.1e-4f, false}, {-4.1e-4f, false}};
    dfm_set_scale(2.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Body* a = body({c.value});
        // Neither object nor constraint is added to the world; the check needs only the
        // connector's value, which sum() has already made available.
        dfm_constraint* k = hold(sum(a, {{0, 1.0f}}), 0.0f);
        fbvector out{};
        EXPECT_EQ(dfm_constraint_satisfied(k, &out), c.satisfied);
        EXPECT_EQ(out.count, 1);
        EXPECT_FLOAT_EQ(out.value[0], c.value);
    }
}

int g_evaluations[4];
void counted(fblock* b, fbvector* out, void* data)
{
    // Each block's data points at its own number, so one evaluator can count for all four blocks
    // separately.
    ++g_evaluations[*static_cast<int*>(data)];
    out->count = 1;
    out->value[0] = 0.0f;
    for (int16_t i = 0; i < b->input_count; ++i) out->value[0] += dfm_fb_get_input(b, i)->value[0];
}

TEST_F(WorldTest, AnInputChangeReevaluatesEachDownstreamBlockOnce)
{
    // A diamond: s feeds m1 and m2, both feed t.
    int ids[4] = {0, 1, 2, 3};
    fblock* s = dfm_fb_create(1, 1);
    fblock* m1 = dfm_fb_create(1, 1);
    fblock* m2 = dfm_fb_create(1, 1);
    fblock* t = dfm_fb_create(2, 1);
    fblock* all[4] = {s, m1, m2, t};
    for (int k = 0; k < 4; ++k) {
        dfm_fb_set_eval(all[k], counted, nullptr);
        dfm_fb_setdata(all[k], &ids[k]);
    }
    ASSERT_TRUE(dfm_fb_connect(s, m1, 0));
    ASSERT_TRUE(dfm_fb_connect(s, m2, 0));
    ASSERT_TRUE(dfm_fb_connect(m1, t, 0));
    ASSERT_TRUE(dfm_fb_connect(m2, t, 1));
    // Cleared after the wiring, so that only evaluations caused by the calls below are counted.
    std::memset(g_evaluations, 0, sizeof g_evaluations);
    fbvector v{1, {3.0f}}, out{};
    // The 3 goes through s to m1 and m2, and t adds both to 6. The second evaluation of t must
    // return the stored value without running any block again.
    dfm_fb_set_input(s, 0, &v);
    dfm_fb_eval(t, &out);
    EXPECT_FLOAT_EQ(out.value[0], 6.0f);
    dfm_fb_eval(t, &out);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g_evaluations[k], 1) << k;
    v.value[0] = 1.0f;
    dfm_fb_set_input(s, 0, &v);
    dfm_fb_eval(t, &out);
    EXPECT_FLOAT_EQ(out.value[0], 2.0f);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g_evaluations[k], 2) << k;
    // Unlinking takes the link away on both sides.
    dfm_fb_disconnect(s, m2);
    // Only the link from s to m2 is gone: s still feeds m1, and t keeps its two inputs.
    EXPECT_EQ(t->input_count, 2);
    EXPECT_EQ(s->consumer_count, 1);
    for (fblock* b : all) dfm_fb_free(b);
}

TEST_F(WorldTest, TheLimitModesKeepTheStateWithinItsLimits)
{
    struct Case {
        int16_t mode;
        float x, force, expected;
    };
    // Limits [0, 1], step 1, scale 1 (gain 0.1); a constraint on another object makes
    // the world a constrained one, as the velocity limits need.
    const Case cases[] = {
        {0, -0.5f, 0.0f, -0.5f},  // none
        {1, -0.5f, 0.0f, -0.45f},  // the velocity pulls back by gain x distance
        {1, 1.5f, 0.0f, 1.45f},
        {2, -0.5f, 0.0f, 0.0f},  // a penalty force of the distance over the sensitivity
        {2, 1.2f, 0.5f, 1.5f},
        {3, 0.9f, 1.0f, 1.0f},  // braked at the upper margin
        {3, 0.2f, -1.0f, 0.0f},  // and at the lower one
        {3, 0.5f, 0.3f, 0.8f},  // inside the margins the force acts whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " from " << c.x);
        dfm_test_reset();
        Body* a = body({c.x});
        a->lower = {0.0f};
        a->upper = {1.0f};
        Body* other = body({0.0f});
        dfm_constraint* k = hold(sum(other, {{0, 1.0f}}), 0.0f);
        ASSERT_TRUE(dfm_add_obj(a->obj));
        ASSERT_TRUE(dfm_add_obj(other->obj));
        ASSERT_TRUE(dfm_add_constraint(k));
        dfm_limit_mode(c.mode);
        dfm_set_stepsize(1.0f);
        // The second value belongs to the other body, which must stay at 0 whatever limit mode
        // acts on the first.
        push({c.force, 0.0f});
        ASSERT_TRUE(dfm_solve(nullptr));
        EXPECT_NEAR(a->x[0], c.expected, 1.0e-5f);
        EXPECT_NEAR(other->x[0], 0.0f, 1.0e-6f);
    }
}

TEST_F(WorldTest, ATwentyFirstObjectIsRefusedAndTheWorldStaysAsItWas)
{
    // Each object has one value equal to its number, so the state length equals the object count
    // and the last state value shows whether the refused object overwrote anything.
    for (int k = 0; k < DFM_MAX_OBJECTS; ++k) ASSERT_TRUE(dfm_add_obj(body({float(k)})->obj));
    Body* extra = body({5.0f});
    EXPECT_FALSE(dfm_add_obj(extra->obj));
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(dfm_get_object_count(), DFM_MAX_OBJECTS);
    EXPECT_EQ(dfm_get_state_len(), DFM_MAX_OBJECTS);
    EXPECT_EQ(extra->obj->index, -1);
    EXPECT_EQ(dfm_get_state()[DFM_MAX_OBJECTS - 1], float(DFM_MAX_OBJECTS - 1));
}

TEST_F(WorldTest, EveryOtherCapacityIsRefusedWithAnErrorAndNothingChanged)
{
    // Constraints: fifteen of one row each, then a sixteenth.
    Body* a = body({0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(dfm_add_obj(a->obj));
    std::vector<dfm_connector*> sums;
    // One connector more than there is room for constraints, spread over the three state values.
    // Many rows repeat, which does not matter because nothing is solved here.
    for (int k = 0; k < DFM_MAX_CONSTRAINTS + 1; ++k) sums.push_back(sum(a, {{int16_t(k % 3), 1.0f}}));
    for (int k = 0; k < DFM_MAX_CONSTRAINTS; ++k) ASSERT_TRUE(dfm_add_constraint(hold(sums[size_t(k)], 0.0f)));
    EXPECT_FALSE(dfm_add_constraint(hold(sums.back(), 0.0f)));
    EXPECT_EQ(dfm_get_constraint_count(), DFM_MAX_CONSTRAINTS);
    EXPECT_EQ(dfm_get_row_count(), DFM_MAX_CONSTRAINTS);
    // Cleared so that the error check at the end of the test can only be met by the refusals that
    // follow.
    em_error_reset();

    // A block feeds at most four others.
    fblock* source = dfm_fb_create(0, 1);
    std::vector<fblock*> sinks;
    for (int k = 0; k < DFM_MAX_CONSUMERS + 1; ++k) sinks.push_back(dfm_fb_create(1, 1));
    for (int k = 0; k < DFM_MAX_CONSUMERS; ++k) ASSERT_TRUE(dfm_fb_connect(source, sinks[size_t(k)], 0));
    EXPECT_FALSE(dfm_fb_connect(source, sinks.back(), 0));
    EXPECT_EQ(source->consumer_count, DFM_MAX_CONSUMERS);
    EXPECT_EQ(sinks.back()->inputs[0].source, nullptr);
    for (fblock* b : sinks) dfm_fb_free(b);
    dfm_fb_free(source);

    // Seven values, three connectors, a state beyond the world's.
    EXPECT_EQ(dfm_fb_create(2, DFM_MAX_VALUES + 1), nullptr);
    dfm_connector* three[3] = {sums[0], sums[1], sums[2]};
    EXPECT_EQ(dfm_create_constraint(3, three, 1, nullptr, 0, equals_value, equals_jac), nullptr);
    // This object is as long as the whole state allows, so it is refused only because three values
    // are already taken.
    Body* huge = body(std::vector<float>(size_t(DFM_MAX_STATE), 0.0f));
    EXPECT_FALSE(dfm_add_obj(huge->obj));
    EXPECT_EQ(dfm_get_state_len(), 3);
    EXPECT_TRUE(em_error_occurred_f());
}

TEST_F(WorldTest, RowsBeyondFortyFiveAreRefused)
{
    Body* a = body({0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(dfm_add_obj(a->obj));
    // Fifteen constraints of three rows fill the rows; a constraint of six on top of
    // fourteen of three (42 rows) does not fit either.
    auto triple = [&](int16_t dim) {
        // Only the number of rows matters here, so the evaluators can stay null: no step is ever
        // solved.
        dfm_connector* c = dfm_create_connector(a->obj, CONN_POINT, nullptr, nullptr);
        dfm_constraint* k = dfm_create_constraint(1, &c, dim, nullptr, 0, nullptr, nullptr);
        constraints.push_back(k);
        return k;
    };
    for (int k = 0; k < 14; ++k) ASSERT_TRUE(dfm_add_constraint(triple(3)));
    // 42 + 6 = 48 rows are too many. A fifteenth constraint is still allowed by count, so the
    // refusal comes from the rows alone, and 42 + 3 = 45 then fits exactly.
    EXPECT_FALSE(dfm_add_constraint(triple(6)));
    EXPECT_EQ(dfm_get_row_count(), 42);
    EXPECT_TRUE(dfm_add_constraint(triple(3)));
    EXPECT_EQ(dfm_get_row_count(), DFM_MAX_ROWS);
}

TEST_F(WorldTest, TheScratchPoolRefusesWhatItCannotHold)
{
    smx a, b;
    ASSERT_TRUE(dfm_matrix_get(&a, 30, 40));
    // The first matrix takes 30 x 40 = 1200 values and this one would add 310. A refused matrix
    // takes nothing from the pool, so only the first is given back.
    EXPECT_FALSE(dfm_matrix_get(&b, 10, 31));
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(dfm_matrix_in_use(), 1200);
    dfm_matrix_unget(&a);
    EXPECT_EQ(dfm_matrix_in_use(), 0);
}

TEST(WorldDeathTest, GivingScratchMatricesBackOutOfOrderStopsTheProgram)
{
    // This test has no fixture to reset the world for it, so it starts with its own reset.
    dfm_test_reset();
    smx a, b;
    ASSERT_TRUE(dfm_matrix_get(&a, 2, 2));
    ASSERT_TRUE(dfm_matrix_get(&b, 3, 3));
    // The pool works as a stack, so b has to go back before a. The failing call runs in a child
    // process, which leaves both matrices still taken here, and they are then returned in the
    // right order.
    EXPECT_DEATH(dfm_matrix_unget(&a), "out of order");
    dfm_matrix_unget(&b);
    dfm_matrix_unget(&a);
}

}  // namespace
