// The FBX export plug-in, loaded from a plug-ins folder of the test's own and driven as
// File > Export… drives it: dances on the reference figure written by both writers and
// read back whole by our FBX layer, by assimp and by fbx2gltf; the option panel through
// the plug-in's own selectors; takes, channels, scale and axes; meshes, skin clusters,
// materials and texture files; the merge into an existing file and the refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "anm_animation_api.h"
#include "dc_documents.h"
#include "dn_test_figure.h"
#include "pob_part_object_api.h"
#include "em_error_mgr.h"
#include "fbx.h"
#include "dt_data.h"
#include "gmt_geometry.h"
#include "skg_skeleton_geometry.h"
#include "fbx_export_test_host.h"
#include "fbx_test_files.h"
#include "fgf_frame_api.h"
#include "fig_figure_api.h"
#include "flt_filters.h"
#include "ief_image_file_write.h"
#include "iif_image_files.h"
#include "jat_dancer_attributes.h"
#include "jat_joint_attributes.h"
#include "lib_host_functions.h"
#include "pl_media.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "skl_skeleton_api.h"

namespace fs = std::filesystem;

namespace {

// The filter kind handed to the flt_ calls; together with a format code it selects one writer of
// the plug-in.
constexpr int32_t kExport = 1;
constexpr double kPi = 3.14159265358979323846;
// Channel numbers for fgf_frame_value_set_f and its getter. The values are metres, so 0.5 on the X
// channel has to appear as 50 in the exported file, which is in centimetres.
constexpr int32_t kChannelX = 1, kChannelHeight = 2, kChannelZ = 3;

// Returns what the command printed, with its error output mixed in, and drops the exit status:
// callers judge by the text or by the files that appear. Reading to the end of the pipe also waits
// for the command to finish writing. An empty result can also mean that popen failed.
std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The shell prints where it found the program and prints nothing when there is none, so a
// non-empty answer means it is installed.
bool have_assimp() { return !run("command -v assimp").empty(); }
std::string fbx2gltf_path() { return TV_TEST_FBX2GLTF; }
// The test command itself prints nothing; the echo runs only if the file exists and can be
// executed, and its output is what run hands back.
bool have_fbx2gltf() { return !run("test -x '" + fbx2gltf_path() + "' && echo yes").empty(); }

// assimp's JSON dump of a file, discarded when it wrote none; `log` gets what it said.
nlohmann::json assimp_json(const std::string& path, std::string& log)
{
    // The dump is written beside the FBX file under its full name plus .json, so the binary and
    // the text export of one test do not share a dump.
    const std::string json_path = path + ".json";
    log = run("assimp export '" + path + "' '" + json_path + "' -fassjson");
    std::ifstream in(json_path);
    if (!in.good()) return nlohmann::json(nlohmann::json::value_t::discarded);
    // Parsing with exceptions turned off gives a discarded value for malformed text, the same
    // value as for a file that was never written, so callers need one is_discarded check for both.
    return nlohmann::json::parse(in, nullptr, false);
}

// A unit quaternion for a turn about one axis, 0 to 2 for X to Z; another index would run off the
// array. The half angle in radians is degrees times pi over 360: for 30 degrees that is 15
// degrees, giving w = 0.966 and 0.259 on the axis.
QUATERNION axis_turn(int axis, double degrees)
{
    const double half = degrees * kPi / 360.0;
    QUATERNION q {float(std::cos(half)), {0, 0, 0}};
    float* parts[3] = {&q.axis.x, &q.axis.y, &q.axis.z};
    *parts[axis] = float(std::sin(half));
    return q;
}

// Double precision beside the host's float QUATERNION, so that rounding in the test's own
// arithmetic stays far below the tolerances it checks.
struct quat_d {
    double w, x, y, z;
};

// The Hamilton product, which is not commutative: the result applies b first and a second.
// from_euler_xyz depends on that reading.
quat_d multiply(const quat_d& a, const quat_d& b)
{
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// The rotation of FBX Euler angles (degrees) in the order X, then Y, then Z.
quat_d from_euler_xyz(double x, double y, double z)
{
    auto turn = [](int axis, double degrees) {
        const double half = degrees * kPi / 360.0;
        quat_d q {std::cos(half), 0, 0, 0};
        (axis == 0 ? q.x : axis == 1 ? q.y : q.z) = std::sin(half);
        return q;
    };
    // With the rightmost factor applied first, Z * (Y * X) turns about X, then Y, then Z. Swapping
    // factors would still pass for a turn about a single axis and fail for the mixed turn at frame
    // 20.
    return multiply(turn(2, z), multiply(turn(1, y), turn(0, x)));
}

// How far apart two rotations are, as the largest component difference of their
// quaternions taken with the same sign.
double rotation_distance(const quat_d& a, const quat_d& b)
{
    // q and -q describe the same rotation, and a conversion through Euler angles may return
    // either. For (1,0,0,0) against (-1,0,0,0) the first measure is 2 and the second is 0, so the
    // smaller one is the honest distance.
    double same = 0, opposite = 0;
    const double pa[4] = {a.w, a.x, a.y, a.z}, pb[4] = {b.w, b.x, b.y, b.z};
    for (int i = 0; i < 4; ++i) {
        same = std::max(same, std::fabs(pa[i] - pb[i]));
        opposite = std::max(opposite, std::fabs(pa[i] + pb[i]));
    }
    return std::min(same, opposite);
}

// Our rotation as the file's frame sees it: Z is mirrored, so the turns about X and Y
// change direction.
quat_d mirrored(const QUATERNION& q)
{
    // Normalised because the quaternion comes from floats. The input must not be all zeros: the
    // division would give NaN, and the comparison against the tolerance would then fail.
    const double length = std::sqrt(double(q.w) * q.w + double(q.axis.x) * q.axis.x + double(q.axis.y) * q.axis.y +
                                    double(q.axis.z) * q.axis.z);
    return {q.w / length, -q.axis.x / length, -q.axis.y / length, q.axis.z / length};
}

// One exported file read back, with an index of its nodes by name. The map points into the scene
// beside it, so the node pointers are good for as long as this object lives. Tests use a new
// object per file, because read adds to the map without emptying it.
struct read_scene {
    fbx::Scene scene;
    std::map<std::string, fbx::SceneNode*> by_name;
    bool read(const std::string& path)
    {
        fbx::Importer importer;
        // A failure is recorded here with the importer's own message and returned as false, so
        // callers wrap the call in ASSERT_TRUE and stop before they touch an empty scene.
        if (!importer.initialize(path) || !importer.import_scene(scene, nullptr)) {
            ADD_FAILURE() << path << ": " << importer.last_error().text;
            return false;
        }
        // If two nodes share a name, the later one replaces the earlier in the map. That matters
        // when a test looks up a joint: the exported names have to differ for the lookup to be
        // meaningful.
        for (fbx::SceneNode* node : scene.nodes()) by_name[node->name] = node;
        return true;
    }
    // Uses find rather than the subscript operator, which would insert a null entry for each name
    // asked about.
    fbx::SceneNode* node(const std::string& name)
    {
        auto at = by_name.find(name);
        return at == by_name.end() ? nullptr : at->second;
    }
    std::vector<std::string> take_names() const
    {
        std::vector<std::string> names;
        scene.take_names(names);
        return names;
    }
};

std::string joint_name(fig_figure_hndl figure, int16_t joint)
{
    // Starts as an empty string so that a joint without a name gives "", which the test with two
    // nameless joints checks for.
    char name[256] = "";
    skl_skeleton_joint_name_get(fig_figure_get_skel(figure), joint, name);
    return name;
}

std::string figure_name(fig_figure_hndl figure)
{
    char name[256] = "";
    fig_figure_name_get(figure, name);
    return name;
}

// Gives -1 for a null node and for one without the property or without a value. Joint numbers
// start at 0, so the scene's root or a foreign node cannot pass for a joint when parents are
// compared.
int32_t joint_id(fbx::SceneNode* node)
{
    const fbx::Property* p = node ? node->find_property("Orvanta.Joint_Id") : nullptr;
    return p && !p->values.empty() ? int32_t(p->values[0].as_long()) : -1;
}

// A null curve gives an empty list, so a caller that checks the number of keys also covers a curve
// that was not written.
std::vector<double> key_seconds(const fbx::Curve* curve)
{
    std::vector<double> times;
    if (curve)
        for (const fbx::Key& k : curve->keys) times.push_back(fbx::ticks_to_seconds(k.time));
    return times;
}

// Starts the test host on a temporary folder for each test and gathers the option records it
// creates. The helpers cover the usual path: dance makes the document, options the record,
// fbx_options reaches the plug-in's part of it, and export_to writes under root_.
class FbxExport : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = tv_test_temp_dir();
        ASSERT_TRUE(fbx_export_test_host_start(root_)) << fbx_export_test_error_text();
    }
    void TearDown() override
    {
        // The records are disposed before the host stops, as they were made by calls into it.
        for (auto* options : options_) dt_data_dispose(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(options));
        fbx_export_test_host_stop();
    }

    // A dance at 30 frames a second with `figures` reference figures.
    intptr_t dance(int figures)
    {
        // EXPECT is used here because a fatal ASSERT can only appear in a function returning void.
        // A failed creation is therefore recorded and the function still returns its value.
        const intptr_t animation = anm_animation_create_f();
        EXPECT_NE(animation, -1);
        // At this rate frame n lies at n/30 of a second, which is where the expected key times
        // such as 10.0 / 30.0 come from.
        anm_animation_frame_rate_set(animation, 30.0f);
        for (int i = 0; i < figures; ++i) EXPECT_NE(anm_animation_figure_add_f(animation, nullptr, 0), nullptr);
        EXPECT_FALSE(em_error_occurred_f()) << fbx_export_test_error_text();
        return animation;
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** options(int32_t format, int32_t first, int32_t last)
    {
        // Holds an export of the frames first to last, both included: 0 to 20 makes 21 frames. The
        // fixture keeps the handle for TearDown, so tests do not dispose it.
        DT_DATA_DIRECTORY_TYPE_STRUCT** made = fbx_export_test_options_create(format, first, last);
        EXPECT_NE(made, nullptr);
        options_.push_back(made);
        return made;
    }
    // The plug-in's own record inside the directory, whose variables go by number. The tests set 2
    // for keys only, 3 for merging, 5 for embedded media, 9 for the take mode, 16 for the scale,
    // 18 for group nodes and 20 for the height channel.
    DT_DATA_DIRECTORY_TYPE_STRUCT** fbx_options(DT_DATA_DIRECTORY_TYPE_STRUCT** directory, int32_t format)
    {
        return fbx_export_test_fbx_options_get(directory, format);
    }
    // Answers 0 for success. The refusal tests expect 4 for a destination that cannot be merged or
    // replaced and 3 for too many joints, so the number tells the kinds of failure apart.
    int32_t export_to(intptr_t animation, const std::string& name, DT_DATA_DIRECTORY_TYPE_STRUCT** directory)
    {
        return fbx_export_test_export(int32_t(animation), root_ + "/" + name, directory);
    }

    std::string root_;
    std::vector<DT_DATA_DIRECTORY_TYPE_STRUCT**> options_;
};

} // namespace

// ---- the filter as the host sees it

TEST_F(FbxExport, OneFormatPerWriterWithTheExportDialogsQuestionsAnswered)
{
    struct Case {
        int32_t format;
        const char* description;
    };
    // Names and extensions are compared with what the FBX layer's own registry says, so a reworded
    // writer description does not need a second edit here.
    fbx::Registry registry;
    for (const Case& c : {Case {FBX_TEST_FORMAT_BINARY, registry.writer_description(0)},
                          Case {FBX_TEST_FORMAT_ASCII, registry.writer_description(1)}}) {
        SCOPED_TRACE(c.format);
        char name[256] = "";
        flt_filter_name_get(kExport, c.format, name, 0);
        EXPECT_STREQ(name, c.description);
        char extension[256] = "";
        EXPECT_TRUE(ffr_file_format_extension_default_get_f(c.format, extension));
        // The format codes run on from the binary one, so the difference is the writer's index: 0
        // for binary and 1 for text.
        EXPECT_STREQ(extension, registry.writer_extension(c.format - FBX_TEST_FORMAT_BINARY));
        FTL_FILTER_DATA_TYPE data {};
        ASSERT_TRUE(flt_filter_data_get_f(flt_filter_format_data_hndl_get_f(kExport, c.format), &data));
        EXPECT_EQ(data.panel_template_id, 2703);
        // The width and height are hidden (selector 5 answers 0), and so is the
        // in-between-frames item (selector 7 answers 1).
        EXPECT_EQ(flt_filter_load_and_call_f(kExport, c.format, 5, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr),
                  0);
        EXPECT_EQ(flt_filter_load_and_call_f(kExport, c.format, 7, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr),
                  1);
    }
    // No third writer: its code names no format.
    EXPECT_EQ(flt_filter_format_data_hndl_get_f(kExport, FBX_TEST_FORMAT_BINARY + 2), nullptr);
}

// ---- the option panel, through the plug-in's own selectors with the panel's item
// functions standing in

namespace {

// Records what the plug-in did to one panel item. The starting values of -1 are ones no test
// expects from the plug-in, so an item it forgot is told apart from one it set to 0 or hid.
struct fake_item {
    int32_t value = -1;
    int shown = -1;  // -1 untouched, 0 hidden, 1 shown
    std::string text;
    float number = 0.0f;
    int16_t decimals = -1;
};
// Keyed by the absolute item number, that is kFirst plus the offset. Looking up an item that was
// not touched creates a fresh entry with the -1 defaults, so the expectations can index it
// directly.
std::map<int16_t, fake_item> g_items;
std::vector<std::vector<int16_t>> g_borders;
int g_calls = 0;

void fake_value_set(intptr_t, int16_t item, int32_t value) { ++g_calls; g_items[item].value = value; }
void fake_show(intptr_t, int16_t item) { ++g_calls; g_items[item].shown = 1; }
void fake_hide(intptr_t, int16_t item) { ++g_calls; g_items[item].shown = 0; }
void fake_str_set(intptr_t, int16_t item, intptr_t text)
{
    ++g_calls;
    g_items[item].text = reinterpret_cast<const char*>(text);
}
void fake_str_get(intptr_t, int16_t item, intptr_t out)
{
    ++g_calls;
    // Writes at most 255 characters and a terminator, so the caller's buffer has to hold 256.
    std::snprintf(reinterpret_cast<char*>(out), 256, "%s", g_items[item].text.c_str());
}
void fake_float_set(intptr_t, int16_t item, float value, int16_t decimals)
{
    ++g_calls;
    g_items[item].number = value;
    g_items[item].decimals = decimals;
}
uint8_t fake_float_get(intptr_t, int16_t item, intptr_t out)
{
    ++g_calls;
    char* end = nullptr;
    const std::string& text = g_items[item].text;
    const float value = std::strtof(text.c_str(), &end);
    // The whole text has to be a number: "abc" stops at its first letter and "" has nothing to
    // read, and both answer 0 without writing. "0" is readable and answers 1 here, so it is the
    // plug-in that must refuse a scale of zero.
    if (text.empty() || *end) return 0;
    *reinterpret_cast<float*>(out) = value;
    return 1;
}
intptr_t fake_border(intptr_t, int16_t id, int16_t first, int16_t last, int16_t, int16_t)
{
    ++g_calls;
    // Keeps the border's own item number and the first and last item it encloses; the last two
    // arguments do not take part in any check.
    g_borders.push_back({id, first, last});
    return 1;
}

ect_function_type fake_lookup(ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* list, const char* name,
                              ect_function_type fallback)
{
    static const std::map<std::string, ect_function_type> fakes = {
        {"pdm_item_value_set", reinterpret_cast<ect_function_type>(&fake_value_set)},
        {"pdm_item_show", reinterpret_cast<ect_function_type>(&fake_show)},
        {"pdm_item_hide", reinterpret_cast<ect_function_type>(&fake_hide)},
        {"pdm_item_str_set", reinterpret_cast<ect_function_type>(&fake_str_set)},
        {"pdm_item_str_get", reinterpret_cast<ect_function_type>(&fake_str_get)},
        {"pdm_item_float_set", reinterpret_cast<ect_function_type>(&fake_float_set)},
        {"pdm_item_float_get_f", reinterpret_cast<ect_function_type>(&fake_float_get)},
        {"pdm_item_group_border_create_f", reinterpret_cast<ect_function_type>(&fake_border)},
    };
    auto at = fakes.find(name);
    return at != fakes.end() ? at->second : exf_export_function_ptr_get_f(list, name, fallback);
}

// Loads the filter and keeps it loaded for the whole test, so that the callbacks replaced in SetUp
// and the selector calls reach the same module. The panel functions write into the globals above,
// which are emptied first.
class FbxExportPanel : public FbxExport {
protected:
    void SetUp() override
    {
        FbxExport::SetUp();
        g_items.clear();
        g_borders.clear();
        g_calls = 0;
        filter_ = flt_filter_load_f(kExport, FBX_TEST_FORMAT_BINARY);
        ASSERT_NE(filter_, nullptr);
        function_ = flt_filter_function_get_f(filter_);
        ASSERT_NE(function_, nullptr);
        call(int32_t(fourcc("CBIN")), reinterpret_cast<void*>(&fake_lookup), ect_callback_function_table);
        directory_ = options(FBX_TEST_FORMAT_BINARY, 0, 0);
    }
    void TearDown() override
    {
        call(int32_t(fourcc("CBIN")), reinterpret_cast<void*>(&exf_export_function_ptr_get_f),
             ect_callback_function_table);
        flt_filter_unload_given_hndl(filter_);
        FbxExport::TearDown();
    }
    int32_t call(int32_t selector, void* a1 = nullptr, void* a2 = nullptr, void* a3 = nullptr, void* a4 = nullptr)
    {
        // The last argument carries the format code, as one filter function serves both writers.
        // Arguments a selector does not need stay null.
        return function_(selector, a1, a2, a3, a4, nullptr, nullptr, nullptr,
                         reinterpret_cast<void*>(intptr_t(FBX_TEST_FORMAT_BINARY)));
    }
    // The panel's items start at a number other than 0 or 1, so a plug-in that forgot to add the
    // first item's number would touch items outside 40 and up, and the expectations would miss
    // them.
    static constexpr int16_t kFirst = 40;
    int32_t set_up_panel() { return call(1, directory_, reinterpret_cast<void*>(1), reinterpret_cast<void*>(intptr_t(kFirst))); }
    int32_t hit(int16_t offset)
    {
        // Selector 4 takes the item number by address, so it needs a variable that lives through
        // the call. Offset 2, for example, is passed as item 42.
        int16_t item = int16_t(kFirst + offset);
        return call(4, directory_, reinterpret_cast<void*>(1), reinterpret_cast<void*>(intptr_t(kFirst)), &item);
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** record() { return fbx_options(directory_, FBX_TEST_FORMAT_BINARY); }

    DT_DATA_HEADER_TYPE_STRUCT** filter_ = nullptr;
    flt_filter_function_type function_ = nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory_ = nullptr;
};

} // namespace

TEST_F(FbxExportPanel, AFreshPanelShowsTheDefaults)
{
    EXPECT_EQ(set_up_panel(), 1);
    struct Expect {
        int16_t offset;
        int32_t value;
    };
    // Offsets 5, 6 and 7 are the three take modes, and exactly the first is on. The values are
    // compared after one set-up call on an untouched record, so they are the plug-in's defaults
    // rather than stored choices.
    for (const Expect& e : {Expect {0, 0}, Expect {3, 1}, Expect {4, 0}, Expect {5, 1}, Expect {6, 0}, Expect {7, 0},
                            Expect {9, 0}, Expect {10, 1}, Expect {11, 1}, Expect {12, 1}, Expect {13, 1}})
        EXPECT_EQ(g_items[int16_t(kFirst + e.offset)].value, e.value) << "item +" << e.offset;
    // The field for the take's name stays hidden because the default is the first take mode; it
    // belongs to the third.
    EXPECT_EQ(g_items[kFirst + 8].shown, 0);
    EXPECT_EQ(g_items[kFirst + 9].shown, 1);
    EXPECT_EQ(g_items[kFirst + 10].shown, 1);
    EXPECT_FLOAT_EQ(g_items[kFirst + 2].number, 1.0f);
    EXPECT_EQ(g_items[kFirst + 2].decimals, 5);
    ASSERT_EQ(g_borders.size(), 1u);
    // With the first item at 40 this is border 140 around items 45 to 48: the three take modes and
    // the name field.
    EXPECT_EQ(g_borders[0], (std::vector<int16_t> {kFirst + 100, kFirst + 5, kFirst + 8}));
}

TEST_F(FbxExportPanel, HitsToggleTheirOptionsAndTheTakeNameShowsOnlyForTheNamedTake)
{
    ASSERT_EQ(set_up_panel(), 1);
    struct Toggle {
        int16_t offset;
        int32_t variable;
        // The default is the opposite value. For the row {3, 2, 0} item 43 starts as 1, the first
        // hit stores 0 in variable 2 and shows 0, and the second hit brings back 1.
        char first_value;  // after one hit, from the default
    };
    for (const Toggle& t : {Toggle {0, 0, 1}, Toggle {3, 2, 0}, Toggle {4, 18, 1}, Toggle {9, 4, 1},
                            Toggle {10, 5, 0}, Toggle {11, 19, 0}, Toggle {12, 21, 0}, Toggle {13, 20, 0}}) {
        SCOPED_TRACE(t.offset);
        EXPECT_EQ(hit(t.offset), 1);
        // The fallback 9 is neither 0 nor 1, so a variable the plug-in did not store fails the
        // comparison instead of looking like an option that is off.
        EXPECT_EQ(dtv_data_variable_char_get_f(record(), t.variable, 9), t.first_value);
        EXPECT_EQ(g_items[int16_t(kFirst + t.offset)].value, t.first_value);
        EXPECT_EQ(hit(t.offset), 1);
        EXPECT_EQ(dtv_data_variable_char_get_f(record(), t.variable, 9), char(1 - t.first_value));
    }
    // The third take mode shows the name field; the first and second hide it again.
    EXPECT_EQ(hit(7), 1);
    EXPECT_EQ(g_items[kFirst + 8].shown, 1);
    EXPECT_EQ(dtv_data_variable_long_get_f(record(), 9, -1), 2);
    EXPECT_EQ(dtv_data_variable_long_get_f(record(), 8, -1), 2);
    EXPECT_EQ(g_items[kFirst + 7].value, 1);
    EXPECT_EQ(g_items[kFirst + 5].value, 0);
    // Each round first selects the third mode again, so the name field is known to be visible
    // before the hit that has to hide it. Offsets 5 and 6 store modes 0 and 1, hence offset - 5.
    for (int16_t offset : {5, 6}) {
        EXPECT_EQ(hit(7), 1);
        EXPECT_EQ(hit(offset), 1);
        EXPECT_EQ(g_items[kFirst + 8].shown, 0) << offset;
        EXPECT_EQ(dtv_data_variable_long_get_f(record(), 9, -1), offset - 5);
    }
    // The take's name is kept as typed.
    g_items[kFirst + 8].text = "Finale";
    EXPECT_EQ(hit(8), 1);
    char name[256] = "";
    EXPECT_TRUE(dtp_data_property_name_get_f(record(), name, 10, sizeof name));
    EXPECT_STREQ(name, "Finale");
}

TEST_F(FbxExportPanel, TheScaleTakesOnlyReadableNonZeroNumbersAndOtherItemsAnswer0)
{
    ASSERT_EQ(set_up_panel(), 1);
    struct Case {
        const char* typed;
        int32_t answer;
        float kept;
    };
    // The rows run in order on one record. The three refused entries must leave the 2.5 of the
    // first row in place, and the last row shows that a good number is still accepted after
    // refusals.
    for (const Case& c : {Case {"2.5", 1, 2.5f}, Case {"0", 0, 2.5f}, Case {"abc", 0, 2.5f}, Case {"", 0, 2.5f},
                          Case {"0.01", 1, 0.01f}}) {
        SCOPED_TRACE(c.typed);
        g_items[kFirst + 2].text = c.typed;
        EXPECT_EQ(hit(2), c.answer);
        EXPECT_FLOAT_EQ(dtv_data_variable_float_get_f(record(), 16, -1.0f), c.kept);
    }
    // Items that hold no option: nothing is touched.
    for (int16_t offset : {1, 14, 100, -1}) {
        const int calls = g_calls;
        EXPECT_EQ(hit(offset), 0) << offset;
        EXPECT_EQ(g_calls, calls) << offset;
    }
    // The panel set up again shows what was stored.
    g_items.clear();
    EXPECT_EQ(set_up_panel(), 1);
    EXPECT_FLOAT_EQ(g_items[kFirst + 2].number, 0.01f);
}

// ---- one figure: names, hierarchy, offsets, keys

namespace {

// The document and figure that most tests share, with three joints picked by role: root carries
// positions, moved carries the turns set below, and still is left without keys by the helper.
struct posed_dance {
    intptr_t animation = -1;
    fig_figure_hndl figure = nullptr;
    int16_t root = 0, moved = 0, still = 0;
};

// One reference figure: a joint turned at frames 10 and 20, the root moved at 10.
posed_dance one_posed_figure(FbxExport* test, intptr_t animation)
{
    posed_dance d;
    d.animation = animation;
    d.figure = anm_animation_figure_get_by_index_f(animation, 0);
    skl_skeleton_hndl skeleton = fig_figure_get_skel(d.figure);
    d.root = skl_skeleton_root_id_get_f(skeleton);
    // The root's first child, so its rotation is tested apart from the root's, which the frame
    // functions treat separately.
    d.moved = skl_skeleton_joint_first_child_get_f(skeleton, d.root);
    // The last joint by number, which has to be another joint than the one that is turned for the
    // comparison of key times to mean anything.
    d.still = int16_t(skl_skeleton_joint_count_get_f(skeleton) - 1);
    // A turn about X alone has a result that can be stated by hand: -30 degrees on the X curve and
    // 0 on Y, since the mirror reverses turns about X.
    QUATERNION q = axis_turn(0, 30);
    fgf_frame_joint_orientation_set(d.figure, 10, d.moved, &q);
    // Combines 30 degrees about X with -0.6 radians (about -34) about Y and 0.9 radians (about 52)
    // about Z; the sines and cosines hold half angles. Three nonzero turns together expose a wrong
    // Euler order or a wrong sign that a single-axis turn would hide.
    const quat_d mixed = multiply(multiply({q.w, q.axis.x, 0, 0}, {std::cos(-0.3), 0, std::sin(-0.3), 0}),
                                  {std::cos(0.45), 0, 0, std::sin(0.45)});
    QUATERNION r {float(mixed.w), {float(mixed.x), float(mixed.y), float(mixed.z)}};
    fgf_frame_joint_orientation_set(d.figure, 20, d.moved, &r);
    // Half a metre in X and a quarter in Z. With the default scale and the mirrored Z they must
    // appear in the file as 50 and -25.
    fgf_frame_value_set_f(d.figure, 10, kChannelX, 0.5f);
    fgf_frame_value_set_f(d.figure, 10, kChannelZ, 0.25f);
    EXPECT_FALSE(em_error_occurred_f()) << fbx_export_test_error_text();
    return d;
}

// Every key of the joint's rotation curves, turned back into a rotation, is the joint's
// orientation at that frame seen through the mirror.
void expect_rotations_match(fbx::SceneNode* node, const std::string& take, fig_figure_hndl figure, int16_t joint,
                            bool root, double rate, int32_t frame_shift)
{
    // The ASSERTs in this helper leave the helper and not the calling test, so a missing curve is
    // reported once and the caller goes on with its other checks.
    ASSERT_NE(node, nullptr);
    // Asked with false, a node without curves in the take gives null, and the test can report it
    // here instead of looking at an empty set.
    const fbx::TakeCurves* curves = node->take_curves(take, false);
    ASSERT_NE(curves, nullptr) << node->name;
    const fbx::Curve* c[3] = {curves->rotation.curve("X"), curves->rotation.curve("Y"), curves->rotation.curve("Z")};
    ASSERT_TRUE(c[0] && c[1] && c[2]) << node->name;
    // The loop below reads three curves with one index, so their key counts have to agree before
    // any key is touched.
    ASSERT_EQ(c[0]->keys.size(), c[1]->keys.size());
    ASSERT_EQ(c[0]->keys.size(), c[2]->keys.size());
    for (size_t k = 0; k < c[0]->keys.size(); ++k) {
        const double seconds = fbx::ticks_to_seconds(c[0]->keys[k].time);
        // Times are rounded to the nearest frame, since the conversion from ticks is not exact.
        // The shift is the dance frame at which the take starts: a key 2/30 of a second into a
        // take that opens at frame 4 is compared with frame 6.
        const int32_t frame = int32_t(std::lround(seconds * rate)) + frame_shift;
        QUATERNION stored {};
        fgf_frame_joint_orientation_get(figure, frame, joint, &stored, root ? 1 : 0);
        const quat_d exported = from_euler_xyz(c[0]->keys[k].value, c[1]->keys[k].value, c[2]->keys[k].value);
        // Compared as rotations rather than as angles, since different Euler triples can describe
        // the same turn. A difference of 0.001 in the components is roughly a tenth of a degree.
        EXPECT_LT(rotation_distance(exported, mirrored(stored)), 1e-3)
            << node->name << " frame " << frame << " angles " << c[0]->keys[k].value << " " << c[1]->keys[k].value
            << " " << c[2]->keys[k].value;
        EXPECT_EQ(c[0]->keys[k].interpolation, fbx::Interpolation::linear);
    }
}

} // namespace

TEST_F(FbxExport, OneFigureReadsBackWithItsNamesHierarchyOffsetsAndKeys)
{
    const posed_dance d = one_posed_figure(this, dance(1));
    skl_skeleton_hndl skeleton = fig_figure_get_skel(d.figure);
    const int16_t joints = skl_skeleton_joint_count_get_f(skeleton);
    for (int32_t format : {FBX_TEST_FORMAT_BINARY, FBX_TEST_FORMAT_ASCII}) {
        SCOPED_TRACE(format);
        const std::string name = format == FBX_TEST_FORMAT_BINARY ? "one.fbx" : "one_ascii.fbx";
        ASSERT_EQ(export_to(d.animation, name, options(format, 0, 20)), 0) << fbx_export_test_error_text();
        // Looks at the bytes of the file, so a text export written by the binary writer would be
        // caught even though both read back alike.
        EXPECT_EQ(fbx::detect_file_format(root_ + "/" + name),
                  format == FBX_TEST_FORMAT_BINARY ? fbx::FileFormat::binary : fbx::FileFormat::ascii);
        read_scene file;
        ASSERT_TRUE(file.read(root_ + "/" + name));
        // One figure whose joints all have names: the nodes carry the joints' names.
        for (int16_t j = 0; j < joints; ++j) {
            fbx::SceneNode* node = file.node(joint_name(d.figure, j));
            ASSERT_NE(node, nullptr) << joint_name(d.figure, j);
            EXPECT_EQ(joint_id(node), j);
            const int16_t parent = skl_skeleton_joint_parent_get_e(skeleton, j);
            if (parent == -1) {
                // With the group option off, the root joint hangs directly below the scene's root.
                // It is the one joint without a parent to compare, hence the continue.
                EXPECT_EQ(node->parent, file.scene.root());
                continue;
            }
            EXPECT_EQ(joint_id(node->parent), parent) << node->name;
            // Offsets leave in centimetres with Z mirrored.
            COORD3 offset {};
            fig_figure_joint_offset_get(d.figure, j, &offset);
            double t[3];
            node->default_translation(t);
            EXPECT_NEAR(t[0], offset.x * 100.0, 1e-3) << node->name;
            EXPECT_NEAR(t[1], offset.y * 100.0, 1e-3) << node->name;
            EXPECT_NEAR(t[2], -offset.z * 100.0, 1e-3) << node->name;
        }
        // The figure's root carries the figure's name.
        std::string text;
        fbx::Error error;
        fbx::SceneNode* root = file.node(joint_name(d.figure, d.root));
        // The property has to exist before the next line follows the pointer, so this check is an
        // ASSERT.
        ASSERT_TRUE(root->find_property("Orvanta.Figure_Name"));
        EXPECT_TRUE(root->find_property("Orvanta.Figure_Name")->get_string(text, error));
        EXPECT_EQ(text, figure_name(d.figure));
        // One take, named after the figure.
        const std::string take = figure_name(d.figure);
        EXPECT_EQ(file.take_names(), std::vector<std::string> {take});
        // Key frames only: the turned joint at its keys, and at the start frame.
        fbx::SceneNode* moved = file.node(joint_name(d.figure, d.moved));
        // The pose sets keys at frames 10 and 20; the third time, 0, is the key the export adds at
        // the start of its range so that the curve has a value from the beginning.
        const std::vector<double> times = key_seconds(moved->take_curves(take, true)->rotation.curve("X"));
        ASSERT_EQ(times.size(), 3u);
        EXPECT_NEAR(times[0], 0.0, 1e-9);
        EXPECT_NEAR(times[1], 10.0 / 30.0, 1e-9);
        EXPECT_NEAR(times[2], 20.0 / 30.0, 1e-9);
        expect_rotations_match(moved, take, d.figure, d.moved, false, 30.0, 0);
        // The 30-degree turn about X alone: X turns the other way in the file's frame.
        EXPECT_NEAR(moved->take_curves(take, true)->rotation.curve("X")->keys[1].value, -30.0, 0.02);
        EXPECT_NEAR(moved->take_curves(take, true)->rotation.curve("Y")->keys[1].value, 0.0, 0.02);
        // Every other joint at the frames that are its keys.
        std::vector<double> still_times;
        // The expected times come from the host's own key flags for this joint, with frame 0 added
        // in any case. The test therefore holds even if the reference figure brings keys of its
        // own.
        for (int32_t f = 0; f <= 20; ++f)
            if (f == 0 || fgf_frame_joint_orientation_key_f(d.figure, f, d.still, 1)) still_times.push_back(f / 30.0);
        const std::vector<double> still =
            key_seconds(file.node(joint_name(d.figure, d.still))->take_curves(take, true)->rotation.curve("X"));
        ASSERT_EQ(still.size(), still_times.size());
        for (size_t k = 0; k < still.size(); ++k) EXPECT_NEAR(still[k], still_times[k], 1e-9);
        // The root's position at frame 10, in centimetres with Z mirrored.
        const fbx::TakeCurves* root_curves = root->take_curves(take, false);
        ASSERT_NE(root_curves, nullptr);
        for (const char* axis : {"X", "Y", "Z"}) ASSERT_NE(root_curves->translation.curve(axis), nullptr) << axis;
        // Positions are evaluated at a time rather than read from a numbered key, so the check
        // does not depend on how many keys the curves hold.
        const int64_t at_10 = fbx::seconds_to_ticks(10.0 / 30.0);
        EXPECT_NEAR(root_curves->translation.curve("X")->evaluate(at_10), 50.0, 1e-3);
        EXPECT_NEAR(root_curves->translation.curve("Z")->evaluate(at_10), -25.0, 1e-3);
        // The pose does not set the height, so the expected value is whatever the host answers for
        // frame 10, converted to centimetres.
        EXPECT_NEAR(root_curves->translation.curve("Y")->evaluate(at_10),
                    fgf_frame_value_get_f(d.figure, 10, kChannelHeight) * 100.0, 1e-3);
        expect_rotations_match(root, take, d.figure, d.root, true, 30.0, 0);
    }
}

TEST_F(FbxExport, KeysOnlyOffKeysEveryFrameAndWithoutKeysTheStartFrameIsKeyed)
{
    const posed_dance d = one_posed_figure(this, dance(1));
    skl_skeleton_hndl skeleton = fig_figure_get_skel(d.figure);
    const std::string take = figure_name(d.figure);

    DT_DATA_DIRECTORY_TYPE_STRUCT** every = options(FBX_TEST_FORMAT_BINARY, 0, 20);
    // Variable 2 is the keys-only option. Switched off, the range 0 to 20 must give 21 keys for
    // every joint, whether or not the dance has a key there.
    dtv_data_variable_char_set_f(fbx_options(every, FBX_TEST_FORMAT_BINARY), 2, 0);
    ASSERT_EQ(export_to(d.animation, "every.fbx", every), 0) << fbx_export_test_error_text();
    read_scene file;
    ASSERT_TRUE(file.read(root_ + "/every.fbx"));
    for (int16_t j = 0; j < skl_skeleton_joint_count_get_f(skeleton); ++j) {
        fbx::SceneNode* node = file.node(joint_name(d.figure, j));
        ASSERT_NE(node, nullptr);
        const std::vector<double> times = key_seconds(node->take_curves(take, true)->rotation.curve("Z"));
        ASSERT_EQ(times.size(), 21u) << node->name;
        for (size_t k = 0; k < times.size(); ++k) EXPECT_NEAR(times[k], double(k) / 30.0, 1e-9);
    }
    // Most of these keys lie between the dance's own keys, so this compares the exported curves
    // with the host's in-between orientations as well.
    expect_rotations_match(file.node(joint_name(d.figure, d.moved)), take, d.figure, d.moved, false, 30.0, 0);

    // Frames 12 to 15 hold no key: every joint is keyed once, at the start frame's time.
    ASSERT_EQ(export_to(d.animation, "quiet.fbx", options(FBX_TEST_FORMAT_BINARY, 12, 15)), 0);
    read_scene quiet;
    ASSERT_TRUE(quiet.read(root_ + "/quiet.fbx"));
    for (int16_t j : {d.root, d.moved, d.still}) {
        fbx::SceneNode* node = quiet.node(joint_name(d.figure, j));
        ASSERT_NE(node, nullptr);
        const std::vector<double> times = key_seconds(node->take_curves(take, true)->rotation.curve("Y"));
        ASSERT_EQ(times.size(), 1u) << node->name;
        EXPECT_NEAR(times[0], 12.0 / 30.0, 1e-9);
    }
    // The take spans its keys.
    ASSERT_EQ(quiet.scene.takes().size(), 1u);
    // The take starts at 0.4 seconds as well, not at the beginning of the dance.
    EXPECT_NEAR(fbx::ticks_to_seconds(quiet.scene.takes()[0].start), 12.0 / 30.0, 1e-9);
}

// ---- two figures, group nodes, takes at notes

TEST_F(FbxExport, TwoFiguresWithGroupNodesAndATakeAtEachNote)
{
    const intptr_t animation = dance(2);
    fig_figure_hndl first = anm_animation_figure_get_by_index_f(animation, 0);
    fig_figure_hndl second = anm_animation_figure_get_by_index_f(animation, 1);
    char second_name[] = "Partner";
    // A second name is needed because the group nodes are named after their figures and are told
    // apart by it below.
    fig_figure_name_set(second, second_name);
    skl_skeleton_hndl skeleton = fig_figure_get_skel(first);
    const int16_t root = skl_skeleton_root_id_get_f(skeleton);
    const int16_t moved = skl_skeleton_joint_first_child_get_f(skeleton, root);
    for (fig_figure_hndl f : {first, second}) {
        QUATERNION q = axis_turn(2, 40);
        // Both figures get the same key at frame 6, so differences between their curves come from
        // the note, which the first figure alone has.
        fgf_frame_joint_orientation_set(f, 6, moved, &q);
    }
    char note[] = "Turn";
    fgf_frame_note_set(first, 4, note, 0);

    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options(FBX_TEST_FORMAT_BINARY, 0, 9);
    DT_DATA_DIRECTORY_TYPE_STRUCT** record = fbx_options(directory, FBX_TEST_FORMAT_BINARY);
    dtv_data_variable_char_set_f(record, 18, 1);
    // Mode 1 starts a take at each note. The group-node option above is independent of it; the
    // test sets both to cover two features with one file.
    dtv_data_variable_long_set_f(record, 9, 1);
    ASSERT_EQ(export_to(animation, "two.fbx", directory), 0) << fbx_export_test_error_text();
    read_scene file;
    ASSERT_TRUE(file.read(root_ + "/two.fbx"));

    // The scene root holds one group node per figure, named after it, above its joints.
    fbx::SceneNode* top = file.scene.root();
    ASSERT_EQ(top->child_count(), 2u);
    EXPECT_EQ(top->child(0)->name, figure_name(first));
    EXPECT_EQ(top->child(1)->name, "Partner");
    // Two figures: "j_" + name + "_" + joint + "_" + figure, so that joint 1 of figure 12
    // and joint 11 of figure 2 never share a name.
    for (int figure = 0; figure < 2; ++figure)
        for (int16_t j = 0; j < skl_skeleton_joint_count_get_f(skeleton); ++j) {
            const std::string expected =
                "j_" + joint_name(first, j) + "_" + std::to_string(j) + "_" + std::to_string(figure);
            fbx::SceneNode* node = file.node(expected);
            ASSERT_NE(node, nullptr) << expected;
            EXPECT_EQ(joint_id(node), j);
            // Climbs from the joint to the node directly below the scene's root, which has to be
            // the group of the joint's own figure. The climb ends because the node was found in
            // this scene's tree.
            fbx::SceneNode* group = node;
            while (group->parent != top) group = group->parent;
            EXPECT_EQ(group, top->child(size_t(figure))) << expected;
        }
    // Take mode 1: the first figure's keys before its note go to "Orvanta", ending with a
    // key at the frame before the note; the note opens "Turn", whose first key lies at
    // the start frame's time. The second figure has no note: all its keys are "Orvanta"'s.
    const std::vector<std::string> takes = file.take_names();
    // Compared as a set, so the order of the takes in the file is left open; the count is covered
    // only as far as the names differ.
    EXPECT_EQ(std::set<std::string>(takes.begin(), takes.end()), (std::set<std::string> {"Orvanta", "Turn"}));
    const std::string first_moved = "j_" + joint_name(first, moved) + "_" + std::to_string(moved) + "_0";
    const std::string second_moved = "j_" + joint_name(first, moved) + "_" + std::to_string(moved) + "_1";
    fbx::SceneNode* node = file.node(first_moved);
    const std::vector<double> before = key_seconds(node->take_curves("Orvanta", true)->rotation.curve("X"));
    // The note stands at frame 4, so the take before it ends at frame 3. Its two keys are the
    // start frame and that closing key; the turn at frame 6 must not show up here.
    ASSERT_EQ(before.size(), 2u);
    EXPECT_NEAR(before[0], 0.0, 1e-9);
    EXPECT_NEAR(before[1], 3.0 / 30.0, 1e-9);
    const std::vector<double> after = key_seconds(node->take_curves("Turn", true)->rotation.curve("X"));
    // The note's take holds dance frames 4 and 6. Written from the start frame's time, they lie at
    // 0 and 2/30 of a second.
    ASSERT_EQ(after.size(), 2u);
    EXPECT_NEAR(after[0], 0.0, 1e-9);
    EXPECT_NEAR(after[1], 2.0 / 30.0, 1e-9);
    expect_rotations_match(node, "Orvanta", first, moved, false, 30.0, 0);
    // The shift of 4 maps the take's own time back to the dance: its first key is checked against
    // frame 4 and its second against frame 6.
    expect_rotations_match(node, "Turn", first, moved, false, 30.0, 4);
    // A turn about Z keeps its direction when Z is mirrored, so 40 degrees stays +40, unlike the X
    // turn of the single-figure test.
    EXPECT_NEAR(node->take_curves("Turn", true)->rotation.curve("Z")->keys[1].value, 40.0, 0.02);
    fbx::SceneNode* other = file.node(second_moved);
    EXPECT_EQ(other->take_curves("Turn", false), nullptr);
    EXPECT_EQ(key_seconds(other->take_curves("Orvanta", true)->rotation.curve("X")),
              (std::vector<double> {0.0, 6.0 / 30.0}));
}

// ---- channels, scale, axes, document information

TEST_F(FbxExport, ChannelsScaleAndTheMirroredZ)
{
    const posed_dance d = one_posed_figure(this, dance(1));
    const std::string take = figure_name(d.figure);
    // Taken at frame 0, since the resting position is compared with the first exported frame.
    const double height = fgf_frame_value_get_f(d.figure, 0, kChannelHeight);
    struct Case {
        const char* file;
        float scale;      // 0: the option left unset
        char y_channel;   // -1: left unset
        double factor;    // centimetres per metre in the file
    };
    for (const Case& c : {Case {"plain.fbx", 0.0f, -1, 100.0}, Case {"scaled.fbx", 2.5f, -1, 250.0},
                          Case {"flat.fbx", 0.0f, 0, 100.0}}) {
        SCOPED_TRACE(c.file);
        DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options(FBX_TEST_FORMAT_BINARY, 0, 20);
        DT_DATA_DIRECTORY_TYPE_STRUCT** record = fbx_options(directory, FBX_TEST_FORMAT_BINARY);
        // Set only when the row asks for it, so the rows with 0 also test the default. At scale
        // 2.5 a metre becomes 250 units: the root's X of 0.5 must read 125 and its Z of 0.25 must
        // read -62.5.
        if (c.scale != 0.0f) dtv_data_variable_float_set_f(record, 16, c.scale);
        if (c.y_channel >= 0) dtv_data_variable_char_set_f(record, 20, c.y_channel);
        ASSERT_EQ(export_to(d.animation, c.file, directory), 0) << fbx_export_test_error_text();
        read_scene file;
        ASSERT_TRUE(file.read(root_ + "/" + c.file));
        fbx::SceneNode* root = file.node(joint_name(d.figure, d.root));
        const fbx::TakeCurves* curves = root->take_curves(take, false);
        ASSERT_NE(curves, nullptr);
        const int64_t at_10 = fbx::seconds_to_ticks(10.0 / 30.0);
        ASSERT_NE(curves->translation.curve("X"), nullptr);
        ASSERT_NE(curves->translation.curve("Z"), nullptr);
        EXPECT_NEAR(curves->translation.curve("X")->evaluate(at_10), 0.5 * c.factor, 1e-3);
        EXPECT_NEAR(curves->translation.curve("Z")->evaluate(at_10), -0.25 * c.factor, 1e-3);
        // Variable 20 switches the height channel. With it off the Y curve has to be absent
        // altogether, not present and flat.
        EXPECT_EQ(curves->translation.curve("Y") != nullptr, c.y_channel != 0);
        // The resting place holds the first frame's position, height included.
        double t[3];
        // Without a Y curve the height would be lost if it were kept in the curves alone, so the
        // node's resting position must carry it in all three rows.
        root->default_translation(t);
        EXPECT_NEAR(t[1], height * c.factor, 1e-3);
        // Offsets scale alike.
        fbx::SceneNode* moved = file.node(joint_name(d.figure, d.moved));
        COORD3 offset {};
        fig_figure_joint_offset_get(d.figure, d.moved, &offset);
        moved->default_translation(t);
        // Joint offsets are lengths like the root's position and have to follow the same factor;
        // otherwise a scaled figure would travel further while keeping its old size.
        EXPECT_NEAR(t[1], offset.y * c.factor, 1e-3);
        EXPECT_NEAR(t[2], -offset.z * c.factor, 1e-3);
    }
}

TEST_F(FbxExport, DocumentInformationAndMetaDataAndADanceWithoutFigures)
{
    // A dance without figures is exported as a valid file with an empty scene, not refused. It
    // also leaves the document information as the main content to look at.
    const intptr_t empty = dance(0);
    ASSERT_EQ(export_to(empty, "empty.fbx", options(FBX_TEST_FORMAT_BINARY, 0, 0)), 0)
        << fbx_export_test_error_text();
    read_scene file;
    ASSERT_TRUE(file.read(root_ + "/empty.fbx"));
    EXPECT_EQ(file.scene.root()->child_count(), 0u);
    // The title is the file's name without its folder.
    EXPECT_EQ(file.scene.info.title, "empty.fbx");
    EXPECT_EQ(file.scene.info.subject, "Exported from Orvanta.");
    char filter_name[256] = "";
    flt_filter_name_get(kExport, FBX_TEST_FORMAT_BINARY, filter_name, 0);
    EXPECT_EQ(file.scene.info.author, filter_name);
    EXPECT_EQ(file.scene.info.revision, "rev. 1.0");
    const std::vector<fbx::MetaData*> meta = file.scene.meta_data();
    // Checked before the element is used; the number in its Version property is read through
    // get_integer, which would report a property of another type.
    ASSERT_EQ(meta.size(), 1u);
    EXPECT_EQ(meta[0]->name, "Orvanta");
    const fbx::Property* version = meta[0]->find_property("Version");
    ASSERT_NE(version, nullptr);
    int64_t value = 0;
    fbx::Error error;
    EXPECT_TRUE(version->get_integer(value, error));
    EXPECT_EQ(value, 4);
}

// ---- meshes, skin clusters, materials, textures

namespace {

// A picture file of one colour.
void picture_put(const std::string& path, int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue)
{
    pl::still_image image;
    image.width = width;
    image.height = height;
    // Rows follow each other without padding, four bytes a pixel. The colour sits in bytes 1 to 3,
    // which is why later checks read pixels[1] for red and pixels[2] for green.
    image.row_bytes = 4 * width;
    for (int32_t i = 0; i < width * height; ++i) image.pixels.insert(image.pixels.end(), {0, red, green, blue});
    std::string error;
    ASSERT_TRUE(pl::still_image_write(path, image, "png", error)) << error;
}

// Makes the part objects of the joint and of `more` joints below it (first children) one
// mesh that the joint deforms; the joints of the chain, the mesh joint first.
std::vector<int16_t> mesh_chain_make(skl_skeleton_hndl skeleton, int16_t joint, int more)
{
    // Each step asks for the first child of the joint added last, so the skeleton must be at least
    // `more` levels deep below the starting joint.
    std::vector<int16_t> chain {joint};
    for (int i = 0; i < more; ++i) chain.push_back(skl_skeleton_joint_first_child_get_f(skeleton, chain.back()));
    // Every other joint deforms nothing (the array would hold 0 for it otherwise).
    int16_t none = -1;
    // Every joint is reset before the chain is marked; done the other way round, the loop would
    // wipe the chain again. The 2 passed along matches the size of the int16_t value.
    for (int16_t j = 0; j < skl_skeleton_joint_count_get_f(skeleton); ++j)
        EXPECT_TRUE(skj_skeleton_joint_data_set_e(skeleton, j, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, 2, &none));
    // The chain's joints, the first one included, all name that first joint as the one whose mesh
    // they deform.
    for (int16_t j : chain)
        EXPECT_TRUE(skj_skeleton_joint_data_set_e(skeleton, j, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, 2, &joint));
    return chain;
}

// The right hip: its axis is -Y and its thigh, shank and ankle make one chain.
constexpr int16_t kRightHip = 36;

} // namespace

TEST_F(FbxExport, EveryPartObjectBecomesAMeshBoundSlabBySlabWithItsMaterial)
{
    const posed_dance d = one_posed_figure(this, dance(1));
    skl_skeleton_hndl skeleton = fig_figure_get_skel(d.figure);
    // The joint number is fixed in this file, so the test first makes sure that the joint still
    // has the expected axis; the slab bounds below are worked out for that direction.
    ASSERT_EQ(skj_joint_axis_get_f(skeleton, kRightHip), 4);
    const std::vector<int16_t> chain = mesh_chain_make(skeleton, kRightHip, 2);
    rgbms red {65535, 0, 0, 0};
    skl_skeleton_joint_color_set(skeleton, d.moved, &red);
    rgbms seen {};
    // The colour is set on the skeleton but exported for the figure. Reading it back through the
    // figure first shows that a wrong material colour would come from the export and not from the
    // set-up.
    fig_figure_joint_color_get(d.figure, d.moved, &seen);
    ASSERT_EQ(seen.red, 65535);
    ASSERT_EQ(seen.green, 0);
    ASSERT_EQ(export_to(d.animation, "meshes.fbx", options(FBX_TEST_FORMAT_BINARY, 0, 0)), 0)
        << fbx_export_test_error_text();
    read_scene file;
    ASSERT_TRUE(file.read(root_ + "/meshes.fbx"));

    int meshes = 0;
    for (int16_t j = 0; j < skl_skeleton_joint_count_get_f(skeleton); ++j) {
        fbx::SceneNode* node = file.node(joint_name(d.figure, j));
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->attribute, nullptr);
        // Joints without a part object have another kind of attribute and are passed over; the
        // static_cast below is valid only after this check.
        if (node->attribute->kind() != fbx::ObjectKind::mesh) continue;
        ++meshes;
        auto* mesh = static_cast<fbx::Mesh*>(node->attribute);
        EXPECT_GT(mesh->control_point_count(), 0u) << node->name;
        EXPECT_GT(mesh->polygon_count(), 0u) << node->name;
        ASSERT_EQ(node->materials.size(), 1u) << node->name;
        EXPECT_EQ(node->materials[0]->name, node->name + "_Material");
        // Only a joint that deforms a mesh has a skin.
        EXPECT_EQ(mesh->skins.size(), j == kRightHip ? 1u : 0u) << node->name;
    }
    // Without this the test would pass on a file that holds no mesh at all, since the loop would
    // have skipped every joint.
    EXPECT_GT(meshes, 0);
    // The hip's mesh: one slab per joint of the chain, the first reaching from the hip
    // up to +1e8 along Y (the hip's axis is -Y), the last from the ankle down to -1e8;
    // every control point in exactly one slab, with weight 1.
    fbx::SceneNode* hip = file.node(joint_name(d.figure, kRightHip));
    auto* mesh = static_cast<fbx::Mesh*>(hip->attribute);
    ASSERT_EQ(mesh->skins.size(), 1u);
    const std::vector<fbx::Cluster*>& clusters = mesh->skins[0]->clusters;
    ASSERT_EQ(clusters.size(), chain.size());
    double knee[3];
    file.node(joint_name(d.figure, chain[1]))->default_translation(knee);
    // Heights are relative to the hip, whose own place is 0. The first slab takes what lies above
    // it, the second reaches down to the next joint's offset, and the third takes everything
    // below. With a next joint at -40, a point at -10 would go to the second slab and one at -55
    // to the third.
    const double bounds[3][2] = {{0.0, 1e8}, {knee[1], 0.0}, {-1e8, knee[1]}};
    // One counter per control point. It must end at 1 everywhere: 0 would be a point no joint
    // moves, and 2 a point pulled twice.
    std::vector<int> owners(mesh->control_point_count(), 0);
    for (size_t c = 0; c < clusters.size(); ++c) {
        EXPECT_EQ(clusters[c]->link, file.node(joint_name(d.figure, chain[c]))) << c;
        EXPECT_EQ(clusters[c]->link_mode, fbx::LinkMode::total_one);
        for (size_t i = 0; i < clusters[c]->indices.size(); ++i) {
            const size_t point = size_t(clusters[c]->indices[i]);
            // The at call throws on an index outside the mesh, so a bad index in a cluster ends
            // the test instead of writing past the vector.
            ++owners.at(point);
            EXPECT_DOUBLE_EQ(clusters[c]->weights[i], 1.0);
            const double y = mesh->control_points[point * 3 + 1];
            // The lower bound is excluded and the upper one included, so a point lying exactly on
            // a border belongs to one slab: y = 0 goes to the second and not the first.
            EXPECT_GT(y, bounds[c][0]) << "slab " << c;
            EXPECT_LE(y, bounds[c][1]) << "slab " << c;
        }
    }
    for (size_t i = 0; i < owners.size(); ++i) EXPECT_EQ(owners[i], 1) << "point " << i;
    // The bounds above assume that the next joint hangs below the hip; a positive value would turn
    // the second slab inside out.
    EXPECT_LT(knee[1], 0.0);
    // The joint's colour as the material's diffuse colour.
    fbx::SceneNode* moved = file.node(joint_name(d.figure, d.moved));
    ASSERT_EQ(moved->materials.size(), 1u);
    // Filled with -1, which is no colour value, so a property that was not written cannot pass as
    // black. The host's 65535 must come out as 1.0.
    double colour[3] = {-1, -1, -1};
    moved->materials[0]->vector("DiffuseColor", colour, -1);
    EXPECT_DOUBLE_EQ(colour[0], 1.0);
    EXPECT_DOUBLE_EQ(colour[1], 0.0);
    EXPECT_DOUBLE_EQ(colour[2], 0.0);
}

TEST_F(FbxExport, TextureImagesAreWrittenByEachExportUnderNamesOfTheirOwn)
{
    const posed_dance d = one_posed_figure(this, dance(1));
    fs::create_directories(root_ + "/a");
    fs::create_directories(root_ + "/b");
    // Same file name in two folders, but different size and colour. The sizes identify the images
    // later: 3 by 5 has to grow to 4 by 8, while 2 by 2 is already a power of 2 on both sides.
    picture_put(root_ + "/a/paint.png", 3, 5, 255, 0, 0);
    picture_put(root_ + "/b/paint.png", 2, 2, 0, 0, 255);
    FM_FILE_IDENTIFIER_TYPE red_file {}, blue_file {};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&red_file, (root_ + "/a/paint.png").c_str()));
    ASSERT_TRUE(fm_file_identifier_from_path_f(&blue_file, (root_ + "/b/paint.png").c_str()));
    ASSERT_NE(jot_joint_texture_set_from_file_f(d.figure, d.moved, &red_file), nullptr) << fbx_export_test_error_text();
    ASSERT_NE(jot_joint_texture_set_from_file_f(d.figure, d.root, &blue_file), nullptr) << fbx_export_test_error_text();
    // The export gets a folder of its own, so the images it writes can be told from the source
    // pictures.
    fs::create_directories(root_ + "/out");
    ASSERT_EQ(fbx_export_test_export(int32_t(d.animation), root_ + "/out/textured.fbx",
                                     options(FBX_TEST_FORMAT_BINARY, 0, 0)),
              0)
        << fbx_export_test_error_text();
    read_scene file;
    ASSERT_TRUE(file.read(root_ + "/out/textured.fbx"));
    // Two different images of one name: each its own file, sides grown to powers of 2.
    std::map<std::string, std::pair<int32_t, int32_t>> sizes;
    std::map<std::string, int> reds;
    for (fbx::SceneNode* node : {file.node(joint_name(d.figure, d.moved)), file.node(joint_name(d.figure, d.root))}) {
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->materials.size(), 1u) << node->name;
        ASSERT_EQ(node->materials[0]->textures.size(), 1u) << node->name;
        const std::string path = node->materials[0]->textures[0]->file_name;
        // The file refers to the image beside the export and not to the picture it was made from.
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(root_ + "/out")) << path;
        pl::still_image image;
        std::string error;
        ASSERT_TRUE(pl::still_image_read(path, image, error)) << path << ": " << error;
        sizes[fs::path(path).filename().string()] = {image.width, image.height};
        reds[fs::path(path).filename().string()] = image.pixels[1];
        auto* mesh = static_cast<fbx::Mesh*>(node->attribute);
        ASSERT_NE(mesh->layer(0), nullptr);
        // A texture needs coordinates on the mesh to be placed, so a layer with UVs must come
        // along with it.
        EXPECT_NE(mesh->layer(0)->uvs, nullptr) << node->name;
    }
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes.count("paint.jpg"), 1u);
    // Which joint is written first is left open. The test finds out from the size which image got
    // the plain name and expects the other one under paint_2.jpg.
    const bool red_first = sizes["paint.jpg"] == std::make_pair(4, 8);
    EXPECT_EQ(sizes[red_first ? "paint_2.jpg" : "paint.jpg"], std::make_pair(2, 2));
    // The images are JPEG files, which do not keep colours exactly, hence a threshold instead of
    // 255.
    EXPECT_GT(reds[red_first ? "paint.jpg" : "paint_2.jpg"], 200);

    // A second export writes its own images again: a changed picture is not left stale.
    picture_put(root_ + "/a/paint.png", 3, 5, 0, 255, 0);
    // The texture is set again so that the figure takes up the changed picture. Name and size are
    // the same as before, so a leftover image of the first export could be recognised only by its
    // red colour.
    ASSERT_NE(jot_joint_texture_set_from_file_f(d.figure, d.moved, &red_file), nullptr);
    ASSERT_EQ(fbx_export_test_export(int32_t(d.animation), root_ + "/out/textured.fbx",
                                     options(FBX_TEST_FORMAT_BINARY, 0, 0)),
              0);
    read_scene again;
    ASSERT_TRUE(again.read(root_ + "/out/textured.fbx"));
    const std::string path =
        again.node(joint_name(d.figure, d.moved))->materials[0]->textures[0]->file_name;
    pl::still_image image;
    std::string error;
    ASSERT_TRUE(pl::still_image_read(path, image, error)) << error;
    EXPECT_LT(image.pixels[1], 60);
    EXPECT_GT(image.pixels[2], 200);
}

// ---- merge and refusals

TEST_F(FbxExport, AMergeKeepsTheFilesObjectsAndAddsOurs)
{
    const posed_dance d = one_posed_figure(this, dance(1));
    // The file merged into: a prop with a take of its own, written by another program
    // when assimp is here, else by our layer.
    const std::string path = root_ + "/stage.fbx";
    std::set<std::string> theirs;
    if (have_assimp()) {
        // Four points and two triangles: enough for a file with a mesh that the merge has to carry
        // over.
        fbx_file_put(root_ + "/prop.obj", "o Prop\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 1 3 4\n");
        const std::string log = run("assimp export '" + root_ + "/prop.obj' '" + path + "' -ffbx");
        ASSERT_NE(fbx::detect_file_format(path), fbx::FileFormat::unknown) << log;
    } else {
        fbx::Scene prop;
        fbx::SceneNode* node = prop.create_node("Prop");
        node->attribute = prop.create_null_attribute("");
        prop.root()->add_child(node);
        fbx::Document document;
        // The scene is turned into a document and written as bytes here, without the exporter
        // class, so the file stands ready on disk before the export under test runs.
        fbx::scene_to_document(prop, document);
        fbx_file_put(path, fbx::write_binary(document));
    }
    read_scene before;
    ASSERT_TRUE(before.read(path));
    // The root is left out, as it is not one of the objects that the merge has to preserve by
    // name.
    for (fbx::SceneNode* node : before.scene.nodes())
        if (node != before.scene.root()) theirs.insert(node->name);
    ASSERT_TRUE(theirs.count("Prop"));
    // Counted before the merge, because the file may bring takes of its own depending on which
    // program wrote it.
    const size_t their_takes = before.scene.takes().size();

    DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options(FBX_TEST_FORMAT_BINARY, 0, 20);
    // Variable 3 asks for a merge. The export then goes to the path of the existing file, which is
    // both read and replaced.
    dtv_data_variable_char_set_f(fbx_options(directory, FBX_TEST_FORMAT_BINARY), 3, 1);
    ASSERT_EQ(fbx_export_test_export(int32_t(d.animation), path, directory), 0) << fbx_export_test_error_text();
    read_scene after;
    ASSERT_TRUE(after.read(path));
    for (const std::string& name : theirs) EXPECT_NE(after.node(name), nullptr) << name;
    for (int16_t j = 0; j < skl_skeleton_joint_count_get_f(fig_figure_get_skel(d.figure)); ++j)
        EXPECT_NE(after.node(joint_name(d.figure, j)), nullptr) << joint_name(d.figure, j);
    EXPECT_EQ(after.scene.takes().size(), their_takes + 1);
    expect_rotations_match(after.node(joint_name(d.figure, d.moved)), figure_name(d.figure), d.figure, d.moved,
                           false, 30.0, 0);
    if (have_assimp()) {
        const std::string info = run("assimp info '" + path + "'");
        EXPECT_NE(info.find("Prop"), std::string::npos) << info;
        EXPECT_NE(info.find(joint_name(d.figure, d.moved)), std::string::npos) << info;
    }
    if (have_fbx2gltf()) {
        const std::string log = run("'" + fbx2gltf_path() + "' -i '" + path + "' -o '" + root_ + "/merged'");
        // The converter puts its result into a folder named after the output path with _out added,
        // so the output "merged" is found as merged_out/merged.gltf.
        std::ifstream in(root_ + "/merged_out/merged.gltf");
        ASSERT_TRUE(in.good()) << log;
        const nlohmann::json gltf = nlohmann::json::parse(in, nullptr, false);
        std::set<std::string> names;
        // Nodes in glTF may have no name, so a default is given instead of asking for the key
        // directly.
        for (const auto& node : gltf["nodes"]) names.insert(node.value("name", ""));
        EXPECT_TRUE(names.count("Prop"));
        EXPECT_TRUE(names.count(joint_name(d.figure, d.moved)));
    }
}

TEST_F(FbxExport, AFileThatCannotBeMergedOrSavedIsRefusedWithAnError)
{
    const posed_dance d = one_posed_figure(this, dance(1));
    struct Case {
        const char* what;
        bool merge;
        std::string bytes;  // the destination's bytes before; empty: a folder stands there
    };
    int index = 0;
    for (const Case& c : {Case {"unreadable merge", true, "this is no FBX file, just text\n"},
                          Case {"truncated merge", true, std::string("Kaydara FBX Binary  \0\x1a\0", 23) + "\xe8\x1c"},
                          Case {"a folder in the way", false, ""}, Case {"a folder in the way, merging", true, ""}}) {
        SCOPED_TRACE(c.what);
        // Each case must post its own error; one left from the case before would satisfy the
        // checks below.
        em_error_reset();
        const std::string path = root_ + "/refused_" + std::to_string(index++) + ".fbx";
        fs::remove_all(path);
        // Empty bytes stand for a folder at the destination, which cannot be replaced by a file.
        // The other rows put a file there that is no FBX at all or one whose header stops partway.
        if (c.bytes.empty())
            fs::create_directories(path);
        else
            fbx_file_put(path, c.bytes);
        DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options(FBX_TEST_FORMAT_BINARY, 0, 20);
        if (c.merge) dtv_data_variable_char_set_f(fbx_options(directory, FBX_TEST_FORMAT_BINARY), 3, 1);
        EXPECT_EQ(fbx_export_test_export(int32_t(d.animation), path, directory), 4);
        EXPECT_TRUE(em_error_occurred_f());
        EXPECT_NE(fbx_export_test_error_text(), "");
        // A refusal must leave the destination as it was. For the merge rows this means that the
        // file may not be truncated or rewritten before its old content has been read
        // successfully.
        if (c.bytes.empty())
            EXPECT_TRUE(fs::is_directory(path));
        else
            EXPECT_EQ(fbx_file_bytes(path), c.bytes);
        fs::remove_all(path);
    }
}

// ---- the independent readers

TEST_F(FbxExport, AssimpReadsEveryJointAndEveryKeyOfBothWriters)
{
    if (!have_assimp()) GTEST_SKIP() << "assimp is not installed (assimp-utils); run tools/install-deps";
    const posed_dance d = one_posed_figure(this, dance(1));
    skl_skeleton_hndl skeleton = fig_figure_get_skel(d.figure);
    const int16_t joints = skl_skeleton_joint_count_get_f(skeleton);
    for (int32_t format : {FBX_TEST_FORMAT_BINARY, FBX_TEST_FORMAT_ASCII}) {
        SCOPED_TRACE(format);
        // The low byte of the format code goes into the name, so the two formats do not overwrite
        // each other's files and dumps.
        const std::string path = root_ + "/assimp_" + std::to_string(format & 0xff) + ".fbx";
        DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options(format, 0, 20);
        // Keys at every frame, so that the number of rotation keys is known in advance: 21 for
        // frames 0 to 20.
        dtv_data_variable_char_set_f(fbx_options(directory, format), 2, 0);
        ASSERT_EQ(fbx_export_test_export(int32_t(d.animation), path, directory), 0) << fbx_export_test_error_text();
        const std::string info = run("assimp info '" + path + "'");
        ASSERT_NE(info.find("Node hierarchy:"), std::string::npos) << info;
        for (int16_t j = 0; j < joints; ++j)
            EXPECT_NE(info.find(joint_name(d.figure, j)), std::string::npos) << joint_name(d.figure, j);
        std::string log;
        const nlohmann::json dump = assimp_json(path, log);
        ASSERT_FALSE(dump.is_discarded()) << log;
        ASSERT_EQ(dump["animations"].size(), 1u);
        const nlohmann::json& animation = dump["animations"][0];
        // Frames 0 to 20 at 30 a second.
        ASSERT_GT(animation["tickspersecond"].get<double>(), 0.0);
        // The 21 keys span 20 intervals, so the take lasts 20/30 of a second and not 21/30.
        EXPECT_NEAR(animation["duration"].get<double>() / animation["tickspersecond"].get<double>(), 20.0 / 30.0, 1e-3);
        std::set<std::string> animated;
        for (const auto& channel : animation["channels"]) {
            const std::string name = channel["name"];
            animated.insert(name);
            if (name == joint_name(d.figure, d.moved)) {
                EXPECT_EQ(channel["rotationkeys"].size(), 21u) << name;
            }
        }
        // Compared through the set because channels are listed by name in an order of the reader's
        // choosing; a joint without a channel would stand still there.
        for (int16_t j = 0; j < joints; ++j) EXPECT_TRUE(animated.count(joint_name(d.figure, j))) << joint_name(d.figure, j);
    }
}

TEST_F(FbxExport, Fbx2gltfSeesTheSkeletonSkinAndTheTurnsOfEveryTake)
{
    if (!have_fbx2gltf())
        GTEST_SKIP() << "fbx2gltf is not installed at " << fbx2gltf_path() << "; run tools/install-deps";
    const posed_dance d = one_posed_figure(this, dance(1));
    skl_skeleton_hndl skeleton = fig_figure_get_skel(d.figure);
    const int16_t joints = skl_skeleton_joint_count_get_f(skeleton);
    // Gives the figure a mesh that several joints deform; without such a skin the converter would
    // have no skin to report.
    const std::vector<int16_t> chain = mesh_chain_make(skeleton, kRightHip, 2);
    for (int32_t format : {FBX_TEST_FORMAT_BINARY, FBX_TEST_FORMAT_ASCII}) {
        SCOPED_TRACE(format);
        const std::string stem = "gltf_" + std::to_string(format & 0xff);
        const std::string path = root_ + "/" + stem + ".fbx";
        ASSERT_EQ(fbx_export_test_export(int32_t(d.animation), path, options(format, 0, 20)), 0)
            << fbx_export_test_error_text();
        const std::string log = run("'" + fbx2gltf_path() + "' -i '" + path + "' -o '" + root_ + "/" + stem + "'");
        std::ifstream in(root_ + "/" + stem + "_out/" + stem + ".gltf");
        ASSERT_TRUE(in.good()) << log;
        const nlohmann::json gltf = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(gltf.is_discarded());
        // Kept as a vector in file order: glTF refers to nodes by their index, so names.at turns
        // the joint and target numbers below into names.
        std::vector<std::string> names;
        for (const auto& node : gltf["nodes"]) names.push_back(node.value("name", ""));
        for (int16_t j = 0; j < joints; ++j)
            EXPECT_NE(std::find(names.begin(), names.end(), joint_name(d.figure, j)), names.end())
                << joint_name(d.figure, j);
        ASSERT_TRUE(gltf.contains("skins")) << log;
        std::set<std::string> skinned;
        for (const auto& skin : gltf["skins"])
            for (const auto& joint : skin["joints"]) skinned.insert(names.at(joint.get<size_t>()));
        for (int16_t j : chain) EXPECT_TRUE(skinned.count(joint_name(d.figure, j))) << joint_name(d.figure, j);
        ASSERT_EQ(gltf["animations"].size(), 1u);
        EXPECT_EQ(gltf["animations"][0]["name"], figure_name(d.figure));
        // The turned joint's samples, which the converter takes anew at its own rate,
        // are our rotations (seen through the mirror) at our key times.
        const std::string bin_path = root_ + "/" + stem + "_out/" + gltf["buffers"][0]["uri"].get<std::string>();
        const std::string bin = fbx_file_bytes(bin_path);
        // Copies an accessor's numbers out of the binary buffer. The byte position is the view's
        // offset plus the accessor's own, each 0 when left out. It expects packed 32-bit floats: a
        // VEC4 accessor with 21 entries gives 84 values, and a scalar one gives 21.
        auto floats = [&](size_t accessor_index) {
            const auto& accessor = gltf["accessors"][accessor_index];
            const auto& view = gltf["bufferViews"][accessor["bufferView"].get<size_t>()];
            const size_t offset = view.value("byteOffset", size_t(0)) + accessor.value("byteOffset", size_t(0));
            const size_t count = accessor["count"].get<size_t>() * (accessor["type"] == "VEC4" ? 4 : 1);
            std::vector<float> values(count);
            std::memcpy(values.data(), bin.data() + offset, count * sizeof(float));
            return values;
        };
        // Set once the turned joint's rotation channel has been compared, so the test cannot pass
        // because that channel was not found.
        bool checked = false;
        const auto& animation = gltf["animations"][0];
        for (const auto& channel : animation["channels"]) {
            if (names.at(channel["target"]["node"].get<size_t>()) != joint_name(d.figure, d.moved) ||
                channel["target"]["path"] != "rotation")
                continue;
            const auto& sampler = animation["samplers"][channel["sampler"].get<size_t>()];
            const std::vector<float> times = floats(sampler["input"].get<size_t>());
            const std::vector<float> values = floats(sampler["output"].get<size_t>());
            for (int32_t frame : {0, 10, 20}) {
                // Looks for the sample that lies at the frame's time. The search stops at the last
                // sample if none fits, and the ASSERT below then reports it.
                size_t k = 0;
                while (k + 1 < times.size() && std::fabs(times[k] - frame / 30.0) > 1e-3) ++k;
                ASSERT_NEAR(times[k], frame / 30.0, 1e-3) << frame;
                QUATERNION stored {};
                fgf_frame_joint_orientation_get(d.figure, frame, d.moved, &stored, 0);
                // glTF stores a quaternion as x, y, z, w, while quat_d starts with w, hence the 3
                // before 0, 1 and 2.
                const quat_d sampled {values[4 * k + 3], values[4 * k + 0], values[4 * k + 1], values[4 * k + 2]};
                EXPECT_LT(rotation_distance(sampled, mirrored(stored)), 1e-3) << "frame " << frame;
            }
            checked = true;
        }
        EXPECT_TRUE(checked) << log;
    }
}

// ---- a figure's skin: an FBX figure with a skinned mesh, imported and exported again

namespace {

class FbxExportImport : public FbxExport {
protected:
    void SetUp() override
    {
        // Repeats the base class's start instead of calling it, since the host is started with a
        // second argument that the base does not pass. TearDown is inherited and stops the host as
        // usual.
        root_ = tv_test_temp_dir();
        ASSERT_TRUE(fbx_export_test_host_start(root_, true)) << fbx_export_test_error_text();
    }
};

// The order counts: the heights and the bindings below use the same index, and the export is
// expected to list its clusters in this order too.
const char* const kSkinJoints[] = {"Hips", "Spine", "Head"};
// The mesh's points (centimetres) and, per joint, the points it binds: point 2 is bound
// to two joints.
const double kSkinPoints[] = {-10, 95, 0, 10, 95, 0, -10, 125, 0, 10, 125, 0, -5, 150, 0, 5, 150, 0};
// Points 0 and 1 belong to Hips alone, 3 to Spine and 4 and 5 to Head. Sharing point 2 tests how
// weights are divided between two joints.
const std::vector<int32_t> kSkinBinds[] = {{0, 1, 2}, {2, 3}, {4, 5}};

// Hips at 1 m, Spine 20 cm and Head 30 cm above; the mesh "Body" beside them under the
// root, skinned to the three.
std::string skinned_figure_file(const std::string& path)
{
    fbx::Scene scene;
    fbx::SceneNode* parent = scene.root();
    // Each height is relative to the joint's parent, which the loop moves down the chain. The
    // places in the scene therefore come to 100, 120 and 150, the values the bind places are
    // checked against later.
    const double heights[] = {100, 20, 30};
    std::vector<fbx::SceneNode*> joints;
    for (int i = 0; i < 3; ++i) {
        fbx::SceneNode* n = scene.create_node(kSkinJoints[i]);
        n->attribute = scene.create_skeleton("");
        n->set_default_translation(0, heights[i], 0);
        parent->add_child(n);
        joints.push_back(n);
        parent = n;
    }
    fbx::SceneNode* body = scene.create_node("Body");
    fbx::Mesh* mesh = scene.create_mesh("Body");
    mesh->control_points.assign(std::begin(kSkinPoints), std::end(kSkinPoints));
    // The corners go round each rectangle, 0, 1, 3, 2, because points 2 and 3 are stored left to
    // right like 0 and 1; counting straight through would cross the quad over itself.
    for (const std::vector<int32_t>& face : {std::vector<int32_t> {0, 1, 3, 2}, std::vector<int32_t> {2, 3, 5, 4}}) {
        mesh->begin_polygon();
        for (int32_t c : face) mesh->add_polygon_vertex(c);
    }
    body->attribute = mesh;
    scene.root()->add_child(body);
    fbx::Skin* skin = scene.create_skin("");
    for (int i = 0; i < 3; ++i) {
        fbx::Cluster* cluster = scene.create_cluster("");
        cluster->link = joints[size_t(i)];
        // Every binding has weight 1, so the shared point 2 starts with a sum of 2. The file that
        // goes out again must have brought it to 1.
        for (int32_t point : kSkinBinds[i]) cluster->add_control_point(point, 1.0);
        skin->clusters.push_back(cluster);
    }
    mesh->skins.push_back(skin);
    fbx::Exporter exporter;
    // Writer 1 is the text writer, so the tests import this file with the ASCII format code.
    exporter.set_file_format(1);
    EXPECT_TRUE(exporter.initialize(path) && exporter.export_scene(scene, nullptr)) << exporter.last_error().text;
    return path;
}

// The joint links of a skeleton's first skin mesh: joint name → control points.
std::map<std::string, std::vector<int32_t>> skin_links(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    std::map<std::string, std::vector<int32_t>> links;
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = skg_skeleton_geometry_get_by_index_f(skeleton, 0);
    // A skeleton without a skin mesh gives an empty map, which then fails the comparison with the
    // expected links.
    if (!mesh) return links;
    for (int32_t g = 0; g < gmt_geometry_joint_link_count_get_f(mesh); ++g) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** group = gmt_geometry_joint_link_group_get_by_index_f(mesh, g);
        auto** array = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(gmt_geometry_joint_link_index_array_get_f(group));
        // A negative count would turn into a huge size when converted, so it is raised to 0 first.
        std::vector<int32_t> indices(size_t(std::max(0, dt_data_element_count_get_f(array))));
        const int32_t n = int32_t(indices.size());
        if (n > 0) EXPECT_TRUE(dt_data_elements_get_f(array, indices.data(), 0, n, n * int32_t(sizeof(int32_t))));
        char name[256] = "";
        skl_skeleton_joint_name_get(skeleton, gmt_geometry_joint_link_group_joint_id_get_f(group), name);
        links[name] = indices;
    }
    return links;
}

} // namespace

// The skin goes out as a mesh under the root bound to the joints' nodes by one cluster
// a joint, with weights that come to one at every point and a bind pose; our import
// reads the same skin back, and both independent readers see the bones.
TEST_F(FbxExportImport, AnImportedSkinGoesOutWithItsClustersAndBindPose)
{
    int32_t document = -1;
    ASSERT_EQ(fbx_export_test_import(skinned_figure_file(root_ + "/skinned.fbx"), FBX_TEST_FORMAT_ASCII, &document), 0)
        << fbx_export_test_error_text();
    ASSERT_GE(document, 0);
    // Describes the skin before any export. It is checked against the source tables first, so that
    // a later difference can be blamed on the way out or back and not on the first import.
    const std::map<std::string, std::vector<int32_t>> sent =
        skin_links(fig_figure_get_skel(anm_animation_figure_get_by_index_f(document, 0)));
    ASSERT_EQ(sent, (std::map<std::string, std::vector<int32_t>> {
                        {"Head", kSkinBinds[2]}, {"Hips", kSkinBinds[0]}, {"Spine", kSkinBinds[1]}}));
    std::string missing;  // independent readers that are not installed
    for (int32_t format : {FBX_TEST_FORMAT_BINARY, FBX_TEST_FORMAT_ASCII}) {
        SCOPED_TRACE(format);
        const std::string stem = "skin_" + std::to_string(format & 0xff);
        const std::string path = root_ + "/" + stem + ".fbx";
        ASSERT_EQ(fbx_export_test_export(document, path, options(format, 0, 10)), 0) << fbx_export_test_error_text();

        // In the file: the mesh, its clusters and weights, each joint's bind place.
        fbx::Importer importer;
        fbx::Scene scene;
        ASSERT_TRUE(importer.initialize(path) && importer.import_scene(scene, nullptr)) << importer.last_error().text;
        const fbx::Mesh* mesh = nullptr;
        // Searches the root's direct children only, so a Body that was placed below a joint would
        // not be found.
        for (const fbx::SceneNode* n : scene.root()->children)
            if (n->name == "Body" && n->attribute && n->attribute->kind() == fbx::ObjectKind::mesh)
                mesh = static_cast<const fbx::Mesh*>(n->attribute);
        ASSERT_TRUE(mesh);
        ASSERT_EQ(mesh->control_point_count(), 6u);
        // Six points with three coordinates each. They must come back in their old order and
        // place, in centimetres, or the indices in the clusters would no longer fit.
        for (size_t i = 0; i < 18; ++i) EXPECT_NEAR(mesh->control_points[i], kSkinPoints[i], 1e-3) << i;
        EXPECT_EQ(mesh->polygon_count(), 2u);
        ASSERT_EQ(mesh->skins.size(), 1u);
        ASSERT_EQ(mesh->skins[0]->clusters.size(), 3u);
        std::map<int32_t, double> weight_sums;
        // The sums along the chain: 100, 100 + 20 and 120 + 30.
        const double bind_heights[] = {100, 120, 150};
        for (int i = 0; i < 3; ++i) {
            const fbx::Cluster* cluster = mesh->skins[0]->clusters[size_t(i)];
            ASSERT_TRUE(cluster->link);
            EXPECT_EQ(cluster->link->name, kSkinJoints[i]);
            EXPECT_EQ(cluster->indices, kSkinBinds[i]);
            for (size_t k = 0; k < cluster->indices.size(); ++k) weight_sums[cluster->indices[k]] += cluster->weights[k];
            // Element 13 of the 4 by 4 matrix is the Y part of its translation, so this is the
            // height at which the joint was bound.
            EXPECT_NEAR(cluster->transform_link[13], bind_heights[i], 1e-3) << kSkinJoints[i];
        }
        // The point bound to Hips and Spine is the interesting one: its two weights are added here
        // and must come to 1 together.
        for (const auto& [point, sum] : weight_sums) EXPECT_NEAR(sum, 1.0, 1e-9) << point;
        // The pose is looked for in the raw tree of the file, below the scene classes used so far,
        // by its node and type name.
        fbx::Document tree;
        fbx::Error error;
        ASSERT_TRUE(fbx::read_document_file(path, tree, error));
        const fbx::Node* pose = nullptr;
        // The number of values is checked before the third one is read, as a node named Pose need
        // not have that many.
        for (const fbx::Node& r : tree.child("Objects")->children)
            if (r.name == "Pose" && r.values.size() > 2 && r.values[2].bytes == "BindPose") pose = &r;
        ASSERT_TRUE(pose);
        size_t posed = 0;
        for (const fbx::Node& c : pose->children) posed += c.name == "PoseNode";
        // Three joints and the mesh node itself.
        EXPECT_EQ(posed, 4u);

        // Through our import again.
        int32_t again = -1;
        ASSERT_EQ(fbx_export_test_import(path, format, &again), 0) << fbx_export_test_error_text();
        ASSERT_GE(again, 0);
        // Compared with the links of the first import, so the round trip may not lose a binding,
        // move one to another joint or split the shared point.
        EXPECT_EQ(skin_links(fig_figure_get_skel(anm_animation_figure_get_by_index_f(again, 0))), sent);

        // assimp: the mesh's bones and their weights.
        if (have_assimp()) {
            std::string log;
            const nlohmann::json dump = assimp_json(path, log);
            ASSERT_FALSE(dump.is_discarded()) << log;
            // assimp gives each face its own corners: the skin's bones by name, and every
            // corner's weights coming to one.
            std::set<std::string> bones;
            std::map<size_t, double> sums;
            size_t corners = 0;
            for (const auto& m : dump["meshes"]) {
                if (m.value("name", "") != "Body" || !m.contains("bones")) continue;
                corners = m["vertices"].size() / 3;
                for (const auto& bone : m["bones"]) {
                    bones.insert(bone["name"].get<std::string>());
                    for (const auto& w : bone["weights"]) sums[w[0].get<size_t>()] += w[1].get<double>();
                }
            }
            EXPECT_EQ(bones, (std::set<std::string> {"Head", "Hips", "Spine"})) << log;
            EXPECT_GT(corners, 0u);
            // The map has an entry for each corner that received a weight, so equal sizes mean
            // that no corner was left unbound.
            EXPECT_EQ(sums.size(), corners);
            for (const auto& [corner, sum] : sums) EXPECT_NEAR(sum, 1.0, 1e-5) << corner;
        } else {
            missing += "assimp (assimp-utils) ";
        }
        // fbx2gltf: a skin over the three joints.
        if (have_fbx2gltf()) {
            const std::string log = run("'" + fbx2gltf_path() + "' -i '" + path + "' -o '" + root_ + "/" + stem + "'");
            std::ifstream in(root_ + "/" + stem + "_out/" + stem + ".gltf");
            ASSERT_TRUE(in.good()) << log;
            const nlohmann::json gltf = nlohmann::json::parse(in, nullptr, false);
            ASSERT_FALSE(gltf.is_discarded());
            ASSERT_TRUE(gltf.contains("skins")) << log;
            std::set<std::string> skinned;
            for (const auto& skin : gltf["skins"])
                for (const auto& joint : skin["joints"]) skinned.insert(gltf["nodes"][joint.get<size_t>()].value("name", ""));
            for (const char* joint : kSkinJoints) EXPECT_TRUE(skinned.count(joint)) << joint;
        } else {
            missing += "fbx2gltf (at " + fbx2gltf_path() + ") ";
        }
    }
    // The skip comes after the loop, so a program that is not installed leaves out just its own
    // part; the checks on the file and on our import have run by then.
    if (!missing.empty()) GTEST_SKIP() << "not installed, run tools/install-deps: " << missing;
}

// With media embedded (the export's default) the file holds each texture's picture
// file whole, and our import reads the picture from the file when it is not beside it;
// without, nothing is embedded.
TEST_F(FbxExportImport, EmbeddedPicturesTravelInsideTheFile)
{
    int32_t document = -1;
    ASSERT_EQ(fbx_export_test_import(skinned_figure_file(root_ + "/figure.fbx"), FBX_TEST_FORMAT_ASCII, &document), 0)
        << fbx_export_test_error_text();
    fig_figure_hndl figure = anm_animation_figure_get_by_index_f(document, 0);
    // Four by four, a power of 2 on both sides, so the picture has no need to grow.
    picture_put(root_ + "/red.png", 4, 4, 255, 0, 0);
    FM_FILE_IDENTIFIER_TYPE red {};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&red, (root_ + "/red.png").c_str()));
    ASSERT_NE(jot_joint_texture_set_from_file_f(figure, 0, &red), nullptr) << fbx_export_test_error_text();
    const struct {
        int32_t format;
        bool embed;
    } cases[] = {{FBX_TEST_FORMAT_BINARY, true}, {FBX_TEST_FORMAT_ASCII, true}, {FBX_TEST_FORMAT_BINARY, false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.format & 0xff) + (c.embed ? " embedded" : " not embedded"));
        // A folder per case, so that the count of images beside the file does not include those of
        // another case.
        const std::string folder = root_ + "/out" + std::to_string(n++);
        fs::create_directories(folder);
        DT_DATA_DIRECTORY_TYPE_STRUCT** directory = options(c.format, 0, 0);
        dtv_data_variable_char_set_f(fbx_options(directory, c.format), 5, c.embed ? 1 : 0);
        const std::string path = folder + "/textured.fbx";
        ASSERT_EQ(fbx_export_test_export(document, path, directory), 0) << fbx_export_test_error_text();

        fbx::Document tree;
        fbx::Error error;
        ASSERT_TRUE(fbx::read_document_file(path, tree, error)) << error.text;
        // Collects the embedded bytes as the file stores them. Empty entries are not added, so the
        // case without embedding expects an empty list.
        std::vector<std::string> contents;
        for (const fbx::Node& r : tree.child("Objects")->children)
            if (r.name == "Video")
                for (const fbx::Node& k : r.children)
                    if (k.name == "Content" && !k.values.empty()) contents.push_back(k.values[0].bytes);
        std::vector<std::string> beside;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".jpg") beside.push_back(entry.path().string());
        // The picture is written beside the file in all three cases; the option decides only
        // whether it is also carried inside.
        ASSERT_EQ(beside.size(), 1u);
        if (!c.embed) {
            EXPECT_TRUE(contents.empty());
            // Nothing is inside this file to compare or to import from, so the remaining steps
            // apply to the embedded cases.
            continue;
        }
        ASSERT_EQ(contents.size(), 1u);
        // Text files hold the bytes in base64; our layer reads both back as the file's bytes.
        fbx::Scene scene;
        ASSERT_TRUE(fbx::scene_from_document(tree, scene, error)) << error.text;
        std::string embedded;
        for (const auto& o : scene.objects())
            if (o->kind() == fbx::ObjectKind::texture) embedded = static_cast<const fbx::Texture&>(*o).content;
        // Byte for byte the file beside the export, so the embedded copy is the whole picture file
        // and not just its pixels.
        EXPECT_EQ(embedded, fbx_file_bytes(beside[0]));

        // The picture beside the file is gone: the import takes the embedded one.
        fs::remove(beside[0]);
        // With the only copy on disk removed above, a texture after this import has to come from
        // the bytes inside the FBX file.
        int32_t again = -1;
        ASSERT_EQ(fbx_export_test_import(path, c.format, &again), 0) << fbx_export_test_error_text();
        fig_figure_hndl back = anm_animation_figure_get_by_index_f(again, 0);
        ASSERT_NE(back, nullptr);
        jot_joint_texture_hndl texture = jot_joint_texture_get_from_dancer_f(back, 0);
        ASSERT_NE(texture, nullptr);
        pix_pixmap_hndl pixmap = pix_pixmap_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(texture));
        ASSERT_NE(pixmap, nullptr);
        pix_pixel_component_type* words = pix_pixmap_image_lock_f(pixmap);
        ASSERT_NE(words, nullptr);
        // Copied out while the image is locked, because the pointer is good only between lock and
        // unlock. The mask drops the top byte and leaves red, green and blue from high to low.
        const uint32_t first = uint32_t(words[0]) & 0xFFFFFF;
        pix_pixmap_image_unlock(pixmap);
        EXPECT_GT(first >> 16, 200u);
        EXPECT_LT((first >> 8) & 0xFF, 60u);
        EXPECT_LT(first & 0xFF, 60u);
    }
}

// ---- a small figure of two sticks without joint names

namespace {

// A picture of one colour without a source file, as the joint's texture.
void texture_without_file_give(fig_figure_hndl figure, int16_t joint, uint8_t red, uint8_t green, uint8_t blue)
{
    pix_pixmap_hndl pixmap = pix_pixmap_create_f();
    ASSERT_NE(pixmap, nullptr);
    ASSERT_TRUE(pix_pixmap_set(pixmap, 2, 2, 32, 0));
    // Two by two pixels at four bytes, which makes the 8 bytes a row passed below.
    const uint8_t pixels[16] = {0, red, green, blue, 0, red, green, blue, 0, red, green, blue, 0, red, green, blue};
    ASSERT_TRUE(pix_pixmap_image_data_set_f(pixmap, pixels, 8, 1));
    // Held across the insert, which takes its own hold.
    dt_data_reference_add_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(pixmap),
                            DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    ASSERT_TRUE(jot_texture_create_and_add_f(jat_attributes_array_get_or_create_f(figure), pixmap, joint));
    // Gives up the helper's own hold; the texture added above keeps the pixmap alive. The next
    // check confirms that the figure still has it.
    pix_pixmap_dispose(pixmap);
    ASSERT_TRUE(fig_figure_joint_has_texture_f(figure, joint));
    ASSERT_FALSE(em_error_occurred_f()) << fbx_export_test_error_text();
}

} // namespace

TEST_F(FbxExport, AChildlessMeshJointGetsTwoSlabsAndABlankNameStillNamesItsNodeAndImage)
{
    // Starts without figures, because the test brings a skeleton of its own whose joints have no
    // names.
    const intptr_t animation = dance(0);
    // Two joints without names, the second above the first, each a box standing on it.
    char blank[] = "";
    skl_skeleton_hndl skeleton = skl_skeleton_skel_create_f(blank);
    ASSERT_NE(skeleton, nullptr);
    for (int16_t j = 0; j < 2; ++j) {
        ASSERT_EQ(skl_skeleton_joint_create_f(skeleton, blank), j);
        // The parent is the joint made just before: -1 for joint 0, which makes it the top, and 0
        // for joint 1.
        skl_skeleton_parent_set(skeleton, j, int16_t(j - 1));
        O3_OBJECT_3D_TYPE_STRUCT** object = pob_part_object_obj_create_f(0);
        ASSERT_EQ(pob_part_object_cube_add(object, 0.05f, 0.25f, 0.05f, 0), 1);
        ASSERT_EQ(pob_part_object_offset(object, {0, 0.1f, 0}), 1);
        ASSERT_EQ(skl_skeleton_part_object_attach_f(skeleton, j, object), 1);
    }
    skl_skeleton_offset_set(skeleton, 1, {0, 0.5f, 0});
    skl_skeleton_root_set(skeleton, 0);
    // Done after the joints, offsets and root are in place and before the skeleton is given to a
    // figure.
    ASSERT_EQ(skl_skeleton_skel_completed_f(skeleton, blank), 1) << fbx_export_test_error_text();
    // Joint 0 deforms nothing, while joint 1 is its own base. It is thus a mesh joint with no
    // joint below it, for which no chain can supply the slab borders.
    int16_t none = -1, itself = 1;
    ASSERT_TRUE(skj_skeleton_joint_data_set_e(skeleton, 0, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, 2, &none));
    ASSERT_TRUE(skj_skeleton_joint_data_set_e(skeleton, 1, SKJ_SKELETON_DATA_KIND_DEFORM_BASE_JOINT, 2, &itself));
    fig_figure_hndl figure = anm_animation_figure_add_f(animation, skeleton, 0);
    ASSERT_NE(figure, nullptr) << fbx_export_test_error_text();
    // Makes sure that the name is still empty once the figure exists; a default name given on the
    // way would make the rest of the test meaningless.
    ASSERT_EQ(joint_name(figure, 1), "");
    texture_without_file_give(figure, 1, 0, 255, 0);
    fs::create_directories(root_ + "/sticks");
    ASSERT_EQ(fbx_export_test_export(int32_t(animation), root_ + "/sticks/sticks.fbx",
                                     options(FBX_TEST_FORMAT_BINARY, 0, 0)),
              0)
        << fbx_export_test_error_text();
    read_scene file;
    ASSERT_TRUE(file.read(root_ + "/sticks/sticks.fbx"));
    // Joints without names: "j_" + the empty name + joint + figure.
    fbx::SceneNode* stick = file.node("j__1_0");
    ASSERT_NE(stick, nullptr);
    ASSERT_NE(file.node("j__0_0"), nullptr);
    EXPECT_EQ(stick->parent, file.node("j__0_0"));
    // The childless mesh joint: two slabs along Y, (-1e8, 0] and (0, 1e8], both bound
    // to its own node.
    ASSERT_EQ(stick->attribute->kind(), fbx::ObjectKind::mesh);
    auto* mesh = static_cast<fbx::Mesh*>(stick->attribute);
    ASSERT_EQ(mesh->skins.size(), 1u);
    ASSERT_EQ(mesh->skins[0]->clusters.size(), 2u);
    size_t bound = 0;
    for (size_t c = 0; c < 2; ++c) {
        const fbx::Cluster* cluster = mesh->skins[0]->clusters[c];
        EXPECT_EQ(cluster->link, stick);
        for (int32_t index : cluster->indices) {
            const double y = mesh->control_points[size_t(index) * 3 + 1];
            // The border at 0 belongs to the lower slab, so a point exactly there must appear in
            // the first cluster and not in the second.
            EXPECT_TRUE(c == 0 ? y <= 0.0 : y > 0.0) << "slab " << c << " y " << y;
            ++bound;
        }
    }
    // The two slabs do not overlap, so a total equal to the number of points means that none was
    // left out as long as no index is repeated.
    EXPECT_EQ(bound, mesh->control_point_count());
    // The image of a joint without a name is named after its joint.
    ASSERT_EQ(stick->materials.size(), 1u);
    ASSERT_EQ(stick->materials[0]->textures.size(), 1u);
    // There is neither a source file nor a joint name to build a file name from, so the joint's
    // number serves.
    EXPECT_EQ(stick->materials[0]->textures[0]->file_name, root_ + "/sticks/joint1.jpg");
    pl::still_image image;
    std::string error;
    ASSERT_TRUE(pl::still_image_read(root_ + "/sticks/joint1.jpg", image, error)) << error;
    EXPECT_GT(image.pixels[2], 200);
}

TEST_F(FbxExport, MoreJointsThanAnExportHoldsAreRefusedBeforeAnythingIsWritten)
{
    const intptr_t animation = dance(0);
    for (int figure = 0; figure < 2; ++figure) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
        ASSERT_NE(skeleton, nullptr);
        dn_test::add_joint(skeleton, -1, {0, 0, 0});
        // Joint 0 and 16383 children make 16384 joints a figure. Two such figures reach 32768, the
        // number that the error text has to mention.
        for (int j = 1; j < 16384; ++j) dn_test::add_joint(skeleton, 0, {0, 16, 0});
        sk_skeleton_hndl_edit_end_f(skeleton);
        ASSERT_NE(anm_animation_figure_add_f(animation, skeleton, 0), nullptr) << fbx_export_test_error_text();
    }
    const std::string path = root_ + "/crowd.fbx";
    // A different answer from the 4 of the destination errors, because this refusal concerns the
    // dance itself.
    EXPECT_EQ(fbx_export_test_export(int32_t(animation), path, options(FBX_TEST_FORMAT_BINARY, 0, 0)), 3);
    EXPECT_NE(fbx_export_test_error_text().find("32768"), std::string::npos) << fbx_export_test_error_text();
    // The joints have to be counted before the file is opened; otherwise an empty or partial file
    // would be left behind.
    EXPECT_FALSE(fs::exists(path));
}

// ---- image files through the image-export filters

TEST_F(FbxExport, PixmapsAreWrittenThroughTheImageExportFilterOfTheirFormat)
{
    // Format codes are four characters long, so the one for PNG ends in a space.
    const int32_t jpeg = int32_t(fourcc("JPEG")), png = int32_t(fourcc("PNG "));
    // Checks that both filters are registered, so a failed write below cannot be explained by a
    // missing filter.
    ASSERT_NE(flt_filter_format_data_hndl_get_f(IEF_FILTER_KIND_IMAGE_EXPORT, jpeg), nullptr);
    ASSERT_NE(flt_filter_format_data_hndl_get_f(IEF_FILTER_KIND_IMAGE_EXPORT, png), nullptr);
    // 16 by 16: the top half red, the bottom half blue (whole blocks, so that JPEG keeps
    // the colours apart).
    pix_pixmap_hndl pixmap = pix_pixmap_create_f();
    ASSERT_TRUE(pix_pixmap_set(pixmap, 16, 16, 32, 0));
    std::vector<uint8_t> pixels;
    // The first 128 of the 256 pixels are the upper eight rows.
    for (int i = 0; i < 256; ++i) pixels.insert(pixels.end(), {0, uint8_t(i < 128 ? 250 : 0), 0, uint8_t(i < 128 ? 0 : 250)});
    ASSERT_TRUE(pix_pixmap_image_data_set_f(pixmap, pixels.data(), 64, 1));
    struct Case {
        int32_t format;
        const char* name;
        bool written;
    };
    for (const Case& c : {Case {jpeg, "out.jpg", true}, Case {png, "out.png", true},
                          Case {int32_t(fourcc("ZZZZ")), "out.zz", false}}) {
        SCOPED_TRACE(c.name);
        // Clears what the case before may have posted, so that an old error cannot influence this
        // write.
        em_error_reset();
        FM_FILE_IDENTIFIER_TYPE file {};
        ASSERT_TRUE(fm_file_identifier_from_path_f(&file, (root_ + "/" + c.name).c_str()));
        EXPECT_EQ(ief_image_file_write_f(&file, pixmap, c.format), c.written);
        // For the unknown format the file must not exist either: the filter has to be found before
        // the file is created.
        EXPECT_EQ(fs::exists(root_ + "/" + c.name), c.written);
        if (!c.written) continue;
        pl::still_image image;
        std::string error;
        ASSERT_TRUE(pl::still_image_read(root_ + "/" + c.name, image, error)) << error;
        ASSERT_EQ(image.width, 16);
        ASSERT_EQ(image.height, 16);
        // Row 3 red, row 12 blue, every pixel opaque.
        const uint8_t* top = image.pixels.data() + 3 * 64 + 4 * 4;
        const uint8_t* bottom = image.pixels.data() + 12 * 64 + 4 * 4;
        // The first byte of a pixel read back is its opacity. The source pixels had 0 there, so
        // this also shows that the value is not passed through.
        EXPECT_EQ(top[0], 255);
        EXPECT_GT(top[1], 200);
        EXPECT_LT(top[3], 60);
        EXPECT_GT(bottom[3], 200);
        EXPECT_LT(bottom[1], 60);
    }
    // No pixmap: nothing is loaded or written.
    FM_FILE_IDENTIFIER_TYPE file {};
    ASSERT_TRUE(fm_file_identifier_from_path_f(&file, (root_ + "/none.jpg").c_str()));
    // The format is a valid one here, so the refusal is due to the null pixmap, and no empty file
    // may be left behind.
    EXPECT_FALSE(ief_image_file_write_f(&file, nullptr, jpeg));
    EXPECT_FALSE(fs::exists(root_ + "/none.jpg"));
    // A folder in the way: false, with the reason posted.
    fs::create_directories(root_ + "/taken.jpg");
    ASSERT_TRUE(fm_file_identifier_from_path_f(&file, (root_ + "/taken.jpg").c_str()));
    EXPECT_FALSE(ief_image_file_write_f(&file, pixmap, jpeg));
    // The error text must name the file, so that a user can tell which image could not be written.
    EXPECT_NE(fbx_export_test_error_text().find("taken.jpg"), std::string::npos) << fbx_export_test_error_text();
    pix_pixmap_dispose(pixmap);
}
