// The code library loader with real shared objects in a plug-ins folder of the test's
// own: the opening and closing sequence as the plug-in sees it, what is skipped quietly,
// what is refused with an error, and the host-function list plug-ins bind by.
#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "efo_export_file_options.h"
#include "fir_filter_image_recorder.h"
#include "flt_filters.h"
#include "fm_files.h"
#include "lib_host_functions.h"
#include "lib_library.h"
#include "mm_memory_mgr.h"
#include "pl_libraries.h"
#include "pl_resources.h"
#include "st_strings.h"
#include "test_plugin.h"
#include "tv_test_support.h"
#include "vr_version.h"

namespace fs = std::filesystem;

namespace {

struct host_note {
    int32_t selector;
    intptr_t w1;
};

std::vector<host_note> host_notes;

void host_note_record(int32_t selector, intptr_t w1, intptr_t)
{
    host_notes.push_back({selector, w1});
}

std::vector<int32_t> selectors_of(const std::vector<host_note>& notes)
{
    std::vector<int32_t> selectors;
    for (const host_note& note : notes) selectors.push_back(note.selector);
    return selectors;
}

class LibraryLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = tv_test_temp_dir();
        plugins_ = root_ + "/plug-ins";
        outside_ = root_ + "/elsewhere";
        fs::create_directories(plugins_);
        fs::create_directories(outside_);
        pl::plugins_dir_set_for_tests(plugins_);
        host_notes.clear();
        note_entry_ = {ect_callback_function_table, kTestNoteFunctionName,
                       reinterpret_cast<ect_function_type>(&host_note_record), 0};
        saved_head_ = ect_callback_function_table;
        ect_callback_function_table = &note_entry_;
        live_bytes_ = mm_test_live_bytes_get();
    }

    void TearDown() override
    {
        ect_callback_function_table = saved_head_;
        pl::plugins_dir_set_for_tests("");
    }

    static void copy(const std::string& from, const std::string& to)
    {
        fs::create_directories(fs::path(to).parent_path());
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }

    static void write(const std::string& path, const std::string& bytes)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static FM_FILE_IDENTIFIER_TYPE identifier(const std::string& path)
    {
        FM_FILE_IDENTIFIER_TYPE file{};
        EXPECT_TRUE(fm_file_identifier_path_set_f(&file, path.c_str())) << path;
        return file;
    }

    static const test_plugin_state* state_of(void* library)
    {
        auto get = reinterpret_cast<test_plugin_state_function>(
            lib_library_function_ptr_get_f(library, "tv_test_plugin_state"));
        return get ? get() : nullptr;
    }

    static std::string top_message()
    {
        int16_t count = em_error_count_get_f();
        return count > 0 ? em_error_stack[count - 1].message : "";
    }

    static int32_t top_code()
    {
        int32_t code = 0;
        int16_t error_class = -1, level = 0;
        em_error_get(&code, &error_class, &level);
        return code;
    }

    static int16_t top_class()
    {
        int32_t code = 0;
        int16_t error_class = -1, level = 0;
        em_error_get(&code, &error_class, &level);
        return error_class;
    }

    // Whether the code of a shared object is mapped in the process; asking loads nothing.
    static bool mapped(const std::string& path)
    {
        void* handle = dlopen(fs::canonical(path).c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    }

    std::string root_, plugins_, outside_;
    ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE note_entry_{};
    ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE* saved_head_ = nullptr;
    int64_t live_bytes_ = 0;
};

const std::vector<int32_t> kOpening = {LIB_SELECTOR_LIBS, LIB_SELECTOR_CBIN, LIB_SELECTOR_LIBR};

TEST_F(LibraryLoaderTest, SharedObjectFileGetsTheOpeningSequenceThenLibdOnUnload)
{
    std::string path = plugins_ + "/walker.so";
    copy(TV_TEST_PLUGIN, path);
    FM_FILE_IDENTIFIER_TYPE file = identifier(path);

    void* library = lib_library_load_f(&file);
    ASSERT_NE(library, nullptr);
    EXPECT_FALSE(em_error_occurred_f()) << top_message();
    const test_plugin_state* state = state_of(library);
    ASSERT_NE(state, nullptr);

    ASSERT_EQ(state->call_count, 3);
    std::vector<int32_t> seen;
    for (int i = 0; i < state->call_count; ++i) seen.push_back(state->calls[i].selector);
    EXPECT_EQ(seen, kOpening);
    // 'LIBS' carries no words; 'CBIN' the lookup and the list; 'LIBR' the record.
    for (intptr_t word : state->calls[0].words) EXPECT_EQ(word, 0);
    EXPECT_EQ(state->calls[1].words[0], reinterpret_cast<intptr_t>(&exf_export_function_ptr_get_f));
    EXPECT_EQ(state->calls[1].words[1], reinterpret_cast<intptr_t>(ect_callback_function_table));
    EXPECT_EQ(state->calls[2].words[0], reinterpret_cast<intptr_t>(library));
    for (int i = 2; i < 8; ++i) EXPECT_EQ(state->calls[1].words[i], 0);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(state->calls[2].words[i], 0);

    // What the plug-in could bind: a host function by name, the fallback for any other.
    EXPECT_TRUE(state->resource_module_function_found);
    EXPECT_TRUE(state->unknown_name_gave_fallback);
    EXPECT_EQ(state->module_from_host, 0);
    EXPECT_EQ(state->module_in_record, 0);

    auto* record = static_cast<LIB_LIBRARY_TYPE*>(library);
    EXPECT_NE(record->connection, nullptr);
    EXPECT_EQ(record->bundle, nullptr);
    EXPECT_NE(record->entry, nullptr);
    EXPECT_EQ(record->entry, lib_library_function_ptr_get_f(library, "main"));

    lib_library_unload(library);
    EXPECT_EQ(selectors_of(host_notes),
              (std::vector<int32_t>{LIB_SELECTOR_CBIN, LIB_SELECTOR_LIBR, LIB_SELECTOR_LIBD}));
    EXPECT_FALSE(mapped(path));
    EXPECT_FALSE(em_error_occurred_f()) << top_message();
    EXPECT_EQ(mm_test_live_bytes_get(), live_bytes_);
}

TEST_F(LibraryLoaderTest, FolderLibraryOpensItsResourcesWhileLoaded)
{
    std::string folder = plugins_ + "/Walker";
    copy(TV_TEST_PLUGIN, folder + "/walker.so");
    write(folder + "/walker.json",
          R"({"STR ": [{"id": 20990, "name": "test text", "text": "From the plug-in"}]})");
    write(folder + "/read me.txt", "not code");
    FM_FILE_IDENTIFIER_TYPE file = identifier(folder);
    char text[256];
    ASSERT_EQ(st_string_get_f(text, 20990), nullptr);

    void* library = lib_library_load_f(&file);
    ASSERT_NE(library, nullptr) << top_message();
    auto* record = static_cast<LIB_LIBRARY_TYPE*>(library);
    EXPECT_NE(record->bundle, nullptr);
    EXPECT_EQ(record->connection, nullptr);
    EXPECT_EQ(record->entry, nullptr);
    int16_t module = lib_resource_module_get_f(library);
    EXPECT_GT(module, 0);
    const test_plugin_state* state = state_of(library);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->module_from_host, module);
    EXPECT_EQ(state->module_in_record, module);
    ASSERT_NE(st_string_get_f(text, 20990), nullptr);
    EXPECT_STREQ(text, "From the plug-in");

    lib_library_unload(library);
    EXPECT_EQ(selectors_of(host_notes),
              (std::vector<int32_t>{LIB_SELECTOR_CBIN, LIB_SELECTOR_LIBR, LIB_SELECTOR_LIBD}));
    EXPECT_EQ(pl::res_file_path(module), "");
    EXPECT_EQ(st_string_get_f(text, 20990), nullptr);
    EXPECT_FALSE(em_error_occurred_f()) << top_message();
    EXPECT_EQ(mm_test_live_bytes_get(), live_bytes_);
}

TEST_F(LibraryLoaderTest, LoadingOneFileTwiceSendsTheWholeSequenceEachTime)
{
    std::string path = plugins_ + "/walker.so";
    copy(TV_TEST_PLUGIN, path);
    FM_FILE_IDENTIFIER_TYPE file = identifier(path);
    void* first = lib_library_load_f(&file);
    void* second = lib_library_load_f(&file);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);

    lib_library_unload(first);
    // The second record still holds the code.
    const test_plugin_state* state = state_of(second);
    ASSERT_NE(state, nullptr);
    std::vector<int32_t> seen;
    for (int i = 0; i < state->call_count; ++i) seen.push_back(state->calls[i].selector);
    EXPECT_EQ(seen, (std::vector<int32_t>{LIB_SELECTOR_LIBS, LIB_SELECTOR_CBIN, LIB_SELECTOR_LIBR,
                                          LIB_SELECTOR_LIBS, LIB_SELECTOR_CBIN, LIB_SELECTOR_LIBR,
                                          LIB_SELECTOR_LIBD}));
    lib_library_unload(second);
    EXPECT_FALSE(mapped(path));
    EXPECT_EQ(mm_test_live_bytes_get(), live_bytes_);
}

TEST_F(LibraryLoaderTest, FunctionLookupNamesMainAsMainLong)
{
    copy(TV_TEST_PLUGIN, plugins_ + "/walker.so");
    copy(TV_TEST_PLUGIN, plugins_ + "/Folder/walker.so");
    for (const char* item : {"walker.so", "Folder"}) {
        SCOPED_TRACE(item);
        FM_FILE_IDENTIFIER_TYPE file = identifier(plugins_ + "/" + item);
        void* library = lib_library_load_f(&file);
        ASSERT_NE(library, nullptr) << top_message();
        void* main_long = lib_library_function_ptr_get_f(library, "main_long");
        EXPECT_NE(main_long, nullptr);
        EXPECT_EQ(lib_library_function_ptr_get_f(library, "main"), main_long);
        EXPECT_NE(lib_library_function_ptr_get_f(library, "tv_test_plugin_state"), nullptr);
        EXPECT_FALSE(em_error_occurred_f()) << top_message();
        lib_library_unload(library);
    }
}

TEST_F(LibraryLoaderTest, MissingFunctionIsPostedOnlyForAFolderLibrary)
{
    copy(TV_TEST_PLUGIN, plugins_ + "/walker.so");
    copy(TV_TEST_PLUGIN, plugins_ + "/Folder/walker.so");
    FM_FILE_IDENTIFIER_TYPE file = identifier(plugins_ + "/walker.so");
    FM_FILE_IDENTIFIER_TYPE folder = identifier(plugins_ + "/Folder");
    void* from_file = lib_library_load_f(&file);
    void* from_folder = lib_library_load_f(&folder);
    ASSERT_NE(from_file, nullptr);
    ASSERT_NE(from_folder, nullptr);

    EXPECT_EQ(lib_library_function_ptr_get_f(from_file, "tv_no_such_function"), nullptr);
    EXPECT_FALSE(em_error_occurred_f());
    EXPECT_EQ(lib_library_function_ptr_get_f(from_folder, "tv_no_such_function"), nullptr);
    EXPECT_EQ(em_error_count_get_f(), 1);
    EXPECT_EQ(top_message(), "Function not found: tv_no_such_function");

    lib_library_unload(from_file);
    lib_library_unload(from_folder);
}

TEST_F(LibraryLoaderTest, LibraryWithoutEntryIsPostedAndReleased)
{
    copy(TV_TEST_PLUGIN_NO_ENTRY, plugins_ + "/silent.so");
    copy(TV_TEST_PLUGIN_NO_ENTRY, plugins_ + "/Silent/silent.so");
    for (const char* item : {"silent.so", "Silent"}) {
        SCOPED_TRACE(item);
        em_error_reset();
        FM_FILE_IDENTIFIER_TYPE file = identifier(plugins_ + "/" + item);
        EXPECT_EQ(lib_library_load_f(&file), nullptr);
        EXPECT_EQ(top_message(), "Function not found: main");
        // Nothing of the code or its record is left.
        EXPECT_FALSE(mapped(plugins_ + "/silent.so"));
        EXPECT_FALSE(mapped(plugins_ + "/Silent/silent.so"));
        EXPECT_EQ(mm_test_live_bytes_get(), live_bytes_);
    }
}

TEST_F(LibraryLoaderTest, ItemsThatAreNotPluginsAreSkippedWithoutAnError)
{
    copy(TV_TEST_PLUGIN, plugins_ + "/(Disabled)/walker.so");
    write(plugins_ + "/read me.txt", "Plug-ins go in this folder.\n");
    copy(TV_TEST_PLUGIN, plugins_ + "/walker.dylib");
    for (const char* item : {"(Disabled)", "read me.txt", "walker.dylib"}) {
        SCOPED_TRACE(item);
        FM_FILE_IDENTIFIER_TYPE file = identifier(plugins_ + "/" + item);
        EXPECT_EQ(lib_library_load_f(&file), nullptr);
        EXPECT_FALSE(em_error_occurred_f()) << top_message();
    }
    EXPECT_TRUE(host_notes.empty());
    EXPECT_FALSE(mapped(plugins_ + "/(Disabled)/walker.so"));
    EXPECT_EQ(mm_test_live_bytes_get(), live_bytes_);
}

TEST_F(LibraryLoaderTest, LibrariesOutsideThePluginsFolderAreRefused)
{
    std::string stray = outside_ + "/walker.so";
    copy(TV_TEST_PLUGIN, stray);
    fs::create_symlink(stray, plugins_ + "/linked.so");
    fs::create_directories(plugins_ + "/Linked");
    fs::create_symlink(stray, plugins_ + "/Linked/walker.so");
    for (const std::string& path : {stray, plugins_ + "/linked.so", plugins_ + "/Linked"}) {
        SCOPED_TRACE(path);
        em_error_reset();
        FM_FILE_IDENTIFIER_TYPE file = identifier(path);
        EXPECT_EQ(lib_library_load_f(&file), nullptr);
        EXPECT_EQ(top_code(), pl::LIBRARY_OUTSIDE_FOLDER);
        EXPECT_EQ(top_class(), EM_CLASS_PLATFORM);
        EXPECT_NE(std::string(em_error_stack[0].message).find("not in the plug-ins folder"), std::string::npos)
            << em_error_stack[0].message;
    }
    // A link to a folder elsewhere is an alias, not a folder of plug-ins: it is passed by.
    em_error_reset();
    fs::create_directory_symlink(outside_, plugins_ + "/Elsewhere");
    FM_FILE_IDENTIFIER_TYPE link = identifier(plugins_ + "/Elsewhere");
    EXPECT_EQ(lib_library_load_f(&link), nullptr);
    EXPECT_TRUE(host_notes.empty());
    EXPECT_FALSE(mapped(stray));
    EXPECT_EQ(mm_test_live_bytes_get(), live_bytes_);
}

TEST_F(LibraryLoaderTest, LayerOpensNothingOutsideThePluginsFolder)
{
    std::string stray = outside_ + "/walker.so";
    copy(TV_TEST_PLUGIN, stray);
    pl::library_status status;
    EXPECT_EQ(pl::library_open(stray, status), nullptr);
    EXPECT_EQ(status.code, pl::LIBRARY_OUTSIDE_FOLDER);
    EXPECT_EQ(pl::library_open(plugins_ + "/../elsewhere/walker.so", status), nullptr);
    EXPECT_EQ(status.code, pl::LIBRARY_OUTSIDE_FOLDER);
    // The plug-ins folder itself is not a library inside it.
    EXPECT_EQ(pl::library_place_check(plugins_).code, pl::LIBRARY_OUTSIDE_FOLDER);
    EXPECT_EQ(pl::library_place_check(plugins_ + "/missing.so").code, pl::LIBRARY_NOT_FOUND);
    EXPECT_FALSE(mapped(stray));
}

// What a test does to the file system between the loader's check and its opening.
std::function<void(const std::string&)> g_between_check_and_open;

void between_check_and_open(const std::string& real_path)
{
    if (g_between_check_and_open) g_between_check_and_open(real_path);
}

TEST_F(LibraryLoaderTest, ASwapBetweenTheCheckAndTheOpeningIsNotFollowed)
{
    const std::string stray_folder = outside_ + "/Swapped";
    copy(TV_TEST_PLUGIN, stray_folder + "/walker.so");
    struct Case {
        const char* what;
        std::string path;   // the library the loader is asked for, inside the folder
        std::function<void(const std::string&)> swap;
        int16_t code;
    };
    const Case cases[] = {
        {"nothing changes", plugins_ + "/Kept/walker.so", nullptr, pl::LIBRARY_OK},
        {"the file becomes a link to a library elsewhere", plugins_ + "/File/walker.so",
         [&](const std::string& real) {
             fs::remove(real);
             fs::create_symlink(stray_folder + "/walker.so", real);
         },
         pl::LIBRARY_OUTSIDE_FOLDER},
        {"its folder becomes a link to a folder elsewhere", plugins_ + "/Folder/walker.so",
         [&](const std::string& real) {
             const fs::path folder = fs::path(real).parent_path();
             fs::remove_all(folder);
             fs::create_directory_symlink(stray_folder, folder);
         },
         pl::LIBRARY_OUTSIDE_FOLDER},
    };
    pl::library_checked_hook_set_for_tests(between_check_and_open);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        copy(TV_TEST_PLUGIN, c.path);
        g_between_check_and_open = c.swap;
        pl::library_status status;
        pl::library* code = pl::library_open(c.path, status);
        EXPECT_EQ(status.code, c.code) << status.text;
        EXPECT_EQ(code != nullptr, c.code == pl::LIBRARY_OK);
        EXPECT_FALSE(mapped(stray_folder + "/walker.so"));
        pl::library_close(code);
    }
    g_between_check_and_open = nullptr;
    pl::library_checked_hook_set_for_tests(nullptr);
}

TEST_F(LibraryLoaderTest, FileThatIsNoSharedObjectIsPostedWithTheReasonAndKeepsEarlierErrors)
{
    write(plugins_ + "/notes.so", "These are notes, not code.\n");
    FM_FILE_IDENTIFIER_TYPE file = identifier(plugins_ + "/notes.so");
    em_error_report_with_string("an earlier failure");

    EXPECT_EQ(lib_library_load_f(&file), nullptr);
    ASSERT_EQ(em_error_count_get_f(), 3);
    EXPECT_STREQ(em_error_stack[0].message, "an earlier failure");
    std::string joined = em_error_stack[1].message;
    EXPECT_NE(joined.find(" - not a shared object"), std::string::npos) << joined;
    EXPECT_NE(joined.rfind("an earlier failure", 0), 0u) << joined;
    EXPECT_EQ(top_code(), pl::LIBRARY_UNKNOWN_FORMAT);
    EXPECT_EQ(top_class(), EM_CLASS_PLATFORM);
    EXPECT_EQ(mm_test_live_bytes_get(), live_bytes_);
}

TEST_F(LibraryLoaderTest, UnresolvedFunctionsAreNamedInTheMessage)
{
    copy(TV_TEST_PLUGIN_UNRESOLVED, plugins_ + "/needy.so");
    FM_FILE_IDENTIFIER_TYPE file = identifier(plugins_ + "/needy.so");
    EXPECT_EQ(lib_library_load_f(&file), nullptr);
    ASSERT_EQ(em_error_count_get_f(), 2);
    EXPECT_NE(std::string(em_error_stack[0].message).find("tv_test_function_nobody_has"), std::string::npos)
        << em_error_stack[0].message;
    EXPECT_EQ(top_code(), pl::LIBRARY_MISSING_FUNCTIONS);
    EXPECT_FALSE(mapped(plugins_ + "/needy.so"));
    EXPECT_EQ(mm_test_live_bytes_get(), live_bytes_);
}

// An ELF header: identification, then the type and the machine, little-endian.
std::string elf_header(unsigned char word_size, uint16_t type, uint16_t machine)
{
    std::string bytes = {'\x7f', 'E', 'L', 'F', char(word_size), 1, 1, 0};
    bytes.resize(16, '\0');
    bytes += {char(type & 0xff), char(type >> 8), char(machine & 0xff), char(machine >> 8)};
    bytes.resize(64, '\0');
    return bytes;
}

TEST_F(LibraryLoaderTest, LayerTellsStrangersApartByTheirFirstBytes)
{
    struct row {
        const char* name;
        std::string bytes;
        int16_t code;
    };
    const row rows[] = {
        {"empty.so", "", pl::LIBRARY_UNKNOWN_FORMAT},
        {"text.so", "#!/bin/sh\necho hello\n", pl::LIBRARY_UNKNOWN_FORMAT},
        {"short.so", "\x7f" "ELF", pl::LIBRARY_UNKNOWN_FORMAT},
        {"program.so", elf_header(ELFCLASS64, ET_EXEC, EM_X86_64), pl::LIBRARY_UNKNOWN_FORMAT},
        {"thirty-two.so", elf_header(ELFCLASS32, ET_DYN, EM_386), pl::LIBRARY_OTHER_PROCESSOR},
        {"mainframe.so", elf_header(ELFCLASS64, ET_DYN, EM_S390), pl::LIBRARY_OTHER_PROCESSOR},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        write(plugins_ + "/" + r.name, r.bytes);
        pl::library_status status;
        EXPECT_EQ(pl::library_open(plugins_ + "/" + r.name, status), nullptr);
        EXPECT_EQ(status.code, r.code);
        EXPECT_FALSE(status.text.empty());
    }
}

TEST_F(LibraryLoaderTest, FolderWithoutOneExecutableLeavesOneError)
{
    write(plugins_ + "/Empty/read me.txt", "nothing to run\n");
    copy(TV_TEST_PLUGIN, plugins_ + "/Two/one.so");
    copy(TV_TEST_PLUGIN, plugins_ + "/Two/two.so");
    for (const char* item : {"Empty", "Two"}) {
        SCOPED_TRACE(item);
        em_error_reset();
        FM_FILE_IDENTIFIER_TYPE folder = identifier(plugins_ + "/" + item);
        EXPECT_EQ(lib_library_load_f(&folder), nullptr);
        EXPECT_EQ(em_error_count_get_f(), 1);
        EXPECT_EQ(top_code(), LIB_ERROR_NO_EXECUTABLE);
        EXPECT_EQ(top_class(), EM_CLASS_PLATFORM);
    }
    EXPECT_TRUE(host_notes.empty());
    EXPECT_EQ(mm_test_live_bytes_get(), live_bytes_);
}

TEST_F(LibraryLoaderTest, UnreadableResourcesStopTheLoadBeforeTheCodeRuns)
{
    copy(TV_TEST_PLUGIN, plugins_ + "/walker.so");
    write(plugins_ + "/walker.json", "{ this is not json");
    copy(TV_TEST_PLUGIN, plugins_ + "/Folder/walker.so");
    write(plugins_ + "/Folder/walker.json", "[1, 2");
    for (const char* item : {"walker.so", "Folder"}) {
        SCOPED_TRACE(item);
        em_error_reset();
        FM_FILE_IDENTIFIER_TYPE file = identifier(plugins_ + "/" + item);
        EXPECT_EQ(lib_library_load_f(&file), nullptr);
        EXPECT_EQ(top_code(), pl::RES_MAP_READ_ERROR);
        EXPECT_EQ(top_class(), EM_CLASS_PLATFORM);
    }
    EXPECT_TRUE(host_notes.empty());
    EXPECT_FALSE(mapped(plugins_ + "/walker.so"));
    EXPECT_FALSE(mapped(plugins_ + "/Folder/walker.so"));
    EXPECT_EQ(mm_test_live_bytes_get(), live_bytes_);
}

TEST_F(LibraryLoaderTest, FolderLibrariesNeedTheRecordedSystemVersion)
{
    copy(TV_TEST_PLUGIN, plugins_ + "/Folder/walker.so");
    FM_FILE_IDENTIFIER_TYPE folder = identifier(plugins_ + "/Folder");
    int16_t recorded = en_mac_system_version;
    en_mac_system_version = 0x104F;
    EXPECT_EQ(lib_library_load_f(&folder), nullptr);
    en_mac_system_version = recorded;
    EXPECT_EQ(top_message(), "Mac OS 10.5 or greater required");
    EXPECT_TRUE(host_notes.empty());
    EXPECT_EQ(mm_test_live_bytes_get(), live_bytes_);
}

TEST_F(LibraryLoaderTest, NoMemoryForTheRecordLoadsNothing)
{
    copy(TV_TEST_PLUGIN, plugins_ + "/walker.so");
    FM_FILE_IDENTIFIER_TYPE file = identifier(plugins_ + "/walker.so");
    mm_test_fail_after(1);
    EXPECT_EQ(lib_library_load_f(&file), nullptr);
    mm_test_fail_after(0);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_TRUE(host_notes.empty());
    EXPECT_FALSE(mapped(plugins_ + "/walker.so"));
}

TEST_F(LibraryLoaderTest, NullRecordsAreIgnored)
{
    lib_library_unload(nullptr);
    EXPECT_EQ(lib_resource_module_get_f(nullptr), 0);
    EXPECT_EQ(lib_library_function_ptr_get_f(nullptr, "main"), nullptr);
    EXPECT_EQ(lib_library_load_f(nullptr), nullptr);
    EXPECT_EQ(lib_library_callbacks_init(nullptr), 0);
    EXPECT_EQ(lib_library_library_reference_set(nullptr), 0);
    EXPECT_FALSE(em_error_occurred_f());
}

// A plug-in image recorder sees the whole recording in one loaded instance: the opening
// sequence, 'IRCI', one 'IRCR' per frame with its recorder reference (an address, so a
// whole word), 'IRCC' with it, and 'LIBD' once at the end.
TEST_F(LibraryLoaderTest, AFilterImageRecorderKeepsItsPlugInLoadedForTheWholeRecording)
{
    constexpr int32_t kFormat = int32_t(fourcc("TIRC"));
    flt_test_reset();
    copy(TV_TEST_PLUGIN, plugins_ + "/recorder.so");
    FM_FILE_IDENTIFIER_TYPE plugin = identifier(plugins_ + "/recorder.so");
    flt_filter_format_register_external_e(FIR_FILTER_KIND, kFormat, "Test Recorder", &plugin, 0, 0);
    DT_DATA_DIRECTORY_TYPE_STRUCT** options = ef_export_file_options_directory_create_f();
    ASSERT_NE(options, nullptr);
    efo_options_hndl record = ef_export_file_options_hndl_get_f(options);
    (*record)->file_format = kFormat;
    (*record)->width = 320;
    (*record)->height = 200;
    write(root_ + "/frames", "");
    FM_FILE_IDENTIFIER_TYPE destination = identifier(root_ + "/frames");

    auto* recorder = new fir_filter_image_recorder_class;
    ASSERT_NE(recorder, nullptr);
    ASSERT_EQ(recorder->initialize(&destination, options), 0);
    EXPECT_EQ(recorder->width_get_f(), 320);
    EXPECT_EQ(recorder->height_get_f(), 200);
    FTL_FILTER_DATA_TYPE data {};
    ASSERT_TRUE(flt_filter_data_get_f(flt_filter_format_data_hndl_get_f(FIR_FILTER_KIND, kFormat), &data));
    const test_plugin_state* state = state_of(data.library);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(recorder->recorder_reference_get_f(), reinterpret_cast<intptr_t>(state));
    gm_2d_rect_type rect {};
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(recorder->record_frame(&rect, nullptr, nullptr, nullptr, nullptr, frame == 0), 0);
    ASSERT_EQ(state->call_count, 7);
    for (int call = 4; call < 7; ++call) {
        SCOPED_TRACE(call);
        EXPECT_EQ(state->calls[call].selector, kTestRecorderFrame);
        EXPECT_EQ(state->calls[call].words[0], reinterpret_cast<intptr_t>(&rect));
        EXPECT_EQ(state->calls[call].words[5], call == 4 ? 1 : 0);
        EXPECT_EQ(state->calls[call].words[6], reinterpret_cast<intptr_t>(state));
    }
    const intptr_t reference = recorder->recorder_reference_get_f();
    recorder->dispose();

    // The plug-in reports from 'CBIN' on, once it has bound the host's note.
    std::vector<int32_t> expected(kOpening.begin() + 1, kOpening.end());
    expected.insert(expected.end(), {kTestRecorderOpen, kTestRecorderFrame, kTestRecorderFrame, kTestRecorderFrame,
                                     kTestRecorderClose, LIB_SELECTOR_LIBD});
    EXPECT_EQ(selectors_of(host_notes), expected);
    ASSERT_EQ(host_notes.size(), expected.size());
    EXPECT_EQ(host_notes[6].w1, reference);
    EXPECT_FALSE(mapped(plugins_ + "/recorder.so"));
    dt_data_dispose(options);
    flt_test_reset();
}

// Without a recorder filter for the format the recorder answers 3 and sends nothing,
// also when it goes.
TEST_F(LibraryLoaderTest, AFilterImageRecorderWithoutAFilterAnswers3AndSendsNothing)
{
    flt_test_reset();
    DT_DATA_DIRECTORY_TYPE_STRUCT** options = ef_export_file_options_directory_create_f();
    (*ef_export_file_options_hndl_get_f(options))->file_format = int32_t(fourcc("NONE"));
    write(root_ + "/frames", "");
    FM_FILE_IDENTIFIER_TYPE destination = identifier(root_ + "/frames");
    auto* recorder = new fir_filter_image_recorder_class;
    EXPECT_EQ(recorder->initialize(&destination, options), 3);
    EXPECT_EQ(recorder->record_frame(nullptr, nullptr, nullptr, nullptr, nullptr, 1), 3);
    recorder->dispose();
    EXPECT_TRUE(host_notes.empty());
    dt_data_dispose(options);
    flt_test_reset();
}

TEST(SystemFunctions, AreTheCLibrarysByName)
{
    auto length = reinterpret_cast<size_t (*)(const char*)>(lib_system_function_ptr_get_f("strlen"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("walker"), 6u);
    EXPECT_EQ(lib_system_function_ptr_get_f("tv_no_such_system_function"), nullptr);
    EXPECT_EQ(lib_system_function_ptr_get_f(nullptr), nullptr);
}

// Distinct bodies, so that no optimisation gives the two one address.
int fallback_calls, other_calls;

void test_fallback()
{
    ++fallback_calls;
}

void test_other_function()
{
    other_calls += 2;
}

const ect_function_type kNullDefault = reinterpret_cast<ect_function_type>(&exf_export_function_null_default_f);

TEST(HostFunctionList, LookupFindsExactNamesAndAnswersTheFallbackOtherwise)
{
    struct row {
        const char* name;
        ect_function_type fallback;
        ect_function_type expected;
    };
    const row rows[] = {
        {"lib_library_load_f", nullptr, reinterpret_cast<ect_function_type>(&lib_library_load_f)},
        {"lib_resource_module_get_f", &test_fallback, reinterpret_cast<ect_function_type>(&lib_resource_module_get_f)},
        {"lib_system_function_ptr_get_f", nullptr, reinterpret_cast<ect_function_type>(&lib_system_function_ptr_get_f)},
        // The sentinel's empty name is an entry like any other: it has no function.
        {"", &test_fallback, nullptr},
        {"LIB_LIBRARY_LOAD_F", &test_fallback, &test_fallback},
        {"lib_library_load", &test_fallback, &test_fallback},
        {"tv_not_a_host_function", nullptr, kNullDefault},
    };
    en_debug = 1;
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(exf_export_function_ptr_get_f(ect_callback_function_table, r.name, r.fallback), r.expected);
        EXPECT_EQ(en_debug, 1);
    }
    en_debug = 0;
    EXPECT_EQ(exf_export_function_ptr_get_f(nullptr, "lib_library_load_f", &test_fallback), &test_fallback);
}

TEST(HostFunctionList, SearchRunsFromTheGivenEntryAndStopsOnALoop)
{
    ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE second = {nullptr, "second", &test_fallback, 0};
    ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE first = {&second, "first", &test_other_function, 0};
    EXPECT_EQ(exf_export_function_ptr_get_f(&first, "second", nullptr), &test_fallback);
    EXPECT_EQ(exf_export_function_ptr_get_f(&second, "first", nullptr), kNullDefault);
    second.next = &first;   // a circle
    EXPECT_EQ(exf_export_function_ptr_get_f(&second, "first", nullptr), &test_other_function);
    EXPECT_EQ(exf_export_function_ptr_get_f(&first, "missing", &test_fallback), &test_fallback);
    EXPECT_EQ(exf_export_function_ptr_get_f(&second, "missing", &test_fallback), &test_fallback);
}

TEST(HostFunctionList, DefaultFunctionTellsTheUserAndAnswersZero)
{
    EXPECT_EQ(exf_export_function_null_default_f(), 0);
    ASSERT_TRUE(em_error_occurred_f());
    EXPECT_STREQ(em_error_stack[0].message,
                 "Error:Plug-in has called an unimplemented callback function. You need a newer version of Orvanta");
}

} // namespace
