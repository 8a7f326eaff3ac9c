// A web link file's address, read from its bytes, and the test that keeps the help
// plug-in to web pages. Neither touches the host: the plug-in reads the file and hands
// its bytes here, and so can the tests and the fuzz target.
#pragma once

#include <cstddef>
#include <string>

// The address a web link file holds: its first "URL=" line, else its first line that
// is not a section header ("[...]"); lines end at CR or LF, spaces and tabs at their
// ends are dropped. Empty when there is neither.
std::string hlp_link_address_parse(const char* bytes, size_t size);

// True for an http or https address (any case of the scheme) with something after the
// scheme and no NUL, CR or LF in it: any other scheme could start a program.
bool hlp_web_address(const std::string& address);
