// The tick clock follows the system's ticks from the time it was set to, stands still
// while stopped, and a kind that cannot be made gives a tick clock.
#include <gtest/gtest.h>

#include "em_error_mgr.h"
#include "pl_clock.h"
#include "tim_timer.h"

namespace {

class TickClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        pl::clock_use_fake(true);
        pl::clock_advance(1000);
        timer_ = tim_timer_create_f(nullptr, TIM_TIMER_KIND_TICKS, false);
        ASSERT_NE(timer_, nullptr);
    }
    void TearDown() override
    {
        tim_timer_dispose(timer_);
        pl::clock_use_fake(false);
    }
    int32_t read() { return timer_->ticks_get(timer_); }

    TIM_TIMER_STRUCT* timer_ = nullptr;
};

} // namespace

TEST_F(TickClock, SetWhileRunningReadsTheValueAtOnceAndCountsOn)
{
    EXPECT_EQ(timer_->kind, TIM_TIMER_KIND_TICKS);
    ASSERT_FALSE(timer_->start(timer_));
    ASSERT_FALSE(timer_->ticks_set(timer_, 100));
    EXPECT_EQ(read(), 100);
    pl::clock_advance(60);
    EXPECT_EQ(read(), 160);
}

TEST_F(TickClock, StoppedClockKeepsItsReadingAndStartContinuesFromIt)
{
    timer_->start(timer_);
    timer_->ticks_set(timer_, 100);
    timer_->stop(timer_);
    pl::clock_advance(600);
    EXPECT_EQ(read(), 100);
    timer_->stop(timer_);  // a second stop keeps the first moment
    pl::clock_advance(60);
    timer_->start(timer_);
    EXPECT_EQ(read(), 100);
    pl::clock_advance(60);
    EXPECT_EQ(read(), 160);
}

TEST_F(TickClock, SetWhileStoppedReadsTheValueSetUntilStarted)
{
    timer_->start(timer_);
    timer_->stop(timer_);
    pl::clock_advance(30);
    timer_->ticks_set(timer_, 200);
    EXPECT_EQ(read(), 200) << "not 200 less the 30 ticks it had been stopped";
    pl::clock_advance(45);
    EXPECT_EQ(read(), 200);
    timer_->start(timer_);
    pl::clock_advance(60);
    EXPECT_EQ(read(), 260);
}

TEST_F(TickClock, SetToTheSystemTickCountIsNotTakenForNeverStarted)
{
    // Setting the clock to the present tick count puts time 0 at system tick 0: a
    // start that followed must not move the clock back to 0.
    timer_->ticks_set(timer_, 1000);
    pl::clock_advance(20);
    timer_->start(timer_);
    EXPECT_EQ(read(), 1020);
}

TEST(ClockTable, KindsThatCannotBeMadeGiveATickClock)
{
    pl::clock_use_fake(true);
    struct Case {
        const char* what;
        int16_t kind;
    };
    const Case cases[] = {
        {"a kind without a row", 7},
        {"a soundtrack clock without parameters", TIM_TIMER_KIND_QUICKTIME_MOVIE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TIM_TIMER_STRUCT* timer = tim_timer_create_f(nullptr, c.kind, false);
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->kind, TIM_TIMER_KIND_TICKS);
        timer->ticks_set(timer, 5);
        pl::clock_advance(1);
        EXPECT_EQ(timer->ticks_get(timer), 6);
        tim_timer_dispose(timer);
        em_error_reset();
    }
    tim_timer_dispose(nullptr);
    pl::clock_use_fake(false);
}
