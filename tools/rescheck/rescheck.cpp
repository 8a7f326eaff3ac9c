// Build-time check of the program's resource files: every file parses as the program
// will read it, no resource is defined twice, the resources the code names exist, and
// every text that holds printf conversions declares their argument kinds and matches
// them. Exits non-zero with a message per fault.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pl_resources.h"
#include "rsc_resource_ids.h"

namespace {

// Takes the bytes from the highest down, so 0x53545220 gives "STR ": the shift is 24 for the first
// character and 0 for the last.
std::string type_text(uint32_t type)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) text[size_t(i)] = char((type >> (24 - 8 * i)) & 0xFF);
    return text;
}

std::string joined(const std::vector<std::string>& kinds)
{
    std::string text;
    for (const auto& kind : kinds) text += (text.empty() ? "" : ", ") + kind;
    return "[" + text + "]";
}

} // namespace

int main(int argc, char** argv)
{
    std::string stamp;
    std::vector<std::string> files;
    // A "--stamp" with nothing after it fails the second test and is taken as a file name.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--stamp" && i + 1 < argc) stamp = argv[++i];
        else files.push_back(arg);
    }
    int faults = 0;
    // Counts the fault and lets the check go on, so one run reports faults from several files.
    auto fault = [&](const std::string& text) {
        std::fprintf(stderr, "resource check: %s\n", text.c_str());
        ++faults;
    };

    // Keyed by type and id together, so the same id may appear under two types. The value keeps
    // the defining file's name for the duplicate message.
    std::map<std::pair<uint32_t, int16_t>, std::pair<std::string, pl::res_entry>> all;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            fault(file + ": cannot be read");
            continue;
        }
        std::stringstream buffer;
        buffer << in.rdbuf();
        std::vector<pl::res_entry> entries;
        std::string error;
        if (!pl::res_parse(buffer.str(), entries, error)) {
            fault(file + ": " + error);
            continue;
        }
        for (auto& entry : entries) {
            std::string where = file + ": '" + type_text(entry.type) + "' " + std::to_string(entry.id);
            for (size_t t = 0; t < entry.texts.size(); ++t) {
                const auto& text = entry.texts[t];
                std::string at = where + (entry.texts.size() > 1 ? " entry " + std::to_string(t) : "");
                std::vector<std::string> kinds;
                std::string why;
                // A format that does not parse is reported alone, since its kinds cannot be
                // compared. Otherwise declared and found kinds must agree in number and order; a
                // text with neither conversions nor declared kinds passes.
                if (!pl::res_format_kinds(text.text, kinds, why)) {
                    fault(at + ": " + why);
                } else if (text.args && *text.args != kinds) {
                    fault(at + ": declares " + joined(*text.args) + " but its format takes " + joined(kinds));
                } else if (!text.args && !kinds.empty()) {
                    fault(at + ": has conversions " + joined(kinds) + " but declares no \"args\"");
                }
            }
            // The first definition stays and later ones are only reported. The move empties the
            // entry, so its texts have to be checked before this point.
            auto key = std::make_pair(entry.type, entry.id);
            if (all.count(key)) fault(where + ": also defined in " + all[key].first);
            else all[key] = {file, std::move(entry)};
        }
    }

    // Runs after all files are read, because a required resource may be in any of them. Extra
    // entries are accepted; only too few count as a fault.
    for (const auto& required : rsc_required) {
        auto found = all.find({required.type, required.id});
        std::string what = "'" + type_text(required.type) + "' " + std::to_string(required.id);
        if (found == all.end()) {
            fault(what + " is missing");
            continue;
        }
        if (int(found->second.second.texts.size()) < required.min_entries)
            fault(what + " has " + std::to_string(found->second.second.texts.size()) +
                  " entries, fewer than " + std::to_string(required.min_entries));
    }
    auto fallback = all.find({fourcc("STR "), RSC_TEXT_ERROR_FALLBACK});
    if (fallback != all.end() && !fallback->second.second.texts.empty()) {
        std::vector<std::string> kinds;
        std::string why;
        // The result can be ignored: the loop over the files has already reported a text that does
        // not parse.
        pl::res_format_kinds(fallback->second.second.texts[0].text, kinds, why);
        if (!kinds.empty()) fault("the fallback error text is formatted with any arguments: it may hold no conversions");
    }

    // Leaves before the stamp is written, so a failed check never makes or renews it.
    if (faults) return 1;
    if (!stamp.empty()) std::ofstream(stamp) << "ok\n";
    return 0;
}
