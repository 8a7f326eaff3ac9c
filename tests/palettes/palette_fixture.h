// Stance palettes over the dance windows' test state: the palette kind installed with
// the dance kind and the file kinds, palettes and dances built in code, and the raw
// records of a saved palette file.
#pragma once

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../stage/dance_window_fixture.h"
#include "dnd_dance_document.h"
#include "dt_data_ordered.h"
#include "fp_file_path.h"
#include "sn_stance_palette_document.h"
#include "sn_stance_palette_window.h"

// Closes every window and document a palette test made.
inline void palette_test_state_dispose()
{
    for (int32_t i = 0; i < VW_VIEW_WINDOW_MAX; ++i) vw_view_window_dispose(i);
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
        if (dc_document_hndl_get_f(id)) dc_document_dispose(id);
    em_error_reset();
}

inline std::string palette_test_error_text()
{
    char text[256] = "";
    if (em_error_occurred_f()) em_error_message_get(text, sizeof text);
    return text;
}

class PaletteTest : public DanceWindowTest {
protected:
    void SetUp() override
    {
        DanceWindowTest::SetUp();
        if (HasFatalFailure()) return;
        fm_file_kind_formats_register();
        fp_file_path_initialize();
        dnd_dance_document_kind_install();
        sn_stance_palette_install();
        root_ = tv_test_temp_dir();
    }
    void TearDown() override
    {
        palette_test_state_dispose();
        DanceWindowTest::TearDown();
    }

    static std::string error_text() { return palette_test_error_text(); }

    // A new palette bound to a chain of `joints` joints.
    int32_t palette(int16_t joints = 3)
    {
        int32_t id = DC_DOCUMENT_NONE;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_STANCE_PALETTE, &id)) << error_text();
        EXPECT_FALSE(sn_stance_skeleton_set_e(id, dn_test::chain_skeleton(joints))) << error_text();
        return id;
    }

    DT_DATA_HEADER_TYPE_STRUCT** palette_of(int32_t id) { return sn_stance_palette_get_f(id); }

    SN_STANCE_PALETTE_INFO_TYPE_STRUCT* info(int32_t id)
    {
        DT_DATA_HEADER_TYPE_STRUCT** record = sn_stance_palette_info_hndl_get_f(id);
        return record ? reinterpret_cast<SN_STANCE_PALETTE_INFO_TYPE_STRUCT*>(*record) : nullptr;
    }

    // Writes a stance key at the id whose first joint turns about x so that its w is the
    // given one (a unit quaternion, so reading it back keeps w within rounding); no undo
    // marks.
    void put_stance(int32_t id, int32_t stance_id, int16_t w = 16384)
    {
        DT_DATA_HEADER_TYPE_STRUCT** stances = sn_stance_key_frames_get_f(palette_of(id));
        ASSERT_NE(stances, nullptr);
        const int16_t joints = ky_key_frame_joint_count_get_f(stances);
        std::vector<UQ_QUATERNION> q(size_t(joints), UQ_QUATERNION{16384, {0, 0, 0}});
        const int16_t x = int16_t(std::lround(std::sqrt(16384.0 * 16384.0 - double(w) * double(w))));
        q[0] = UQ_QUATERNION{w, {x, 0, 0}};
        dn_test::put_angles(stances, stance_id, q);
    }

    // Deletes the live element of the id undoably, leaving the ids after it as they are
    // (as a clear does).
    void delete_element(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t document, int32_t element_id)
    {
        ASSERT_GE(dt_data_element_index_equal_get_f(array, element_id), 0);
        DT_SELECTION_TYPE_STRUCT range{element_id, element_id + 1, 0, 0};
        ASSERT_FALSE(dt_data_undoable_clear_e(array, dc_document_command_stamp_next_get_f(document), &range));
    }
    void delete_stance(int32_t id, int32_t stance_id)
    {
        delete_element(sn_stance_body_keys_get_f(palette_of(id)), id, stance_id);
    }

    FM_FILE_IDENTIFIER_TYPE file_at(const std::string& name) const
    {
        FM_FILE_IDENTIFIER_TYPE file{};
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (root_ + "/" + name).c_str()));
        return file;
    }

    std::vector<uint8_t> file_bytes(const std::string& name) const
    {
        std::ifstream in(root_ + "/" + name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }

    void write_bytes(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream(root_ + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::string root_;
};

// Big-endian reads of a stored image.
inline int32_t be32(const std::vector<uint8_t>& b, size_t at)
{
    return int32_t(uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]);
}
inline int16_t be16(const std::vector<uint8_t>& b, size_t at)
{
    return int16_t(uint16_t(b[at]) << 8 | b[at + 1]);
}

// The stored records of a document file in file order: where each starts and its length.
struct stored_record {
    size_t at;
    int32_t length;
    int32_t kind;
};
inline std::vector<stored_record> stored_records(const std::vector<uint8_t>& file)
{
    std::vector<stored_record> records;
    // The stored header is the memory header less its 12-byte memory-only part: the
    // image's length first, the kind at 12.
    for (size_t at = 10; at + 16 <= file.size();) {
        const int32_t length = be32(file, at);
        if (length < 32 || at + size_t(length) > file.size()) break;
        records.push_back({at, length, be32(file, at + 12)});
        at += size_t(length);
    }
    return records;
}
