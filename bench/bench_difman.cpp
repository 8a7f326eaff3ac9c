// The constraint solver on a curled 30-joint chain (90 angles) that holds five point
// handles (15 constraint rows) while a force pulls at its tip: one Euler step, and one
// step of the adaptive Runge-Kutta integrator. Items are steps.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_chain.h"
#include "difman.h"
#include "fr_fraction.h"
#include "ik_constraints.h"
#include "ik_skel.h"
#include "mm_memory_mgr.h"
#include "qt_quaternion.h"
#include "sk_skeleton.h"
#include "sjv_joints_values.h"
#include "um_matrix.h"
#include "uq_quaternion.h"

namespace {

constexpr int16_t kJoints = 30;
// Every sixth joint from the sixth carries a locked point handle.
constexpr int16_t kHeld[] = {5, 11, 17, 23, 29};

struct HeldChain {
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = nullptr;
    SJV_JOINTS_VALUES_TYPE_STRUCT** pose = nullptr;
    std::unique_ptr<IK_SKEL> ik = std::make_unique<IK_SKEL>();
    std::vector<float> force;

    bool start(int16_t integrator)
    {
        mm_memory_mgr_initialize();
        fr_fraction_math_init_e();
        um_initialize();
        sk_skeleton_types_register();
        dfm_test_reset();
        skeleton = bench_chain_skeleton(kJoints);
        pose = sjv_joints_values_create_f(skeleton);
        if (!pose) return false;
        // Curled a little at every joint, so no constraint row is redundant.
        for (int16_t j = 0; j < kJoints; ++j) {
            QUATERNION q{1.0f, {0.03f, 0.01f * float(j % 3), 0.05f}};
            qt_normalize(&q);
            uq_quaternion unit;
            uq_convert_float_to_unit(&unit, &q);
            sjv_joint_orientation_set(pose, j, &unit);
        }
        if (!ik_skel_build_f(ik.get(), skeleton, pose, 0)) return false;
        // Handles reach up to the phantom above the root, so the root turns too.
        skel_set_anchor(ik.get(), skel_get_phantom(ik.get()));
        for (int16_t j : kHeld) {
            COORD3 tip{0.0f, 0.05f, 0.0f};
            const int16_t id = skel_make_handle(ik.get(), IK_HANDLE_POINT, j, &tip);
            if (id < 0) return false;
            skel_lock(id, 1.0f, 0.0f, nullptr);
        }
        skel_enable_constraints(ik.get(), 1);
        if (dfm_get_state_len() != 3 * kJoints || dfm_get_row_count() != 15) return false;
        dfm_integrator(integrator);
        dfm_set_stepsize(0.01f);
        force.assign(size_t(dfm_get_state_len()), 0.0f);
        for (size_t k = 0; k < force.size(); k += 3) force[k] = 0.5f;
        return true;
    }

    ~HeldChain()
    {
        ik_skel_release(ik.get());
        dfm_test_reset();
        if (pose) sjv_joints_values_dispose(pose);
        if (skeleton) sk_skeleton_hndl_dispose(skeleton);
    }
};

void step(benchmark::State& state, int16_t integrator)
{
    HeldChain chain;
    if (!chain.start(integrator)) {
        state.SkipWithError("the held chain could not be built");
        return;
    }
    for (auto _ : state) {
        dfm_add_force(chain.force.data());
        if (!dfm_solve(nullptr)) {
            state.SkipWithError("a step failed");
            return;
        }
        // The adaptive step suggests its next size; keep every step alike.
        dfm_set_stepsize(0.01f);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["angles"] = float(dfm_get_state_len());
    state.counters["rows"] = float(dfm_get_row_count());
}

void euler_step(benchmark::State& state)
{
    step(state, 0);
}

void adaptive_step(benchmark::State& state)
{
    step(state, 2);
}

}  // namespace

BENCHMARK(euler_step);
BENCHMARK(adaptive_step);
