// File icons and display names. The platform has no icon service of its own that
// the program could ask by creator and type, nor per-file custom icons: a file's own
// icon is the icon of its format in the format registry, which is what every file
// list of the program shows for it.
#include "fid_file_identifier_display.h"

#include <climits>
#include <cstring>

#include "em_error_mgr.h"
#include "fmh_file_hooks.h"
#include "dch_document_hooks.h"
#include "rsc_resource_ids.h"
#include "st_strings.h"
#include "ut_utilities.h"

namespace {

constexpr int32_t kTypeDance = int32_t(fourcc("DAN2"));
constexpr int32_t kTypeStancePalette = int32_t(fourcc("STN2"));
// The formats whose icons stand for the computer and the network.
constexpr int32_t kFormatComputer = int32_t(fourcc("DESK"));
constexpr int32_t kFormatNetwork = int32_t(fourcc("srvr"));

// The recent places' icon, taken from the program's icon resource on first use and
// kept, like every icon record, until the program ends.
void* g_recent_places_icon = nullptr;

void* recent_places_icon()
{
    if (!g_recent_places_icon && fmh_hooks.icon_get) g_recent_places_icon = fmh_hooks.icon_get(RSC_ICON_RECENT_PLACES);
    return g_recent_places_icon;
}

bool is_virtual_folder(const FM_FILE_IDENTIFIER_TYPE* file, int32_t number)
{
    const DIR_DIRECTORY_IDENTIFIER_TYPE folder = {0, number};
    FM_FILE_IDENTIFIER_TYPE virtual_file;
    fmi_file_identifier_null_set(&virtual_file);
    return dir_directory_to_file_identifier_f(&folder, &virtual_file) &&
           fmi_file_identifiers_equal_f(file, &virtual_file);
}

// The icon the file's format gives it, null for a file that is not there.
void* own_icon(const FM_FILE_IDENTIFIER_TYPE* file)
{
    if (fmi_file_identifier_not_real_file_f(file) || !dir_file_exists_f(file)) return nullptr;
    return ffr_file_format_icon_small_get_f(ffr_file_format_get_f(file));
}

void* icon_find(const FM_FILE_IDENTIFIER_TYPE* file, int32_t mac_type)
{
    if (mac_type == kTypeDance || mac_type == kTypeStancePalette) return ffr_file_format_icon_small_get_f(mac_type);
    if (!file) return mac_type ? ffr_file_format_icon_small_get_f(mac_type) : nullptr;
    if (is_virtual_folder(file, DIR_VIRTUAL_COMPUTER)) return ffr_file_format_icon_small_get_f(kFormatComputer);
    if (is_virtual_folder(file, DIR_VIRTUAL_NETWORK)) return ffr_file_format_icon_small_get_f(kFormatNetwork);
    if (is_virtual_folder(file, DIR_VIRTUAL_RECENT)) return recent_places_icon();
    void* icon = mac_type ? ffr_file_format_icon_small_get_f(mac_type) : nullptr;
    void* own = own_icon(file);
    return own ? own : icon;
}

} // namespace

uint8_t fid_file_identifier_display_data_get_f(FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE* data,
                                               const FM_FILE_IDENTIFIER_TYPE* file, int32_t mac_type,
                                               gm_2d_rect_type*, uint8_t)
{
    if (!data) return 0;
    // Looking is not an action of the user's: what the file system could not answer
    // leaves no error behind.
    em_error_count_guard keep;
    void* icon = icon_find(file, mac_type);
    if (!icon) return 0;
    data->icon = icon;
    return 1;
}

void fid_file_identifier_display_icon_draw(FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE* data, gm_2d_rect_type* rect)
{
    if (!data || !data->icon || !rect) return;
    if (!dch_hooks.icon_draw) {
        em_log_printf("No icon drawing is installed: a file's icon is not drawn");
        return;
    }
    dch_hooks.icon_draw(data->icon, rect);
}

uint8_t fid_file_identifier_display_name_get_f(FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE*,
                                               const FM_FILE_IDENTIFIER_TYPE* file, char* out, int32_t size)
{
    if (!file || !out || size <= 0) return 0;
    auto bound = int16_t(size > INT16_MAX ? INT16_MAX : size);
    FM_FILE_IDENTIFIER_TYPE program;
    fmi_file_identifier_current_application_get(&program);
    if (!fmi_file_identifier_not_real_file_f(&program) && fm_file_identifiers_equal(file, &program)) {
        char name[ST_STRING_SIZE] = "";
        if (dch_hooks.application_name_get) dch_hooks.application_name_get(name);
        else ut_application_name_get(name);
        st_str_copy_f(out, name, bound);
        return 1;
    }
    // An identifier from outside may fill its name field to the last byte.
    char name[sizeof file->file_name];
    std::memcpy(name, file->file_name, sizeof name);
    name[sizeof name - 1] = 0;
    st_str_copy_f(out, name, bound);
    return 1;
}

void fid_file_identifier_display_data_dispose(FID_FILE_IDENTIFIER_DISPLAY_DATA_TYPE* data)
{
    if (data) data->icon = nullptr;
}

void fid_test_reset()
{
    g_recent_places_icon = nullptr;
}
