// Command scripts on the real File commands, documents and resources: dances of small
// chain figures built in code, with joints named so that lines can name them.
#pragma once

#include <cmath>
#include <string>

#include "../dance/dn_test_dance.h"
#include "drf_dancer_frame.h"
#include "jts_joint_selection.h"
#include "scp_script.h"
#include "shell_commands_fixture.h"
#include "skj_joint_data.h"

class ScriptTest : public ShellCommandsTest {
protected:
    void SetUp() override
    {
        ShellCommandsTest::SetUp();
        if (HasFatalFailure()) return;
        scp_test_reset();
        scp_scripts_install();
    }

    // Names the joints of a dancer's chain "Hip", "Knee", "Ankle", ...
    static void joints_name(DT_DATA_HEADER_TYPE_STRUCT** dancer)
    {
        static const char* const names[] = {"Hip", "Knee", "Ankle", "Toe", "Tip"};
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
        ASSERT_NE(skeleton, nullptr);
        for (int16_t j = 0; j < skj_joint_count_get_f(skeleton) && j < 5; ++j) {
            char name[32];
            std::snprintf(name, sizeof name, "%s", names[j]);
            skj_joint_name_set_e(skeleton, j, name);
        }
    }

    // A dance document of `dancers` three-joint chains with named joints.
    static int32_t named_dance(int32_t dancers)
    {
        const int32_t id = dn_test::dance_document_new(dancers);
        for (int32_t d = 0; d < dancers; ++d) joints_name(dn_dancer_hndl_indexed_get_f(id, d));
        return id;
    }

    static DT_DATA_HEADER_TYPE_STRUCT** dancer_of(int32_t document, int32_t index)
    {
        return dn_dancer_hndl_indexed_get_f(document, index);
    }

    static QUATERNION orientation_at(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int16_t joint)
    {
        QUATERNION q{1.0f, {0.0f, 0.0f, 0.0f}};
        drf_dancer_frame_joint_orientation_get(dancer, float(frame), joint, &q, 0);
        return q;
    }

    // Two quaternions are one rotation when they agree up to their sign.
    static ::testing::AssertionResult same_rotation(const QUATERNION& a, const QUATERNION& b, float tolerance)
    {
        const float plus = std::fabs(a.w - b.w) + std::fabs(a.axis.x - b.axis.x) + std::fabs(a.axis.y - b.axis.y) +
                           std::fabs(a.axis.z - b.axis.z);
        const float minus = std::fabs(a.w + b.w) + std::fabs(a.axis.x + b.axis.x) + std::fabs(a.axis.y + b.axis.y) +
                            std::fabs(a.axis.z + b.axis.z);
        if (std::fmin(plus, minus) <= 4 * tolerance) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << a.w << ", " << a.axis.x << ", " << a.axis.y << ", "
                                             << a.axis.z << ") is not (" << b.w << ", " << b.axis.x << ", "
                                             << b.axis.y << ", " << b.axis.z << ")";
    }
};
