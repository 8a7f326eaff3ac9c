// Image files read into pixmaps through the image-import filters, a joint's texture taken
// from a file (with its undo), and the model files' image figures getting their picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "dc_documents.h"
#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dnd_dance_document.h"
#include "dr_dancer.h"
#include "dtu_undo.h"
#include "em_error_mgr.h"
#include "figures_fixture.h"
#include "flt_filters.h"
#include "ief_image_file_write.h"
#include "iif_image_files.h"
#include "pl_media.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "mdf_model_files.h"
#include "mdh_model_file_hooks.h"
#include "pix_pixmap.h"
#include "sk_test_figure.h"
#include "tv_test_support.h"
#include "um_matrix.h"

namespace {

// The reflected CRC-32 that PNG puts after each chunk, worked out bit by bit without a table. It
// starts from all ones and is inverted at the end, so empty input gives 0 and "123456789" gives
// 0xCBF43926.
uint32_t crc32_of(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is mixed in only when the bit shifted out was 1.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Most significant byte first, the order PNG uses for its lengths, sizes and checksums: 2 becomes
// 00 00 00 02. The braces build the string from four separate chars, so zero bytes stay in it.
std::string be32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

// A PNG of 8-bit RGBA pixels (0xAARRGGBB words, rows top down), its image data in stored
// (uncompressed) deflate blocks, so that the test needs no compressor.
std::string png_rgba_bytes(int32_t width, int32_t height, const std::vector<uint32_t>& argb)
{
    std::string raw;
    for (int32_t y = 0; y < height; ++y) {
        // Each PNG row opens with a filter-type byte, and 0 means the bytes that follow are stored
        // as they are. A 2 by 3 picture thus gives 3 * (1 + 2 * 4) = 27 raw bytes.
        raw.push_back('\0');
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = argb[size_t(y * width + x)];
            // PNG wants red, green, blue, alpha, while the word holds alpha on top: 0x80FF0000 is
            // written as FF 00 00 80.
            raw += std::string{char(p >> 16), char(p >> 8), char(p), char(p >> 24)};
        }
    }
    // The two-byte zlib header: deflate with a 32K window. Read as one big-endian number it must
    // divide by 31, and 0x7801 = 31 * 991 does.
    std::string zlib = "\x78\x01";
    // A stored block has a 16-bit length, hence steps of 65535. The test for at == 0 lets empty
    // data still produce one final block, which a deflate stream needs.
    for (size_t at = 0; at < raw.size() || at == 0; at += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        const bool last = at + n >= raw.size();
        zlib.push_back(char(last ? 1 : 0));
        // The block length and its complement are little-endian, unlike the rest of the PNG. For
        // 27 bytes this writes 1B 00 E4 FF.
        zlib += std::string{char(n & 0xFF), char(n >> 8), char(~n & 0xFF), char((~n >> 8) & 0xFF)};
        zlib += raw.substr(at, n);
        if (last) break;
    }
    // Adler-32 of the uncompressed bytes, which closes the zlib stream. The first sum starts at 1,
    // both are kept modulo 65521, and the second goes in the high half.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    zlib += be32((b << 16) | a);
    // The length counts the data alone, while the CRC covers the type and the data but not the
    // length. Swapping either makes the chunk invalid.
    auto chunk = [](const std::string& type, const std::string& data) {
        return be32(uint32_t(data.size())) + type + data + be32(crc32_of(type + data));
    };
    // After the two sizes come bit depth 8, colour type 6 (RGB with alpha), and zeros for
    // compression, filtering and no interlacing, 13 bytes in all.
    const std::string header = be32(uint32_t(width)) + be32(uint32_t(height)) + std::string{8, 6, 0, 0, 0};
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) + chunk("IEND", "");
}

// Copies the pixels out in storage order so that they can be compared as a vector. It walks width
// * height words without regard to row_bytes, so it holds only for rows without padding. A failed
// lock gives an empty vector, which cannot equal a picture that has pixels.
std::vector<uint32_t> pixels_of(pix_pixmap_hndl pixmap)
{
    std::vector<uint32_t> out;
    const int32_t count = (*pixmap)->width * (*pixmap)->height;
    pix_pixel_component_type* words = pix_pixmap_image_lock_f(pixmap);
    if (!words) return out;
    for (int32_t i = 0; i < count; ++i) out.push_back(uint32_t(words[i]));
    pix_pixmap_image_unlock(pixmap);
    return out;
}

// Top row red, green; middle row blue, white; bottom row black, a grey of distinct bytes.
const std::vector<uint32_t> kPicture {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x123456};

// Gives each test freshly registered filters, types and hooks, and helpers to write a file under
// the fixture's root and to make a dancer in a new dance.
class ImageFilesTest : public FiguresTest {
protected:
    void SetUp() override
    {
        FiguresTest::SetUp();
        um_initialize();
        dtu_test_reset();
        flt_test_reset();
        dn_dance_types_register();
        dnd_dance_document_kind_install();
        pix_pixmap_types_register();
        jat_joint_attributes_types_register();
        mdh_model_file_hooks_install();
        iif_image_file_hooks_install();
        // The start-up registration, which brings the built-in image formats.
        flr_filters_register_e();
    }
    void TearDown() override
    {
        // Some tests end with an error still pending, such as the last one here, and it must not
        // reach the next test.
        em_error_reset();
        dtu_test_reset();
        // The hooks are one global table, so it is put back to its default state; otherwise the
        // functions installed in SetUp would outlive the test.
        mdf_hooks = mdf_hooks_type {};
        flt_test_reset();
        FiguresTest::TearDown();
    }
    // Binary mode keeps line-feed and zero bytes exactly as given, and the size comes from the
    // string, so empty bytes make an empty file. The file is closed before it is identified, so
    // its contents are written out by then.
    FM_FILE_IDENTIFIER_TYPE file_with(const std::string& name, const std::string& bytes)
    {
        const std::string path = root_ + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return file_at(path);
    }
    DT_DATA_HEADER_TYPE_STRUCT** dancer_create()
    {
        int32_t dance = DC_DOCUMENT_NONE;
        // The create call returns true on failure. ASSERT cannot be used in a function that
        // returns a value, so callers check the returned dancer for null instead.
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &dance));
        return dn_dancer_add_f(dance, sk_test::make_figure(false));
    }
};

} // namespace

TEST_F(ImageFilesTest, AnImageFileBecomesAPixmapInReadingOrderRememberingItsFile)
{
    ASSERT_GT(flt_filter_count_get_f(IIF_FILTER_KIND_IMAGE_IMPORT), 0);
    EXPECT_NE(flt_filter_format_data_hndl_get_f(IIF_FILTER_KIND_IMAGE_IMPORT, int32_t(fourcc("BMP "))), nullptr);
    FM_FILE_IDENTIFIER_TYPE file = file_with("picture.bmp", tv_test_bmp_bytes(2, 3, kPicture));
    pix_pixmap_hndl pixmap = iif_image_file_read_f(&file);
    ASSERT_NE(pixmap, nullptr);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ((*pixmap)->width, 2);
    EXPECT_EQ((*pixmap)->height, 3);
    // Two pixels of 4 bytes each with no padding, which is what pixels_of relies on.
    EXPECT_EQ((*pixmap)->row_bytes, 8);
    EXPECT_EQ((*pixmap)->pix_size, 32);
    // Words 0xAARRGGBB, top row first, alpha cleared as for every platform picture.
    EXPECT_EQ(pixels_of(pixmap), kPicture);
    char name[256] = "";
    ASSERT_TRUE(pix_pixmap_file_name_get_f(pixmap, name));
    EXPECT_STREQ(name, "picture.bmp");
    // The pixmap read belongs to the caller here, as no texture has taken it.
    pix_pixmap_dispose(pixmap);
}

TEST_F(ImageFilesTest, AFileNoFilterReadsGivesNoPixmapAndNoError)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"notes.png", "this is no image"},
        {"empty.bmp", ""},
    };
    for (const auto& c : cases) {
        FM_FILE_IDENTIFIER_TYPE file = file_with(c.name, c.bytes);
        EXPECT_EQ(iif_image_file_read_f(&file), nullptr) << c.name;
        EXPECT_FALSE(em_error_occurred_f()) << c.name;
        // Cleared for each case, so that an error raised by one file is not blamed on the next.
        em_error_reset();
    }
    FM_FILE_IDENTIFIER_TYPE missing = file_at(root_ + "/missing.bmp");
    EXPECT_EQ(iif_image_file_read_f(&missing), nullptr);
    // Other messages are not the filter's.
    EXPECT_EQ(iif_image_import_filter_f(int32_t(fourcc("EXPI")), nullptr, &missing, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, nullptr),
              FLT_NOT_HANDLED);
}

TEST_F(ImageFilesTest, AJointTakesItsTextureFromAFileAndUndoBringsTheOldPictureBack)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_create();
    ASSERT_NE(dancer, nullptr);
    FM_FILE_IDENTIFIER_TYPE first = file_with("first.bmp", tv_test_bmp_bytes(2, 3, kPicture));
    FM_FILE_IDENTIFIER_TYPE second = file_with("second.bmp", tv_test_bmp_bytes(1, 1, {0x445566}));

    // No array yet: the groups up to joint 3 are made, with a texture and a material.
    pix_pixmap_hndl pixmap = jot_joint_texture_set_from_file_f(dancer, 3, &first);
    ASSERT_NE(pixmap, nullptr);
    // Asking for joint 3 makes the groups 0 to 3, hence four.
    EXPECT_EQ(dt_data_element_count_get_f(jat_attributes_array_get_f(dancer)), 4);
    jat_joint_attrib_group_array_hndl_type group = jat_attrib_group_get_from_dancer_f(dancer, 3);
    jot_joint_texture_hndl texture = jot_joint_texture_get_f(group);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(jot_joint_texture_pixmap_get_f(group), pixmap);
    // The stamp goes up with each picture set: 1 now, 2 after the replacement below.
    EXPECT_EQ((*texture)->changed_stamp, 1);
    jom_joint_material_hndl material = jom_joint_material_get_f(group);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ((*material)->transparency, 1.0f);

    // A second picture inside an undo bracket replaces the pixmap and keeps the texture.
    ASSERT_TRUE(dtu_data_undo_save_begin_f(7));
    pix_pixmap_hndl replaced = jot_joint_texture_set_from_file_f(dancer, 3, &second);
    dtu_data_undo_save_end_f();
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(jot_joint_texture_get_f(group), texture);
    EXPECT_EQ(jot_joint_texture_pixmap_get_f(group), replaced);
    EXPECT_EQ((*texture)->changed_stamp, 2);
    // A replacement must reuse the texture element; appending a second one would make this 3.
    EXPECT_EQ(dt_data_element_count_get_f(group), 2);  // one texture, one material
    EXPECT_EQ(pixels_of(replaced), std::vector<uint32_t>{0x445566});

    ASSERT_TRUE(dtu_data_undo_f(dancer, 7));
    // The pixmap is fetched again through the group, and its contents are compared rather than its
    // handle, so the test does not depend on undo bringing back the same handle.
    pix_pixmap_hndl back = jot_joint_texture_pixmap_get_f(group);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ((*back)->width, 2);
    EXPECT_EQ(pixels_of(back), kPicture);
    // Doing it again redoes the replacement.
    ASSERT_TRUE(dtu_data_undo_f(dancer, 7));
    pix_pixmap_hndl again = jot_joint_texture_pixmap_get_f(group);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(pixels_of(again), std::vector<uint32_t>{0x445566});
}

TEST_F(ImageFilesTest, AJointTextureFromAFileRefusesWithoutChangingAnything)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_create();
    ASSERT_NE(dancer, nullptr);
    FM_FILE_IDENTIFIER_TYPE good = file_with("good.bmp", tv_test_bmp_bytes(1, 1, {0x102030}));
    FM_FILE_IDENTIFIER_TYPE text = file_with("text.bmp", "no picture");
    ASSERT_NE(jot_joint_texture_set_from_file_f(dancer, 1, &good), nullptr);
    jat_joint_attrib_group_array_hndl_type group = jat_attrib_group_get_from_dancer_f(dancer, 1);
    pix_pixmap_hndl kept = jot_joint_texture_pixmap_get_f(group);

    // A file no filter reads leaves the texture's picture and stamp alone.
    EXPECT_EQ(jot_joint_texture_set_from_file_f(dancer, 1, &text), nullptr);
    EXPECT_EQ(jot_joint_texture_pixmap_get_f(group), kept);
    EXPECT_EQ((*jot_joint_texture_get_f(group))->changed_stamp, 1);
    // A pending error stops it before anything is read.
    em_error_report_with_string("earlier");
    EXPECT_EQ(jot_joint_texture_set_from_file_f(dancer, 1, &good), nullptr);
    // The error has to go before the test continues, since it was raised on purpose and would stay
    // pending.
    em_error_reset();
    EXPECT_EQ(jot_joint_texture_pixmap_get_f(group), kept);
}

TEST_F(ImageFilesTest, AnImageFigureShowsItsPictureOnItsJoint)
{
    // A blue picture with two different corners shows up any flip: upside down, red would move
    // from index 0 to 18; mirrored, to 5; turned half round, red and green would change places.
    std::vector<uint32_t> picture(6 * 4, 0x0000FF);
    picture[0] = 0xFF0000;                // top left
    picture[6 * 4 - 1] = 0x00FF00;        // bottom right
    FM_FILE_IDENTIFIER_TYPE file = file_with("flat.bmp", tv_test_bmp_bytes(6, 4, picture));
    int32_t dance = DC_DOCUMENT_NONE;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &dance));
    DT_DATA_HEADER_TYPE_STRUCT** dancer = mdl_model_texture_figure_import_f(&file, dance, 12);
    ASSERT_NE(dancer, nullptr) << error_message();
    jot_joint_texture_hndl texture = jot_joint_texture_get_from_dancer_f(dancer, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ((*texture)->mapping_type, MDL_IMAGE_MAPPING_TYPE);
    pix_pixmap_hndl pixmap = jot_joint_texture_pixmap_get_f(jat_attrib_group_get_from_dancer_f(dancer, 0));
    ASSERT_NE(pixmap, nullptr);
    // The 12 given to the import comes back as the pixmap's starting frame.
    EXPECT_EQ(pix_pixmap_frame_start_get_f(pixmap), 12);
    EXPECT_EQ(pixels_of(pixmap), picture);
    // The figure's texture is its own: one holder.
    EXPECT_EQ(dt_data_reference_count_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(pixmap)), 1);
}

TEST_F(ImageFilesTest, AnImageWhoseSizeDisagreesWithItsPixelsGivesNoTexture)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dancer_create();
    ASSERT_NE(dancer, nullptr);
    ASSERT_NE(mdf_hooks.joint_texture_set, nullptr);
    // Only the row size is wrong here: two pixels need 8 bytes a row, not 4, although the 16 bytes
    // in total are right for 2 by 2.
    MDL_IMAGE_TYPE wrong_rows;
    wrong_rows.width = 2;
    wrong_rows.height = 2;
    wrong_rows.row_bytes = 4;
    wrong_rows.pixels.assign(16, 0);
    // The rows are right at 16 bytes, but four of them need 64 bytes and only 20 are there.
    MDL_IMAGE_TYPE short_pixels;
    short_pixels.width = 4;
    short_pixels.height = 4;
    short_pixels.row_bytes = 16;
    short_pixels.pixels.assign(20, 0);
    // 0x40000000 pixels of 4 bytes are 2^32 bytes, which wraps to 0 in 32 bits and would then
    // match the row size of 0. The sizes have to be checked in wider arithmetic to refuse this.
    MDL_IMAGE_TYPE huge;
    huge.width = 0x40000000;
    huge.height = 2;
    huge.row_bytes = 0;
    huge.pixels.assign(8, 0);
    for (const MDL_IMAGE_TYPE* image : {&wrong_rows, &short_pixels, &huge}) {
        EXPECT_FALSE(mdf_hooks.joint_texture_set(dancer, 0, image, 0, MDL_IMAGE_MAPPING_TYPE)) << image->width;
        EXPECT_TRUE(em_error_occurred_f()) << image->width;
        em_error_reset();
        EXPECT_EQ(jot_joint_texture_get_from_dancer_f(dancer, 0), nullptr) << image->width;
    }
}

TEST_F(ImageFilesTest, EachImageFormatIsOneFilterAndOneFileFormatWithAllItsExtensions)
{
    // The names that read or write one MIME type are one format: jpg and jpeg are one.
    const int32_t jpeg = ffr_file_extension_format_get_f("jpeg");
    ASSERT_NE(jpeg, 0);
    EXPECT_EQ(ffr_file_extension_format_get_f("jpg"), jpeg);
    for (const int32_t kind : {IIF_FILTER_KIND_IMAGE_IMPORT, IEF_FILTER_KIND_IMAGE_EXPORT}) {
        EXPECT_NE(flt_filter_format_data_hndl_get_f(kind, jpeg), nullptr) << kind;
        // Either code may be the one chosen for the format, so the test takes whichever was not
        // and expects no filter under it.
        const int32_t other = jpeg == int32_t(fourcc("JPEG")) ? int32_t(fourcc("JPG ")) : int32_t(fourcc("JPEG"));
        EXPECT_EQ(flt_filter_format_data_hndl_get_f(kind, other), nullptr) << kind;
        for (const int32_t code : {int32_t(fourcc("PNG ")), int32_t(fourcc("BMP "))})
            EXPECT_NE(flt_filter_format_data_hndl_get_f(kind, code), nullptr) << kind << " " << code;
    }
    // The file format is described by its MIME type and lists every extension once.
    char name[256] = "";
    ASSERT_TRUE(ffr_file_format_name_get_f(jpeg, name, sizeof name));
    EXPECT_STRNE(name, "JPEG");
    EXPECT_STRNE(name, "");
    std::vector<std::string> extensions;
    for (int32_t i = 0; i < ffr_file_format_extension_count_get_f(jpeg); ++i) {
        char extension[FM_EXTENSION_SIZE] = "";
        ASSERT_TRUE(ffr_file_format_extension_get_f(jpeg, i, extension));
        extensions.push_back(extension);
    }
    for (const char* wanted : {"jpg", "jpeg"})
        EXPECT_EQ(std::count(extensions.begin(), extensions.end(), wanted), 1) << wanted;
    // Import registers its file formats too: a format only read still names its files.
    EXPECT_EQ(ffr_file_extension_format_get_f("png"), int32_t(fourcc("PNG ")));
}

TEST_F(ImageFilesTest, TheImportFilterAnswersByWhatTheFileIs)
{
    // The colours are those of kPicture, with alpha from clear to opaque, so that both the loss of
    // alpha and the unchanged colours can be seen.
    std::vector<uint32_t> translucent {0x80FF0000, 0x0000FF00, 0xFF0000FF, 0x40FFFFFF, 0x00000000, 0xFF123456};
    const std::string png = png_rgba_bytes(2, 3, translucent);
    // Five pixels of 4 bytes make 20 a row, and four rows make 80. JPEG is lossy, so only the size
    // and the alpha are checked for this file, not its colours.
    pl::still_image grey;
    grey.width = 5;
    grey.height = 4;
    grey.row_bytes = 20;
    grey.pixels.assign(80, 0x80);
    std::string reason;
    ASSERT_TRUE(pl::still_image_write(root_ + "/grey.jpg", grey, "jpeg", reason)) << reason;
    // The answers are 0 for a picture read, 4 with an error for a damaged one, and 2 without an
    // error for a file that is no picture. Cutting 30 bytes from the PNG takes the 12-byte IEND
    // chunk, the 4-byte IDAT checksum and the last 14 bytes of image data, so the signature and
    // header remain but the pixels stop in the second row.
    const struct {
        const char* name;
        std::string bytes;  // empty: the file is already there
        int32_t answer;
        int32_t width, height;
        bool error;
    } cases[] = {
        {"alpha.png", png, 0, 2, 3, false},
        {"grey.jpg", "", 0, 5, 4, false},
        {"truncated.png", png.substr(0, png.size() - 30), 4, 0, 0, true},
        {"cut.bmp", tv_test_bmp_bytes(4, 4, std::vector<uint32_t>(16, 0xABCDEF)).substr(0, 40), 4, 0, 0, true},
        {"words.png", "plain words, no picture at all", 2, 0, 0, false},
    };
    for (const auto& c : cases) {
        FM_FILE_IDENTIFIER_TYPE file = c.bytes.empty() ? file_at(root_ + "/" + c.name) : file_with(c.name, c.bytes);
        // Starts null, so a refused file can be seen to have left it untouched.
        pix_pixmap_hndl pixmap = nullptr;
        EXPECT_EQ(iif_image_import_filter_f(IIF_SELECTOR_IMAGE_IMPORT, nullptr, &file, &pixmap, nullptr, nullptr,
                                            nullptr, nullptr, nullptr),
                  c.answer)
            << c.name;
        EXPECT_EQ(em_error_occurred_f(), c.error) << c.name;
        em_error_reset();
        if (c.answer != 0) {
            EXPECT_EQ(pixmap, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(pixmap, nullptr) << c.name;
        EXPECT_EQ((*pixmap)->width, c.width) << c.name;
        EXPECT_EQ((*pixmap)->height, c.height) << c.name;
        // Coverage is not kept: every pixel's alpha byte is 0.
        for (uint32_t p : pixels_of(pixmap)) EXPECT_EQ(p >> 24, 0u) << c.name;
        if (std::string(c.name) == "alpha.png") EXPECT_EQ(pixels_of(pixmap)[5], 0x123456u);
        pix_pixmap_dispose(pixmap);
    }
    // Read through the filters, a damaged picture leaves its error for the user.
    FM_FILE_IDENTIFIER_TYPE truncated = file_at(root_ + "/truncated.png");
    // This is the damaged file written by the loop above, now read by the function that goes
    // through the registered filters.
    EXPECT_EQ(iif_image_file_read_f(&truncated), nullptr);
    EXPECT_TRUE(em_error_occurred_f());
}
