// The six linked walk parameters: the walk group, derived and valid ranges, the
// relations between the quantities, the gait rule's best values, the order of the
// list and its invalidation, and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "prc_parameter.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Static ranges and bests of a 1.69 m walker, in the internal units.
struct Range { int32_t id; float min, max, best; };
// Time is in minutes and velocity in metres a minute. The bests agree with each other: 0.749 m a
// step at 110.8 steps a minute is 82.99, close to the velocity's 83.
constexpr Range kWalkRanges[] = {
    {PRC_DISTANCE, 0.25f, 500, 10},       {PRC_TIME, 0.0016f, 3.6f, 0.1f},
    {PRC_STEP_COUNT, 1, 100, 10},         {PRC_VELOCITY, 16.67f, 160.6f, 83},
    {PRC_STEP_LENGTH, 0.25f, 1.014f, 0.749f}, {PRC_STEP_FREQUENCY, 27.78f, 180, 110.8f},
};

// Fixture with a new group for each test. The usual course is to set the order, then the ranges,
// then values. The order decides who limits whom: the head has its static range, and a later
// parameter is narrowed by those ahead of it.
class WalkParameters : public testing::Test {
protected:
    void SetUp() override
    {
        group = wpg_walk_param_group_class::walk_param_group_create_f();
        ASSERT_NE(group, nullptr);
    }
    void TearDown() override { obc_object_dispose(group); }

    // Takes the ids by value, so the group is given a copy and the caller's list stays as it was.
    void order_set(std::vector<int32_t> ids)
    {
        group->parameter_positions_set(ids.data(), int32_t(ids.size()));
    }
    void ranges_set(float height = 1.69f)
    {
        for (const Range& range : kWalkRanges) group->parameter_range_set(range.id, range.min, range.max, range.best);
        // Body height enters through the gait rule, which ties these three quantities together.
        for (int32_t id : {PRC_VELOCITY, PRC_STEP_LENGTH, PRC_STEP_FREQUENCY})
            relation(id)->body_height_set(height);
        // New static ranges do not reach values already worked out until a recalculation is
        // started from the head.
        group->head_parameter_get_f()->force_recalc();
    }
    prc_parameter_class* parameter(int32_t id) { return group->parameter_get_by_id_f(id); }
    prl_parameter_relation_class* relation(int32_t id)
    {
        // The cast is unchecked, so the id must be one of the six the group holds.
        return static_cast<prl_parameter_relation_class*>(parameter(id));
    }
    std::vector<int32_t> order_get()
    {
        // Two slots more than the group has parameters, so a list that grew too long would show.
        // -9 is no valid id, so an entry that was counted but not written stands out.
        std::vector<int32_t> ids(8, -9);
        ids.resize(size_t(group->parameter_positions_get(ids.data(), 8)));
        return ids;
    }

    wpg_walk_param_group_class* group = nullptr;
};

// A plain parameter whose derived bounds are given, to show the valid-range rules.
class given_bounds_parameter : public prc_parameter_class {
public:
    // The derived bounds come straight from the fields, so what gets tested is the rounding and
    // clamping in the base class and not the walk relations.
    float dependent_min_get_f() override { return min; }
    float dependent_max_get_f() override { return max; }
    float dependent_best_get_f() override { return best; }
    float min = 0, max = 0, best = 0;
};

} // namespace

TEST_F(WalkParameters, GroupHoldsTheSixQuantitiesInIdOrderWithNamesAndUnits)
{
    struct Case { int32_t id; const char* name; const char* units_name; int16_t digits; bool whole; };
    const Case cases[] = {
        {PRC_DISTANCE, "Distance", "metres", 2, false},
        {PRC_TIME, "Time", "s", 2, false},
        {PRC_STEP_COUNT, "Steps", "", 0, true},
        {PRC_VELOCITY, "Velocity", "metres/s", 2, false},
        {PRC_STEP_LENGTH, "Step length", "metres", 2, false},
        {PRC_STEP_FREQUENCY, "Step frequency", "steps/s", 2, false},
    };
    ASSERT_EQ(group->parameter_count_get_f(), 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup is by position, and the id check below shows that position and id are the
        // same for the six parameters.
        prc_parameter_class* p = group->parameter_get_f(c.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->id_get_f(), c.id);
        char text[256];
        EXPECT_STREQ(p->name_get(text), c.name);
        EXPECT_STREQ(p->units_name_get(text), c.units_name);
        EXPECT_EQ(p->digits_get_f(), c.digits);
        EXPECT_EQ(p->whole_number_get_f(), c.whole);
        // A scale of 1 means the shown value equals the internal one until units_set changes it.
        EXPECT_EQ(p->units_get_f(), 1.0);
        EXPECT_EQ(group->parameter_get_by_name_f(c.name), p);
        EXPECT_FALSE(p->user_value_has_been_set_f());
        // Not yet linked to each other.
        EXPECT_TRUE(p->is_head_f());
        EXPECT_EQ(p->next_parameter_get_f(), nullptr);
    }
    // One past the last position and a negative position both answer null.
    EXPECT_EQ(group->parameter_get_f(6), nullptr);
    EXPECT_EQ(group->parameter_get_f(-1), nullptr);
    // Names are matched with their case, so "distance" does not find "Distance".
    EXPECT_EQ(group->parameter_get_by_name_f("distance"), nullptr);
}

TEST_F(WalkParameters, OrderIsSetReadAndAParameterMovedToTheHead)
{
    order_set({0, 3, 1, 4, 2, 5});
    EXPECT_EQ(order_get(), (std::vector<int32_t>{0, 3, 1, 4, 2, 5}));
    // Id 2 moves to the front and the others close up in their old sequence: 0 3 1 4 2 5 becomes 2
    // 0 3 1 4 5.
    group->parameter_first_set(PRC_STEP_COUNT);
    EXPECT_EQ(order_get(), (std::vector<int32_t>{2, 0, 3, 1, 4, 5}));
    group->parameter_first_set(PRC_STEP_COUNT);   // already the head
    EXPECT_EQ(order_get(), (std::vector<int32_t>{2, 0, 3, 1, 4, 5}));
    // An id that is not in the list leaves the order alone.
    group->parameter_first_set(42);
    EXPECT_EQ(order_get(), (std::vector<int32_t>{2, 0, 3, 1, 4, 5}));

    std::vector<int32_t> ids(2);
    // With room for two ids, two are written and 2 is returned, not the full count of six.
    EXPECT_EQ(group->parameter_positions_get(ids.data(), 2), 2);
    EXPECT_EQ(ids, (std::vector<int32_t>{2, 0}));
}

TEST_F(WalkParameters, InvalidOrderIsRefusedWithAnErrorAndTheListKept)
{
    order_set({0, 3, 1, 4, 2, 5});
    // A repeated id, an id past the last and a negative id. The good ids in front of the bad one
    // must not take effect either, as the old order is expected back whole.
    const std::vector<std::vector<int32_t>> orders = {{0, 3, 3, 4, 2, 5}, {0, 3, 1, 4, 2, 6}, {-1, 0}};
    for (const auto& order : orders) {
        // Cleared on each pass; otherwise the error from the previous order would satisfy the
        // check.
        em_error_reset();
        order_set(order);
        EXPECT_TRUE(em_error_occurred_f());
        EXPECT_EQ(order_get(), (std::vector<int32_t>{0, 3, 1, 4, 2, 5}));
    }
}

TEST_F(WalkParameters, OperationsByAnUnknownIdDoNothing)
{
    order_set({0, 3, 1, 4, 2, 5});
    ranges_set();
    // Reading an unknown id answers 0 and writing one is ignored, both without raising an error.
    // This differs from an invalid order, which does raise one.
    EXPECT_EQ(group->parameter_value_get_f(17), 0.0f);
    group->parameter_value_set(17, 5);
    group->parameter_range_set(-1, 1, 2, 3);
    EXPECT_EQ(group->parameter_get_by_id_f(17), nullptr);
    for (int32_t id = 0; id < 6; ++id) EXPECT_FALSE(parameter(id)->user_value_has_been_set_f());
    EXPECT_FALSE(em_error_occurred_f());
}

// Step length is the head here. Distance 3 over 2 steps would call for 1.5 m a step, above the
// maximum of 1.014, but the head takes no notice of parameters after it. With no user value set,
// its valid value is its best, 0.749.
TEST_F(WalkParameters, HeadRangeIsItsStaticRangeWhateverTheOthersHold)
{
    order_set({4, 0, 1, 2, 3, 5});
    ranges_set();
    group->parameter_value_set(PRC_DISTANCE, 3);
    group->parameter_value_set(PRC_STEP_COUNT, 2);
    group->parameter_value_set(PRC_TIME, 0.05f);
    prc_parameter_class* head = parameter(PRC_STEP_LENGTH);
    EXPECT_EQ(head->min_get_f(), 0.25f);
    EXPECT_EQ(head->max_get_f(), 1.014f);
    EXPECT_EQ(head->best_get_f(), 0.749f);
    EXPECT_EQ(head->valid_value_get_f(), 0.749f);
}

TEST_F(WalkParameters, DistanceAndVelocityFixTheTime)
{
    order_set({0, 3, 1, 4, 2, 5});
    ranges_set();
    group->parameter_value_set(PRC_DISTANCE, 10);
    group->parameter_value_set(PRC_VELOCITY, 60);
    prc_parameter_class* time = parameter(PRC_TIME);
    // A scale of 60 shows minutes as seconds. The valid range stays in minutes, 10 / 60 = 0.1667,
    // and only the product with the scale gives the 10 s.
    time->units_set(60);
    EXPECT_FLOAT_EQ(time->valid_min_get_f(), 10.0f / 60);
    EXPECT_EQ(time->valid_min_get_f(), time->valid_max_get_f());
    // An empty range here means one with a single value left, where minimum and maximum are equal.
    EXPECT_TRUE(time->range_empty_f());
    EXPECT_FLOAT_EQ(float(time->valid_value_get_f() * time->units_get_f()), 10.0f);   // 10 s as shown

    // Whatever the user asks of a fixed parameter, the relations hold it.
    time->user_value_set(1);
    EXPECT_FLOAT_EQ(group->parameter_value_get_f(PRC_TIME), 10.0f / 60);
    EXPECT_FLOAT_EQ(time->pin_in_range_f(2.5f), 10.0f / 60);
}

TEST_F(WalkParameters, RelationsDeriveTheOtherQuantities)
{
    // Steps follow from distance and step length; frequency from steps and time.
    order_set({0, 4, 1, 2, 5, 3});
    ranges_set();
    group->parameter_value_set(PRC_DISTANCE, 12);
    group->parameter_value_set(PRC_STEP_LENGTH, 0.75f);
    group->parameter_value_set(PRC_TIME, 0.1f);
    EXPECT_FLOAT_EQ(group->parameter_value_get_f(PRC_STEP_COUNT), 16);
    EXPECT_TRUE(parameter(PRC_STEP_COUNT)->range_empty_f());
    EXPECT_FLOAT_EQ(group->parameter_value_get_f(PRC_STEP_FREQUENCY), 160);
    EXPECT_FLOAT_EQ(group->parameter_value_get_f(PRC_VELOCITY), 120);
    EXPECT_TRUE(parameter(PRC_VELOCITY)->range_empty_f());
}

TEST_F(WalkParameters, UserValueIsClampedAndComesBackWhenTheRangeWidens)
{
    // Velocity after distance alone: d / static max time .. d / static min time.
    order_set({0, 3, 1, 4, 2, 5});
    ranges_set();
    // With time between 0.1 and 1 and distance 10, velocity can run from 10 to 100. Its own static
    // range is opened to 1 to 1000 below so that the derived bounds decide.
    group->parameter_range_set(PRC_TIME, 0.1f, 1, 0.5f);
    group->parameter_range_set(PRC_VELOCITY, 1, 1000, 83);
    group->parameter_value_set(PRC_DISTANCE, 10);
    prc_parameter_class* velocity = parameter(PRC_VELOCITY);
    velocity->user_value_set(150);
    EXPECT_FLOAT_EQ(velocity->valid_max_get_f(), 100);
    EXPECT_FLOAT_EQ(velocity->valid_value_get_f(), 100);
    // Clamping changes the valid value, not the stored request. The 150 is kept, so it can return
    // once the range allows it.
    EXPECT_EQ(velocity->user_value_get_f(), 150);

    // Doubling the distance doubles the limit to 20 / 0.1 = 200, and the stored 150 fits again
    // without being set a second time.
    group->parameter_value_set(PRC_DISTANCE, 20);
    EXPECT_FLOAT_EQ(velocity->valid_max_get_f(), 200);
    EXPECT_EQ(velocity->valid_value_get_f(), 150);
}

TEST_F(WalkParameters, MovingAParameterToTheHeadRestoresItsStaticRange)
{
    order_set({0, 3, 1, 4, 2, 5});
    ranges_set();
    group->parameter_value_set(PRC_DISTANCE, 10);
    group->parameter_value_set(PRC_VELOCITY, 60);
    prc_parameter_class* time = parameter(PRC_TIME);
    ASSERT_TRUE(time->range_empty_f());
    // As third in the order, time was pinned to 10 / 60. As head it has nothing ahead of it, so
    // after the recalculation its static range applies again, although distance and velocity keep
    // their values.
    group->parameter_first_set(PRC_TIME);
    group->head_parameter_get_f()->force_recalc();
    EXPECT_EQ(group->head_parameter_get_f(), time);
    EXPECT_EQ(time->valid_min_get_f(), 0.0016f);
    EXPECT_EQ(time->valid_max_get_f(), 3.6f);
}

TEST_F(WalkParameters, StaticChangesTakeEffectOnlyAfterARecalculation)
{
    order_set({0, 3, 1, 4, 2, 5});
    ranges_set();
    group->parameter_value_set(PRC_DISTANCE, 10);
    prc_parameter_class* velocity = parameter(PRC_VELOCITY);
    // 10 / 3.6 is 2.78, below the static minimum, so the value kept here is 16.67.
    const float before = velocity->valid_min_get_f();   // d / static max of time, at least 16.67
    group->parameter_range_set(PRC_TIME, 0.0016f, 0.5f, 0.1f);
    // The range set above has not been taken up yet: the earlier answer is still given until the
    // head recalculates.
    EXPECT_EQ(velocity->valid_min_get_f(), before);
    group->head_parameter_get_f()->force_recalc();
    // Now 10 / 0.5 = 20 lies above the static minimum of 16.67, so the derived bound takes over.
    EXPECT_FLOAT_EQ(velocity->valid_min_get_f(), 10 / 0.5f);
}

TEST_F(WalkParameters, WholeNumbersRoundInwardAndValueDown)
{
    given_bounds_parameter* head = new given_bounds_parameter;
    given_bounds_parameter* p = new given_bounds_parameter;
    ASSERT_TRUE(head && p);
    head->init_param();
    p->init_param();
    // The parameter under test must stand behind another one, because a head answers with its
    // static range and would ignore the given bounds.
    p->insert_after_element_f(head, head);
    p->static_min_set(0);
    p->static_max_set(100);
    p->whole_number_set(true);
    // Bounds round inward so that both ends stay allowed: 2.2 up to 3 and 9.7 down to 9. The best
    // is a value and rounds down, 7.8 to 7.
    p->min = 2.2f, p->max = 9.7f, p->best = 7.8f;
    EXPECT_EQ(p->valid_min_get_f(), 3);
    EXPECT_EQ(p->valid_max_get_f(), 9);
    EXPECT_EQ(p->valid_value_get_f(), 7);
    // Pinning also ends on a whole number inside the rounded range: 9.99 gives 9, and 1 is raised
    // to 3.
    EXPECT_EQ(p->pin_in_range_f(9.99f), 9);
    EXPECT_EQ(p->pin_in_range_f(1), 3);
    // best_round_f goes up, 7.2 to 8, unlike the valid value, which goes down.
    EXPECT_EQ(p->best_round_f(7.2f), 8);
    p->user_value_set(8.9f);
    EXPECT_EQ(p->valid_value_get_f(), 8);
    // These two were made by the test and are not part of the fixture's group, so both are
    // disposed here one by one.
    head->dispose();
    p->dispose();
}

TEST_F(WalkParameters, CrossedDerivedRangeCollapsesToItsMidpoint)
{
    struct Case { bool whole; float min, max, static_min, static_max, expected; };
    // When the minimum lies above the maximum, both ends become the midpoint: 12 and 8 give 10.
    // The static range is applied after that, so 10 is raised to a static minimum of 10.5 or
    // lowered to a static maximum of 9.
    const Case cases[] = {
        {false, 12, 8, 0, 100, 10},
        {true, 12, 8, 0, 100, 10},
        {true, 12.5f, 8.5f, 0, 100, 11},    // 13 and 8 once rounded inward: midpoint 10.5, ceiled
        {false, 12, 8, 10.5f, 100, 10.5f},  // the static range still holds
        {false, 12, 8, 0, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << " > " << c.max << (c.whole ? " whole" : ""));
        // A new pair for each case, so no range worked out for one case is carried into the next.
        given_bounds_parameter* head = new given_bounds_parameter;
        given_bounds_parameter* p = new given_bounds_parameter;
        ASSERT_TRUE(head && p);
        head->init_param();
        p->init_param();
        p->insert_after_element_f(head, head);
        p->whole_number_set(c.whole);
        p->static_min_set(c.static_min);
        p->static_max_set(c.static_max);
        p->min = c.min, p->max = c.max;
        EXPECT_EQ(p->valid_min_get_f(), c.expected);
        EXPECT_EQ(p->valid_max_get_f(), c.expected);
        EXPECT_TRUE(p->range_empty_f());
        head->dispose();
        p->dispose();
    }
}

TEST_F(WalkParameters, BestStepFrequencyForAVelocityFollowsTheGaitRule)
{
    order_set({3, 5, 4, 0, 1, 2});
    ranges_set();
    // The static best of 132 lies above what the gait rule gives for this velocity, so the rule's
    // answer is the one expected and not 132.
    group->parameter_range_set(PRC_STEP_FREQUENCY, 27.78f, 180, 132);
    group->head_parameter_get_f()->force_recalc();
    group->parameter_value_set(PRC_VELOCITY, 83);
    // By hand: 83 m/min walked at 0.004 f H metres a step gives f = 110.8066.
    const float expected = 110.8066f;
    // Velocity is frequency times step length, so 83 = 0.004 * 1.69 * f * f, and f is the root of
    // 83 / 0.00676. The same figure must come from the relation, from the best value and from the
    // valid value.
    EXPECT_NEAR(relation(PRC_VELOCITY)->step_frequency_dependent_best_get_f(0), expected, 1e-3);
    EXPECT_NEAR(parameter(PRC_STEP_FREQUENCY)->best_get_f(), expected, 1e-3);
    EXPECT_NEAR(group->parameter_value_get_f(PRC_STEP_FREQUENCY), expected, 1e-3);
    // The step length then makes up the velocity.
    EXPECT_NEAR(relation(PRC_VELOCITY)->step_length_dependent_best_get_f(0), 0.7490527, 1e-5);

    // Faster than the best frequency allows: the best step length sets the pace.
    group->parameter_range_set(PRC_STEP_FREQUENCY, 27.78f, 180, 100);
    group->parameter_range_set(PRC_STEP_LENGTH, 0.25f, 1.014f, 0.8f);
    group->head_parameter_get_f()->force_recalc();
    // The rule would ask for 110.8, above the best frequency of 100, so the best step length is
    // used instead: 83 / 0.8 = 103.75.
    EXPECT_NEAR(parameter(PRC_STEP_FREQUENCY)->best_get_f(), 103.75, 1e-3);
}

TEST_F(WalkParameters, BestValuesForAStepLengthAndForAStepFrequency)
{
    struct Case { const char* what; std::vector<int32_t> order; int32_t head; float value; int32_t asked; double best; };
    // Worked by hand for the 1.69 m walker whose best frequency is 110 with a best
    // step of 0.749 m: a short step follows l = 0.004 f H; a longer one raises the
    // frequency from 110 toward 160.6 m/min at the longest step of 1.014 m.
    const double fb = 110, lb = 0.749;
    // A step of 0.6 gives 0.6 / 0.00676 = 88.757 steps a minute, and times 0.6 the velocity
    // 53.254. For 0.9 the frequency rises in a straight line from 110 at 0.749 m to 160.6 / 1.014
    // = 158.38 at 1.014 m: 110 + 0.5698 * 48.38 = 137.57. A frequency of 100 gives 0.00676 * 100 =
    // 0.676 m.
    const Case cases[] = {
        {"short step: frequency by the basic law", {4, 5, 3, 0, 1, 2}, PRC_STEP_LENGTH, 0.6f, PRC_STEP_FREQUENCY, 88.75740},
        {"long step: frequency rises to the fastest walk", {4, 5, 3, 0, 1, 2}, PRC_STEP_LENGTH, 0.9f,
         PRC_STEP_FREQUENCY, 137.5690},
        {"short step: velocity", {4, 3, 5, 0, 1, 2}, PRC_STEP_LENGTH, 0.6f, PRC_VELOCITY, 53.25444},
        {"easy frequency: step length by the basic law", {5, 4, 3, 0, 1, 2}, PRC_STEP_FREQUENCY, 100,
         PRC_STEP_LENGTH, 0.676},
        {"fast frequency: the best step length", {5, 4, 3, 0, 1, 2}, PRC_STEP_FREQUENCY, 150, PRC_STEP_LENGTH, lb},
        {"easy frequency: velocity", {5, 3, 4, 0, 1, 2}, PRC_STEP_FREQUENCY, 100, PRC_VELOCITY, 67.6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The quantity asked for is second in each order, right behind the head. Values left in
        // the group by earlier cases belong to parameters further down and do not affect it.
        order_set(c.order);
        ranges_set();
        // Replaces the best frequency of 110.8 that ranges_set has just put in, so it has to come
        // after that call.
        group->parameter_range_set(PRC_STEP_FREQUENCY, 27.78f, 180, float(fb));
        group->parameter_value_set(c.head, c.value);
        group->head_parameter_get_f()->force_recalc();
        // The tolerance is a thousandth of the expected value, since the answers range from below
        // 1 m to over 100 steps a minute.
        EXPECT_NEAR(parameter(c.asked)->best_get_f(), c.best, 1e-3 * c.best);
    }
}

TEST_F(WalkParameters, HeadWithoutABestWalksOneStep)
{
    ranges_set();
    // A static best of 0 stands for no best. Distance as head then answers one best step length,
    // 0.749 m, and time as head answers one step at the best frequency, 1 / 110.8 of a minute or
    // about 0.54 s.
    group->parameter_range_set(PRC_DISTANCE, 0.25f, 500, 0);
    group->parameter_range_set(PRC_TIME, 0.0016f, 3.6f, 0);
    order_set({0, 1, 2, 3, 4, 5});
    EXPECT_FLOAT_EQ(parameter(PRC_DISTANCE)->best_get_f(), 0.749f);
    order_set({1, 0, 2, 3, 4, 5});
    EXPECT_FLOAT_EQ(parameter(PRC_TIME)->best_get_f(), 1 / 110.8f);
}

TEST_F(WalkParameters, NonNumbersAreRefusedWithAnError)
{
    order_set({0, 3, 1, 4, 2, 5});
    ranges_set();
    prc_parameter_class* distance = parameter(PRC_DISTANCE);
    distance->user_value_set(20);
    for (float bad : {kNaN, std::numeric_limits<float>::infinity()}) {
        em_error_reset();
        distance->user_value_set(bad);
        EXPECT_TRUE(em_error_occurred_f());
        // A refused value leaves the last good one in place, here 20, and the static maximum below
        // stays at 500.
        EXPECT_EQ(distance->user_value_get_f(), 20);
        // Cleared again so that the next check sees an error from static_max_set and not the one
        // from user_value_set.
        em_error_reset();
        distance->static_max_set(bad);
        EXPECT_TRUE(em_error_occurred_f());
        EXPECT_EQ(distance->static_max_get_f(), 500);
    }
    prl_parameter_relation_class* velocity = relation(PRC_VELOCITY);
    // Zero and negative heights are refused along with NaN, because the gait rule divides by the
    // height when it finds the frequency for a step length, l / (0.004 H).
    for (float height : {0.0f, -1.0f, kNaN}) {
        em_error_reset();
        velocity->body_height_set(height);
        EXPECT_TRUE(em_error_occurred_f());
        EXPECT_EQ(velocity->body_height_get_f(), 1.69f);
    }
}

// A group whose ranges, heights and values were never set (all zero) still answers
// numbers everywhere: every quotient by zero means "no information".
TEST_F(WalkParameters, UnsetGroupAnswersNumbersEverywhere)
{
    // Three orders, so that different parameters become the head and the others are worked out
    // from different neighbours.
    for (const std::vector<int32_t>& order : {std::vector<int32_t>{0, 3, 1, 4, 2, 5}, {5, 4, 3, 2, 1, 0}, {3, 5, 4, 1, 0, 2}}) {
        order_set(order);
        group->head_parameter_get_f()->force_recalc();
        for (int32_t id = 0; id < 6; ++id) {
            prc_parameter_class* p = parameter(id);
            for (float value : {p->valid_min_get_f(), p->valid_max_get_f(), p->valid_value_get_f(), p->best_get_f()})
                EXPECT_TRUE(std::isfinite(value)) << "parameter " << id;
        }
    }
}

// Memory running out at any allocation of the group leaves an error, no group and
// nothing allocated behind.
TEST(WalkParameterGroup, CreationFailureLeavesAnErrorAndNoGroup)
{
    // Taken before the first attempt as the baseline that both failed and successful attempts must
    // return to.
    const int64_t live = mm_test_live_bytes_get();
    bool made = false;
    int32_t failures = 0;
    // Fails the first allocation, then the second, and so on until creation gets through. The
    // limit of 200 merely ends the loop if it never does.
    for (int32_t allocations = 1; !made && allocations < 200; ++allocations) {
        SCOPED_TRACE(allocations);
        em_error_reset();
        mm_test_fail_after(allocations);
        wpg_walk_param_group_class* group = wpg_walk_param_group_class::walk_param_group_create_f();
        // The failure is switched off straight after the call, so the checks and the disposal
        // below run with normal allocation.
        mm_test_fail_after(0);
        if (group) {
            made = true;
            EXPECT_EQ(group->parameter_count_get_f(), 6);
            // Disposed inside the loop, so the byte count at the end of the pass also shows that a
            // complete group gives all its memory back.
            obc_object_dispose(group);
        } else {
            ++failures;
            EXPECT_TRUE(em_error_occurred_f());
        }
        mm_memory_check_f();   // re-grows the reserve a failure gave up
        EXPECT_EQ(mm_test_live_bytes_get(), live);
    }
    // Tells an end by success from an end by reaching the limit of 200.
    EXPECT_TRUE(made);
    // The group, its array record and each of the six parameters can fail.
    EXPECT_GE(failures, 8);
}
