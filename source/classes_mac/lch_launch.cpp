#include "lch_launch.h"

#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "fm_files.h"
#include "pl_desktop.h"
#include "pl_window.h"

namespace {

constexpr int32_t kLchPathSize = 4096;

// A local path as a file address, every byte outside the unreserved set escaped.
std::string lch_file_url(const std::string& path)
{
    static const char* kHex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += char(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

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
    if (!pl::desktop_session_available()) {
        em_error_report_with_string("%s could not be opened: there is no desktop session.",
                                    document ? document_path.c_str() : application_path.c_str());
        return false;
    }
    std::string reason;
    if (application) {
        std::vector<std::string> arguments;
        if (document) arguments.push_back(document_path);
        if (pl::launch_detached(application_path, arguments, &reason)) return true;
    } else {
        if (pl::open_url(lch_file_url(document_path))) return true;
        reason = "the desktop has no program for it";
    }
    em_error_report_with_string("%s could not be opened: %s.", document ? document_path.c_str() : application_path.c_str(),
                                reason.c_str());
    return false;
}
