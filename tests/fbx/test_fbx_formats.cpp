// The format registry, the importer's and exporter's errors, options and log, and
// saving through a temporary file.
#include <dirent.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fbx.h"
#include "fbx_test_files.h"

namespace {

// Skips every name that starts with a dot, which also drops the "." and ".." entries. A folder
// that cannot be opened gives an empty list. The names come in whatever order readdir returns
// them, so a caller expecting more than one must sort first.
std::vector<std::string> folder_entries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// remember_line receives only the text, with no context argument, so the lines have to land in a
// global. A test that counts them must clear it first.
std::vector<std::string> g_logged;
void remember_line(const char* line) { g_logged.push_back(line); }

} // namespace

TEST(FbxFormats, ReadersAndWritersAreNumberedAlike)
{
    fbx::Error error;
    std::unique_ptr<fbx::Manager> manager = fbx::Manager::create(error);
    ASSERT_TRUE(manager);
    fbx::Registry& registry = manager->registry();
    // Stops the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(registry.reader_count(), registry.writer_count());
    for (int32_t i = 0; i < registry.reader_count(); ++i) {
        EXPECT_STREQ(registry.reader_description(i), registry.writer_description(i));
        EXPECT_TRUE(registry.writer_is_fbx(i));
    }
    EXPECT_STREQ(registry.writer_description(0), "FBX binary (*.fbx)");
    EXPECT_STREQ(registry.writer_description(1), "FBX ascii (*.fbx)");
    EXPECT_EQ(registry.native_reader(), 0);
    EXPECT_EQ(registry.native_writer(), 0);
    // Numbers outside the list are answered with an empty description or false, so callers can
    // probe without checking the range first.
    EXPECT_STREQ(registry.writer_description(2), "");
    EXPECT_FALSE(registry.writer_is_fbx(-1));
    // The first writer whose description says "ascii" is the ASCII one.
    int32_t ascii = -1;
    // The ascii < 0 condition ends the loop at the first match: index 0 says "binary" and leaves
    // -1, index 1 sets 1 and stops. With no match it stays -1 and the check below fails.
    for (int32_t i = 0; i < registry.writer_count() && ascii < 0; ++i)
        if (std::string(registry.writer_description(i)).find("ascii") != std::string::npos) ascii = i;
    EXPECT_EQ(ascii, 1);
}

TEST(FbxFormats, DetectionAndImporterErrors)
{
    const std::string folder = tv_test_temp_dir();
    fbx_file_put(folder + "/not.fbx", "glTF and other things");
    std::string protected_file = fbx_file_bytes(fbx_fixture("scene_74_ascii.fbx"));
    // The searched text is 17 characters long and so is its replacement, so only the digit
    // changes. If the fixture lost that text, find would return npos and replace would throw.
    protected_file.replace(protected_file.find("EncryptionType: 0"), 17, "EncryptionType: 1");
    fbx_file_put(folder + "/locked.fbx", protected_file);

    fbx::Registry registry;
    struct Case {
        std::string path;
        bool detected;
        int32_t format;
        // -1 leaves the choice to detection; 0 or 1 makes the importer use that reader number.
        int32_t chosen;
        int32_t error;
    } cases[] = {
        {fbx_fixture("scene_74.fbx"), true, 0, -1, fbx::error_none},
        {fbx_fixture("scene_61_ascii.fbx"), true, 1, -1, fbx::error_none},
        {fbx_fixture("scene_74_ascii.fbx"), true, 1, 1, fbx::error_none},
        {fbx_fixture("scene_74.fbx"), true, 0, 1, fbx::error_unknown_format},  // not the chosen format
        {folder + "/not.fbx", false, 0, 0, fbx::error_unknown_format},          // tried with the native reader
        {folder + "/missing.fbx", false, 0, -1, fbx::error_file_not_found},
        {folder + "/locked.fbx", true, 1, -1, fbx::error_password},
    };
    for (const Case& c : cases) {
        // No case expects -7, so a detection that returns true without writing the format is
        // caught.
        int32_t format = -7;
        EXPECT_EQ(registry.detect_file_format(c.path, format), c.detected) << c.path;
        if (c.detected) {
            EXPECT_EQ(format, c.format) << c.path;
        }
        fbx::Importer importer;
        // The format has to be set before initialize, which is the call that reports a mismatch
        // between the file and the chosen reader.
        importer.set_file_format(c.chosen);
        const bool ok = importer.initialize(c.path);
        EXPECT_EQ(ok, c.error == fbx::error_none) << c.path;
        EXPECT_EQ(importer.last_error().id, c.error) << c.path << ": " << importer.last_error().text;
        EXPECT_EQ(importer.is_fbx(), ok);
        fbx::Scene scene;
        if (!ok) {
            EXPECT_FALSE(importer.last_error().text.empty());
            // A failed initialize must also make the later import fail, rather than hand back an
            // empty scene as a success.
            EXPECT_FALSE(importer.import_scene(scene, nullptr));
        }
    }
    fbx::Importer importer;
    ASSERT_TRUE(importer.initialize(folder + "/locked.fbx") == false);
    EXPECT_NE(importer.last_error().text.find("password"), std::string::npos);
}

TEST(FbxFormats, ImporterReportsVersionTakesAndHonoursOptions)
{
    fbx::Importer importer;
    ASSERT_TRUE(importer.initialize(fbx_fixture("scene_61.fbx")));
    // Each start value differs from the expected one, so a number that file_version leaves
    // unwritten cannot pass. Revision starts at -1 because 0 is the right answer.
    int32_t major = 0, minor = 0, revision = -1;
    importer.file_version(major, minor, revision);
    EXPECT_EQ(major, 6);
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(revision, 0);
    ASSERT_EQ(importer.takes().size(), 1u);
    EXPECT_EQ(importer.takes()[0].name, "Dance");
    EXPECT_EQ(importer.current_take_name(), "Dance");

    fbx::StreamOptions options;
    // The takes were already listed by initialize, so this option affects only what import_scene
    // puts into the scene.
    options.set("ANIMATION", false);
    options.set("LINK", false);
    fbx::Scene scene;
    ASSERT_TRUE(importer.import_scene(scene, &options));
    EXPECT_TRUE(scene.takes().empty());
    for (fbx::SceneNode* node : scene.nodes()) {
        EXPECT_TRUE(node->takes.empty());
        // A node may have no attribute, and the type check is what makes the static_cast below
        // valid.
        if (node->attribute && node->attribute->type() == fbx::AttributeType::mesh) {
            EXPECT_TRUE(static_cast<fbx::Mesh*>(node->attribute)->skins.empty());
        }
    }
    EXPECT_TRUE(options.get("MATERIAL"));  // options not set stay on
}

TEST(FbxFormats, SavingReplacesWholeOrLeavesTheOldFile)
{
    const std::string folder = tv_test_temp_dir();
    const std::string path = folder + "/scene.fbx";
    fbx_file_put(path, "the old file");
    fbx::Error error;
    ASSERT_TRUE(fbx::write_file_replacing(path, "the new file", error)) << error.text;
    EXPECT_EQ(fbx_file_bytes(path), "the new file");
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"scene.fbx"});

    // A destination that cannot be replaced (a folder) fails with an error, keeps
    // what was there and leaves no temporary file behind.
    const std::string blocked = folder + "/blocked.fbx";
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
    fbx_file_put(blocked + "/inside", "kept");
    EXPECT_FALSE(fbx::write_file_replacing(blocked, "new", error));
    EXPECT_EQ(error.id, fbx::error_write_failed);
    EXPECT_EQ(fbx_file_bytes(blocked + "/inside"), "kept");
    auto entries = folder_entries(folder);
    // readdir promises no order, so the two names are sorted before comparing.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"blocked.fbx", "scene.fbx"}));

    // An exporter with nowhere to write, or no such writer, says so.
    fbx::Exporter exporter;
    EXPECT_FALSE(exporter.initialize(""));
    fbx::Scene scene;
    EXPECT_FALSE(exporter.export_scene(scene, nullptr));
    // A missing folder is not noticed by initialize, only by export_scene when it writes. An empty
    // path is already refused by initialize.
    ASSERT_TRUE(exporter.initialize(folder + "/no such folder/x.fbx"));
    EXPECT_FALSE(exporter.export_scene(scene, nullptr));
    EXPECT_EQ(exporter.last_error().id, fbx::error_write_failed);
    exporter.set_file_format(2);
    ASSERT_TRUE(exporter.initialize(path));
    EXPECT_FALSE(exporter.export_scene(scene, nullptr));
    // The refused export must not have touched the file saved at the start of this test.
    EXPECT_EQ(fbx_file_bytes(path), "the new file");
}

TEST(FbxFormats, LogLinesGoOnlyWhereTheyAreSent)
{
    g_logged.clear();
    fbx::log_function_set(nullptr);
    fbx::Importer importer;
    ASSERT_TRUE(importer.initialize(fbx_fixture("scene_74.fbx")));
    EXPECT_TRUE(g_logged.empty());
    fbx::log_function_set(remember_line);
    ASSERT_TRUE(importer.initialize(fbx_fixture("scene_74.fbx")));
    // Unhooked before the assertions, since a failing ASSERT returns at once and would leave the
    // function set for later tests.
    fbx::log_function_set(nullptr);
    ASSERT_EQ(g_logged.size(), 1u);
    EXPECT_NE(g_logged[0].find("7400"), std::string::npos);
}

TEST(FbxFormats, ManagerOwnsWhatItMakes)
{
    fbx::Error error;
    std::unique_ptr<fbx::Manager> manager = fbx::Manager::create(error);
    ASSERT_TRUE(manager);
    fbx::Scene* scene = manager->create_scene();
    fbx::Importer* importer = manager->create_importer();
    ASSERT_TRUE(scene && importer && manager->create_exporter());
    ASSERT_TRUE(importer->initialize(fbx_fixture("scene_74.fbx")));
    ASSERT_TRUE(importer->import_scene(*scene, nullptr));
    // The imported nodes must outlive their importer, so the scene is read again after it is
    // destroyed.
    manager->destroy(importer);
    EXPECT_EQ(scene->root()->child_count(), 2u);
    // The raw scene pointer dangles from here on.
    manager.reset();  // the scene and exporter go with it
}
