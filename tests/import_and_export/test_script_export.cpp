// The script export: the exact bytes it writes for a small dance, the frame range, the
// refusal of names a script line cannot hold, and dances written and read back whole,
// under a comma-decimal locale, for dancers keyed by whole poses and by joint channels.
#include <clocale>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "alert_click.h"
#include "chn_channels.h"
#include "ef_export_file.h"
#include "efo_export_file_options.h"
#include "flt_filters.h"
#include "hms_human_skeleton.h"
#include "qt_euler.h"
#include "sco_script_output.h"
#include "script_fixture.h"
#include "mdf_model_files.h"
#include "pm_palette_menu.h"
#include "pm_palette_menu_document.h"
#include "sdc_skeleton_document.h"
#include "sn_stance_palette_document.h"
#include "sn_stance_palette_window.h"
#include "sk_skeleton.h"
#include "sw_swivel_import.h"
#include "swivel_records.h"

namespace {

class ScriptExport : public ScriptTest {
protected:
    void SetUp() override
    {
        ScriptTest::SetUp();
        if (HasFatalFailure()) return;
        // Figure files are documents: scripts add their figures by name.
        sdc_skeleton_document_kind_install();
        options_ = ef_export_file_options_directory_create_f();
        ASSERT_NE(options_, nullptr);
        range_set(0, 100);
    }
    // A stance palette of three-joint chains saved at the name, whose stance `index`
    // (named) turns the first joint a third of a turn about x.
    int32_t saved_palette(const std::string& name, int32_t index, const char* stance)
    {
        sn_stance_palette_install();
        int32_t palette = DC_DOCUMENT_NONE;
        EXPECT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_STANCE_PALETTE, &palette)) << error_message();
        EXPECT_FALSE(sn_stance_skeleton_set_e(palette, dn_test::chain_skeleton(3))) << error_message();
        DT_DATA_HEADER_TYPE_STRUCT** record = sn_stance_palette_get_f(palette);
        const float half = 1.0471976f / 2;
        std::vector<UQ_QUATERNION> pose(3, UQ_QUATERNION{16384, {0, 0, 0}});
        pose[0] = UQ_QUATERNION{int16_t(std::lround(16384 * std::cos(half))),
                                {int16_t(std::lround(16384 * std::sin(half))), 0, 0}};
        dn_test::put_angles(sn_stance_key_frames_get_f(record), index, pose);
        EXPECT_FALSE(sn_stance_name_set_e(record, index, stance, 1)) << error_message();
        FM_FILE_IDENTIFIER_TYPE saved = file(path_of(name));
        EXPECT_EQ(dc_document_save_as_file_e(palette, &saved), 0) << error_message();
        return palette;
    }

    void TearDown() override
    {
        dt_data_dispose(options_);
        ScriptTest::TearDown();
    }

    void range_set(int32_t start, int32_t end)
    {
        efo_options_hndl options = ef_export_file_options_hndl_get_f(options_);
        ASSERT_NE(options, nullptr);
        (*options)->start_frame = start;
        (*options)->end_frame = end;
    }

    // Exports through the format's filter, as the export command calls it; its answer.
    int32_t export_to(int32_t dance, const std::string& name)
    {
        FM_FILE_IDENTIFIER_TYPE destination = file(path_of(name));
        return sco_script_output_filter_f(6, options_, reinterpret_cast<void*>(intptr_t(dance)), &destination,
                                          nullptr, nullptr, nullptr, nullptr, nullptr);
    }

    // A figure file "Chain" of three named joints in the user's figures folder, where a
    // script's "new figure" line finds it by name.
    FM_FILE_IDENTIFIER_TYPE chain_figure()
    {
        char folder[1024] = "";
        EXPECT_TRUE(hms_user_folder_path_get(folder, sizeof folder));
        std::filesystem::create_directories(folder);
        FM_FILE_IDENTIFIER_TYPE figure;
        fmi_file_identifier_null_set(&figure);
        EXPECT_TRUE(hms_human_skeleton_file_identifier_get_given_name_f(&figure, "Chain"));
        char path[1024] = "";
        EXPECT_TRUE(fm_file_identifier_path_get_f(&figure, path, sizeof path));
        std::fclose(std::fopen(path, "w"));
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dn_test::chain_skeleton(3);
        const char* names[] = {"Hip", "Knee", "Ankle"};
        for (int16_t j = 0; j < 3; ++j) {
            char name[32];
            std::snprintf(name, sizeof name, "%s", names[j]);
            skj_joint_name_set_e(skeleton, j, name);
        }
        EXPECT_FALSE(sdc_skeleton_file_save_e(skeleton, &figure));
        dt_data_dispose(skeleton);
        return figure;
    }

    DT_DATA_DIRECTORY_TYPE_STRUCT** options_ = nullptr;
};

tv_test::swivel_object swivel(int16_t id, int16_t parent, const char* name)
{
    tv_test::swivel_object object;
    object.id = id;
    object.parent = parent;
    object.name = name;
    return object;
}

QUATERNION euler(float x, float y, float z)
{
    coord3 angles{x, y, z};
    QUATERNION q{1, {0, 0, 0}};
    qt_angles_to_quat(&q, &angles, 12);
    return q;
}

// The exact file: the empty dance first, so that the dancers the script adds are dancers
// 0 and 1; the frame rate in frames a second; one figure line a dancer; then each
// dancer's locations, altitudes, facings and orientations joint by joint, at their keys,
// frames counted from 1, carriage-return line ends.
TEST_F(ScriptExport, WritesTheDanceLineByLine)
{
    const int32_t dance = named_dance(2);
    dn_dance_frame_rate_set(dance, 1798);
    DT_DATA_HEADER_TYPE_STRUCT** first = dancer_of(dance, 0);
    drf_dancer_frame_location_set(first, 1, 0.5f, -1.25f, 1);
    drf_dancer_frame_altitude_set(first, 0, 0.25f, 1);
    drf_dancer_frame_turn_set(first, 2, -90.0f, 1);
    QUATERNION half{0.5f, {0.5f, 0.5f, 0.5f}};
    ASSERT_FALSE(drf_dancer_frame_joint_orientation_set_e(first, 3, 1, &half, 1));
    ASSERT_FALSE(em_error_occurred_f()) << error_message();

    ASSERT_EQ(export_to(dance, "dance.script"), 0) << error_message();
    // Every new dancer has its place keyed at frame 1; -90 degrees kept as a 16-bit turn
    // reads 270.005.
    const std::string expected =
        "empty dance\r"
        "frame rate,29.9667\r"
        "add dancer\r"
        "add dancer\r"
        "location, 0, 1, -0, 0\r"
        "location, 0, 2, 0.5, -1.25\r"
        "altitude, 0, 1, 0.25\r"
        "facing, 0, 3, 270.005\r"
        "orientation, 0, 4, Hip, 0, 0, 0, 1\r"
        "orientation, 0, 4, Knee, 0.5, 0.5, 0.5, 0.5\r"
        "orientation, 0, 4, Ankle, 0, 0, 0, 1\r"
        "location, 1, 1, -0, 0\r";
    EXPECT_EQ(read_bytes(path_of("dance.script")), expected);
    int32_t type = 0, creator = 0;
    FM_FILE_IDENTIFIER_TYPE written = file(path_of("dance.script"));
    fm_file_type_and_creator_get_e(&written, &type, &creator);
    EXPECT_EQ(type, SCO_FORMAT_SCRIPT) << "typed so that opening it runs it";
    // Opened, the written script runs: its empty dance is the new front dance. (This set-up
    // has no reference figure to add, so its first key line stops it.)
    const int32_t before = dance_count();
    alert_button_click_post(SCP_ALERT_ERROR, 108, 245);
    fc_open_e(&written, 0);
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    EXPECT_EQ(dance_count(), before + 1);

    // Keys outside the range are left out; keys on its first and last frames are not.
    struct Case {
        int32_t start, end;
        std::vector<const char*> lines;
    } cases[] = {
        {1, 2, {"location, 0, 2, 0.5, -1.25", "facing, 0, 3, 270.005"}},
        {3, 3, {"orientation, 0, 4, Hip, 0, 0, 0, 1", "orientation, 0, 4, Knee, 0.5, 0.5, 0.5, 0.5",
                "orientation, 0, 4, Ankle, 0, 0, 0, 1"}},
        {4, 50, {}},
    };
    for (const Case& c : cases) {
        range_set(c.start, c.end);
        ASSERT_EQ(export_to(dance, "range.script"), 0);
        std::string lines = "empty dance\rframe rate,29.9667\radd dancer\radd dancer\r";
        for (const char* line : c.lines) lines += std::string(line) + "\r";
        EXPECT_EQ(read_bytes(path_of("range.script")), lines) << c.start << " to " << c.end;
    }
}

// A name that holds a comma would be split by the reader into two items: the export
// refuses it with an error that names it, and answers that nothing was written whole.
TEST_F(ScriptExport, ANameWithACommaIsRefusedByName)
{
    const int32_t dance = named_dance(1);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer_of(dance, 0));
    char name[] = "Knee, left";
    skj_joint_name_set_e(skeleton, 1, name);
    QUATERNION identity{1, {0, 0, 0}};
    ASSERT_FALSE(drf_dancer_frame_joint_orientation_set_e(dancer_of(dance, 0), 0, 1, &identity, 1));
    EXPECT_NE(export_to(dance, "comma.script"), 0);
    ASSERT_TRUE(em_error_occurred_f());
    EXPECT_NE(error_message().find("Knee, left"), std::string::npos) << error_message();
}

// The format registers with the built-in export formats after those registered before
// it, under its own name.
TEST_F(ScriptExport, RegistersAfterTheFormatsBefore)
{
    static bool before_ran = false;
    before_ran = false;
    flt_hooks.recorder_formats_register = [] { before_ran = true; };
    sco_scripts_install();
    flt_hooks.recorder_formats_register();
    EXPECT_TRUE(before_ran);
    char name[256] = "";
    flt_filter_name_get(EF_FILTER_KIND_OUTPUT, SCO_FORMAT_SCRIPT, name, 0);
    EXPECT_STREQ(name, "Script");
}

// A shape line keys a stance of a dance: the body-angle keys of the dance's first dancer,
// by number. A stance the source lacks, and a source that is no dance or palette, give
// their errors with the stance item.
TEST_F(ScriptExport, AShapeLineKeysAStanceOfADance)
{
    const int32_t source = named_dance(1);
    QUATERNION bent = euler(0, 0, 40), turned = euler(30, -20, 0);
    ASSERT_FALSE(drf_dancer_frame_joint_orientation_set_e(dancer_of(source, 0), 2, 1, &bent, 1));
    ASSERT_FALSE(drf_dancer_frame_joint_orientation_set_e(dancer_of(source, 0), 5, 2, &turned, 1));
    FM_FILE_IDENTIFIER_TYPE stances = file(path_of("stances.ova"));
    ASSERT_EQ(dc_document_save_as_file_e(source, &stances), 0) << error_message();
    const int32_t dance = named_dance(1);
    const std::string head = "shape, 0, 4, " + path_of("stances.ova") + ", ";
    ASSERT_EQ(scp_line_do_f(dance, (head + "1").c_str()), SCP_ERROR_NONE) << error_message();
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    EXPECT_TRUE(drf_dancer_frame_is_key_f(dancer_of(dance, 0), 3, DT_DATA_KIND_KEY_BODY_ANGLES));
    for (int16_t joint = 0; joint < 3; ++joint)
        EXPECT_TRUE(same_rotation(orientation_at(dancer_of(dance, 0), 3, joint),
                                  orientation_at(dancer_of(source, 0), 5, joint), 1e-4f))
            << "joint " << joint;

    scp_test_reset();
    EXPECT_EQ(scp_line_do_f(dance, (head + "2").c_str()), SCP_ERROR_NO_STANCE);
    EXPECT_STREQ(scp_error_item, "2");
    const FM_FILE_IDENTIFIER_TYPE figure = chain_figure();
    char figure_path[1024] = "";
    ASSERT_TRUE(fm_file_identifier_path_get_f(&figure, figure_path, sizeof figure_path));
    scp_test_reset();
    EXPECT_EQ(scp_line_do_f(dance, ("shape, 0, 4, " + std::string(figure_path) + ", 0").c_str()),
              SCP_ERROR_NOT_A_STANCE_SOURCE);
    EXPECT_STREQ(scp_error_item, "0");
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
}

// A shape line keys a stance of a saved stance palette, by its name ignoring case.
TEST_F(ScriptExport, AShapeLineKeysANamedStanceOfAPalette)
{
    saved_palette("stances.ovp", 4, "Plié");

    const int32_t dance = named_dance(1);
    ASSERT_EQ(scp_line_do_f(dance, ("shape, 0, 2, " + path_of("stances.ovp") + ", PLIé").c_str()), SCP_ERROR_NONE)
        << error_message() << scp_error_item;
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    EXPECT_TRUE(same_rotation(orientation_at(dancer_of(dance, 0), 1, 0), euler(60, 0, 0), 1e-3f));
    scp_test_reset();
    EXPECT_EQ(scp_line_do_f(dance, ("shape, 0, 2, " + path_of("stances.ovp") + ", Relevé").c_str()),
              SCP_ERROR_NO_STANCE);
    EXPECT_STREQ(scp_error_item, "Relevé");
}

// A stance source that is the file name of a palette listed in an open palette menu is
// found through the menu, ignoring case, from any folder: no path is needed.
TEST_F(ScriptExport, AShapeLineFindsAPaletteListedInAPaletteMenuByItsName)
{
    pm_palette_menus_install();
    std::filesystem::create_directories(path_of("kept"));
    const int32_t palette = saved_palette("kept/Ballet.ovp", 2, "Arabesque");

    const int32_t dance = named_dance(1);
    // Not in a menu, the bare name is a path naming no file.
    scp_line_do_f(dance, "shape, 0, 2, bALLET.ovp, arabesque");
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_FALSE(drf_dancer_frame_is_key_f(dancer_of(dance, 0), 1, DT_DATA_KIND_KEY_BODY_ANGLES));
    em_error_reset();
    scp_test_reset();

    int32_t menu = DC_DOCUMENT_NONE;
    ASSERT_FALSE(dc_document_create_e(DC_DOCUMENT_KIND_PALETTE_MENU, &menu)) << error_message();
    pm_palette_menu_document_kind_set(menu, PM_KIND_STANCE_PALETTES);
    ASSERT_TRUE(pm_palette_menu_document_add_f(menu, palette, 1)) << error_message();
    ASSERT_EQ(pm_palette_menu_file_count_get_f(menu), 1);
    ASSERT_EQ(scp_line_do_f(dance, "shape, 0, 2, bALLET.ovp, arabesque"), SCP_ERROR_NONE)
        << error_message() << scp_error_item;
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    EXPECT_TRUE(same_rotation(orientation_at(dancer_of(dance, 0), 1, 0), euler(60, 0, 0), 1e-3f));
    EXPECT_EQ(dc_document_kind_get_f(menu), DC_DOCUMENT_KIND_PALETTE_MENU) << "the menu stays open";
    dc_document_dispose(menu);
}

// A figure read from a model file is written as the model's whole path and the figure's
// name, and running the script reads that one figure from the file again, though the
// file holds two: the dancers read back are the dancers written.
TEST_F(ScriptExport, AModelFigureIsWrittenByPathAndNameAndReadAgain)
{
    sw_swivel_import_install();
    const std::string model_path = path_of("Robots, the two");
    const tv_test::bytes fork = tv_test::swivel_fork({swivel(3, 2, "Robot"), swivel(4, 3, "Arm"), swivel(5, 2, "Lamp")});
    const tv_test::bytes sidecar =
        tv_test::apple_container_build(false, tv_test::code("SMDL"), tv_test::code("SWVL"), fork);
    write_text("Robots, the two", "");
    write_text("._Robots, the two", std::string(sidecar.begin(), sidecar.end()));
    // A path with a comma cannot be an item: the export refuses it by name.
    FM_FILE_IDENTIFIER_TYPE with_comma = file(model_path);
    const int32_t refused = dn_test::dance_document_new(0);
    ASSERT_FALSE(dn_dancers_add_e(refused, mdf_model_file_read_e(&with_comma, 1, nullptr, 1))) << error_message();
    EXPECT_NE(export_to(refused, "refused.script"), 0);
    EXPECT_NE(error_message().find(model_path), std::string::npos) << error_message();
    em_error_reset();

    std::filesystem::rename(model_path, path_of("Robots"));
    std::filesystem::rename(path_of("._Robots, the two"), path_of("._Robots"));
    FM_FILE_IDENTIFIER_TYPE model = file(path_of("Robots"));
    const int32_t dance = dn_test::dance_document_new(0);
    DT_DATA_HEADER_TYPE_STRUCT** list = mdf_model_file_read_e(&model, 1, nullptr, 1);
    ASSERT_NE(list, nullptr) << error_message();
    ASSERT_EQ(sk_skeleton_list_skeleton_count_get_f(list), 2);
    ASSERT_FALSE(dn_dancers_add_e(dance, list)) << error_message();
    ASSERT_EQ(dn_dancer_count_get_f(dance), 2);
    drf_dancer_frame_altitude_set(dancer_of(dance, 1), 2, 0.5f, 1);

    ASSERT_EQ(export_to(dance, "models.script"), 0) << error_message();
    const std::string text = read_bytes(path_of("models.script"));
    char names[2][256] = {"", ""};
    for (int32_t d = 0; d < 2; ++d) {
        sk_skeleton_name_get(ky_key_frame_skeleton_get_f(dancer_of(dance, d)), names[d]);
        const std::string line = "new figure," + path_of("Robots") + "," + names[d] + "\r";
        EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
    }
    EXPECT_STRNE(names[0], names[1]);

    EXPECT_EQ(scp_script_do_f(text.c_str()), SCP_ERROR_NONE);
    EXPECT_FALSE(em_error_occurred_f()) << error_message();
    const int32_t back = dc_top_document_find_f(0);
    ASSERT_NE(back, dance);
    ASSERT_EQ(dn_dancer_count_get_f(back), 2);
    for (int32_t d = 0; d < 2; ++d) {
        char name[256] = "";
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer_of(back, d));
        sk_skeleton_name_get(skeleton, name);
        EXPECT_STREQ(name, names[d]);
        EXPECT_EQ(skj_joint_count_get_f(skeleton), d == 0 ? 2 : 1);
    }
    float height = 0;
    drf_dancer_frame_altitude_get(dancer_of(back, 1), 2, &height);
    EXPECT_FLOAT_EQ(height, 0.5f);
}

// Under a comma-decimal locale, a dance of a dancer keyed by whole poses and one keyed on
// joint channels is written and read back with every key: locations, altitudes and
// facings equal, orientations within 1e-4.
TEST_F(ScriptExport, ADanceReadsBackWithEveryKeyUnderACommaDecimalLocale)
{
    const std::string saved_locale = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "no German locale on this machine";
    char probe[32];
    std::snprintf(probe, sizeof probe, "%g", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale writes decimal commas";

    const FM_FILE_IDENTIFIER_TYPE figure = chain_figure();
    const int32_t dance = dn_test::dance_document_new(0);
    DT_DATA_HEADER_TYPE_STRUCT** whole = dn_dancer_add_from_skeleton_file_f(dance, &figure);
    DT_DATA_HEADER_TYPE_STRUCT** split = dn_dancer_add_from_skeleton_file_f(dance, &figure);
    ASSERT_NE(whole, nullptr) << error_message();
    ASSERT_NE(split, nullptr);
    dn_dance_frame_rate_set(dance, 1500);
    drf_dancer_frame_location_set(whole, 0, 0.125f, -2.5f, 1);
    drf_dancer_frame_location_set(whole, 6, 1.75f, 0.333f, 1);
    drf_dancer_frame_altitude_set(split, 3, 0.0625f, 1);
    drf_dancer_frame_turn_set(split, 5, 33.5f, 1);
    QUATERNION a = euler(10, 20, 30), b = euler(-45, 5, 60), c = euler(0, 90, 0);
    ASSERT_FALSE(drf_dancer_frame_joint_orientation_set_e(whole, 0, 1, &a, 1));
    ASSERT_FALSE(drf_dancer_frame_joint_orientation_set_e(whole, 4, 2, &b, 1));
    chn_channels_orientation_separate_e(split, split);
    ASSERT_TRUE(chn_channels_orientation_separate_check_f(split));
    ASSERT_TRUE(chn_channel_joint_orientation_set(split, 1, 2, 1, &b));
    ASSERT_TRUE(chn_channel_joint_orientation_set(split, 1, 7, 1, &c));
    ASSERT_TRUE(chn_channel_joint_orientation_set(split, 1, 4, 2, &a));
    ASSERT_FALSE(em_error_occurred_f()) << error_message();

    ASSERT_EQ(export_to(dance, "round.script"), 0) << error_message();
    const std::string text = read_bytes(path_of("round.script"));
    EXPECT_NE(text.find("location, 0, 1, 0.125, -2.5\r"), std::string::npos) << text;
    EXPECT_NE(text.find("new figure,Chain\r"), std::string::npos) << text;

    EXPECT_EQ(scp_script_do_f(text.c_str()), SCP_ERROR_NONE);
    std::setlocale(LC_ALL, saved_locale.c_str());
    const int32_t back = dc_top_document_find_f(0);
    ASSERT_GE(back, 0);
    ASSERT_NE(back, dance);
    ASSERT_EQ(dn_dancer_count_get_f(back), 2);
    EXPECT_EQ(dn_dance_frame_rate_get_f(back), 1500);

    const int32_t kinds[] = {KY_DATA_KIND_LOCATIONS, KY_DATA_KIND_HEIGHTS, DT_DATA_KIND_KEY_TURNS};
    for (int32_t d = 0; d < 2; ++d) {
        DT_DATA_HEADER_TYPE_STRUCT** original = dancer_of(dance, d);
        DT_DATA_HEADER_TYPE_STRUCT** copy = dancer_of(back, d);
        for (int32_t frame = 0; frame < 10; ++frame) {
            for (int32_t kind : kinds)
                EXPECT_EQ(drf_dancer_frame_is_key_f(copy, frame, kind), drf_dancer_frame_is_key_f(original, frame, kind))
                    << "dancer " << d << " frame " << frame;
            float x0 = 0, z0 = 0, x1 = 0, z1 = 0, h0 = 0, h1 = 0, t0 = 0, t1 = 0;
            drf_dancer_frame_location_get(original, float(frame), &x0, &z0);
            drf_dancer_frame_location_get(copy, float(frame), &x1, &z1);
            drf_dancer_frame_altitude_get(original, float(frame), &h0);
            drf_dancer_frame_altitude_get(copy, float(frame), &h1);
            drf_dancer_frame_turn_get(original, float(frame), &t0);
            drf_dancer_frame_turn_get(copy, float(frame), &t1);
            EXPECT_NEAR(x1, x0, 1e-5f);
            EXPECT_NEAR(z1, z0, 1e-5f);
            EXPECT_NEAR(h1, h0, 1e-5f);
            // A turn is kept as a 16-bit angle, stored toward zero: a read-back may lose
            // one unit of it (0.0055 degrees).
            const float turn = std::fmod(std::fabs(t1 - t0), 360.0f);
            EXPECT_LT(std::fmin(turn, 360.0f - turn), 0.01f) << t0 << " " << t1;
        }
    }
    // Orientations at every frame that keys them: the whole poses of the first dancer,
    // each joint's own channel keys of the second.
    const struct {
        int32_t dancer, frame;
        int16_t joint;
    } keyed[] = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {1, 2, 1}, {1, 7, 1}, {1, 4, 2}};
    for (const auto& k : keyed)
        EXPECT_TRUE(same_rotation(orientation_at(dancer_of(back, k.dancer), k.frame, k.joint),
                                  orientation_at(dancer_of(dance, k.dancer), k.frame, k.joint), 1e-4f))
            << "dancer " << k.dancer << " frame " << k.frame << " joint " << k.joint;
}

} // namespace
