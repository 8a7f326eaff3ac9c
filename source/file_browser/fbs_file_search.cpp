/*
 * Finds items by walking one mounted file system. A caller can climb from a path to its mount root
 * and then walk down from there; the walk drops hidden entries and hands the rest to the name
 * test, which looks at the name alone. Nothing is kept between calls.
 */
#include "fbs_file_search.h"

#include <fts.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "fm_files.h"

std::string fbs_mount_root_get_f(const std::string& path)
{
    struct stat here{};
    if (path.empty() || ::stat(path.c_str(), &here) != 0) return path;
    std::string root = path;
    // Climbs while the parent is on the same device. With a volume mounted at /Volumes/Work, the
    // path /Volumes/Work/a/b becomes /Volumes/Work/a, then /Volumes/Work, and stops there because
    // /Volumes has another st_dev.
    while (root.size() > 1) {
        std::string parent = root.substr(0, root.find_last_of('/'));
        if (parent.empty()) parent = "/";
        struct stat above{};
        if (::stat(parent.c_str(), &above) != 0 || above.st_dev != here.st_dev) break;
        root = parent;
    }
    return root;
}

namespace {

bool contains_ignoring_case(const char* name, const std::string& part)
{
    if (part.empty()) return false;
    const size_t n = std::strlen(name);
    if (part.size() > n) return false;
    for (size_t i = 0; i + part.size() <= n; ++i)
        if (strncasecmp(name + i, part.c_str(), part.size()) == 0) return true;
    return false;
}

}  // namespace

bool fbs_name_matches_f(const fbs_search_request& request, const char* name)
{
    if (!name || !*name || name[0] == '.') return false;
    if (!request.name_part.empty()) return contains_ignoring_case(name, request.name_part);
    if (request.formats.empty()) return false;
    char extension[FM_EXTENSION_SIZE] = "";
    if (!fme_file_extension_get_f(name, extension)) return false;
    // Format 0 counts as an unknown extension and never matches, even if the request lists it.
    const int32_t format = ffr_file_extension_format_get_f(extension);
    return format != 0 && std::find(request.formats.begin(), request.formats.end(), format) != request.formats.end();
}

std::vector<std::string> fbs_file_search_f(const std::string& root, const fbs_search_request& request,
                                           const std::function<bool(int64_t)>& visited)
{
    std::vector<std::string> matches;
    std::string start = root;
    char* paths[] = {start.data(), nullptr};
    // Physical: a link is an item of its own, never followed into another tree. XDEV:
    // no other file system mounted below the root is entered.
    FTS* walk = ::fts_open(paths, FTS_PHYSICAL | FTS_NOCHDIR | FTS_XDEV, nullptr);
    if (!walk) return matches;
    int64_t count = 0;
    while (FTSENT* entry = ::fts_read(walk)) {
        // The walk reports a folder before and after its contents; dropping the second visit keeps
        // it from being counted and matched twice.
        if (entry->fts_info == FTS_DP) continue;
        // The root is exempt, so a search can start in a folder whose own name begins with a dot.
        if (entry->fts_level > 0 && entry->fts_name[0] == '.') {
            if (entry->fts_info == FTS_D) ::fts_set(walk, entry, FTS_SKIP);
            continue;
        }
        if ((++count & 255) == 0 && visited && !visited(count)) break;
        if (entry->fts_level == 0) continue;
        if (entry->fts_info == FTS_F || entry->fts_info == FTS_SL || entry->fts_info == FTS_D) {
            // A folder matches by name only.
            if (entry->fts_info == FTS_D && request.name_part.empty()) continue;
            if (!fbs_name_matches_f(request, entry->fts_name)) continue;
            matches.emplace_back(entry->fts_path);
            if (int32_t(matches.size()) >= FBS_SEARCH_MATCHES_MAX) break;
        }
    }
    ::fts_close(walk);
    return matches;
}
