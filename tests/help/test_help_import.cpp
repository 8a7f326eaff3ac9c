// The help plug-in: its formats, and what reaches the desktop's opener (a recording
// stand-in first on PATH) for each kind of help document: documents by their path as
// one argument, web links by their address when it is a web address, and nothing at
// all for programs, other links and files of no help format.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fm_files.h"
#include "pl_desktop.h"
#include "plugin_test_host.h"
#include "tv_test_support.h"

namespace fs = std::filesystem;

namespace {

// The one kind passed in each filter call below, both to count the formats and to load and call
// the plug-in.
constexpr int32_t kKind = 3;
constexpr int32_t kSelectorImportFile = int32_t(fourcc("IMPF"));

// Gives each test a fresh folder with the plug-in installed and a PATH that holds one script. A
// test writes a file with document(), imports it with open(), then compares opened() with the
// arguments it expects the script to have received.
class HelpImport : public testing::Test {
protected:
    void SetUp() override
    {
        root_ = tv_test_temp_dir();
        // A failed assertion leaves SetUp at once and the test body is skipped, so no test runs
        // without its host or plug-in.
        ASSERT_TRUE(plugin_test_host_start(root_, TV_TEST_FIGURES_DIR));
        ASSERT_TRUE(plugin_test_host_plugins_install(
            root_, {{TV_TEST_HELP_PLUGIN, "help_import.so"}, {TV_TEST_HELP_RESOURCES, "help_import.json"}}));
        fs::create_directories(root_ + "/bin");
        // The value is copied before setenv, which may invalidate the pointer that getenv
        // returned.
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        // PATH is replaced, not extended, so a desktop opener installed on the machine cannot be
        // found and run instead of the script.
        setenv("PATH", (root_ + "/bin").c_str(), 1);
        pl::document_open_headless_allow(true);
        // Needs the bin folder made above, since a file stream creates no folders.
        opener_write(0);
    }

    void TearDown() override
    {
        // The environment belongs to the process, not to the fixture, so a change left in place
        // would reach the tests that run next.
        pl::document_open_headless_allow(false);
        setenv("PATH", saved_path_.c_str(), 1);
        plugin_test_host_stop();
    }

    // Writes the script anew, replacing an earlier one, so a test can change the exit status.
    // Quoting "$@" gives one line per argument: a path "guide one.html" split at its space would
    // show as two lines. The arguments are recorded before the exit, so a failing opener still
    // leaves its trace. root_ stands in single quotes in the script and so must hold none itself.
    void opener_write(int status) const
    {
        const std::string script = root_ + "/bin/xdg-open";
        std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << root_
                              << "/opened'\nexit " << status << "\n";
        // The temporary stream has closed the script by now; without the execute permission set
        // here it could not be started.
        fs::permissions(script, fs::perms::owner_all);
    }

    // A missing file reads as the empty string, which is how the tests see that the opener was
    // never run.
    std::string opened() const
    {
        std::ifstream in(root_ + "/opened");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    FM_FILE_IDENTIFIER_TYPE document(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(root_ + "/" + name, std::ios::binary) << bytes;
        FM_FILE_IDENTIFIER_TYPE file {};
        // Not an ASSERT, because those return without a value and this function returns the
        // identifier.
        EXPECT_TRUE(fm_file_identifier_from_path_f(&file, (root_ + "/" + name).c_str()));
        return file;
    }

    // Takes the format from the file itself and passes it on, so detection and import are tested
    // together. The cases below expect 0 for a document handed on and 1 for a refusal.
    int32_t open(FM_FILE_IDENTIFIER_TYPE& file) const
    {
        const int32_t format = ffr_file_format_get_f(&file);
        return flt_filter_load_and_call_f(kKind, format, kSelectorImportFile, &file, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    }

    std::string root_, saved_path_;
};

TEST_F(HelpImport, ItsSevenFormatsAreRegisteredUnderTheFilesOpenedKind)
{
    EXPECT_EQ(flt_filter_count_get_f(kKind), 7);
    struct extension_case {
        const char* extension;
        uint32_t format;
    };
    // Six lookups cover five codes, with "htm" and "HTML" sharing one, so only the count above
    // notices a change in the other formats.
    for (const extension_case& each : {extension_case{"htm", fourcc("HTML")}, extension_case{"HTML", fourcc("HTML")},
                                       extension_case{"url", fourcc("URL ")}, extension_case{"pdf", fourcc("PDF ")},
                                       extension_case{"doc", fourcc("W8BN")}, extension_case{"txt", fourcc("TXT ")}}) {
        SCOPED_TRACE(each.extension);
        EXPECT_EQ(ffr_file_extension_format_get_f(each.extension), int32_t(each.format));
    }
}

TEST_F(HelpImport, EachKindOfHelpDocumentReachesTheOpenerOrNothingDoes)
{
    struct open_case {
        const char* name;
        const char* bytes;
        int32_t answer;
        std::string handed;   // what the opener was given, one line per argument
    };
    // The names hold a space, a semicolon and $(id), and the address an ampersand: a shell given
    // them unquoted would split or expand them, and the recorded line would differ.
    const open_case cases[] = {
        {"guide one.html", "<html></html>", 0, root_ + "/guide one.html\n"},
        {"manual; $(id).pdf", "%PDF-1.4\n", 0, root_ + "/manual; $(id).pdf\n"},
        {"notes.txt", "notes", 0, root_ + "/notes.txt\n"},
        {"site.url", "[InternetShortcut]\r\nURL=https://example.org/help?a=1&b=2\r\n", 0,
         "https://example.org/help?a=1&b=2\n"},
        {"local.url", "[InternetShortcut]\nURL=file:///etc/passwd\n", 1, ""},
        {"script.url", "[InternetShortcut]\nURL=javascript:alert(1)\n", 1, ""},
    };
    for (const open_case& each : cases) {
        SCOPED_TRACE(each.name);
        // The script appends, so lines of the previous case would otherwise be read again.
        // Removing a file that does not exist is no error.
        fs::remove(root_ + "/opened");
        FM_FILE_IDENTIFIER_TYPE file = document(each.name, each.bytes);
        EXPECT_EQ(open(file), each.answer);
        EXPECT_EQ(opened(), each.handed);
        EXPECT_EQ(em_error_occurred_f(), each.answer != 0);
        em_error_reset();
    }
}

// The program's literal is split after \x7f because E is a hex digit and would be drawn into the
// escape.
TEST_F(HelpImport, ProgramsAndFilesOfNoHelpFormatAreNeverHandedOn)
{
    // A program: its first bytes make it one, whatever its name says.
    FM_FILE_IDENTIFIER_TYPE program = document("tool.txt", std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(60, '\0'));
    fs::permissions(root_ + "/tool.txt", fs::perms::owner_all);
    int32_t type = 0, creator = 0;
    fm_file_type_and_creator_get_e(&program, &type, &creator);
    // The refusal is checked only where the host types the file as an application.
    if (type == int32_t(fourcc("APPL"))) {
        EXPECT_EQ(flt_filter_load_and_call_f(kKind, int32_t(fourcc("TXT ")), kSelectorImportFile, &program, nullptr,
                                             nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  1);
        EXPECT_TRUE(em_error_occurred_f());
        em_error_reset();
    }
    // A file the host knows no help format of is answered 1 without a word to the opener.
    FM_FILE_IDENTIFIER_TYPE other = document("figure.ova", "data");
    EXPECT_EQ(flt_filter_load_and_call_f(kKind, int32_t(fourcc("HTML")), kSelectorImportFile, &other, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr),
              1);
    // Nothing removes the record between the two calls, so this one check covers both.
    EXPECT_EQ(opened(), "");
}

TEST_F(HelpImport, ADocumentNoProgramTakesIsAnErrorNotASuccess)
{
    // The script still records its argument but exits with 3, so the path appears in opened()
    // although the import answers 1.
    opener_write(3);
    FM_FILE_IDENTIFIER_TYPE page = document("guide.html", "<html></html>");
    EXPECT_EQ(open(page), 1);
    EXPECT_TRUE(em_error_occurred_f());
    EXPECT_EQ(opened(), root_ + "/guide.html\n");
    em_error_reset();
}

} // namespace
