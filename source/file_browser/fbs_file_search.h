// The file browser's search: a walk over one mounted file system, from the folder on
// which it is mounted, that never enters another file system mounted inside it. A file
// matches by a part of its name (letter case ignored) or by its format, read from its
// extension through the format registry. The walk stops at the first 200 matches and
// when the user cancels in the status window; hidden items (names starting with ".")
// are neither matched nor entered.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr int32_t FBS_SEARCH_MATCHES_MAX = 200;

struct fbs_search_request {
    // Non-empty: a name search; the formats are then not read.
    std::string name_part;
    // The formats that match a type search (four-character codes).
    std::vector<int32_t> formats;
};

// The folder on which the file system holding `path` is mounted; `path` itself when it
// cannot be read.
std::string fbs_mount_root_get_f(const std::string& path);

// Whether a name matches the request (no file system access).
bool fbs_name_matches_f(const fbs_search_request& request, const char* name);

// Walks below `root` on root's file system and answers the paths of the matches in the
// order found, at most FBS_SEARCH_MATCHES_MAX. `visited` (may be empty) is called every
// 256 items with the count so far and stops the walk when it answers false.
std::vector<std::string> fbs_file_search_f(const std::string& root, const fbs_search_request& request,
                                           const std::function<bool(int64_t)>& visited);
