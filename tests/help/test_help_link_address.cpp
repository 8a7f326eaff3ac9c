// The web-link reader of the help plug-in on hostile bytes: what address each gives and
// whether it is one the plug-in hands on; its fuzz corpus replayed.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_help_link.h"
#include "hlp_link_address.h"
#include "tv_test_support.h"

namespace {

using namespace std::string_literals;

TEST(HelpLinkAddress, HostileLinkFilesGiveTheirAddressOrNone)
{
    struct link_case {
        const char* what;
        std::string bytes;
        std::string address;
        bool web;
    };
    // The scheme and host take 20 characters and "URL=" takes 4, so 65536 - 24 letters make the
    // last case exactly 64 KiB long.
    const std::string long_address = "https://example.org/" + std::string(64 * 1024 - 24, 'a');
    const link_case cases[] = {
        {"an internet shortcut", "[InternetShortcut]\r\nURL=https://example.org/a\r\n", "https://example.org/a", true},
        {"nothing", "", "", false},
        {"a section header alone", "[InternetShortcut]\n", "", false},
        {"a bare first line", "https://example.org/\n", "https://example.org/", true},
        {"a URL line after a bare line", "http://first.org/\nURL=https://second.org/\n", "https://second.org/", true},
        {"the first of two URL lines", "URL=https://one.org/\nURL=https://two.org/\n", "https://one.org/", true},
        {"an empty URL line first", "URL=\nURL=https://two.org/\n", "", false},
        {"trailing blanks", "URL=https://a.org/ \t \r\n", "https://a.org/", true},
        {"leading blanks", "  URL=https://a.org/", "  URL=https://a.org/", false},
        {"a lone CR ends the line", "URL=https://a.org/\rjavascript:alert(1)", "https://a.org/", true},
        {"a NUL inside", "URL=https://a.org/\0evil\n"s, "https://a.org/\0evil"s, false},
        {"a NUL before the line", "\0\nURL=https://a.org/"s, "https://a.org/", true},
        {"the scheme in mixed case", "URL=HtTpS://a.org/", "HtTpS://a.org/", true},
        {"the scheme alone", "URL=https://", "https://", false},
        {"a file address", "[InternetShortcut]\nURL=file:///etc/passwd\n", "file:///etc/passwd", false},
        {"a script", "URL=javascript:alert(1)", "javascript:alert(1)", false},
        {"a look-alike scheme", "URL=httpx://a.org/", "httpx://a.org/", false},
        {"a scheme-less address", "URL=//a.org/", "//a.org/", false},
        {"a lower-case key", "url=https://a.org/", "url=https://a.org/", false},
        {"bytes of no text", "\xff\xfe\x80\x01\n\x9b", "\xff\xfe\x80\x01", false},
        {"64 KiB of line ends", std::string(64 * 1024, '\n'), "", false},
        {"64 KiB of blanks", std::string(64 * 1024, ' '), "", false},
        {"64 KiB of one address", "URL=" + long_address, long_address, true},
    };
    for (const link_case& each : cases) {
        SCOPED_TRACE(each.what);
        const auto start = std::chrono::steady_clock::now();
        const std::string address = hlp_link_address_parse(each.bytes.data(), each.bytes.size());
        // A generous limit for one pass over 64 KiB, meant to catch a scan whose time grows much
        // faster than its input.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.5);
        EXPECT_EQ(address, each.address);
        EXPECT_EQ(hlp_web_address(address), each.web);
    }
}

// A broken promise aborts the process inside the fuzz function, so a failure here ends the whole
// run, not just this test.
TEST(HelpLinkAddress, TheFuzzCorpusReplays)
{
    const std::string seed = "[InternetShortcut]\r\nURL=https://example.org/help?a=1&b=2\r\nIconIndex=0\r\n";
    // Replays each prefix of the seed, the whole and the empty one included, so the text is cut at
    // every byte, also in the middle of "URL=" or of the scheme. The size is unsigned and would
    // wrap below zero, hence the break after the empty prefix in place of a loop condition.
    for (size_t size = seed.size();; --size) {
        EXPECT_EQ(fuzz_help_link_one(reinterpret_cast<const uint8_t*>(seed.data()), size), 0);
        if (size == 0) break;
    }
    const auto files = tv_test_folder_files(TV_TEST_HELP_FUZZ_DATA);
    // Without this an empty corpus folder would pass with nothing replayed.
    EXPECT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::ifstream in(file, std::ios::binary);
        // Braces keep this from being parsed as a function declaration.
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(fuzz_help_link_one(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

} // namespace
