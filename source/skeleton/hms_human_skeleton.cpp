// The reference human figure and the figures folders.
#include "hms_human_skeleton.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dc_documents.h"
#include "dsk_document_skeletons.h"
#include "dt_data_walk.h"
#include "dt_shared.h"
#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "pl_files.h"
#include "pl_user_folders.h"
#include "rsc_resource_ids.h"
#include "sdc_skeleton_document.h"
#include "sjm_skeleton_joint_maps.h"
#include "sk_skeleton.h"
#include "skc_skeleton_compare.h"
#include "skj_joint_data.h"
#include "st_strings.h"

namespace {

// Turns figure names into files, files into documents and documents into skeletons, looking in the
// user's figures folder before the shipped one. The reference skeleton is held in g_kept together
// with a stamp of its file, and is read again when the file no longer matches. Skeletons that pass
// hms_human_skeleton_check_f take their joint map lists from one shared skeleton-info document,
// which is created on first need. Start-up registers the skeleton types and the document kind
// before it asks for the reference figure. The colour functions at the end work on fixed joint
// numbers.
constexpr int32_t kDirectionDestination = int32_t(fourcc("DEST"));
constexpr int32_t kDirectionSource = int32_t(fourcc("SRC "));

// The shared skeleton-info file keeps the maps, never geometry or surface attributes.
const int32_t kSharedFileLeftOut[] = {
    int32_t(fourcc("03PM")), int32_t(fourcc("03MP")), int32_t(fourcc("O3UP")),
    int32_t(fourcc("O3CP")), int32_t(fourcc("O3CI")), int32_t(fourcc("O3OP")),
    int32_t(fourcc("O3OI")), int32_t(fourcc("JATA")),
};
// Left out when the shared file is made, and also looked for in a shared document that was opened,
// where such entries are marked memory-only.
constexpr int32_t kJointAttributesKind = int32_t(fourcc("JATA"));

std::string folder_name()
{
    char name[256];
    hms_figures_folder_name_get(name);
    return name;
}

bool is_directory(const std::string& path)
{
    struct stat info {};
    // stat follows symbolic links, so a link to a directory counts as a directory.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool folder_from_path(const std::string& path, DIR_DIRECTORY_IDENTIFIER_TYPE* folder)
{
    int16_t volume = 0;
    int32_t id = 0;
    // The caller's folder is written only after both numbers have been obtained.
    if (!pl::folder_id_get(path, volume, id).ok()) return false;
    folder->volume_ref_num = volume;
    folder->directory_id = id;
    return true;
}

// Makes the folder and its missing parents, private to the user.
bool folder_make(const std::string& path)
{
    if (is_directory(path)) return true;
    // The search starts at 1 to step over the leading slash. For /a/b/Figures the loop makes /a
    // and /a/b, and the line after the loop makes the full path.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        // EEXIST is accepted because another process may make the directory between the test and
        // the call.
        if (!is_directory(part) && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    // EEXIST is also what mkdir gives when a plain file has that name, hence the last directory
    // test.
    return (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) && is_directory(path);
}

// The name with the figure format's default extension when it has none.
void name_with_extension(const char* name, char* out)
{
    char extension[256];
    if (fme_file_extension_get_f(name, extension) && extension[0]) {
        st_str_copy_f(out, name, 256);
        return;
    }
    // Starts empty, so the test below reads a defined string even if the format call writes
    // nothing.
    char default_extension[256] = "";
    // Start-up asks for the reference figure before the formats' extension lists are
    // registered; the file kinds' own table knows the figure extension all along.
    if (!ffr_file_format_extension_default_get_f(SDC_FIGURE_FILE_FORMAT, default_extension) || !default_extension[0])
        for (int16_t kind = 0; kind <= 20; ++kind)
            if (fm_file_kind_format_get_f(kind) == SDC_FIGURE_FILE_FORMAT) {
                // The first kind with the figure format decides; later kinds are not looked at.
                fm_file_kind_default_extension_get_f(kind, default_extension);
                break;
            }
    fme_file_extension_add(out, 256, name, default_extension);
}

// A file that exists, or whose document is open (a figure read at start-up stays the
// reference even when its file goes away during the run).
bool file_present(const FM_FILE_IDENTIFIER_TYPE* file)
{
    return fm_file_exists_f(file) || dc_document_find_by_file_idenitier_f(file) != DC_DOCUMENT_NONE;
}

// The figure document open for the file, or -1.
int32_t figure_document_of(const FM_FILE_IDENTIFIER_TYPE* file)
{
    int32_t id = dc_document_find_by_file_idenitier_f(file);
    // An open document of another kind is treated like a file that is not open, so its data is
    // never taken for a figure.
    if (id == DC_DOCUMENT_NONE || dc_document_kind_get_f(id) != DC_DOCUMENT_KIND_SKELETON) return DC_DOCUMENT_NONE;
    return id;
}

// The shared skeleton-info document: open already, opened read and write, opened
// read-only, or made from the skeleton; -1 when none of these works.
int32_t shared_document_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, const FM_FILE_IDENTIFIER_TYPE* file)
{
    int32_t id = dc_document_find_by_file_idenitier_f(file);
    if (id != DC_DOCUMENT_NONE) return id;
    if (fm_file_exists_f(file)) {
        id = dc_document_open(file, DC_OPEN_READ_WRITE);
        if (id != DC_DOCUMENT_NONE) return id;
        // Drops the error of the failed read-write open, so that a read-only open that works
        // leaves none behind.
        em_error_reset();
        id = dc_document_open(file, DC_OPEN_READ_ONLY);
        if (id != DC_DOCUMENT_NONE) return id;
    }
    em_error_reset();
    if (dc_document_create_e(DC_DOCUMENT_KIND_GENERIC, &id) || id == DC_DOCUMENT_NONE) return DC_DOCUMENT_NONE;
    // Copies the skeleton without the listed kinds; the caller's skeleton is not altered.
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_partial_f(
        skeleton, int16_t(sizeof kSharedFileLeftOut / sizeof kSharedFileLeftOut[0]), kSharedFileLeftOut);
    if (!copy) {
        // Without data the new document is of no use, so it is disposed before giving up.
        dc_document_dispose(id);
        return DC_DOCUMENT_NONE;
    }
    dc_document_data_hndl_set(id, dt_data_mm_hndl(copy));
    // A folder that cannot be written keeps the maps for this run only.
    if (!dc_document_save_as_file_e(id, file)) fm_file_type_and_creator_set_e(file, SDC_SKELETON_INFO_FILE_TYPE, SDC_FIGURE_FILE_CREATOR);
    // A failed save is not reported, because the document still serves from memory.
    em_error_reset();
    return id;
}

// Puts t's map list of the direction in place of s's own, shared between them.
void map_list_share(DT_DATA_DIRECTORY_TYPE_STRUCT** s, DT_DATA_DIRECTORY_TYPE_STRUCT** t, int32_t direction)
{
    DT_DATA_HEADER_TYPE_STRUCT** theirs = sjm_skeleton_joints_maps_list_get_f(t, direction);
    // Without a list in t, the skeleton s keeps its own.
    if (!theirs) return;
    DT_DATA_HEADER_TYPE_STRUCT** own = dt_data_element_hndl_find_f(s, SJM_DATA_KIND_JOINTS_MAPS_LIST, direction);
    // The two already share this list, so repeating the call neither deletes it nor inserts it
    // twice.
    if (own == theirs) return;
    // The old list goes before the new one is added, so that the search by kind and direction does
    // not find the old one first.
    if (own) dt_data_element_data_hndl_delete(s, own);
    // Inserted as a reference at the end of s, so both skeletons hold one and the same list and a
    // change through either shows in both.
    dtr_data_reference_element_insert_f(s, theirs, dt_data_element_count_get_f(s));
}

void joint_color_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, const uint16_t* rgb)
{
    // An upgraded figure of another layout keeps its colour data to its own joints.
    if (joint >= skj_joint_count_get_f(skeleton)) return;
    uint16_t color[4] = {rgb[0], rgb[1], rgb[2], 0};
    skj_skeleton_joint_data_set_e(skeleton, joint, SKJ_DATA_KIND_COLOR, SKJ_COLOR_SIZE, color);
}

// What a file was when it was read: another file put in its place, or the same one
// written again, reads differently.
struct file_stamp {
    dev_t device = 0;
    ino_t inode = 0;
    // No file has a negative size, so a default stamp never equals one that was read.
    off_t size = -1;
    struct timespec modified {};
};

bool stamp_get(const FM_FILE_IDENTIFIER_TYPE* file, file_stamp* stamp)
{
    char path[4096];
    struct stat info {};
    // The stamp is filled only when both the path and the file information are available.
    if (!fm_file_identifier_path_get_f(file, path, int32_t(sizeof path)) || ::stat(path, &info) != 0) return false;
    stamp->device = info.st_dev;
    stamp->inode = info.st_ino;
    stamp->size = info.st_size;
    stamp->modified = info.st_mtim;
    return true;
}

bool stamps_equal(const file_stamp& a, const file_stamp& b)
{
    // The times are compared by seconds and nanoseconds because timespec has no equality operator.
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

// The reference skeleton as it was last read from its file, held with a reference of
// its own: closing a dance closes the figure documents nobody else holds, and reading
// the figure again for every import cost more than many imports do.
struct kept_reference_figure {
    DT_DATA_HEADER_TYPE_STRUCT** skeleton = nullptr;
    FM_FILE_IDENTIFIER_TYPE file {};
    file_stamp stamp;
};
// The fields are valid only together, and a null skeleton means nothing is kept. kept_set and
// kept_forget are the places that change it.
kept_reference_figure g_kept;

// The kept skeleton is still the one of the file as it is now (a test's reset of the
// memory manager leaves the handle dead).
bool kept_current(const FM_FILE_IDENTIFIER_TYPE* file)
{
    // The handle is tested before the file is looked at, and the file status is read last, once
    // the identifiers agree.
    if (!g_kept.skeleton || !mm_handle_valid_f(dt_data_mm_hndl(g_kept.skeleton)) ||
        !fm_file_identifiers_equal(&g_kept.file, file))
        return false;
    file_stamp now;
    // A file that has gone away cannot be stamped, so the kept skeleton then counts as out of
    // date.
    return stamp_get(file, &now) && stamps_equal(now, g_kept.stamp);
}

void kept_forget()
{
    // Gives back the reference that kept_set took. A handle that is no longer valid is not
    // disposed, only cleared below.
    if (g_kept.skeleton && mm_handle_valid_f(dt_data_mm_hndl(g_kept.skeleton))) dt_data_dispose(g_kept.skeleton);
    g_kept = kept_reference_figure {};
}

// Keeps the skeleton just read from the file, stamped as the file was before the read.
void kept_set(DT_DATA_HEADER_TYPE_STRUCT** skeleton, const FM_FILE_IDENTIFIER_TYPE* file, const file_stamp& stamp)
{
    // The former figure is released first, so if the new reference is refused, nothing is kept.
    kept_forget();
    if (!dt_data_reference_add_f(skeleton, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK)) return;
    g_kept.skeleton = skeleton;
    g_kept.file = *file;
    g_kept.stamp = stamp;
}

// The shirt joints, in the order they are coloured.
const int16_t kShirtArmJoints[] = {9, 14, 10, 15, 11, 16};
// Both ends are included: 19 to 35 makes 17 joints, and the loops therefore use <=.
constexpr int16_t kShirtBackFirst = 19;
constexpr int16_t kShirtBackLast = 35;

}   // namespace

// The caller's buffer must hold 256 bytes, the limit used when the built-in name stands in for an
// empty resource string.
void hms_figures_folder_name_get(char* out)
{
    st_string_get_f(out, RSC_TEXT_FIGURES_FOLDER);
    if (!out[0]) st_str_copy_f(out, "Figures", 256);
}

bool hms_shipped_folder_path_get(char* out, int32_t size)
{
    std::string path;
    // A set, non-empty variable wins without a test that the folder exists;
    // hms_human_skeleton_shipped_directory_get_f makes that test.
    if (const char* dir = std::getenv("TERVALY_FIGURES_DIR"); dir && *dir) {
        path = dir;
    } else {
        path = pl::program_dir() + "/" + folder_name();
        // With no such folder beside the program, the path falls back to the share folder next to
        // the program's own directory.
        if (!is_directory(path)) path = pl::program_dir() + "/../share/tervaly/" + folder_name();
    }
    // The comparison is >= because the terminating zero needs a byte: a size of 1024 takes paths
    // of up to 1023 bytes. On failure the buffer is not written.
    if (int32_t(path.size()) >= size) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

// Only builds the path and creates nothing, so it can also name the folder in an error message
// when the folder cannot be made.
bool hms_user_folder_path_get(char* out, int32_t size)
{
    std::string path = pl::user_data_dir() + "/" + folder_name();
    if (int32_t(path.size()) >= size) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

// Asking for the user's folder also creates it if missing, so a zero result means that it could
// not be had at all.
unsigned char hms_human_skeleton_directory_get_f(DIR_DIRECTORY_IDENTIFIER_TYPE* folder)
{
    char path[1024];
    if (!hms_user_folder_path_get(path, sizeof path) || !folder_make(path)) return 0;
    return folder_from_path(path, folder);
}

unsigned char hms_human_skeleton_shipped_directory_get_f(DIR_DIRECTORY_IDENTIFIER_TYPE* folder)
{
    char path[1024];
    // Unlike the user's folder, the shipped one is never created; a missing one is simply reported
    // as absent.
    if (!hms_shipped_folder_path_get(path, sizeof path) || !is_directory(path)) return 0;
    return folder_from_path(path, folder);
}

// A file present in the user's folder hides one of the same name in the shipped folder. If neither
// has it, the result is still an identifier for the name in the user's folder, or in the shipped
// one when there is no user folder. Success therefore does not mean that the file exists.
unsigned char hms_human_skeleton_file_identifier_get_given_name_f(FM_FILE_IDENTIFIER_TYPE* file,
                                                                  const char* name)
{
    char full[256];
    name_with_extension(name, full);
    // Tested after the extension is added and before the name is joined to a folder, so that the
    // name checked is the one used.
    if (!pl::file_name_is_single(full)) return 0;
    DIR_DIRECTORY_IDENTIFIER_TYPE user {}, shipped {};
    bool has_user = hms_human_skeleton_directory_get_f(&user);
    bool has_shipped = hms_human_skeleton_shipped_directory_get_f(&shipped);
    if (has_user && dir_directory_child_file_identifier_get_f(&user, full, file) && file_present(file)) return 1;
    if (has_shipped && dir_directory_child_file_identifier_get_f(&shipped, full, file) && file_present(file))
        return 1;
    if (has_user) return dir_directory_child_file_identifier_get_f(&user, full, file);
    if (has_shipped) return dir_directory_child_file_identifier_get_f(&shipped, full, file);
    return 0;
}

unsigned char hms_human_skeleton_file_identifier_get_f(FM_FILE_IDENTIFIER_TYPE* file)
{
    char name[256];
    st_string_get_f(name, RSC_TEXT_REFERENCE_FIGURE_FILE);
    if (!name[0]) return 0;
    return hms_human_skeleton_file_identifier_get_given_name_f(file, name);
}

// Tries an open figure document first, then the kept skeleton, then the file, and last the
// fallback figure by name. If all fail, one error naming the figures folder is posted and null is
// returned. The caller gets no reference of its own, so the skeleton is not the caller's to
// dispose.
DT_DATA_HEADER_TYPE_STRUCT** hms_human_skeleton_get_f()
{
    FM_FILE_IDENTIFIER_TYPE file {};
    bool formed = hms_human_skeleton_file_identifier_get_f(&file);
    DT_DATA_HEADER_TYPE_STRUCT** skeleton = nullptr;
    if (formed) {
        const bool current = kept_current(&file);
        // A kept figure whose file changed is let go, so that its document closes as any
        // unused figure does and the file is read again.
        if (!current) kept_forget();
        // Looked up after an outdated kept figure has been let go, because releasing it may close
        // the very document this would find.
        int32_t open = figure_document_of(&file);
        if (open != DC_DOCUMENT_NONE) {
            skeleton = sdc_skeleton_document_skeleton_get_f(open);
            // An open document's skeleton is returned as it stands, without the joint map step
            // below.
            if (skeleton) return skeleton;
        }
        if (current) {
            skeleton = g_kept.skeleton;
        } else if (fm_file_exists_f(&file)) {
            // The stamp is taken before the file is opened. If the file is rewritten during the
            // read, the stored stamp is the older one, and the next call sees the difference and
            // reads again.
            file_stamp stamp;
            const bool stamped = stamp_get(&file, &stamp);
            int32_t id = dc_document_open(&file, DC_OPEN_READ_ONLY);
            if (id != DC_DOCUMENT_NONE) skeleton = sdc_skeleton_document_skeleton_get_f(id);
            // Without a stamp, later changes could not be noticed, so the skeleton is used this
            // time but not kept.
            if (skeleton && stamped) kept_set(skeleton, &file, stamp);
        }
    }
    if (!skeleton) skeleton = hms_human_skeleton_get_by_name_f(HMS_FALLBACK_FIGURE_NAME);
    if (skeleton) {
        // The result is ignored: a figure whose maps could not be shared is still returned.
        hms_human_skeleton_joint_maps_unify_f(skeleton);
        return skeleton;
    }
    // Clears what the failed attempts left behind, so that the message below is the one reported.
    em_error_reset();
    char format[256];
    st_string_get_f(format, RSC_TEXT_NO_FIGURE);
    char name[256];
    hms_figures_folder_name_get(name);
    char message[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    st_nprintf_f(message, sizeof message, format, name);
#pragma GCC diagnostic pop
    em_error_report_with_string("%s", message);
    return nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** hms_human_skeleton_get_by_name_f(const char* name)
{
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!hms_human_skeleton_file_identifier_get_given_name_f(&file, name)) return nullptr;
    return hms_human_skeleton_get_by_file_identifier_f(&file);
}

// If the given file is missing or yields no skeleton, the same file name is looked up in the
// figures folders. This lets a stored reference to a moved file still find its figure.
DT_DATA_HEADER_TYPE_STRUCT** hms_human_skeleton_get_by_file_identifier_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    DT_DATA_HEADER_TYPE_STRUCT** skeleton = nullptr;
    if (fm_file_exists_f(file)) skeleton = sdc_skeleton_get_by_file_identifier_f(file);
    if (!skeleton) {
        em_error_reset();
        FM_FILE_IDENTIFIER_TYPE again {};
        // The second file must differ from the first, otherwise the read that just failed would be
        // repeated.
        if (hms_human_skeleton_file_identifier_get_given_name_f(&again, file->file_name) &&
            !fm_file_identifiers_equal(&again, file) && fm_file_exists_f(&again))
            skeleton = sdc_skeleton_get_by_file_identifier_f(&again);
    }
    // Errors of both attempts are dropped, so a null result is the only sign of failure and the
    // caller decides what to report.
    em_error_reset();
    return skeleton;
}

unsigned char hms_human_skeleton_name_get_from_file_id_f(const FM_FILE_IDENTIFIER_TYPE* file, char* out)
{
    fme_file_extension_remove(file->file_name, out, 256);
    return 1;
}

unsigned char hms_human_skeleton_file_check_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    return ffr_file_format_get_f(file) == SDC_FIGURE_FILE_FORMAT;
}

// Opens the file as a document without windows, compares the joint hierarchies and disposes the
// document again. A file that cannot be opened or holds something else is a plain mismatch with no
// error left.
unsigned char hms_human_skeleton_file_skeleton_match_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                       const FM_FILE_IDENTIFIER_TYPE* file)
{
    unsigned char match = 0;
    int32_t id = dc_document_open_without_windows_f(file, DC_OPEN_READ_ONLY);
    if (id != DC_DOCUMENT_NONE) {
        DT_DATA_HEADER_TYPE_STRUCT** other = dt_data_hndl(dc_document_data_hndl_get_f(id));
        // Both the data and the document must be of the skeleton kind before the comparison treats
        // the data as a skeleton.
        if (other && dt_data_kind_get_f(other) == DT_DATA_KIND_SKELETON &&
            dc_document_kind_get_f(id) == DC_DOCUMENT_KIND_SKELETON)
            match = skc_skeletons_heiarchy_equal_f(skeleton, other);
        // Comes after the comparison, since the other skeleton is the document's data.
        dc_document_dispose_f(id, 0);
    }
    em_error_reset();
    return match;
}

// Returns the first match, with the user's folder searched before the shipped one. Each visible
// file is opened until one matches, so the cost grows with the number of files. The caller's file
// is written only on a match.
unsigned char hms_human_skeleton_file_search_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               FM_FILE_IDENTIFIER_TYPE* file)
{
    DIR_DIRECTORY_IDENTIFIER_TYPE folders[2] {};
    int found = 0;
    // found moves on only on success, so if the user's folder is missing, the shipped one takes
    // entry 0.
    if (hms_human_skeleton_directory_get_f(&folders[found])) ++found;
    if (hms_human_skeleton_shipped_directory_get_f(&folders[found])) ++found;
    for (int i = 0; i < found; ++i) {
        int32_t search = 0;
        FM_FILE_IDENTIFIER_TYPE item {};
        while (dir_file_next_get_f(&folders[i], &search, nullptr, &item)) {
            // Hidden files are no figures of the user's: among them the temporaries of
            // saves under way or killed.
            if (!fm_file_visable_get_f(&item) || !hms_human_skeleton_file_skeleton_match_f(skeleton, &item))
                continue;
            *file = item;
            // The search is released on this early way out as well as after a folder has been read
            // to its end.
            dir_directory_search_ref_dispose(search);
            return 1;
        }
        dir_directory_search_ref_dispose(search);
    }
    return 0;
}

unsigned char hms_human_skeleton_check_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    return skeleton && sk_skeleton_model_creator_get_f(skeleton) == SK_MODEL_CREATOR_MALE;
}

// A skeleton that fails the check needs no shared maps and counts as success. Zero means that the
// shared document or its data could not be had, and the skeleton then keeps its own maps.
unsigned char hms_human_skeleton_joint_maps_unify_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!hms_human_skeleton_check_f(skeleton)) return 1;
    DIR_DIRECTORY_IDENTIFIER_TYPE folder {};
    if (!hms_human_skeleton_directory_get_f(&folder)) return 0;
    char name[256];
    st_string_get_f(name, RSC_TEXT_SKELETON_INFO_FILE);
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!name[0] || !dir_directory_child_file_identifier_get_f(&folder, name, &file)) return 0;
    int32_t id = shared_document_get(skeleton, &file);
    if (id == DC_DOCUMENT_NONE) return 0;

    DT_DATA_HEADER_TYPE_STRUCT** data = dt_data_hndl(dc_document_data_hndl_get_f(id));
    if (!data) return 0;
    if (DT_DATA_DIRECTORY_TYPE_STRUCT** attributes = dts_data_search_f(data, kJointAttributesKind, 0)) {
        // Marks the joint attributes in the shared document as memory-only, in keeping with their
        // being left out when the file is made.
        for (int32_t i = 0; i < dt_data_element_count_get_f(attributes); ++i)
            dt_data_memory_only_set(dt_data_element_hndl_get_f(attributes, i), 1);
        dt_data_dispose(attributes);
    }
    dc_document_changed_view_set(id);
    dc_document_remember_resume_file_set(id, 0);

    DT_DATA_DIRECTORY_TYPE_STRUCT** list = dsk_document_skeletons_get_f(id);
    for (int32_t i = 0; list && i < dt_data_element_count_get_f(list); ++i) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** t = dt_data_element_hndl_get_f(list, i);
        // The skeleton itself is skipped, as are those of another structure. If several are equal,
        // each one that has a list replaces the one before, so the last wins.
        if (!t || t == skeleton || !skc_skeletons_equal_f(t, skeleton)) continue;
        map_list_share(skeleton, t, kDirectionDestination);
        map_list_share(skeleton, t, kDirectionSource);
    }
    dt_data_dispose(list);
    return 1;
}

void hms_human_skeleton_default_color_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // The components are 16-bit, with 65535 as full strength.
    static const uint16_t blue[3] = {0, 0, 48000};
    static const uint16_t green[3] = {0, 38000, 0};
    static const uint16_t brown[3] = {28000, 15000, 15000};
    static const uint16_t skin[3] = {60000, 50000, 40000};
    // This and the loops below cover the joints 0 to 43 once each: 5 blue, 23 green, 4 brown and
    // 12 skin. On a figure with fewer joints, joint_color_set skips the numbers past its end.
    for (int16_t joint : {36, 40, 37, 41, 0}) joint_color_set(skeleton, joint, blue);
    for (int16_t joint : kShirtArmJoints) joint_color_set(skeleton, joint, green);
    for (int16_t joint = kShirtBackFirst; joint <= kShirtBackLast; ++joint) joint_color_set(skeleton, joint, green);
    for (int16_t joint : {38, 42, 39, 43}) joint_color_set(skeleton, joint, brown);
    for (int16_t joint : {12, 17, 13, 18}) joint_color_set(skeleton, joint, skin);
    for (int16_t joint = 1; joint <= 8; ++joint) joint_color_set(skeleton, joint, skin);
}

// Enters one colour for the joints that are green by default: the six arm joints and 19 to 35. The
// table comes back as the result, and a null table returns null with nothing entered.
DT_DATA_HEADER_TYPE_STRUCT** hms_human_skeleton_color_shirt_set(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                DT_DATA_HEADER_TYPE_STRUCT** table,
                                                                gm_color_type* color)
{
    if (!table) return nullptr;
    for (int16_t joint : kShirtArmJoints) skj_joint_color_table_entry_set(skeleton, joint, table, color);
    for (int16_t joint = kShirtBackFirst; joint <= kShirtBackLast; ++joint)
        skj_joint_color_table_entry_set(skeleton, joint, table, color);
    return table;
}

uint8_t hms_human_skeleton_startup_f()
{
    // Both registrations come before the first figure is read, because reading one depends on the
    // skeleton types and the document kind.
    sk_skeleton_types_register();
    sdc_skeleton_document_kind_install();
    DIR_DIRECTORY_IDENTIFIER_TYPE folder {};
    // The outcome is only remembered here. The message waits until a figure has been found, since
    // a missing figure is the graver failure and is reported by hms_human_skeleton_get_f.
    bool user_folder = hms_human_skeleton_directory_get_f(&folder);
    DT_DATA_HEADER_TYPE_STRUCT** skeleton = hms_human_skeleton_get_f();
    if (!skeleton) return 0;
    if (!user_folder) {
        // Starts empty, so the message still gets a valid string if the path does not fit.
        char path[1024] = "";
        hms_user_folder_path_get(path, sizeof path);
        char format[256];
        st_string_get_f(format, RSC_TEXT_USER_FIGURES_FOLDER_UNWRITABLE);
        // Leaves room for a path of up to 1023 bytes and the text around it.
        char message[1300];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        st_nprintf_f(message, sizeof message, format, path);
#pragma GCC diagnostic pop
        em_error_reset();
        // Posted as an error although start-up goes on and returns 1: shipped figures can be used
        // without a user folder.
        em_error_report_with_string("%s", message);
    }
    return 1;
}

// Lets code outside this file release the kept reference. The next request then takes the figure
// from an open document or reads its file again.
void hms_human_skeleton_kept_forget()
{
    kept_forget();
}
