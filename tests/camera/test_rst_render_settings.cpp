// Render settings records: made on first use with their defaults, two directories per
// document, and their big-endian disk image.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dt_image.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "rst_render_settings.h"

namespace {

// Registers the record types before any dance is created, then offers helpers that make a document
// with a dance in it and count the settings directories hanging from its root.
class RenderSettings : public testing::Test {
protected:
    void SetUp() override
    {
        dn_dance_types_register();
        rst_render_settings_types_register();
        dc_initialize();
    }

    int32_t new_dance()
    {
        const int32_t id = dc_document_allocate_f(0);
        EXPECT_GE(id, 0);
        DT_DATA_HEADER_TYPE_STRUCT** dance = dn_dance_create_f(id);
        EXPECT_NE(dance, nullptr);
        // The document keeps the dance as a plain memory handle. The helper below converts it back
        // with dt_data_hndl before walking the children.
        dc_document_data_hndl_set(id, dt_data_mm_hndl(dance));
        return id;
    }

    // Counts only direct children of the dance whose kind is the settings kind, so a test can tell
    // whether a call added a directory or found an existing one.
    static int32_t directories(int32_t document)
    {
        DT_DATA_HEADER_TYPE_STRUCT** root = dt_data_hndl(dc_document_data_hndl_get_f(document));
        int32_t n = 0;
        for (int32_t i = 0; i < dt_data_element_count_get_f(root); ++i) {
            DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(root, i);
            if (child && dt_data_kind_get_f(child) == RST_DATA_KIND_SETTINGS) ++n;
        }
        return n;
    }
};

// Lays the attributes type over the whole record, header included. The reference points into the
// block the handle refers to now, so it is good only while that block stays where it is.
const RST_RENDER_ATTRIBUTES_TYPE& attributes(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return *reinterpret_cast<const RST_RENDER_ATTRIBUTES_TYPE*>(*record);
}

} // namespace

TEST_F(RenderSettings, ANewDanceHasNoneUntilAViewAsksThenTheDefaults)
{
    const int32_t doc = new_dance();
    EXPECT_EQ(directories(doc), 0);
    // This first request creates the directory and its three records; before it the dance holds no
    // settings.
    rst_render_settings_hndl_type dir = rst_render_settings_dir_get_with_elements_f(doc, RST_SETTINGS_ID_VIEWS);
    ASSERT_NE(dir, nullptr);
    EXPECT_EQ(directories(doc), 1);
    EXPECT_EQ(dt_data_id_get_f(dir), 0);
    const RST_RENDER_ATTRIBUTES_TYPE& a = attributes(rst_render_attributes_get_f(dir));
    // The last value, 2, is the Phong shading that the export test checks by name.
    EXPECT_EQ((std::vector<int>{a.textures, a.antialias, a.transparency, a.backface_removal, a.shader}),
              (std::vector<int>{1, 1, 1, 0, 2}));
    EXPECT_EQ(std::string(a.unused, a.unused + 20), std::string(20, '\0'));
    const auto* p = reinterpret_cast<const RST_RENDER_PROPS_TYPE*>(*rst_render_props_get_f(dir));
    EXPECT_EQ(p->stage, 1);
    EXPECT_EQ(p->background, 1);
    DT_DATA_HEADER_TYPE_STRUCT** name = rst_render_name_get_f(dir);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ((*name)->size, 300);
    // The 70 bytes are 44 ahead of the fields, 5 attributes, 20 unused and 1 pad. The same 44
    // leave 2 bytes for the props and 256 for the name.
    EXPECT_EQ((*rst_render_attributes_get_f(dir))->size, 70);
    EXPECT_EQ((*rst_render_props_get_f(dir))->size, 46);
    EXPECT_STREQ(reinterpret_cast<const RST_RENDER_SETTINGS_NAME_TYPE*>(*name)->name, "");
    // Asked again: the same directory and records.
    EXPECT_EQ(rst_render_settings_dir_get_with_elements_f(doc, 0), dir);
    // Still one each of attributes, props and name: the second request added nothing.
    EXPECT_EQ(dt_data_element_count_get_f(dir), 3);
}

TEST_F(RenderSettings, TheExportIdAddsASecondDirectory)
{
    const int32_t doc = new_dance();
    rst_render_settings_hndl_type views = rst_render_settings_dir_get_with_elements_f(doc, 0);
    rst_render_settings_hndl_type exported = rst_render_settings_dir_get_with_elements_f(doc, 1);
    ASSERT_NE(views, nullptr);
    ASSERT_NE(exported, nullptr);
    EXPECT_NE(views, exported);
    EXPECT_EQ(dt_data_id_get_f(exported), 1);
    EXPECT_EQ(directories(doc), 2);
    // The second directory gets the same default shading as the first.
    EXPECT_EQ(attributes(rst_render_attributes_get_f(exported)).shader, RST_SHADING_PHONG);
}

TEST_F(RenderSettings, SettersWriteTheDirectoryOfThatId)
{
    const int32_t doc = new_dance();
    // A directory without attributes cannot take them.
    EXPECT_FALSE(rst_render_attributes_set_f(nullptr, doc, 0, 0, 0, 0, 1, RST_SHADING_FLAT));
    ASSERT_NE(rst_render_settings_dir_get_with_elements_f(doc, 0), nullptr);
    // After the document come the directory id, textures, antialias, transparency, backface
    // removal and shader. All but antialias differ from the defaults, so a write that did nothing
    // would show.
    EXPECT_TRUE(rst_render_attributes_set_f(nullptr, doc, 0, 0, 1, 0, 1, RST_SHADING_GOURAUD));
    EXPECT_TRUE(rst_render_props_hndl_set_f(nullptr, doc, 0, 0, 1));
    // The directory already exists, so this finds the one the setters wrote to instead of adding a
    // fresh one with defaults.
    rst_render_settings_hndl_type dir = rst_render_settings_dir_get_or_add_f(doc, 0);
    const RST_RENDER_ATTRIBUTES_TYPE& a = attributes(rst_render_attributes_get_f(dir));
    EXPECT_EQ((std::vector<int>{a.textures, a.antialias, a.transparency, a.backface_removal, a.shader}),
              (std::vector<int>{0, 1, 0, 1, 1}));
    EXPECT_EQ(reinterpret_cast<const RST_RENDER_PROPS_TYPE*>(*rst_render_props_get_f(dir))->stage, 0);
}

TEST_F(RenderSettings, NullDirectoriesAndDocumentsWithoutRecordsGiveNullQuietly)
{
    EXPECT_EQ(rst_render_attributes_get_f(nullptr), nullptr);
    EXPECT_EQ(rst_render_props_get_f(nullptr), nullptr);
    EXPECT_EQ(rst_render_name_get_f(nullptr), nullptr);
    EXPECT_EQ(rst_render_attributes_get_or_add_f(nullptr, 0), nullptr);
    // This document is allocated but never given a dance, so there is no root to add a directory
    // to. The result is null, and no error is raised.
    const int32_t bare = dc_document_allocate_f(0);
    EXPECT_EQ(rst_render_settings_dir_get_or_add_f(bare, 0), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
}

TEST_F(RenderSettings, SavedSettingsAreBigEndianAndReadBackTheSame)
{
    const int32_t doc = new_dance();
    rst_render_settings_hndl_type dir = rst_render_settings_dir_get_with_elements_f(doc, 1);
    ASSERT_NE(dir, nullptr);
    // The name is 15 characters and a terminator, which gives the 16 bytes compared in the image
    // below.
    std::strcpy(reinterpret_cast<RST_RENDER_SETTINGS_NAME_TYPE*>(*rst_render_name_get_f(dir))->name,
                "OpenGL Renderer");
    // The handle starts empty and the write fills it. A true result from the write means an error.
    char** image = mm_handle_create_f(0);
    ASSERT_FALSE(dt_data_handle_write_e(dir, image));
    // Built with an explicit size because the image contains zero bytes. This copy is also what
    // the second write is compared with at the end.
    const std::string bytes(*image, size_t(mm_handle_size_get_f(image)));

    // Each record: 32 bytes of header (the kind at 12, the id at 16), then its fields.
    const size_t a = bytes.find("RSTA");
    ASSERT_NE(a, std::string::npos);
    // The search lands on the kind, 12 bytes into the record, so the record starts at a - 12.
    // Stored, it takes 12 bytes less than its 70 in memory: 32 of header, 5 attributes, 20 unused
    // and 1 pad make 58.
    const std::string rsta = bytes.substr(a - 12, 70 - 12);
    EXPECT_EQ(rsta.substr(6, 2), std::string("\x00\x20", 2)) << "a small header, 32 bytes as stored";
    // The length is given because the fourth byte is zero, where a plain C string would end.
    EXPECT_EQ(rsta.substr(32, 5), std::string("\x01\x01\x01\x00\x02", 5));
    EXPECT_EQ(rsta.substr(37), std::string(21, '\0')) << "twenty unused bytes and the pad";
    const size_t n = bytes.find("RSTn");
    ASSERT_NE(n, std::string::npos);
    EXPECT_EQ(bytes.substr(n - 12 + 32, 16), std::string("OpenGL Renderer\0", 16));
    const size_t s = bytes.find("RSTS");
    ASSERT_NE(s, std::string::npos);
    // The id follows the four bytes of the kind directly; 1 with its high byte first is 00 00 00
    // 01.
    EXPECT_EQ(bytes.substr(s + 4, 4), std::string("\x00\x00\x00\x01", 4)) << "the export directory's id";

    int32_t offset = 0;
    DT_DATA_HEADER_TYPE_STRUCT** back = dt_data_handle_read_f(image, &offset);
    ASSERT_NE(back, nullptr);
    // The read moves the offset past what it consumed, so equality with the image size means no
    // bytes are left over.
    EXPECT_EQ(offset, int32_t(bytes.size()));
    EXPECT_EQ(dt_data_id_get_f(back), 1);
    const RST_RENDER_ATTRIBUTES_TYPE& read = attributes(rst_render_attributes_get_f(back));
    EXPECT_EQ(read.shader, RST_SHADING_PHONG);
    EXPECT_EQ(read.transparency, 1);
    EXPECT_STREQ(reinterpret_cast<const RST_RENDER_SETTINGS_NAME_TYPE*>(*rst_render_name_get_f(back))->name,
                 "OpenGL Renderer");
    char** again = mm_handle_create_f(0);
    ASSERT_FALSE(dt_data_handle_write_e(back, again));
    // Writing the read-back copy must give the same bytes, which also covers the fields not
    // compared one by one above.
    EXPECT_EQ(std::string(*again, size_t(mm_handle_size_get_f(again))), bytes);
    mm_handle_dispose(again);
    mm_handle_dispose(image);
    // The read-back directory was never added to a document, so the test disposes of it itself.
    dt_data_dispose(back);
}
