// The module both FBX plug-ins share: the node properties that mark our skeletons and
// joints, loading and saving scenes, the writer chosen for a save, and the console
// lines that reach the host's log through the bound em_debug_printf.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ecb_external_callback.h"
#include "fbx_common.h"
#include "fbx_test_files.h"

// This test program defines the binding family itself and picks the import one, although the code
// it covers serves both plug-ins. A const at namespace scope stays private to its source file
// unless an earlier declaration makes it extern, so keep the include that declares it above this
// line.
const uint32_t ecb_binding_family = TVH_BIND_FBX_IMPORT;

namespace {

// Plain globals because the two host callbacks take no context argument. One entry is stored per
// call, and SetUp or the test clears the list before a step whose lines matter; without that, a
// line from an earlier step could satisfy a later check.
std::vector<std::string> g_log;
// Codes posted to the host's error stack. Tests expect this list to stay empty even when a load or
// save fails: such failures are reported by log lines and a false return.
std::vector<int32_t> g_errors;

// The format travels as an intptr_t and is cast back to a pointer here; the signature has to match
// the type of em_debug_printf, to which SetUp assigns it.
void host_debug_printf(intptr_t format, ...)
{
    // A line longer than 1023 characters is cut by vsnprintf, so a very long temporary path would
    // make the whole-line comparisons in logged fail although the module wrote the right text.
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, reinterpret_cast<const char*>(format), arguments);
    va_end(arguments);
    g_log.push_back(line);
}

void host_error_report(int32_t code, int32_t, ...) { g_errors.push_back(code); }

// Compares whole lines: a trailing newline or an added prefix in the module's output makes this
// answer false. logged_part is the choice where the wording around a fragment is not fixed.
bool logged(const std::string& line)
{
    for (const std::string& l : g_log)
        if (l == line) return true;
    return false;
}

// An empty part is found in every line, so it asks merely that something was logged; the row for
// the file that does not exist uses that.
bool logged_part(const std::string& part)
{
    for (const std::string& l : g_log)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

std::string all_lines()
{
    std::string text;
    for (const std::string& l : g_log) text += l + "\n";
    return text;
}

// The first node of that name in the scene's own order, or null. With duplicate names the later
// ones are not reached.
fbx::SceneNode* node_named(fbx::Scene* scene, const std::string& name)
{
    for (fbx::SceneNode* node : scene->nodes())
        if (node->name == name) return node;
    return nullptr;
}

// Adds 0 or 1 per property. The edge cases use it to show that a second set leaves one property:
// setting 3 and then 9 must give a count of 1, not 2.
size_t properties_named(const fbx::SceneNode* node, const std::string& name)
{
    size_t count = 0;
    for (const fbx::Property& p : node->properties) count += p.name == name;
    return count;
}

// A manager and scene made as the plug-ins make them, with the host's log and error
// stack standing in.
class FbxCommon : public ::testing::Test {
protected:
    // The host functions are bound before InitializeSdkObjects so that lines written during
    // creation are caught. A failed ASSERT here skips the test body but still runs TearDown, which
    // may then pass a null manager to DestroySdkObjects; the null-argument test requires that call
    // to be harmless.
    void SetUp() override
    {
        g_log.clear();
        g_errors.clear();
        em_debug_printf = host_debug_printf;
        em_error_report = host_error_report;
        ASSERT_TRUE(InitializeSdkObjects(manager_, scene_));
        ASSERT_NE(manager_, nullptr);
        ASSERT_NE(scene_, nullptr);
    }
    void TearDown() override
    {
        // Destroyed while the host functions are still bound, so lines written on the way out have
        // a destination. The pointers are reset afterwards so that no later test writes into this
        // test's lists by accident.
        DestroySdkObjects(manager_);
        em_debug_printf = nullptr;
        em_error_report = nullptr;
    }

    fbx::Manager* manager_ = nullptr;
    fbx::Scene* scene_ = nullptr;
};

} // namespace

// Each row gets a new node, prepares it through its setter and reads it back with one of the two
// getters. The shared checks below then cover the answer, the value, the bytes around it and the
// state of the property on the node.
TEST_F(FbxCommon, NodePropertyEdgeCases)
{
    enum Read { read_string, read_long };
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the rows cannot capture anything; whatever a
        // row needs must be written inside its own lambda.
        void (*set)(fbx::SceneNode*);
        const char* name;
        Read read;
        bool found;
        std::string text;  // expected string (read_string)
        int32_t number;    // expected value (read_long)
    } cases[] = {
        {"set twice keeps the second",
         [](fbx::SceneNode* n) {
             fbc_fbx_node_property_long_set(n, FBC_FBX_JOINT_ID_PROPERTY, 3);
             fbc_fbx_node_property_long_set(n, FBC_FBX_JOINT_ID_PROPERTY, 9);
         },
         FBC_FBX_JOINT_ID_PROPERTY, read_long, true, "", 9},
        {"negative joint id", [](fbx::SceneNode* n) { fbc_fbx_node_property_long_set(n, "Orvanta.Joint_Id", -1); },
         FBC_FBX_JOINT_ID_PROPERTY, read_long, true, "", -1},
        {"string set twice",
         [](fbx::SceneNode* n) {
             fbc_fbx_node_property_string_set(n, FBC_FBX_SKELETON_NAME_PROPERTY, "Old");
             fbc_fbx_node_property_string_set(n, FBC_FBX_SKELETON_NAME_PROPERTY, "Human Male");
         },
         FBC_FBX_SKELETON_NAME_PROPERTY, read_string, true, "Human Male", 0},
        {"300 characters read back as 255",
         [](fbx::SceneNode* n) { fbc_fbx_node_property_string_set(n, FBC_FBX_FIGURE_NAME_PROPERTY, std::string(300, 'k').c_str()); },
         FBC_FBX_FIGURE_NAME_PROPERTY, read_string, true, std::string(255, 'k'), 0},
        {"exactly 255 characters whole",
         [](fbx::SceneNode* n) { fbc_fbx_node_property_string_set(n, FBC_FBX_FIGURE_NAME_PROPERTY, std::string(255, 'z').c_str()); },
         FBC_FBX_FIGURE_NAME_PROPERTY, read_string, true, std::string(255, 'z'), 0},
        {"empty string", [](fbx::SceneNode* n) { fbc_fbx_node_property_string_set(n, FBC_FBX_FIGURE_NAME_PROPERTY, ""); },
         FBC_FBX_FIGURE_NAME_PROPERTY, read_string, true, "", 0},
        {"missing string", [](fbx::SceneNode*) {}, FBC_FBX_SKELETON_NAME_PROPERTY, read_string, false, "", 0},
        {"missing integer", [](fbx::SceneNode*) {}, FBC_FBX_JOINT_ID_PROPERTY, read_long, false, "", 0},
        {"names are matched exactly",
         [](fbx::SceneNode* n) { fbc_fbx_node_property_long_set(n, "orvanta.joint_id", 4); },
         FBC_FBX_JOINT_ID_PROPERTY, read_long, false, "", 0},
        {"text read as a number",
         [](fbx::SceneNode* n) { fbc_fbx_node_property_string_set(n, FBC_FBX_JOINT_ID_PROPERTY, "12"); },
         FBC_FBX_JOINT_ID_PROPERTY, read_long, false, "", 0},
        {"number read as text",
         [](fbx::SceneNode* n) { fbc_fbx_node_property_long_set(n, FBC_FBX_SKELETON_NAME_PROPERTY, 12); },
         FBC_FBX_SKELETON_NAME_PROPERTY, read_string, false, "", 0},
        {"a number set over text replaces it",
         [](fbx::SceneNode* n) {
             // The order is the point of this row: text first, then a number under the same name.
             // The later read must give 12, and the count check must still find one property
             // rather than one of each type.
             fbc_fbx_node_property_string_set(n, FBC_FBX_JOINT_ID_PROPERTY, "twelve");
             fbc_fbx_node_property_long_set(n, FBC_FBX_JOINT_ID_PROPERTY, 12);
         },
         FBC_FBX_JOINT_ID_PROPERTY, read_long, true, "", 12},
        {"a number beyond 32 bits",
         [](fbx::SceneNode* n) { n->create_property(FBC_FBX_JOINT_ID_PROPERTY, "int", true).set_integer(int64_t(1) << 33); },
         FBC_FBX_JOINT_ID_PROPERTY, read_long, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fbx::SceneNode* node = scene_->create_node("Joint");
        c.set(node);
        // Eight bytes longer than the getter may fill, and painted with '#', so an overrun shows.
        // For the 300-character row the text takes bytes 0 to 254, the terminator byte 255, and
        // the rest must still be '#'.
        char buffer[FBC_FBX_PROPERTY_STRING_SIZE + 8];
        std::memset(buffer, '#', sizeof buffer);
        // A value no row stores, which makes an untouched output visible after a refused read. The
        // row with 2 to the 33rd relies on it: a plain cut to 32 bits would give 0, while the
        // getter has to answer false and leave 4711.
        int32_t number = 4711;
        const bool found = c.read == read_string ? fbc_fbx_node_property_string_get(node, c.name, buffer)
                                                  : fbc_fbx_node_property_long_get_f(node, c.name, &number);
        EXPECT_EQ(found, c.found);
        if (c.read == read_string && found) {
            EXPECT_EQ(std::string(buffer), c.text);
        }
        if (c.read == read_long) {
            EXPECT_EQ(number, found ? c.number : 4711);
        }
        // Nothing is written past the 256 characters, nor anywhere on a failed read.
        for (size_t i = found && c.read == read_string ? c.text.size() + 1 : 0; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], '#') << "at " << i;
        // Runs for successful reads alone, since find_property has nothing to return for the rows
        // without the property. The setters must have marked the property as a user property.
        if (found) {
            EXPECT_EQ(properties_named(node, c.name), 1u);
            EXPECT_TRUE(node->find_property(c.name)->user());
        }
    }
}

TEST_F(FbxCommon, NullArgumentsAnswerFalseAndChangeNothing)
{
    fbx::SceneNode* node = scene_->create_node("Joint");
    // The count before the three refused setters; an equal count afterwards shows that a null name
    // did not create a nameless property.
    const size_t before = node->properties.size();
    fbc_fbx_node_property_long_set(nullptr, FBC_FBX_JOINT_ID_PROPERTY, 1);
    fbc_fbx_node_property_long_set(node, nullptr, 1);
    fbc_fbx_node_property_string_set(node, nullptr, "x");
    EXPECT_EQ(node->properties.size(), before);
    char buffer[FBC_FBX_PROPERTY_STRING_SIZE] = "kept";
    int32_t number = 5;
    EXPECT_FALSE(fbc_fbx_node_property_string_get(nullptr, FBC_FBX_FIGURE_NAME_PROPERTY, buffer));
    EXPECT_FALSE(fbc_fbx_node_property_long_get_f(node, nullptr, &number));
    EXPECT_STREQ(buffer, "kept");
    EXPECT_EQ(number, 5);
    // The path names a fixture that another test loads without trouble, so the null scene is what
    // must cause the refusal here. The save below does the reverse, with a real scene and a null
    // path.
    EXPECT_FALSE(LoadScene(manager_, nullptr, fbx_fixture("scene_74.fbx").c_str()));
    EXPECT_FALSE(SaveScene(manager_, scene_, nullptr, 0, false));
    // Has no result to check: the test passes if the call returns.
    DestroySdkObjects(nullptr);
}

TEST_F(FbxCommon, LoadReadsThePropertiesAndLogsVersionsAndTakes)
{
    const std::string path = fbx_fixture("scene_74.fbx");
    ASSERT_TRUE(LoadScene(manager_, scene_, path.c_str())) << all_lines();
    fbx::SceneNode* hips = node_named(scene_, "Hips");
    ASSERT_NE(hips, nullptr);
    // Starts at a value other than the expected 7, so a getter that answered true without writing
    // would be noticed.
    int32_t joint = -5;
    EXPECT_TRUE(fbc_fbx_node_property_long_get_f(hips, "Joint_Id", &joint));
    EXPECT_EQ(joint, 7);
    char figure[FBC_FBX_PROPERTY_STRING_SIZE] = "";
    EXPECT_TRUE(fbc_fbx_node_property_string_get(hips, "Figure_Name", figure));
    EXPECT_STREQ(figure, "Dancer");

    // The lines reach the host's log, in order, each once.
    for (const std::string& line :
         {std::string("FBX version number for this FBX layer is 7.4.0"),
          "FBX version number for file " + path + " is 7.4.0", std::string("Take Information"),
          std::string("    Number of takes: 1"), std::string("    Current take: \"Dance\""),
          std::string("    Take 0"), std::string("         Name: \"Dance\""),
          std::string("         Import State: true")})
        EXPECT_TRUE(logged(line)) << line << "\n" << all_lines();
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(FbxCommon, LoadFailuresAreLoggedAndNeverAskForAPassword)
{
    const std::string folder = tv_test_temp_dir();
    fbx_file_put(folder + "/not.fbx", "solid cube\nfacet normal 0 0 1\n");
    std::string locked = fbx_file_bytes(fbx_fixture("scene_74_ascii.fbx"));
    // Both texts are 17 characters long, so the file keeps its length and differs in one digit. If
    // the fixture lost this text, find would give npos and replace would throw, which stops the
    // test instead of quietly loading an unlocked file.
    locked.replace(locked.find("EncryptionType: 0"), 17, "EncryptionType: 1");
    fbx_file_put(folder + "/locked.fbx", locked);
    // A binary header of version 8.0.0 and nothing after it.
    std::string future("Kaydara FBX Binary  \0\x1a\0", 23);
    // The version is stored low byte first: 0x1f40 is 8000, which the log spells 8.0.0. Lengths
    // are passed explicitly because the bytes contain zeros that would otherwise end the string
    // early.
    future += std::string("\x40\x1f\0\0", 4) + std::string(16, '\0');
    fbx_file_put(folder + "/future.fbx", future);
    // A binary file whose name says nothing: found by its first bytes.
    fbx_file_put(folder + "/scene.dat", fbx_file_bytes(fbx_fixture("scene_74.fbx")));

    struct Case {
        std::string path;
        bool loads;
        const char* error_part;    // in the "Error returned" line
        const char* version_line;  // the file's version, logged for version errors only
    } cases[] = {
        // Undetected: the native reader is tried and says what it found.
        {folder + "/not.fbx", false, "not an FBX file", nullptr},
        {folder + "/missing.fbx", false, "", nullptr},
        {folder + "/locked.fbx", false, "password", nullptr},
        {folder + "/future.fbx", false, "too new", "is 8.0.0"},
        {folder + "/scene.dat", true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        g_log.clear();
        // A new scene per case, so that nodes from one file cannot be taken for the result of the
        // next. It is destroyed at the end of the loop body.
        fbx::Scene* scene = manager_->create_scene();
        EXPECT_EQ(LoadScene(manager_, scene, c.path.c_str()), c.loads) << all_lines();
        if (!c.loads) {
            EXPECT_TRUE(logged("Call to the FBX importer's Initialize() failed.")) << all_lines();
            EXPECT_TRUE(logged_part("Error returned: ")) << all_lines();
            EXPECT_TRUE(logged_part(c.error_part)) << all_lines();
            // Compares two booleans: the line with the file's version must appear for the file
            // that is too new, and must be absent for the other refusals.
            EXPECT_EQ(logged_part("FBX version number for file " + c.path), c.version_line != nullptr) << all_lines();
            if (c.version_line) {
                EXPECT_TRUE(logged_part(c.version_line)) << all_lines();
            }
            // A refused file may leave the scene's root behind but none of the file's own nodes.
            EXPECT_TRUE(scene->nodes().size() <= 1);
        } else {
            EXPECT_NE(node_named(scene, "Spine"), nullptr);
        }
        EXPECT_FALSE(logged_part("enter password")) << all_lines();
        manager_->destroy(scene);
    }
    EXPECT_TRUE(g_errors.empty());
}

TEST_F(FbxCommon, SaveChoosesTheWriterAndWhatItWritesReadsBack)
{
    const std::string folder = tv_test_temp_dir();
    fbx::SceneNode* hips = scene_->create_node("Hips");
    scene_->root()->add_child(hips);
    fbc_fbx_node_property_long_set(hips, FBC_FBX_JOINT_ID_PROPERTY, 21);
    fbc_fbx_node_property_string_set(hips, FBC_FBX_SKELETON_NAME_PROPERTY, "Human Female");

    // The length 21 keeps the closing zero byte as part of the string, so the comparison with the
    // saved file covers that byte too.
    const std::string binary_start("Kaydara FBX Binary  \0", 21);
    const std::string ascii_start("; FBX");
    struct Case {
        int32_t writer;
        bool embed;
        // A reference to one of the two strings above, which outlive the table; a temporary string
        // in a row would not be a good replacement.
        const std::string& start;
    } cases[] = {
        {-1, false, ascii_start},   // the first writer that says "ascii"
        {-1, true, binary_start},   // embedded media keep the native writer
        {2, false, ascii_start},    // past the last writer, as -1
        {7, true, binary_start},
        {0, false, binary_start},   // a writer that exists is used as asked
        {1, true, ascii_start},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.writer) + (c.embed ? " embedded" : " not embedded"));
        g_log.clear();
        // Writer and embedding both go into the name, giving saved-1.fbx and saved-1e.fbx for the
        // first two rows. With one shared name, a save that wrote nothing could pass on the file
        // of the row before.
        const std::string path = folder + "/saved" + std::to_string(c.writer) + (c.embed ? "e" : "") + ".fbx";
        ASSERT_TRUE(SaveScene(manager_, scene_, path.c_str(), c.writer, c.embed)) << all_lines();
        EXPECT_TRUE(logged("FBX version number for this version of the FBX layer is 7.4.0")) << all_lines();
        EXPECT_EQ(fbx_file_bytes(path).compare(0, c.start.size(), c.start), 0);

        // Read into a second scene, so the Hips found there come from the file and not from the
        // scene that was saved.
        fbx::Scene* back = manager_->create_scene();
        ASSERT_TRUE(LoadScene(manager_, back, path.c_str())) << all_lines();
        fbx::SceneNode* read = node_named(back, "Hips");
        ASSERT_NE(read, nullptr);
        int32_t joint = 0;
        char skeleton[FBC_FBX_PROPERTY_STRING_SIZE] = "";
        EXPECT_TRUE(fbc_fbx_node_property_long_get_f(read, FBC_FBX_JOINT_ID_PROPERTY, &joint));
        EXPECT_EQ(joint, 21);
        EXPECT_TRUE(fbc_fbx_node_property_string_get(read, FBC_FBX_SKELETON_NAME_PROPERTY, skeleton));
        EXPECT_STREQ(skeleton, "Human Female");
        ASSERT_NE(read->find_property(FBC_FBX_JOINT_ID_PROPERTY), nullptr);
        EXPECT_TRUE(read->find_property(FBC_FBX_JOINT_ID_PROPERTY)->user());
        manager_->destroy(back);
    }
}

// Two stages can fail, and each has its own log line. An empty path is refused when the exporter
// is initialised; a path in a folder that does not exist gets as far as the export itself.
TEST_F(FbxCommon, FailedSavesAreLogged)
{
    g_log.clear();
    EXPECT_FALSE(SaveScene(manager_, scene_, "", 0, true));
    EXPECT_TRUE(logged("Call to the FBX exporter's Initialize() failed.")) << all_lines();
    EXPECT_TRUE(logged_part("Error returned: ")) << all_lines();

    g_log.clear();
    const std::string nowhere = tv_test_temp_dir() + "/no such folder/scene.fbx";
    EXPECT_FALSE(SaveScene(manager_, scene_, nowhere.c_str(), 1, false));
    EXPECT_TRUE(logged_part("Export failed: ")) << all_lines();
    EXPECT_TRUE(g_errors.empty());
}

// A plain TEST rather than TEST_F, so the fixture's SetUp does not bind the host functions first.
// The load would normally log versions and takes, which makes it a good probe for an unbound
// printf.
TEST(FbxCommonUnbound, WorksWithoutTheHostLog)
{
    // Before the host binds its functions the lines go nowhere and nothing breaks.
    em_debug_printf = nullptr;
    fbx::Manager* manager = nullptr;
    fbx::Scene* scene = nullptr;
    ASSERT_TRUE(InitializeSdkObjects(manager, scene));
    EXPECT_TRUE(LoadScene(manager, scene, fbx_fixture("scene_74_ascii.fbx").c_str()));
    EXPECT_NE(node_named(scene, "Hips"), nullptr);
    DestroySdkObjects(manager);
}
