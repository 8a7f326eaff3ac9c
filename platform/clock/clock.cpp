/*
 * Real ticks are computed afresh from elapsed steady time, while fake ones are a stored counter
 * that both delay and clock_advance move.
 */
#include "pl_clock.h"

#include <chrono>
#include <thread>

namespace pl {

namespace {

using steady = std::chrono::steady_clock;

const steady::time_point g_start = steady::now();
bool g_fake = false;
uint32_t g_fake_ticks = 0;

} // namespace

uint32_t ticks()
{
    if (g_fake) return g_fake_ticks;
    auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(steady::now() - g_start);
    // Multiplying before dividing keeps part-seconds: 50000 µs gives 3.
    return uint32_t(elapsed.count() * 60 / 1000000);
}

void delay(int32_t count)
{
    if (count <= 0) return;
    if (g_fake) {
        g_fake_ticks += uint32_t(count);
        return;
    }
    // This sum may wrap past zero; the signed difference below still counts down correctly.
    uint32_t until = ticks() + uint32_t(count);
    while (int32_t(until - ticks()) > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void clock_use_fake(bool fake)
{
    g_fake = fake;
    // Switching either way restarts the fake count.
    g_fake_ticks = 0;
}

void clock_advance(int32_t count)
{
    if (count > 0) g_fake_ticks += uint32_t(count);
}

} // namespace pl
