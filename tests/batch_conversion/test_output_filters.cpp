// The program's own output filters: where they stand in the registry, what they answer
// the export dialog, and gathering a dance's movies beside the file it is written to.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "amf_animation_file.h"
#include "batch_test_tree.h"
#include "dc_documents.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "qtu_quicktime_utilities.h"
#include "bof_output_filters.h"
#include "ef_export_file.h"
#include "flt_filters.h"
#include "ski_skeleton_info.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kVideo = int32_t(fourcc("VfW "));

// Gives the same reply to every selector and reads none of its arguments, so the test format has a
// registry entry with no importer behind it.
int32_t no_answer(int32_t, void*, void*, void*, void*, void*, void*, void*, void*)
{
    return FLT_NOT_HANDLED;
}

// Gives each test the registered movie format and two helpers that work as a pair:
// dance_with_media builds an open document with a known list of file records, and media_of reads
// that list back as paths. Comparing the two before and after an export shows which records the
// export repointed.
class OutputFilters : public BatchHost {
protected:
    void SetUp() override
    {
        BatchHost::SetUp();
        // A movie format of the media library, as the program registers its importers.
        ASSERT_TRUE(ffr_file_format_add_f(kVideo, "Test Video"));
        ASSERT_TRUE(ffr_file_format_extension_set_f(kVideo, "avi"));
        flt_filter_format_register_e(QTU_KIND_MOVIE, kVideo, 0, 0, "Test Video", no_answer, 0, 0, nullptr);
    }

    // A dance read from a motion, referring to each file named (existing or not).
    int32_t dance_with_media(const std::vector<std::string>& media)
    {
        // The motion read here adds a file record of its own, so a dance made with n media holds n
        // + 1 records and media[0] is found at index 1.
        write(root_ + "/motion.bvh", batch_bvh_text(3));
        const FM_FILE_IDENTIFIER_TYPE motion = file_at(root_ + "/motion.bvh");
        const int32_t dance = amf_animation_file_read_using_filter_extended_f(&motion, 1, 1, 1, nullptr);
        // ASSERT macros need a function returning void, so a failed read is only noted here and
        // the negative id is returned. Callers must check it with ASSERT_GE before using the
        // document.
        EXPECT_GE(dance, 0) << message();
        if (dance < 0) return dance;
        DT_DATA_HEADER_TYPE_STRUCT** root = dt_data_hndl(dc_document_data_hndl_get_f(dance));
        for (const std::string& path : media) {
            fp_file_path_hndl record = fp_file_path_create_f();
            const FM_FILE_IDENTIFIER_TYPE file = file_at(path);
            EXPECT_FALSE(fp_file_path_set_e(record, &file)) << path;
            // Inserting at -1 puts the record after those already there, which keeps the order of
            // `media`; the tests compare by index and rely on it. The record then belongs to the
            // document's tree and is not disposed here.
            EXPECT_FALSE(dt_data_element_hndl_insert_e(reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(root),
                                                      reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(record), -1));
        }
        return dance;
    }

    // Where the document's remembered files are now, in record order ("?" for one that
    // cannot be found).
    static std::vector<std::string> media_of(int32_t document)
    {
        std::vector<std::string> paths;
        DT_DATA_DIRECTORY_TYPE_STRUCT** found =
            dts_data_search_f(dt_data_hndl(dc_document_data_hndl_get_f(document)), 26, 1);
        for (int32_t i = 0; i < dt_data_element_count_get_f(found); ++i) {
            FM_FILE_IDENTIFIER_TYPE file{};
            // Set afresh on each pass, so a lookup that fails leaves "?" and not the path of the
            // record before it.
            char path[4096] = "?";
            if (fp_file_path_indentifier_get_f(
                    reinterpret_cast<fp_file_path_hndl>(dt_data_element_hndl_get_f(found, i)), &file) == FP_FOUND)
                fm_file_identifier_path_get_f(&file, path, int32_t(sizeof path));
            paths.emplace_back(path);
        }
        // Only the list of search results is released. The path records stay in the document,
        // which the tests go on to search again.
        if (found) dt_data_dispose(found);
        // Looking for a missing file may leave an error behind; cleared here, it cannot be taken
        // for a failure of the export by a later em_error_occurred_f check.
        em_error_reset();
        return paths;
    }
};

TEST_F(OutputFilters, TheNativeOutputStandsInFrontOfGatherOnlyWhileRegistered)
{
    // Order matters: gather is registered for EF_FORMAT_NATIVE before the native output is, so
    // that the later registration can be seen to cover it.
    gmf_gather_media_files_export_filter_register();
    sif_skeleton_info_export_filter_register();
    struct row {
        int32_t format;
        flt_filter_function_type function;
        const char* name;
        int16_t icon;
    };
    // The native output is expected to carry the format's own registered name, so the name is
    // fetched and not spelled out here.
    char native_name[256] = "";
    ASSERT_TRUE(ffr_file_format_name_get_f(EF_FORMAT_NATIVE, native_name, int16_t(sizeof native_name)));
    // Looks up the one entry the registry answers with for a format and compares its fields. A
    // failed ASSERT leaves only this lambda, and the test goes on with its next check.
    auto expect_front = [](const row& r) {
        FTL_FILTER_DATA_TYPE data{};
        ASSERT_TRUE(flt_filter_data_get_f(flt_filter_format_data_hndl_get_f(EF_FILTER_KIND_OUTPUT, r.format), &data));
        EXPECT_EQ(data.function, r.function) << r.name;
        EXPECT_STREQ(data.name, r.name);
        EXPECT_EQ(data.icon_id, r.icon) << r.name;
        EXPECT_EQ(data.external, 0) << r.name;
    };
    expect_front({EF_FORMAT_NATIVE, gmf_gather_media_files_filter_f, "Gather Media Files", GMF_ICON_GATHER});
    expect_front({SKI_SKELETON_INFO_FORMAT, sif_skeleton_info_filter_f, "Model Info", SIF_ICON_MODEL_INFO});
    char extension[FM_EXTENSION_SIZE] = "";
    ASSERT_TRUE(ffr_file_format_extension_default_get_f(SKI_SKELETON_INFO_FORMAT, extension));
    EXPECT_STREQ(extension, "ovi");

    ovo_ova_output_filter_register();
    expect_front({EF_FORMAT_NATIVE, ovo_ova_output_filter_f, native_name, OVO_ICON_NATIVE});
    // Takes away just the front entry for the format. Gather shows again without being registered
    // anew, and the count of 2 is gather plus "Model Info".
    flt_filter_unregister(EF_FILTER_KIND_OUTPUT, EF_FORMAT_NATIVE);
    expect_front({EF_FORMAT_NATIVE, gmf_gather_media_files_filter_f, "Gather Media Files", GMF_ICON_GATHER});
    EXPECT_EQ(flt_filter_count_get_f(EF_FILTER_KIND_OUTPUT), 2);
}

TEST_F(OutputFilters, EachAnswersTheExportDialogsQuestions)
{
    struct row {
        int32_t selector;
        int32_t native, data;   // the native output; "Model Info" and "Gather Media Files"
    };
    // The two columns differ in only two rows: selector 1 (5 against 1) and the frame range (5
    // against 0). The last row is a made-up selector, which all three filters answer with 5.
    const row rows[] = {
        {1, 5, 1}, {2, 5, 5}, {3, 5, 5}, {4, 5, 5}, {5, 0, 0}, {7, 1, 1},
        {BOF_SELECTOR_FRAME_RANGE, 5, 0}, {EF_SELECTOR_SAVE_FILE_QUERY, 5, 5}, {int32_t(fourcc("XXXX")), 5, 5},
    };
    for (const row& r : rows) {
        // Each argument after the selector is null, so the filters must answer these selectors
        // without touching their data.
        EXPECT_EQ(ovo_ova_output_filter_f(r.selector, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr),
                  r.native)
            << r.selector;
        EXPECT_EQ(sif_skeleton_info_filter_f(r.selector, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr),
                  r.data)
            << r.selector;
        EXPECT_EQ(gmf_gather_media_files_filter_f(r.selector, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, nullptr),
                  r.data)
            << r.selector;
    }
}

TEST_F(OutputFilters, GatheringIntoAnotherFileCopiesSameNamedMoviesApartAndLeavesTheOpenDanceAlone)
{
    write(root_ + "/clips/a/walk.avi", "first movie");
    write(root_ + "/clips/b/walk.avi", "second movie");
    write(root_ + "/clips/a/motion.bvh", batch_bvh_text(2));
    const std::vector<std::string> media = {root_ + "/clips/a/walk.avi", root_ + "/clips/b/walk.avi",
                                            root_ + "/clips/a/motion.bvh", root_ + "/clips/a/walk.avi"};
    const int32_t dance = dance_with_media(media);
    ASSERT_GE(dance, 0);
    // With its source motion gone, record 0 reads as "?". The export must still return 0, so a
    // missing file does not stop the gathering.
    fs::remove(root_ + "/motion.bvh");
    const std::vector<std::string> before = media_of(dance);
    ASSERT_EQ(before.size(), 5u);   // the motion the dance was read from comes first

    fs::create_directories(root_ + "/out");
    // Starts out empty, so the dance opened from it further down can only come from the export.
    write(root_ + "/out/copy.ova", "");
    const FM_FILE_IDENTIFIER_TYPE target = file_at(root_ + "/out/copy.ova");
    EXPECT_EQ(gmf_gather_media_files_export_do_f(nullptr, dance, &target), 0) << message();
    EXPECT_FALSE(em_error_occurred_f()) << message();

    // Two movies of one name from two folders: two copies; the same movie twice: one.
    const std::string gathered = root_ + "/out/copy.media";
    // The folder takes the target's name with .media in place of .ova. motion.bvh is absent
    // because it is no movie. "walk 2.avi" comes first since a space sorts before a dot.
    EXPECT_EQ(files_below(gathered), (std::vector<std::string>{"walk 2.avi", "walk.avi"}));
    EXPECT_EQ(read(gathered + "/walk.avi"), "first movie");
    EXPECT_EQ(read(gathered + "/walk 2.avi"), "second movie");
    EXPECT_EQ(media_of(dance), before);

    const int32_t written = dc_document_open_without_windows_f(&target, DC_OPEN_READ_ONLY);
    ASSERT_GE(written, 0) << message();
    // Record by record: the removed motion, the movie from a, the one from b under its new name,
    // the motion left at its old place, and the repeated movie sharing the first copy.
    EXPECT_EQ(media_of(written), (std::vector<std::string>{"?", gathered + "/walk.avi", gathered + "/walk 2.avi",
                                                           root_ + "/clips/a/motion.bvh", gathered + "/walk.avi"}));
    dc_document_dispose(written);
    dc_document_dispose(dance);
}

TEST_F(OutputFilters, GatheringIntoTheDancesOwnFileRepointsTheOpenDance)
{
    write(root_ + "/clips/walk.avi", "a movie");
    const int32_t dance = dance_with_media({root_ + "/clips/walk.avi", root_ + "/clips/gone.avi"});
    ASSERT_GE(dance, 0);
    fs::remove(root_ + "/clips/gone.avi");
    fs::create_directories(root_ + "/own");
    write(root_ + "/own/dance.ova", "");
    const FM_FILE_IDENTIFIER_TYPE own = file_at(root_ + "/own/dance.ova");
    // Makes dance.ova the document's own file. That is what sets this export apart from one into
    // another file, where the open dance keeps its old paths.
    dc_document_save_as_file_e(dance, &own);
    ASSERT_FALSE(em_error_occurred_f()) << message();

    EXPECT_EQ(gmf_gather_media_files_export_do_f(nullptr, dance, &own), 0) << message();
    const std::vector<std::string> now = media_of(dance);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[1], root_ + "/own/dance.media/walk.avi");
    // The missing movie keeps its record, still unresolved, and the export succeeds all the same.
    EXPECT_EQ(now[2], "?");
    EXPECT_EQ(read(root_ + "/own/dance.media/walk.avi"), "a movie");
    // Gathering again copies nothing new: the movie already lies in the folder.
    EXPECT_EQ(gmf_gather_media_files_export_do_f(nullptr, dance, &own), 0) << message();
    // Were the movie not recognised as already gathered, a second copy such as "walk 2.avi" would
    // appear here.
    EXPECT_EQ(files_below(root_ + "/own/dance.media"), (std::vector<std::string>{"walk.avi"}));
    EXPECT_EQ(media_of(dance)[1], root_ + "/own/dance.media/walk.avi");
    dc_document_dispose(dance);
}

TEST_F(OutputFilters, AMovieWhoseNameReadsAsAPathIsCopiedInsideTheFolder)
{
    // A colon is a plain character in a Linux name but a folder separator in the
    // program's path texts: "..:..:escape.avi" must not climb out of the folder.
    write(root_ + "/clips/..:..:escape.avi", "sneaky");
    const int32_t dance = dance_with_media({root_ + "/clips/..:..:escape.avi"});
    ASSERT_GE(dance, 0);
    // Two levels deep, so that a climb stays within the test's tree and can be seen: two steps up
    // from copy.media end in /deep, two steps up from /deep/out end in the root. Both places are
    // checked below.
    fs::create_directories(root_ + "/deep/out");
    write(root_ + "/deep/out/copy.ova", "");
    const FM_FILE_IDENTIFIER_TYPE target = file_at(root_ + "/deep/out/copy.ova");
    EXPECT_EQ(gmf_gather_media_files_export_do_f(nullptr, dance, &target), 0) << message();
    EXPECT_FALSE(fs::exists(root_ + "/escape.avi"));
    EXPECT_FALSE(fs::exists(root_ + "/deep/escape.avi"));
    // The copy's exact name is left open; what counts is one file inside the folder with the right
    // content.
    const std::vector<std::string> copies = files_below(root_ + "/deep/out/copy.media");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read(root_ + "/deep/out/copy.media/" + copies[0]), "sneaky");
    dc_document_dispose(dance);
}

} // namespace
