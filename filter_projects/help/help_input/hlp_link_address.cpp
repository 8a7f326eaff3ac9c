#include "hlp_link_address.h"

#include <cstring>
#include <string_view>

std::string hlp_link_address_parse(const char* bytes, size_t size)
{
    const std::string_view text(bytes, size);
    std::string_view first;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.substr(0, 4) == "URL=") return std::string(line.substr(4));
        if (first.empty() && !line.empty() && line[0] != '[') first = line;
        at = end + 1;
    }
    return std::string(first);
}

bool hlp_web_address(const std::string& address)
{
    auto starts = [&](const char* scheme) {
        const size_t n = std::strlen(scheme);
        if (address.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (char(address[i] | 0x20) != scheme[i]) return false;
        return true;
    };
    return (starts("https://") || starts("http://")) &&
           address.find_first_of(std::string("\0\r\n", 3)) == std::string::npos;
}
