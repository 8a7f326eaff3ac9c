// The help plug-in: help documents are handed to the programs the desktop gives them to,
// through the host's document launcher. The plug-in never reads a document itself, save
// a web link's address; it starts no program and opens only web addresses.
#include <algorithm>
#include <string>

#include "fbc_filter_base.h"
#include "hlp_link_address.h"

// The family of host names this plug-in binds.
const uint32_t ecb_binding_family = TVH_BIND_OTHER;

namespace {

constexpr int32_t kFormatHtml = lbf_fourcc("HTML");
constexpr int32_t kFormatUrl = lbf_fourcc("URL ");
constexpr int32_t kFormatPdf = lbf_fourcc("PDF ");
constexpr int32_t kFormatWord = lbf_fourcc("W8BN");
constexpr int32_t kFormatText = lbf_fourcc("TXT ");
constexpr int32_t kFormatApplication = lbf_fourcc("APPL");
constexpr int32_t kFormatWebLocation = lbf_fourcc("ilht");
constexpr int32_t kSelectorImportFile = lbf_fourcc("IMPF");

constexpr int16_t kNoReaderAlert = 20000;
constexpr int16_t kNoReaderGetReader = 2;
constexpr int32_t kReaderPageString = 15690;
// A web link file is small; more than this is not one.
constexpr int32_t kLinkFileMax = 64 * 1024;

struct format_row {
    int32_t code;
    const char* name;
    const char* extensions[2];
};

const format_row kFormats[] = {
    {kFormatHtml, "HTML", {"HTML", "HTM"}},
    {kFormatUrl, "URL", {"URL", nullptr}},
    {kFormatPdf, "PDF", {"PDF", nullptr}},
    {kFormatWord, "DOC", {"DOC", nullptr}},
    {kFormatText, "TXT", {"TXT", nullptr}},
    {kFormatApplication, "Application", {nullptr, nullptr}},
    {kFormatWebLocation, "Web Page Location", {nullptr, nullptr}},
};

void copy_text(char* buffer, const char* text)
{
    st_str_copy_f(ecb_word(buffer), ecb_word(text), FBC_STRING_SIZE);
}

// The address a web link file holds (at most its first kLinkFileMax bytes are read).
std::string link_address_read(FM_FILE_IDENTIFIER_TYPE* file)
{
    // Reading to the end of a short file is no error.
    const int16_t errors = em_error_count_get_f();
    int32_t handle = fm_file_open_f(ecb_word(file), 1);
    if (handle < 0) return {};
    std::string text(kLinkFileMax, '\0');
    int32_t length = fm_file_read_f(handle, ecb_word(text.data()), kLinkFileMax);
    fm_file_close(handle);
    em_error_count_set(errors);
    return hlp_link_address_parse(text.data(), size_t(std::clamp(length, int32_t(0), kLinkFileMax)));
}

class hlp_help_input_class final : public imb_import_filter_base_class {
public:
    int32_t kind_get_f() override { return FBC_KIND_FILES_OPENED; }
    int32_t format_get_f() override { return kFormatHtml; }
    void name_get(FM_FILE_IDENTIFIER_TYPE*, char* name) override { copy_text(name, "HTML"); }
    void extension_get(char* extension) override { copy_text(extension, "htm"); }

    int32_t register_f(FM_FILE_IDENTIFIER_TYPE* plugin) override
    {
        for (const format_row& row : kFormats) {
            flt_filter_format_register_external_e(FBC_KIND_FILES_OPENED, row.code, ecb_word(row.name), ecb_word(plugin),
                                                  0, 0);
            ffr_file_format_add_f(row.code, ecb_word(row.name));
            for (const char* extension : row.extensions)
                if (extension) ffr_file_format_extension_set_f(row.code, ecb_word(extension));
        }
        return 0;
    }

    int32_t file_format_get_f(FM_FILE_IDENTIFIER_TYPE* file) override
    {
        const int32_t format = ffr_file_format_get_f(ecb_word(file));
        switch (format) {
        case kFormatHtml:
        case kFormatPdf:
        case kFormatText:
        case kFormatUrl:
        case kFormatWord:
        case kFormatWebLocation: return format;
        default: return 0;
        }
    }

    int32_t dispatch_function_f(int32_t selector, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
                                intptr_t a6, intptr_t a7, intptr_t a8) override
    {
        if (selector == kSelectorImportFile) return file_open_f(reinterpret_cast<FM_FILE_IDENTIFIER_TYPE*>(a1));
        return imb_import_filter_base_class::dispatch_function_f(selector, a1, a2, a3, a4, a5, a6, a7, a8);
    }

    // 0 when the document went to a program (or the user was told that none reads a
    // PDF); 1 when it could not be opened, with the reason pending.
    int32_t file_open_f(FM_FILE_IDENTIFIER_TYPE* file)
    {
        if (!file) return 1;
        char name[FBC_STRING_SIZE] = "";
        fmi_file_identifier_name_get_f(ecb_word(file), ecb_word(name), FBC_STRING_SIZE);
        if (fm_file_is_alias_get_f(ecb_word(file)) && !fm_alias_file_resolve_f(ecb_word(file))) {
            em_error_report_with_string(ecb_word("The help document \"%s\" leads to a file that cannot be found."),
                                        ecb_word(name));
            return 1;
        }
        int32_t type = 0, creator = 0;
        fm_file_type_and_creator_get_e(ecb_word(file), ecb_word(&type), ecb_word(&creator));
        if (type == kFormatApplication) {
            em_error_report_with_string(ecb_word("\"%s\" is a program; help does not start programs."), ecb_word(name));
            return 1;
        }
        const int32_t format = file_format_get_f(file);
        if (format == 0) return 1;
        if (format == kFormatUrl || format == kFormatWebLocation) {
            const std::string address = link_address_read(file);
            if (!hlp_web_address(address)) {
                em_error_report_with_string(ecb_word("The link \"%s\" does not lead to a web page (http or https)."),
                                            ecb_word(name));
                return 1;
            }
            return lch_url_open_f(ecb_word(address.c_str())) ? 0 : 1;
        }
        if (lch_launch_apprlication_with_documents_f(0, ecb_word(file), false, false)) return 0;
        if (format != kFormatPdf) return 1;
        // No program reads PDF here: the user is told so and may fetch a reader.
        em_error_reset();
        const int16_t previous = rm_resource_module_current_get_f();
        rm_resource_module_current_set(resource_module_get_f());
        dm_parameter_text_set(ecb_word(name), ecb_word(""), ecb_word(""), ecb_word(""));
        const int16_t item = dm_alert_note_do_f(kNoReaderAlert);
        if (item == kNoReaderGetReader) {
            char page[FBC_STRING_SIZE] = "";
            st_string_get_from_resource_module_f(ecb_word(page), kReaderPageString, resource_module_get_f());
            if (hlp_web_address(page)) lch_url_open_f(ecb_word(page));
        }
        rm_resource_module_current_set(previous);
        return 0;
    }
};

} // namespace

lbc_library_base_class* new_library_object_f()
{
    return new hlp_help_input_class;
}
