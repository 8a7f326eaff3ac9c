// Choosing a dance's soundtrack.
#include "mdc_movie_dialog.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "dt_data.h"
#include "em_error_mgr.h"
#include "fmd_file_dialogs.h"
#include "fp_file_path.h"
#include "mn_menus.h"
#include "pl_audio_cd.h"
#include "pl_presenters.h"
#include "pl_window.h"
#include "pmc_popup_menu.h"
#include "st_strings.h"
#include "tim_timer.h"
#include "vw_view_window.h"

namespace {

// The open dialog's choices are remembered per menu: the soundtracks' own.
constexpr int16_t kMenuSoundtrack = 3300;
// Window kinds of the chooser and the label dialog.
constexpr int16_t kChooserWindowKind = 19;
constexpr int16_t kLabelWindowKind = 31;
constexpr int16_t kLabelWindowDefinition = 1;

// The CD labels record. Its first layout kept label 1 at bytes 59 to 108, inside the
// record header, whose selection fields are rewritten by the store's undo bookkeeping
// and converted as integers when stored; label 2 followed at 109 to 158. Records made
// now keep both labels after the header.
constexpr int32_t kLabelsOldSize = 160;
// Taken with a label size of 50, these match the byte ranges above: 59 + 50 ends label 1 just
// before 109, and 109 + 50 ends label 2 at byte 158, inside the 160 bytes of the old record.
constexpr int32_t kLabelsOldOffset1 = 59;
constexpr int32_t kLabelsOldOffset2 = 109;
constexpr int32_t kLabelsOffset1 = DT_DATA_HEADER_SIZE;
constexpr int32_t kLabelsOffset2 = kLabelsOffset1 + MDC_CD_LABEL_SIZE;
// Doubles as the layout test: a record whose fixed size reaches this value is read and written in
// the present layout, and a smaller one is taken as old.
constexpr int32_t kLabelsSize = kLabelsOffset2 + MDC_CD_LABEL_SIZE;
// The header's last integer fields (the two selections), which the old label 1 overlaps.
constexpr int32_t kHeaderIntegersFrom = 52;

// The movie and sound formats a soundtrack may be.
constexpr int32_t kSoundFormats[] = {
    int32_t(fourcc("MooV")), int32_t(fourcc("MPEG")), int32_t(fourcc("WAVE")), int32_t(fourcc("AIFF")),
    int32_t(fourcc("MP3 ")), int32_t(fourcc("ULAW")), int32_t(fourcc("VfW ")),
};

// Both ways of choosing, the track pop-up and the file dialog, end here, so a soundtrack is kept
// as a path whichever it is. The result is that of the path setter, so a path that could not be
// stored counts as nothing chosen.
bool store(DT_DATA_HEADER_TYPE_STRUCT** parameters, const char* path)
{
    return tqm_timer_quicktime_movie_file_path_set_f(parameters, path);
}

// In CD mode the open dialog cannot list the disc's tracks: a pop-up of them does.
bool cd_track_choose(DT_DATA_HEADER_TYPE_STRUCT** parameters)
{
    pl::AudioCdDisc disc;
    // The two failures are reported separately because the user can mend one by inserting a disc.
    // Both return before the parameters are touched.
    switch (pl::audio_cd_find(&disc)) {
    case pl::AudioCdStatus::no_drive:
        em_error_report_with_string("No audio CD drive found");
        return false;
    case pl::AudioCdStatus::no_disc:
        em_error_report_with_string("There is no audio CD in the drive");
        return false;
    case pl::AudioCdStatus::found:
        break;
    }
    const int16_t menu = mn_menu_create(" ");
    if (!menu) return false;
    // Rows are appended in the order of disc.tracks, which is what lets the chosen row be turned
    // back into an index below.
    for (const pl::AudioCdTrack& track : disc.tracks) {
        char name[64];
        std::snprintf(name, sizeof name, "Track %d", int(track.number));
        mn_item_append(menu, name);
    }
    const int16_t chosen = pl::present_popup_menu(menu, pl::Point{100, 100}, 0);
    mn_menu_dispose(menu);
    // Rows count from 1, so anything below 1 means no track was picked. With 12 tracks, row 3
    // reads tracks[2] and row 13 would be refused; a disc with no tracks refuses every row.
    if (chosen < 1 || chosen > int16_t(disc.tracks.size())) return false;
    char path[1024];
    // The path takes the track's own number rather than the row, so the two need not agree.
    mdc_cd_track_path_get(disc.device.c_str(), disc.tracks[size_t(chosen - 1)].number, path, int32_t(sizeof path));
    return store(parameters, path);
}

// A soundtrack chosen at once, without the chooser: a track in CD mode, else a file.
bool ask(DT_DATA_HEADER_TYPE_STRUCT** parameters, bool cd_mode, int32_t file_format)
{
    // The file format matters only for files; in CD mode it is ignored.
    return cd_mode ? cd_track_choose(parameters) : mdc_movie_choose_f(parameters, file_format);
}

// A stored label may fill its whole field with no terminator, so the full width is copied and the
// zero added after it. The output must therefore hold MDC_CD_LABEL_SIZE + 1 bytes.
void label_copy(const char* from, char* out)
{
    std::memcpy(out, from, MDC_CD_LABEL_SIZE);
    out[MDC_CD_LABEL_SIZE] = 0;
}

} // namespace

// Makes up a path that stands for a track: device "/dev/sr0" and number 7 give "/dev/sr0 - Track
// 07.cdda". The extension is the part mdc_cd_track_is_f examines later. A result longer than size
// - 1 characters is cut short, still terminated.
void mdc_cd_track_path_get(const char* device, int32_t number, char* out, int32_t size)
{
    // Beside the drive, so that the track has a folder that exists: the drive's.
    std::snprintf(out, size_t(size), "%s - Track %02d.cdda", device, int(number));
}

// Decides by the file name's extension alone, without opening anything. A null path, or a name
// with no dot, is not a track. Only the last dot counts, so dots earlier in the name do no harm.
bool mdc_cd_track_is_f(DT_DATA_HEADER_TYPE_STRUCT** path)
{
    if (!path) return false;
    char name[256] = "";
    fp_file_path_file_name_get(reinterpret_cast<fp_file_path_hndl>(path), name, int16_t(sizeof name));
    const char* dot = std::strrchr(name, '.');
    return dot && ffr_file_extension_format_get_f(dot + 1) == MDC_FORMAT_CD_TRACK;
}

// Gives the identifier of the drive's device, not of a track, and only when a disc is in it.
// Unlike the track pop-up it posts no error of its own when there is none.
bool mdc_find_cd_f(FM_FILE_IDENTIFIER_TYPE* out)
{
    pl::AudioCdDisc disc;
    if (pl::audio_cd_find(&disc) != pl::AudioCdStatus::found) return false;
    return fm_file_identifier_from_path_f(out, disc.device.c_str());
}

bool mdc_movie_choose_f(DT_DATA_HEADER_TYPE_STRUCT** parameters, int32_t file_format)
{
    // The dialog's choice of files is a menu of its own for the time it is open.
    const int16_t menu = mn_menu_create(" ");
    if (!menu) return false;
    // The map is built over the menu, so both must last until the file dialog has closed. Each
    // exit after this point has to release whichever of the two exist.
    void* map = fmd_kind_active_menu_map_create_f(menu, 0);
    if (!map) {
        mn_menu_dispose(menu);
        return false;
    }
    if (file_format == MDC_FORMAT_MIDI) {
        const int16_t entry = fmd_kind_active_menu_map_item_add_f(map, "MIDI");
        fmd_kind_active_menu_map_item_format_active_set(map, entry, MDC_FORMAT_MIDI);
        fmd_kind_active_menu_map_format_add_f(map, MDC_FORMAT_MIDI);
    } else {
        const int16_t entry = fmd_kind_active_menu_map_item_add_f(map, "Movies and Sounds");
        // All the formats hang on the one menu entry, so the user sees a single "Movies and
        // Sounds" choice that admits any of them. Each format is both made active for the entry
        // and added to the map.
        for (int32_t format : kSoundFormats) {
            fmd_kind_active_menu_map_item_format_active_set(map, entry, format);
            fmd_kind_active_menu_map_format_add_f(map, format);
        }
    }
    FM_FILE_IDENTIFIER_TYPE file{};
    fmi_file_identifier_null_set(&file);
    const bool chosen =
        fmd_open_file_name_get_f(&file, file_format == MDC_FORMAT_MIDI ? "MIDI" : "", nullptr, kMenuSoundtrack, map);
    // Released before the result is looked at, so that cancelling and choosing share the same
    // clean-up. The chosen file is held in `file`, which does not depend on either.
    dt_data_dispose(static_cast<DT_DATA_HEADER_TYPE_STRUCT**>(map));
    mn_menu_dispose(menu);
    if (!chosen) return false;
    char path[4096] = "";
    // An identifier that yields no path, or an empty one, is treated like a cancel and leaves the
    // stored soundtrack as it was.
    if (!fm_file_identifier_path_get_f(&file, path, int32_t(sizeof path)) || !path[0]) return false;
    return store(parameters, path);
}

// Null when the parameters are missing or are not a directory, and so cannot hold the record as a
// field. mdc_cd_labels_read_f accepts that null, so callers may chain the two.
DT_DATA_HEADER_TYPE_STRUCT** mdc_cd_labels_get_f(DT_DATA_HEADER_TYPE_STRUCT** parameters)
{
    if (!parameters || !dt_data_is_directory_f(parameters)) return nullptr;
    return dt_data_field_hndl_get_q_f(parameters, MDC_CD_LABELS_KIND);
}

bool mdc_cd_labels_read_f(DT_DATA_HEADER_TYPE_STRUCT** labels, char* label_1, char* label_2)
{
    // Both outputs are emptied first, so on a false return the caller still has two valid, empty
    // strings.
    label_1[0] = label_2[0] = 0;
    if (!labels || !*labels) return false;
    const char* bytes = reinterpret_cast<const char*>(*labels);
    const int32_t fixed = (*labels)->fixed_size;
    // Both the fixed part and the whole record must be long enough before the new offsets are
    // read, so a short or damaged record is never read past its end.
    if (fixed >= kLabelsSize && (*labels)->size >= kLabelsSize) {
        label_copy(bytes + kLabelsOffset1, label_1);
        label_copy(bytes + kLabelsOffset2, label_2);
        return true;
    }
    if (fixed < kLabelsOldSize || (*labels)->size < kLabelsOldSize) return false;
    // An old record: label 1 begins in the header, whose integers were turned into this
    // machine's order when read. Turned back, they give the label's bytes as stored.
    char stored[kLabelsOldSize];
    // The swapping is done on a copy, because the record's own header must stay in this machine's
    // order for the store to go on using it.
    std::memcpy(stored, bytes, sizeof stored);
    if constexpr (std::endian::native == std::endian::little) {
        // Label 1 starts in the last byte of the word at 56 to 59. On a little-endian machine that
        // byte was moved to 56 on reading; reversing the word puts it back at 59, where the copy
        // below expects it. On a big-endian machine nothing was moved, so the loop is left out.
        for (int32_t at = kHeaderIntegersFrom; at < DT_DATA_HEADER_SIZE; at += 4)
            std::reverse(stored + at, stored + at + 4);
    }
    label_copy(stored + kLabelsOldOffset1, label_1);
    label_copy(stored + kLabelsOldOffset2, label_2);
    return true;
}

// ---- the chooser ----

bool mdc_movie_dialog_choose_class::do_f(DT_DATA_HEADER_TYPE_STRUCT** parameters, bool cd_mode,
                                          int32_t file_format)
{
    if (!parameters) return false;
    bool chosen = false;
    const bool has_path = tqm_timer_quicktime_movie_file_path_get_f(parameters) != nullptr;
    // The chooser has something to show only when a fitting soundtrack is already set. With no
    // path, or with a path that is not a CD track while in CD mode, the user is asked for one
    // directly.
    if (!has_path || (cd_mode && !mdc_cd_track_is_f(tqm_timer_quicktime_movie_file_path_get_f(parameters)))) {
        chosen = ask(parameters, cd_mode, file_format);
    } else {
        auto* dialog = new mdc_movie_dialog_choose_class;
        // A failed start leaves its error and has disposed the dialog.
        if (dialog->choose_dialog_init_e(parameters, cd_mode, file_format) == -1) return false;
        // Here the start succeeded but an error was posted on the way, so the dialog still exists
        // and has to be disposed by hand.
        if (em_error_occurred_f()) {
            dialog->dispose();
            return false;
        }
        const int32_t result = dialog->modal_handle_f();
        // Compared before the dispose, since the OK item's id is asked of the dialog itself.
        chosen = result == dialog->item_id_ok_get_f();
        dialog->dispose();
        vw_view_window_layer_maintain_do();
    }
    // The path is fetched again because either branch may have replaced it. For a CD track the
    // label dialog follows, and cancelling that makes the whole choice return false.
    if (chosen && mdc_cd_track_is_f(tqm_timer_quicktime_movie_file_path_get_f(parameters)))
        chosen = mdc_movie_dialog_label_class::do_f(parameters);
    return chosen;
}

int32_t mdc_movie_dialog_choose_class::choose_dialog_init_e(DT_DATA_HEADER_TYPE_STRUCT** parameters, bool cd_mode,
                                                            int32_t file_format)
{
    cd_mode_ = cd_mode;
    file_format_ = file_format;
    char title[ST_STRING_SIZE] = "";
    if (cd_mode)
        st_indexed_str_get_f(MDC_LIST_CD, 0, title);
    else
        st_string_get_f(title, MDC_TEXT_CHOOSER_TITLE);
    return data_dialog_init_e(kChooserWindowKind, DIC_MOVABLE_MODAL_DEFINITION, title, MDC_CHOOSER_TEMPLATE,
                              parameters);
}

void mdc_movie_dialog_choose_class::create_e()
{
    text_font_set(0);
    dtd_data_dialog_class::create_e();
}

uint8_t mdc_movie_dialog_choose_class::item_create_f(int16_t item)
{
    // Only the file menu is made here; the base class makes the other items. A null control
    // reports failure as 0, and item_values_set_e checks the pointer before using it.
    if (item != MDC_ITEM_FILE_MENU) return dtd_data_dialog_class::item_create_f(item);
    file_menu_ = pmc_popup_menu_control::popup_menu_control_create_from_template_f(this, item, 0, 0, 0);
    return file_menu_ ? 1 : 0;
}

DT_DATA_HEADER_TYPE_STRUCT** mdc_movie_dialog_choose_class::file_path_get_f() const
{
    return tqm_timer_quicktime_movie_file_path_get_f(data_modified_get_f());
}

void mdc_movie_dialog_choose_class::item_values_set_e()
{
    DT_DATA_HEADER_TYPE_STRUCT** path = file_path_get_f();
    if (file_menu_ && path) {
        // The order matters: the rows are rebuilt from the path, the control is told that its menu
        // changed, and only then is the first row selected.
        fp_file_path_menu_build(reinterpret_cast<fp_file_path_hndl>(path), file_menu_->menu_id_get_f(), 0);
        file_menu_->menu_change_handle();
        file_menu_->value_set(1);
    }
    char label_1[MDC_CD_LABEL_SIZE + 1] = "";
    char label_2[MDC_CD_LABEL_SIZE + 1] = "";
    // The labels are shown only for a CD track that already has a readable record; otherwise the
    // group is hidden, which also covers switching from a track to a plain file.
    if (mdc_cd_track_is_f(path) && mdc_cd_labels_read_f(mdc_cd_labels_get_f(data_modified_get_f()), label_1, label_2)) {
        item_group_show(MDC_ITEM_LABEL_1, MDC_ITEM_LABEL_2_CAPTION);
        item_string_set_e(MDC_ITEM_LABEL_1, label_1);
        item_string_set_e(MDC_ITEM_LABEL_2, label_2);
    } else {
        item_group_hide(MDC_ITEM_LABEL_1, MDC_ITEM_LABEL_2_CAPTION);
    }
}

bool mdc_movie_dialog_choose_class::movie_choose_f()
{
    // The choice is stored in the dialog's own working data, which file_path_get_f reads too, so
    // the refresh below shows the new path.
    const bool chosen = ask(data_modified_get_f(), cd_mode_, file_format_);
    if (chosen) {
        item_values_set_e();
        draw();
    }
    return chosen;
}

int32_t mdc_movie_dialog_choose_class::childs_message_f(ve_view_class* child, int32_t message, int32_t argument)
{
    // The base class gets the message first, and what it handles goes no further. The message
    // counts as handled in every case, even when the file pop-up or another item sent it.
    if (dtd_data_dialog_class::childs_message_f(child, message, argument)) return 1;
    const int32_t id = child ? child->id_get_f() : -1;
    if (id == MDC_ITEM_CHOOSE) {
        movie_choose_f();
    } else if (id == MDC_ITEM_LOCATE) {
        DT_DATA_HEADER_TYPE_STRUCT** path = file_path_get_f();
        // The items are refreshed only when the file was found, as the path may then differ from
        // the one shown.
        if (path && fp_file_path_locate_file_f(reinterpret_cast<fp_file_path_hndl>(path)) == FP_FOUND) {
            item_values_set_e();
            draw();
        }
    }
    return 1;
}

// ---- the CD labels ----

bool mdc_movie_dialog_label_class::do_f(DT_DATA_HEADER_TYPE_STRUCT** parameters)
{
    if (!parameters) return false;
    auto* dialog = new mdc_movie_dialog_label_class;
    // As with the chooser, a start that returns -1 has already disposed the dialog, so it must not
    // be disposed again here.
    if (dialog->label_dialog_init_e(parameters) == -1) return false;
    if (em_error_occurred_f()) {
        dialog->dispose();
        return false;
    }
    if (ve_view_class* first = dialog->child_find_f(MDC_LABEL_ITEM_1)) first->keyboard_focus_set_f();
    const int32_t result = dialog->modal_handle_f();
    const bool ok = result == dialog->item_id_ok_get_f();
    dialog->dispose();
    vw_view_window_layer_maintain_do();
    return ok;
}

int32_t mdc_movie_dialog_label_class::label_dialog_init_e(DT_DATA_HEADER_TYPE_STRUCT** parameters)
{
    char title[ST_STRING_SIZE] = "";
    st_indexed_str_get_f(MDC_LIST_CD, 0, title);
    return data_dialog_init_e(kLabelWindowKind, kLabelWindowDefinition, title, MDC_LABEL_TEMPLATE, parameters);
}

void mdc_movie_dialog_label_class::create_e()
{
    text_font_set(0);
    dtd_data_dialog_class::create_e();
}

// Finds the labels record or adds an empty one of the present size, so storing works the first
// time a track is labelled. Null when the parameters cannot hold fields or the record cannot be
// added.
DT_DATA_HEADER_TYPE_STRUCT** mdc_movie_dialog_label_class::cd_param_hndl_get_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** parameters = data_modified_get_f();
    if (DT_DATA_HEADER_TYPE_STRUCT** labels = mdc_cd_labels_get_f(parameters)) return labels;
    if (!parameters || !dt_data_is_directory_f(parameters)) return nullptr;
    return dt_data_element_add_without_template_f(parameters, -1, MDC_CD_LABELS_KIND, kLabelsSize, 0,
                                                  DT_ELEMENT_KIND_NULL);
}

bool mdc_movie_dialog_label_class::item_values_store_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** labels = cd_param_hndl_get_f();
    if (!labels) return false;
    // A record of the old layout grows to the present one; its labels move out of the
    // header, which is left as the store keeps it.
    if ((*labels)->fixed_size < kLabelsSize && !dt_data_fixed_size_expand_if_needed_f(labels, kLabelsSize))
        return false;
    char text[ST_STRING_SIZE];
    // Taken only after the record has been grown, since growing may move it and leave an earlier
    // pointer stale.
    char* bytes = reinterpret_cast<char*>(*labels);
    const int32_t offsets[2] = {kLabelsOffset1, kLabelsOffset2};
    const int16_t items[2] = {MDC_LABEL_ITEM_1, MDC_LABEL_ITEM_2};
    for (int k = 0; k < 2; ++k) {
        std::memset(text, 0, sizeof text);
        item_string_get(items[k], text, int16_t(sizeof text));
        // The field is cleared before the text goes in, so a shorter label leaves no tail of the
        // previous one. Text longer than the field is cut, and text that fills it exactly has no
        // terminator; label_copy supplies one on reading.
        std::memset(bytes + offsets[k], 0, MDC_CD_LABEL_SIZE);
        std::memcpy(bytes + offsets[k], text, std::min<size_t>(std::strlen(text), MDC_CD_LABEL_SIZE));
    }
    return true;
}
