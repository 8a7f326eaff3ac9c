/*
 * Hands documents and web addresses to the desktop and turns failures into error reports. Both
 * entry points follow the same path: check and convert the input, call the pl layer, then return
 * true or report the reason and return false. A named program is started directly with the
 * document's path as its argument, while a document without a program, or a web address, goes to
 * the desktop's opener, whose result decides the outcome. No state is kept between calls.
 */
#include "lch_launch.h"

#include <cstring>
#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "fm_files.h"
#include "pl_desktop.h"

namespace {

constexpr int32_t kLchPathSize = 4096;
// How long the desktop's opener is given to say whether a program took the document.
constexpr int kLchOpenerWaitMs = 5000;

// On failure `out` is left untouched, so the caller's string stays empty.
bool lch_path(FM_FILE_IDENTIFIER_TYPE* file, std::string* out)
{
    char path[kLchPathSize];
    if (!fm_file_identifier_path_get_f(file, path, kLchPathSize)) return false;
    *out = path;
    return true;
}

} // namespace

bool lch_launch_apprlication_with_documents_f(FM_FILE_IDENTIFIER_TYPE* application, FM_FILE_IDENTIFIER_TYPE* document,
                                              bool, bool)
{
    std::string application_path, document_path;
    if (application && !lch_path(application, &application_path)) {
        em_error_report_with_string("The program to open the document with could not be found.");
        return false;
    }
    if (document && !lch_path(document, &document_path)) {
        em_error_report_with_string("The document to open could not be found.");
        return false;
    }
    if (!application && !document) {
        em_error_report_with_string("There is nothing to open.");
        return false;
    }
    std::string reason;
    if (application) {
        // Only this branch tests for a session itself; for a document without a program the
        // outcome comes from document_open.
        if (!pl::desktop_session_available()) {
            em_error_report_with_string("%s could not be opened: there is no desktop session.",
                                        document ? document_path.c_str() : application_path.c_str());
            return false;
        }
        std::vector<std::string> arguments;
        if (document) arguments.push_back(document_path);
        if (pl::launch_detached(application_path, arguments, &reason)) return true;
    } else {
        // The desktop's opener says whether a program took the document.
        switch (pl::document_open(document_path, kLchOpenerWaitMs, &reason)) {
        // An opener that is still running counts as success; the other results fall through to the
        // error report below.
        case pl::document_open_result::opened:
        case pl::document_open_result::running: return true;
        case pl::document_open_result::refused: reason = "no program on this desktop opens it"; break;
        default: break;
        }
    }
    em_error_report_with_string("%s could not be opened: %s.", document ? document_path.c_str() : application_path.c_str(),
                                reason.c_str());
    return false;
}

bool lch_url_open_f(const char* address)
{
    const std::string url = address ? address : "";
    auto scheme = [&](const char* prefix) {
        const size_t n = std::strlen(prefix);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (char(url[i] | 0x20) != prefix[i]) return false;
        return true;
    };
    if (!(scheme("https://") || scheme("http://")) || url.find_first_of("\r\n") != std::string::npos) {
        em_error_report_with_string("Only web addresses (http or https) are opened: %s", url.c_str());
        return false;
    }
    std::string reason;
    switch (pl::document_open(url, kLchOpenerWaitMs, &reason)) {
    case pl::document_open_result::opened:
    case pl::document_open_result::running: return true;
    case pl::document_open_result::refused: reason = "no program on this desktop opens it"; break;
    default: break;
    }
    em_error_report_with_string("%s could not be opened: %s.", url.c_str(), reason.c_str());
    return false;
}
