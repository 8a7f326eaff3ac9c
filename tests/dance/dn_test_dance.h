// Shared set-up of the dance tests: the dance types handed over, the fixed-point tables
// built, dance documents made in the document table, and small skeletons built in code.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dn_hooks.h"
#include "dr_dancer.h"
#include "dt_data_ordered.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "fr_fraction.h"
#include "ky_fast_interp.h"
#include "ky_key_frame.h"
#include "sdc_skeleton_document.h"
#include "sk_skeleton.h"
#include "um_matrix.h"

namespace dn_test {

// A skeleton of n joints in a chain, each offset 0.1 up from its parent.
inline DT_DATA_DIRECTORY_TYPE_STRUCT** chain_skeleton(int16_t n)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    EXPECT_NE(skeleton, nullptr);
    for (int16_t j = 0; j < n; ++j) {
        int16_t joint = skj_joint_create_f(skeleton);
        EXPECT_EQ(joint, j);
        skj_joint_parent_set_e(skeleton, joint, int16_t(j - 1));
        coord3 offset{0.0f, j == 0 ? 1.0f : 0.1f, 0.0f};
        skj_joint_offset_set_e(skeleton, joint, &offset);
    }
    sk_skeleton_hndl_edit_end_f(skeleton);
    return skeleton;
}

// A figure file at the path holding a chain of n joints.
inline FM_FILE_IDENTIFIER_TYPE chain_figure_file(const std::string& path, int16_t joints)
{
    std::fclose(std::fopen(path.c_str(), "w"));
    FM_FILE_IDENTIFIER_TYPE file{};
    EXPECT_TRUE(fm_file_identifier_from_path_f(&file, path.c_str()));
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = chain_skeleton(joints);
    EXPECT_FALSE(sdc_skeleton_file_save_e(skeleton, &file));
    dt_data_dispose(skeleton);
    return file;
}

// The state of the dance layers every dance test starts from.
inline void dance_state_reset()
{
    kyf_test_reset();
    dn_hooks_reset();
    dn_dance_types_register();
    ASSERT_FALSE(fr_fraction_math_init_e());
    um_initialize();
    dc_initialize();
}

// A dancer record on its own, with a chain skeleton of n joints.
inline DT_DATA_HEADER_TYPE_STRUCT** lone_dancer(int16_t joints)
{
    return dr_dancer_create_f(0, 'A', chain_skeleton(joints));
}

inline DT_DATA_HEADER_TYPE_STRUCT** keys_of(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t kind)
{
    return dt_data_field_hndl_get_f(dancer, kind);
}

// Writes a body-angle key of the given quaternions (no undo marks).
inline void put_angles(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                       const std::vector<UQ_QUATERNION>& q)
{
    DT_DATA_HEADER_TYPE_STRUCT** keys = keys_of(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    ASSERT_EQ(dt_data_element_size_get_f(keys), KY_BODY_ANGLES_ELEMENT_SIZE(int32_t(q.size())));
    ASSERT_GE(sdt_sparse_data_element_set_f(keys, frame, q.data()), 0);
}

inline void put_turn(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, uint16_t angle)
{
    ASSERT_GE(sdt_sparse_data_element_set_f(keys_of(dancer, DT_DATA_KIND_KEY_TURNS), frame, &angle), 0);
}

// A new dance document with its record tree and `dancers` dancers (3-joint chains).
inline int32_t dance_document_new(int32_t dancers = 0)
{
    const int32_t id = dc_document_allocate_f(0);
    EXPECT_GE(id, 0);
    DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_create_f(id);
    EXPECT_NE(dance, nullptr);
    dc_document_data_hndl_set(id, dt_data_mm_hndl(dance));
    for (int32_t d = 0; d < dancers; ++d) EXPECT_FALSE(dn_dancer_add_e(id, chain_skeleton(3)));
    return id;
}

class DanceTest : public ::testing::Test {
protected:
    void SetUp() override { dance_state_reset(); }
    void TearDown() override { kyf_linear_interp_cache_reset(); }

    // A new dance document with its record tree.
    int32_t new_dance() { return dance_document_new(); }
};

} // namespace dn_test
