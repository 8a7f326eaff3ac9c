// The batch conversion over a small tree made by each test: BVH files (one broken), a
// native dance, a text file, a hidden file, a sub-folder and a link back up to the top
// folder. What is written where, the log byte for byte, existing targets, a cancel
// half-way and the mapping model.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "anm_animation_api.h"
#include "batch_test_tree.h"
#include "dc_documents.h"
#include "dn_dance.h"
#include "dr_dancer.h"
#include "dt_data.h"
#include "ef_convert_directory_files.h"
#include "ef_export_file.h"
#include "efo_export_file_options.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "pl_window.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "stw_status_window.h"

namespace fs = std::filesystem;

namespace {

// Passed as the source format in each batch here, so one run can take BVH files and native dances
// from the same tree.
constexpr int32_t kAllFormats = int32_t(fourcc("****"));
// What the BVH import says of a hierarchy that breaks off.
const char* const kBrokenMessage = "Expected a channel name, got end of file at line 5 ";

// Adds settings and three paths to the host fixture. A test fills tree_, calls convert() and then
// compares the files below out_, the log, the error count and the message left on the error stack.
// A message stays there until the test resets it, so runs that expect one clear it before going
// on.
class BatchConversion : public BatchHost {
protected:
    void SetUp() override
    {
        BatchHost::SetUp();
        settings_ = ef_export_file_options_directory_create_f();
        ASSERT_NE(settings_, nullptr);
        ASSERT_TRUE(dtv_data_variable_store_add_f(settings_, DTV_TYPE_LONG, 0));
        dt_data_kind_set(settings_, EFO_CONVERT_DIRECTORY_KIND);
        tree_ = root_ + "/motions";
        out_ = root_ + "/converted";
        log_ = root_ + "/convert.log";
    }
    void TearDown() override
    {
        if (settings_) dt_data_dispose(settings_);
        // The replace question is a global function pointer. It is put back here, even after a
        // failed test, so that a scripted answer cannot reach the tests that follow.
        ef_convert_replace_ask = ef_convert_replace_alert_do_f;
        BatchHost::TearDown();
    }

    // The tree every test starts from.
    void tree_make()
    {
        write(tree_ + "/walk_a.bvh", batch_bvh_text(3));
        write(tree_ + "/walk_b.bvh", batch_bvh_text(4));
        write(tree_ + "/broken.bvh", batch_bvh_broken_text());
        write(tree_ + "/notes.txt", "not a motion\n");
        write(tree_ + "/.hidden.bvh", batch_bvh_text(2));
        write(tree_ + "/sub/walk_c.bvh", batch_bvh_text(5));
        native_dance_write(tree_ + "/dance.ova", batch_bvh_text(6));
        // The link's target is resolved from the folder that holds it, so ".." in sub is the top
        // of the tree. A walk that followed it would find the same files again under sub/loop. The
        // sub folder exists by now because walk_c.bvh was written into it.
        fs::create_directory_symlink("..", tree_ + "/sub/loop");
    }

    // Runs one batch over the fixture's settings and returns the converter's result. That is 1
    // when the batch ran to its closing lines, even with unreadable files or a cancel, and 0 when
    // the mapping model was refused. A destination_format of 0 gives native targets.
    char convert(const std::string& source, const std::string& destination, bool with_log = true,
                 bool subfolders = true, int32_t destination_format = 0, const std::string& model = "")
    {
        const FM_FILE_IDENTIFIER_TYPE from = file_at(source);
        const FM_FILE_IDENTIFIER_TYPE to = file_at(destination);
        // The old content makes a byte-for-byte comparison of the log also prove that the batch
        // replaces an existing log and does not append to it.
        if (with_log) write(log_, "an older log\n");
        const FM_FILE_IDENTIFIER_TYPE log = file_at(log_);
        const FM_FILE_IDENTIFIER_TYPE model_file = model.empty() ? FM_FILE_IDENTIFIER_TYPE{} : file_at(model);
        return ef_convert_directory_files_f(&from, kAllFormats, &to, destination_format, settings_, subfolders,
                                            with_log ? &log : nullptr, model.empty() ? nullptr : &model_file);
    }

    static std::string entry(const char* text, const std::string& path) { return std::string(text) + ":\n" + path + "\n"; }
    // The two log entries of a file that was converted. The blank line belongs to the reading
    // entry, so a source that fails is also set apart from the one before it.
    std::string converted(const std::string& source, const std::string& target)
    {
        return entry("\nReading", source) + entry("Writing", target);
    }

    DT_DATA_DIRECTORY_TYPE_STRUCT** settings_ = nullptr;
    // SetUp only gives these their names. Tests write the tree, and the batch itself creates out_.
    std::string tree_, out_, log_;
};

TEST_F(BatchConversion, AFolderOfBvhFilesBecomesNativeDancesWithALogOfEveryStep)
{
    tree_make();
    // One unreadable file does not change the result; it shows in the message and in
    // ef_error_count.
    EXPECT_EQ(convert(tree_, out_), 1);
    EXPECT_EQ(message(), "1 errors occurred during conversion. Check convert.log for details");
    em_error_reset();

    // Targets are named from their sources with the native extension; the broken file,
    // the text, the hidden file and the folder behind the link give nothing.
    EXPECT_EQ(files_below(out_), (std::vector<std::string>{"dance.ova", "sub/walk_c.ova", "walk_a.ova", "walk_b.ova"}));
    // A target that merely exists could still be empty, so each one is opened again and has to be
    // a dance with one figure.
    for (const char* name : {"dance.ova", "sub/walk_c.ova", "walk_a.ova", "walk_b.ova"}) {
        const FM_FILE_IDENTIFIER_TYPE target = file_at(out_ + "/" + name);
        const int32_t dance = dc_document_open_without_windows_f(&target, DC_OPEN_READ_ONLY);
        ASSERT_GE(dance, 0) << name << ": " << message();
        EXPECT_EQ(dc_document_kind_get_f(dance), DC_DOCUMENT_KIND_DANCE) << name;
        EXPECT_EQ(anm_animation_figure_count_get_f(dance), 1) << name;
        dc_document_dispose(dance);
    }

    // The log follows the sorted order of the tree, with the sub-folder in its place between
    // dance.ova and walk_a.bvh. The text file, the hidden file and the link leave no entry. The
    // last line ends without a newline.
    const std::string expected = entry("\nReading", tree_ + "/broken.bvh") + "***ERROR:\n" + kBrokenMessage + "\n" +
                                 converted(tree_ + "/dance.ova", out_ + "/dance.ova") +
                                 converted(tree_ + "/sub/walk_c.bvh", out_ + "/sub/walk_c.ova") +
                                 converted(tree_ + "/walk_a.bvh", out_ + "/walk_a.ova") +
                                 converted(tree_ + "/walk_b.bvh", out_ + "/walk_b.ova") +
                                 "\nConversion Finished\n1 Errors occurred, search file for ***ERROR";
    EXPECT_EQ(read(log_), expected);
    EXPECT_EQ(ef_error_count, 1);

    // The settings name this batch's log, once, however many batches ran.
    EXPECT_EQ(convert(tree_, out_ + "2"), 1);
    em_error_reset();
    int32_t logs = 0;
    // The children are counted because a lookup by id could not show that there are two.
    for (int32_t i = 0; i < dt_data_element_count_get_f(settings_); ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(settings_, i);
        if (dt_data_id_get_f(child) == EF_CONVERT_LOG_PATH_ID) ++logs;
    }
    EXPECT_EQ(logs, 1);
    FM_FILE_IDENTIFIER_TYPE named{};
    EXPECT_TRUE(fpd_file_path_directory_file_id_get_f(settings_, EF_CONVERT_LOG_PATH_ID, &named));
    EXPECT_STREQ(named.file_name, "convert.log");
}

TEST_F(BatchConversion, TheClosingLinesCountTheErrorsAndOnlyErrorsLeaveAMessage)
{
    struct row {
        const char* what;
        // Listed in alphabetical order, because the expected log is built by going through this
        // list.
        std::vector<std::string> files;   // made in the tree; "broken" ones break off
        bool with_log;
        int32_t errors;
        std::string message;
    };
    const row rows[] = {
        {"nothing to convert", {".hidden.bvh", "notes.txt"}, true, 0, ""},
        {"three unreadable", {"a_broken.bvh", "b_broken.bvh", "c_broken.bvh"}, true, 3,
         "3 errors occurred during conversion. Check convert.log for details"},
        {"no log", {"a_broken.bvh"}, false, 1, "1 errors occurred during conversion"},
    };
    for (const row& r : rows) {
        // Each row starts without tree, targets or log. Otherwise the files of the row before
        // would be converted too, and the row without a log would find an old one.
        fs::remove_all(tree_);
        fs::remove_all(out_);
        fs::remove(log_);
        fs::create_directories(tree_);
        for (const std::string& name : r.files)
            write(tree_ + "/" + name, name.find("broken") != std::string::npos ? batch_bvh_broken_text()
                                      : name == "notes.txt"                    ? "not a motion\n"
                                                                               : batch_bvh_text(2));
        EXPECT_EQ(convert(tree_, out_, r.with_log), 1) << r.what;
        EXPECT_EQ(message(), r.message) << r.what;
        em_error_reset();
        EXPECT_EQ(ef_error_count, r.errors) << r.what;
        // The directory iterator throws on a missing folder, so this line also needs the batch to
        // have created out_ although nothing was written into it.
        EXPECT_TRUE(files_below(out_).empty()) << r.what;
        // Without a log convert() does not write the older one either, so the file must not exist
        // at all.
        if (!r.with_log) {
            EXPECT_FALSE(fs::exists(log_)) << r.what;
            continue;
        }
        // Rebuilds the log from the row. Three broken files give three reading entries, each with
        // its error, then "3 Errors occurred, search file for ***ERROR". With no errors the line
        // stops after "0 Errors occurred".
        std::string expected;
        for (const std::string& name : r.files)
            if (name.find("broken") != std::string::npos)
                expected += entry("\nReading", tree_ + "/" + name) + "***ERROR:\n" + kBrokenMessage + "\n";
        expected += "\nConversion Finished\n" + std::to_string(r.errors) + " Errors occurred" +
                    (r.errors ? ", search file for ***ERROR" : "");
        EXPECT_EQ(read(log_), expected) << r.what;
    }
}

TEST_F(BatchConversion, TheFiltersFindTheBatchsVariablesWhereTheSettingsCanHoldThem)
{
    // The Convert command keeps its variables in the small form, which has no room for
    // four-character keys: that batch ran above all the same. Settings of the large
    // form get the three.
    dt_data_dispose(settings_);
    // Replaces the settings made in SetUp. The last argument of the variable store is 1 here and 0
    // there, which selects the large form.
    settings_ = ef_export_file_options_directory_create_f();
    ASSERT_NE(settings_, nullptr);
    ASSERT_TRUE(dtv_data_variable_store_add_f(settings_, DTV_TYPE_LONG, 1));
    write(tree_ + "/walk_a.bvh", batch_bvh_text(3));
    EXPECT_EQ(convert(tree_, out_), 1);
    EXPECT_FALSE(em_error_occurred_f()) << message();
    EXPECT_EQ(files_below(out_), (std::vector<std::string>{"walk_a.ova"}));
    // The default of -1 differs from each expected value, so a variable that was not stored cannot
    // pass for a 0.
    EXPECT_EQ(dtv_data_variable_long_get_f(settings_, int32_t(fourcc("FLRA")), -1), 0);
    EXPECT_EQ(dtv_data_variable_long_get_f(settings_, int32_t(fourcc("FLDS")), -1), 1);
    EXPECT_EQ(dtv_data_variable_long_get_f(settings_, int32_t(fourcc("FLJS")), -1), 1);
}


TEST_F(BatchConversion, ADestinationInsideTheSourceIsNotWalkedAndInPlaceSkipsNativeFiles)
{
    struct row {
        const char* what;
        std::string destination;
        std::vector<std::string> files_after;   // below the tree
    };
    // An empty destination makes the tree its own target: walk_a.ova appears beside walk_a.bvh,
    // while dance.ova would be its own target and is left alone. With "/out" the dance is written
    // again below the new folder.
    const row rows[] = {
        {"inside", "/out",
         {".hidden.bvh", "broken.bvh", "dance.ova", "notes.txt", "out/dance.ova", "out/sub/walk_c.ova",
          "out/walk_a.ova", "out/walk_b.ova", "sub/walk_c.bvh", "walk_a.bvh", "walk_b.bvh"}},
        {"in place", "",
         {".hidden.bvh", "broken.bvh", "dance.ova", "notes.txt", "sub/walk_c.bvh", "sub/walk_c.ova", "walk_a.bvh",
          "walk_a.ova", "walk_b.bvh", "walk_b.ova"}},
    };
    for (const row& r : rows) {
        fs::remove_all(tree_);
        tree_make();
        // Taken before the batch, since a native file that was rewritten in place would still have
        // the right name in the list of files.
        const std::string dance_bytes = read(tree_ + "/dance.ova");
        EXPECT_EQ(convert(tree_, tree_ + r.destination), 1) << r.what;
        em_error_reset();
        EXPECT_EQ(files_below(tree_), r.files_after) << r.what;
        EXPECT_EQ(read(tree_ + "/dance.ova"), dance_bytes) << r.what;
        // Every source read once: the link back up and the destination are not walked.
        const std::string log = read(log_);
        for (const char* name : {"/walk_a.bvh", "/sub/walk_c.bvh", "/broken.bvh"}) {
            const std::string reading = entry("\nReading", tree_ + name);
            // The second search starts one character after the first hit, so it finds only a
            // further entry for the same source.
            const size_t first = log.find(reading);
            EXPECT_NE(first, std::string::npos) << r.what << name;
            EXPECT_EQ(log.find(reading, first + 1), std::string::npos) << r.what << name;
        }
        EXPECT_EQ(log.find("/loop/"), std::string::npos) << r.what;
        EXPECT_EQ(log.find("/out/out"), std::string::npos) << r.what;
        EXPECT_EQ(ef_error_count, 1) << r.what;
    }
}

// The replace question is a plain function without room for state, so the script and the record of
// the questions are globals. A test that installs it sets both before its batch.
std::vector<std::string> g_asked;
std::vector<int16_t> g_answers;
int16_t scripted_answer(const char* name)
{
    g_asked.emplace_back(name);
    // Once the script has run out the answer is to skip. A question too many therefore overwrites
    // nothing and still shows up in g_asked.
    if (g_answers.empty()) return EF_REPLACE_SKIP;
    const int16_t answer = g_answers.front();
    g_answers.erase(g_answers.begin());
    return answer;
}

TEST_F(BatchConversion, AnExistingTargetIsReplacedOnlyWhenTheUserSaysSo)
{
    struct row {
        const char* what;
        std::vector<int16_t> answers;
        std::vector<std::string> asked;
        std::vector<bool> replaced;   // walk_a, walk_b, walk_c
    };
    // In "replace, then all" the first answer covers walk_a alone and the second covers walk_b and
    // everything after it. Only two questions are recorded, yet all three targets are replaced.
    const row rows[] = {
        {"skip", {EF_REPLACE_SKIP, EF_REPLACE_SKIP, EF_REPLACE_SKIP}, {"walk_a.ova", "walk_b.ova", "walk_c.ova"},
         {false, false, false}},
        {"replace, then all", {EF_REPLACE, EF_REPLACE_ALL}, {"walk_a.ova", "walk_b.ova"}, {true, true, true}},
        {"all at once", {EF_REPLACE_ALL}, {"walk_a.ova"}, {true, true, true}},
        {"replace, skip, replace", {EF_REPLACE, EF_REPLACE_SKIP, EF_REPLACE}, {"walk_a.ova", "walk_b.ova", "walk_c.ova"},
         {true, false, true}},
    };
    ef_convert_replace_ask = scripted_answer;
    for (const row& r : rows) {
        fs::remove_all(tree_);
        fs::remove_all(out_);
        for (const char* name : {"walk_a", "walk_b", "walk_c"}) {
            write(tree_ + "/" + name + ".bvh", batch_bvh_text(3));
            // These bytes are no dance, so a target that still holds them was not written by the
            // batch.
            write(out_ + "/" + name + ".ova", "old bytes");
        }
        g_asked.clear();
        g_answers = r.answers;
        EXPECT_EQ(convert(tree_, out_), 1) << r.what;
        EXPECT_FALSE(em_error_occurred_f()) << r.what << ": " << message();
        EXPECT_EQ(g_asked, r.asked) << r.what;
        const std::string log = read(log_);
        int index = 0;
        for (const char* name : {"walk_a", "walk_b", "walk_c"}) {
            const std::string target = out_ + "/" + name + ".ova";
            const bool replaced = read(target) != "old bytes";
            EXPECT_EQ(replaced, r.replaced[size_t(index)]) << r.what << " " << name;
            const std::string skipped =
                entry("\nSkipped", tree_ + "/" + name + ".bvh") + entry("Existing file kept", target);
            // The skipped entry has to be in the log exactly when the target kept its bytes. A
            // replaced file that is logged as skipped fails here, and so does a kept file without
            // the entry.
            EXPECT_EQ(log.find(skipped) != std::string::npos, !replaced) << r.what << " " << name;
            ++index;
        }
        // Skipping is no error.
        EXPECT_EQ(ef_error_count, 0) << r.what;
        // Searches for the text instead of comparing the whole log, because the entries before it
        // differ from row to row.
        EXPECT_NE(log.find("\nConversion Finished\n0 Errors occurred"), std::string::npos) << r.what;
    }
}

TEST_F(BatchConversion, AFileIsNeverConvertedOntoItself)
{
    // One file as the source, the same file as the destination: nothing is asked and the
    // file keeps its bytes.
    ef_convert_replace_ask = scripted_answer;
    g_asked.clear();
    // If the question were asked, this answer would let the batch overwrite its own source, and
    // both the record and the bytes would show it.
    g_answers = {EF_REPLACE_ALL};
    write(tree_ + "/walk_a.bvh", batch_bvh_text(3));
    const std::string bytes = read(tree_ + "/walk_a.bvh");
    EXPECT_EQ(convert(tree_ + "/walk_a.bvh", tree_ + "/walk_a.bvh"), 1);
    EXPECT_FALSE(em_error_occurred_f()) << message();
    EXPECT_TRUE(g_asked.empty());
    EXPECT_EQ(read(tree_ + "/walk_a.bvh"), bytes);
    EXPECT_EQ(read(log_), entry("\nSkipped", tree_ + "/walk_a.bvh") + entry("Existing file kept", tree_ + "/walk_a.bvh") +
                              "\nConversion Finished\n0 Errors occurred");

    // The same file into a folder lands there under the native name.
    fs::create_directories(out_);
    // Here the target's name comes from the source, with the native extension in place of .bvh, so
    // source and target are different files and nothing is skipped.
    EXPECT_EQ(convert(tree_ + "/walk_a.bvh", out_), 1);
    EXPECT_EQ(files_below(out_), (std::vector<std::string>{"walk_a.ova"}));
}

// An output format of the test: writes a line into the target and, when it has written
// the second, the user presses a key (the progress asks that a key stop the batch).
constexpr int32_t kTestFormat = int32_t(fourcc("TSTO"));
// Counts the targets written by test_output. It is a global because the filter is a plain
// function, and the test sets it to 0 before the batch.
int g_written = 0;
int32_t test_output(int32_t selector, void*, void*, void* a3, void*, void*, void*, void*, void*)
{
    // The filter only answers the request to write; other selectors are passed back as not
    // handled.
    if (selector != EF_SELECTOR_OUTPUT) return FLT_NOT_HANDLED;
    const auto* file = static_cast<const FM_FILE_IDENTIFIER_TYPE*>(a3);
    char path[4096] = "";
    fm_file_identifier_path_get_f(file, path, int32_t(sizeof path));
    BatchHost::write_file(path, "written\n");
    // The key is posted while walk_b is being written. That file is still finished and logged, and
    // the batch has to notice the key before it reads walk_c.
    if (++g_written == 2) {
        pl::Event key;
        key.what = pl::event_key_down;
        pl::post_event(key);
    }
    return 0;
}

TEST_F(BatchConversion, ACancelStopsBeforeTheNextFileAndTheLogStillCloses)
{
    ASSERT_TRUE(ffr_file_format_add_f(kTestFormat, "Test Output"));
    ASSERT_TRUE(ffr_file_format_extension_set_f(kTestFormat, "tso"));
    flt_filter_format_register_e(EF_FILTER_KIND_OUTPUT, kTestFormat, 0, 0, "Test Output", test_output, 0, 0, nullptr);
    for (const char* name : {"walk_a", "walk_b", "walk_c", "walk_d"}) write(tree_ + "/" + name + ".bvh", batch_bvh_text(3));
    g_written = 0;
    // Set around this one batch only. If an ASSERT leaves the test early, the fixture's TearDown
    // resets the mode as well.
    stw_status_mode_set(2);
    EXPECT_EQ(convert(tree_, out_, true, true, kTestFormat), 1);
    stw_status_mode_reset();
    // Drops events still in the queue, so that the posted key cannot reach anything that runs
    // later.
    pl::flush_events(0xFFFF, 0);

    // A cancel is reported through the error stack but does not count as a conversion error, which
    // is why the log below closes with 0.
    EXPECT_TRUE(em_user_cancelled_f()) << message();
    int32_t code = 0;
    int16_t error_class = 0, level = 0;
    ASSERT_TRUE(em_error_first_get(&code, &error_class, &level));
    EXPECT_EQ(code, EM_ERROR_USER_CANCELLED);
    EXPECT_EQ(error_class, EM_CLASS_ERROR_MGR);
    em_error_reset();
    EXPECT_EQ(files_below(out_), (std::vector<std::string>{"walk_a.tso", "walk_b.tso"}));
    EXPECT_EQ(read(log_), converted(tree_ + "/walk_a.bvh", out_ + "/walk_a.tso") +
                              converted(tree_ + "/walk_b.bvh", out_ + "/walk_b.tso") +
                              "\nConversion Finished\n0 Errors occurred");
    // Every dance read was let go again.
    for (int32_t id = 0; id < DC_DOCUMENT_COUNT; ++id)
        if (dc_document_hndl_get_f(id)) {
            EXPECT_NE(dc_document_kind_get_f(id), DC_DOCUMENT_KIND_DANCE) << id;
        }
}

TEST_F(BatchConversion, AMappingModelWithoutDancersStopsTheBatchBeforeAnyFileIsRead)
{
    tree_make();
    const intptr_t empty = anm_animation_create_f();
    ASSERT_GE(empty, 0) << message();
    write(root_ + "/empty.ova", "");
    const FM_FILE_IDENTIFIER_TYPE model = file_at(root_ + "/empty.ova");
    dc_document_save_as_file_e(int32_t(empty), &model);
    ASSERT_FALSE(em_error_occurred_f()) << message();
    anm_animation_dispose(empty);

    // A refused model ends the whole batch with 0, unlike an unreadable source, which is counted
    // while the batch goes on.
    EXPECT_EQ(convert(tree_, out_, true, true, 0, root_ + "/empty.ova"), 0);
    EXPECT_EQ(message(), "Must contain a figure");
    em_error_reset();
    // The log holds the model's entry and the error but no closing lines. The error count stays at
    // 0 as well, since no source was tried.
    EXPECT_EQ(read(log_), entry("Reading Mapping Model File", root_ + "/empty.ova") + "***ERROR:\nMust contain a figure\n");
    EXPECT_EQ(ef_error_count, 0);
    EXPECT_FALSE(fs::exists(out_));
}

TEST_F(BatchConversion, WithAMappingModelTheTargetsHoldTheModelsSkeletons)
{
    write(tree_ + "/walk_a.bvh", batch_bvh_text(4));
    write(tree_ + "/walk_b.bvh", batch_bvh_text(5));
    // Four joints whose names differ from the "Hips" and "Chest" of the sources, so a target that
    // kept its source's skeleton fails on the count as well as on the root's name.
    const std::vector<std::string> model_joints = {"Pelvis", "Spine", "Neck", "Head"};
    native_dance_write(root_ + "/model.ova", batch_bvh_text(1, model_joints));
    // No joint-map editor: the maps are made without asking.
    ASSERT_TRUE(dtv_data_variable_long_set_f(settings_, EF_CONVERT_VARIABLE_JOINT_MAP_MODE, 2));

    EXPECT_EQ(convert(tree_, out_, true, true, 0, root_ + "/model.ova"), 1);
    EXPECT_FALSE(em_error_occurred_f()) << message();
    em_error_reset();
    EXPECT_EQ(ef_error_count, 0) << read(log_);
    ASSERT_EQ(files_below(out_), (std::vector<std::string>{"walk_a.ova", "walk_b.ova"}));
    for (const char* name : {"walk_a.ova", "walk_b.ova"}) {
        const FM_FILE_IDENTIFIER_TYPE target = file_at(out_ + "/" + name);
        const int32_t dance = dc_document_open_without_windows_f(&target, DC_OPEN_READ_ONLY);
        ASSERT_GE(dance, 0) << message();
        ASSERT_EQ(anm_animation_figure_count_get_f(dance), 1) << name;
        // Each target holds one dancer, so index 0 is the one that was converted. The skeleton is
        // read from the open document, which is disposed after the last check.
        DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = dr_dancer_skeleton_get_f(dn_dancer_hndl_indexed_get_f(dance, 0));
        ASSERT_NE(skeleton, nullptr);
        EXPECT_EQ(skj_joint_count_get_f(skeleton), int16_t(model_joints.size())) << name;
        char joint[256] = "";
        skj_joint_name_get_e(skeleton, 0, joint);
        EXPECT_STREQ(joint, "Pelvis") << name;
        dc_document_dispose(dance);
    }
    // Position 0 means that the model is logged before any source. Its entry has no blank line in
    // front, unlike those of the sources.
    EXPECT_EQ(read(log_).find(entry("Reading Mapping Model File", root_ + "/model.ova")), 0u);
}

} // namespace
