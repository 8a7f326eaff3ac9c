// The fuzz target of the help plug-in's web-link reader: any bytes (as many as the
// plug-in reads of a link file) give an address that is one line of those bytes, with
// no line end and no trailing blank in it, and the web-address test decides on it.
//
// Built as a libFuzzer target with clang (TV_FUZZ): fuzz_help_link; the ordinary test
// build replays the corpus in tests/help/data/fuzz_help_link through the function.
#include "fuzz_help_link.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hlp_link_address.h"

namespace {

void expect(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "fuzz_help_link: %s\n", what);
    std::abort();
}

} // namespace

int fuzz_help_link_one(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const std::string address = hlp_link_address_parse(bytes, size);
    expect(address.size() <= size, "the address is longer than the file");
    expect(address.find_first_of("\r\n") == std::string::npos, "the address holds a line end");
    expect(address.empty() || (address.back() != ' ' && address.back() != '\t'), "the address ends in a blank");
    if (hlp_web_address(address)) {
        expect(address.find('\0') == std::string::npos, "a web address holds a NUL");
        const char* scheme = (address[4] | 0x20) == 's' ? "https://" : "http://";
        expect(address.size() > std::strlen(scheme), "a web address of nothing but its scheme");
        for (size_t i = 0; i < std::strlen(scheme); ++i)
            expect(char(address[i] | 0x20) == scheme[i], "a web address of another scheme");
    }
    return 0;
}

#if defined(TV_FUZZ_ENTRY)
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz_help_link_one(data, size);
}
#endif
