// The program's own output filters: the native dance format, "Model Info" and "Gather
// Media Files".
#include "bof_output_filters.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "amf_animation_file.h"
#include "dc_documents.h"
#include "dt_data_walk.h"
#include "ef_export_file.h"
#include "em_error_mgr.h"
#include "flt_filters.h"
#include "fp_file_path.h"
#include "qmc_quicktime_movie_class.h"
#include "qmv_quicktime_movie_view.h"
#include "ski_skeleton_info.h"
#include "stw_status_window.h"
#include "ws_window_save.h"

namespace {

// Records of this kind are what the gathering searches a document for; each one found is then
// handled as an fp_file_path_hndl.
constexpr int32_t kFilePathKind = 26;
constexpr int32_t kWindowSaveArray = int32_t(fourcc("WS30"));
// kDone does not mean that a file was written: a native save that fails and a document that cannot
// be duplicated also answer kDone and leave the rest to the error stack.
constexpr int32_t kDone = 0, kFailed = 4;

// The answers "Model Info" and "Gather Media Files" share: no dimensions, in-betweens or
// frame range in the export dialog, a save-file dialog, and the output step their own.
int32_t data_filter_answer(int32_t selector, void* a1, void* a2, void* a3,
                           int32_t (*output)(DT_DATA_DIRECTORY_TYPE_STRUCT**, int32_t, const FM_FILE_IDENTIFIER_TYPE*))
{
    switch (selector) {
    case 1: return 1;
    case 5: return 0;
    // For the output step a2 is not a pointer to anything: it carries the document number itself,
    // so it is cast back through intptr_t. a3 is the destination file, and a1 is what the export
    // directory is obtained from.
    case EF_SELECTOR_OUTPUT:
        return output(fdt_filter_export_file_directory_get_f(a1), int32_t(reinterpret_cast<intptr_t>(a2)),
                      static_cast<const FM_FILE_IDENTIFIER_TYPE*>(a3));
    case 7: return 1;
    case BOF_SELECTOR_FRAME_RANGE: return 0;
    default: return FLT_NOT_HANDLED;
    }
}

// The progress window of one export, titled "Export", its job the format's name.
struct export_progress {
    explicit export_progress(int32_t format)
    {
        // An initialize result of 0 means that the window opened. The flag lets the destructor end
        // just the window this object opened, whichever way the export returns.
        opened_ = stw_status_initialize_e("Export", 1) == 0;
        char name[256] = "";
        ffr_file_format_name_get_f(format, name, int16_t(sizeof name));
        stw_status_job_type_name_set_e(name);
    }
    ~export_progress()
    {
        if (opened_) stw_status_end();
    }
    // A copy would end the same status window a second time when it is destroyed.
    export_progress(const export_progress&) = delete;
    export_progress& operator=(const export_progress&) = delete;

private:
    bool opened_ = false;
};

// The name a gathered copy may take: separators of paths ('/', and ':' of the program's
// path texts) become '_', so that the copy always lies inside the gathering folder.
std::string safe_copy_name(const char* stored)
{
    // For example "a/b:c.mov" becomes "a_b_c.mov". Different stored names can thus become equal;
    // the caller's search for a free name then separates them.
    std::string name = stored;
    for (char& c : name)
        if (c == '/' || c == ':') c = '_';
    // "." and ".." contain no separator, yet they name the folder itself and its parent, so they
    // are replaced along with the empty name.
    if (name.empty() || name == "." || name == "..") name = "media";
    return name;
}

// "walk.mov" -> "walk 2.mov"; a name without an extension gets the number at its end.
std::string numbered_name(const std::string& name, int number)
{
    // The last dot counts, so "a.b.mov" with 2 gives "a.b 2.mov". A name whose sole dot comes
    // first, such as ".mov", is treated as having no extension and gives ".mov 2".
    const size_t dot = name.find_last_of('.');
    const std::string suffix = " " + std::to_string(number);
    if (dot == std::string::npos || dot == 0) return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

// Falls back to the bare file name when no full path can be built. Such a result normally has no
// '/', so the gathering does not take the file for one already in its folder.
std::string path_of(const FM_FILE_IDENTIFIER_TYPE& file)
{
    char path[4096] = "";
    if (!fm_file_identifier_path_get_f(&file, path, int32_t(sizeof path))) return file.file_name;
    return path;
}

} // namespace

// ---------------------------------------------------------------------------------
// The native dance format

int32_t ovo_ova_output_filter_f(int32_t selector, void*, void* a2, void* a3, void*, void*, void*, void*, void*)
{
    switch (selector) {
    case 5: return 0;
    case EF_SELECTOR_OUTPUT:
        // Whatever the outcome: a failed save is known from the error stack.
        dc_document_save_as_file_e(int32_t(reinterpret_cast<intptr_t>(a2)),
                                   static_cast<const FM_FILE_IDENTIFIER_TYPE*>(a3));
        return kDone;
    case 7: return 1;
    default: return FLT_NOT_HANDLED;
    }
}

void ovo_ova_output_filter_register()
{
    char name[256] = "";
    ffr_file_format_name_get_f(EF_FORMAT_NATIVE, name, int16_t(sizeof name));
    flt_filter_format_register_e(EF_FILTER_KIND_OUTPUT, EF_FORMAT_NATIVE, 0, OVO_ICON_NATIVE, name,
                                 ovo_ova_output_filter_f, 0, 0, nullptr);
}

// ---------------------------------------------------------------------------------
// Model Info

int32_t sif_skeleton_info_export_do_f(DT_DATA_DIRECTORY_TYPE_STRUCT**, int32_t document,
                                      const FM_FILE_IDENTIFIER_TYPE* file)
{
    // Declared before the first check so that its destructor closes the window on the failing
    // return as well.
    export_progress progress(SKI_SKELETON_INFO_FORMAT);
    if (!file || !ski_skeleton_info_save_to_file_f(document, file)) return kFailed;
    // Type and creator are set after the save has succeeded, when there is a file to carry them.
    fm_file_type_and_creator_set_e(file, SKI_SKELETON_INFO_FORMAT, int32_t(fourcc("PLVT")));
    return kDone;
}

int32_t sif_skeleton_info_filter_f(int32_t selector, void* a1, void* a2, void* a3, void*, void*, void*, void*, void*)
{
    return data_filter_answer(selector, a1, a2, a3, sif_skeleton_info_export_do_f);
}

void sif_skeleton_info_export_filter_register()
{
    ski_skeleton_info_format_register();
    flt_filter_format_register_e(EF_FILTER_KIND_OUTPUT, SKI_SKELETON_INFO_FORMAT, 0, SIF_ICON_MODEL_INFO,
                                 "Model Info", sif_skeleton_info_filter_f, 0, 0, nullptr);
}

// ---------------------------------------------------------------------------------
// Gather Media Files

bool gmf_gather_media_files_f(int32_t document, const FM_FILE_IDENTIFIER_TYPE* destination)
{
    char** root = dc_document_data_hndl_get_f(document);
    // A document without data has no paths to gather, which counts as success; a search that
    // returns nothing to walk through counts as failure.
    if (!root) return true;
    DT_DATA_DIRECTORY_TYPE_STRUCT** found = dts_data_search_f(dt_data_hndl(root), kFilePathKind, 1);
    if (!found) return false;
    // Works on a copy of the identifier, because the destination must go on naming the dance file
    // while this one becomes the media folder.
    FM_FILE_IDENTIFIER_TYPE folder = *destination;
    if (!fmi_file_identifier_extension_set_f(&folder, GMF_MEDIA_FOLDER_EXTENSION)) {
        dt_data_dispose(found);
        return false;
    }
    const int32_t count = dt_data_element_count_get_f(found);
    stw_status_range_change_e(0, count);

    // Where each record's file is now; records that cannot be found are left alone.
    struct entry {
        // The handle of the record itself is kept beside the resolved file, since the last step of
        // the second loop rewrites the record through it.
        fp_file_path_hndl path;
        FM_FILE_IDENTIFIER_TYPE file;
        bool resolved;
    };
    std::vector<entry> entries;
    for (int32_t i = 0; i < count; ++i) {
        entry e{reinterpret_cast<fp_file_path_hndl>(dt_data_element_hndl_get_f(found, i)), {}, false};
        em_error_count_guard quiet;
        e.resolved = e.path && fp_file_path_indentifier_get_f(e.path, &e.file) == FP_FOUND;
        entries.push_back(e);
    }
    // Names of copies: one per source file, distinct within the folder. A movie that
    // already lies in the folder keeps its own name, so no other copy may take it.
    DIR_DIRECTORY_IDENTIFIER_TYPE folder_directory{};
    std::set<std::string> taken;
    std::map<std::string, std::string> copy_names;
    const std::string folder_path = path_of(folder);
    // This pass must finish before a name is given out. With /a/walk.mov listed first and walk.mov
    // of the folder second, the folder's file reserves "walk.mov" here and the first one is later
    // copied as "walk 2.mov".
    for (const entry& e : entries) {
        if (!e.resolved) continue;
        const std::string source = path_of(e.file);
        const size_t slash = source.find_last_of('/');
        if (slash != std::string::npos && source.substr(0, slash) == folder_path) {
            copy_names[source] = e.file.file_name;
            taken.insert(e.file.file_name);
        }
    }

    bool result = true;
    // The folder is made when the first resolved record comes up, so a document whose paths all
    // fail to resolve leaves no empty folder behind.
    bool folder_ready = false;
    for (entry& e : entries) {
        // Counted before the skips below, so that the progress also advances for records that are
        // not copied; the range was set to the count of all records.
        stw_status_progress_increment_e(1);
        if (!e.resolved) continue;
        if (!folder_ready) {
            // A folder left by an earlier gathering is used again; creation is tried just when
            // nothing exists under that name.
            if (!dir_file_exists_f(&folder) && !dir_directory_create_f(&folder)) {
                result = false;
                break;
            }
            if (!dir_file_to_directory_identifier_f(&folder, &folder_directory)) {
                result = false;
                break;
            }
            folder_ready = true;
        }
        // Animation files and whatever is not a movie are passed over, and their records keep
        // pointing at the original place.
        if (amf_animation_file_check_f(&e.file, 0) || !qmv_file_is_movie_f(&e.file)) continue;
        const std::string source = path_of(e.file);
        // Names are looked up by full source path, so two records that refer to one movie end at
        // the same copy instead of at two numbered ones.
        auto named = copy_names.find(source);
        if (named == copy_names.end()) {
            const std::string base = safe_copy_name(e.file.file_name);
            std::string name = base;
            // The number is always put into the base name: after "walk.mov" and "walk 2.mov" comes
            // "walk 3.mov", not "walk 2 3.mov".
            for (int number = 2; taken.count(name); ++number) name = numbered_name(base, number);
            taken.insert(name);
            named = copy_names.emplace(source, name).first;
        }
        FM_FILE_IDENTIFIER_TYPE target;
        if (!dir_directory_child_file_identifier_get_f(&folder_directory, named->second.c_str(), &target)) {
            result = false;
            break;
        }
        stw_status_action_name_set_e("Copying");
        stw_status_action_object_name_set_e(named->second.c_str());
        // A movie already in the folder is its own target, and copying it onto itself is avoided.
        // Its record is still set below.
        if (!fmi_file_identifiers_equal_f(&e.file, &target)) {
            if (ffr_file_format_get_f(&e.file) == EF_FORMAT_MOVIE)
                qmc_quicktime_movie_class::movie_file_copy_f(&e.file, &target);
            else
                fm_file_copy_e(&e.file, &target);
        }
        // Tested before the record is changed, so that no path is pointed at a copy that failed.
        // The result stays true here, and the pending error tells the caller.
        if (em_error_occurred_f()) break;
        fp_file_path_set_e(e.path, &target);
    }
    dt_data_dispose(found);
    return result;
}

int32_t gmf_gather_media_files_export_do_f(DT_DATA_DIRECTORY_TYPE_STRUCT**, int32_t document,
                                           const FM_FILE_IDENTIFIER_TYPE* file)
{
    export_progress progress(EF_FORMAT_NATIVE);
    if (!file) return kFailed;
    // Both window saves come before the branch, so the save in place and the duplicate alike start
    // after them.
    ws_window_save_document_windows_save_e(document, 0);
    ws_window_save_document_windows_save_e(document, kWindowSaveArray);
    FM_FILE_IDENTIFIER_TYPE own;
    // A document without a file name cannot be the destination's own and takes the duplicate route
    // below.
    if (dc_document_file_identifier_get_f(document, &own) && own.file_name[0] &&
        fmi_file_identifiers_equal_f(&own, file)) {
        if (!gmf_gather_media_files_f(document, file)) return kFailed;
        dc_document_save_existing_e(document);
        return kDone;
    }
    // Gathering rewrites path records, so it runs on a duplicate: the open document keeps its
    // paths to the original movies. The duplicate belongs to this function and is disposed of
    // whether or not the gathering succeeded.
    const int32_t copy = dc_document_duplicate_f(document);
    if (copy < 0) return kDone;
    int32_t answer = kDone;
    if (gmf_gather_media_files_f(copy, file))
        dc_document_save_as_file_e(copy, file);
    else
        answer = kFailed;
    dc_document_dispose(copy);
    return answer;
}

int32_t gmf_gather_media_files_filter_f(int32_t selector, void* a1, void* a2, void* a3, void*, void*, void*, void*,
                                        void*)
{
    return data_filter_answer(selector, a1, a2, a3, gmf_gather_media_files_export_do_f);
}

void gmf_gather_media_files_export_filter_register()
{
    flt_filter_format_register_e(EF_FILTER_KIND_OUTPUT, EF_FORMAT_NATIVE, 0, GMF_ICON_GATHER, "Gather Media Files",
                                 gmf_gather_media_files_filter_f, 0, 0, nullptr);
}
