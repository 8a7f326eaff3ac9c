/*
 * Opens a joint-map file as a document without windows and lets the user step through the maps
 * found on its first skeleton. open_f() hands the document to document_change_f(), which collects
 * the maps, builds the combo rows and picks map 0; a later choice comes back through
 * childs_message_f() to map_change(). Rows and maps share one index, so both must stay in the same
 * order. opened_ marks that there is something to release, and close() does nothing until it is
 * set.
 */
#include "jmp_joint_map_preview_panel.h"

#include <cstdio>
#include <cstring>

#include "dc_documents.h"
#include "dsk_document_skeletons.h"
#include "dt_data_walk.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "hms_human_skeleton.h"
#include "jlv_joint_map_list_view.h"
#include "jtm_joint_maps.h"
#include "mdf_model_files.h"
#include "pmc_popup_menu.h"
#include "sk_skeleton.h"
#include "skc_skeleton_compare.h"

namespace {

constexpr int32_t kFormatFigure = int32_t(fourcc("OVI "));
constexpr int32_t kJointMapKind = int32_t(fourcc("JTM "));
constexpr int16_t kListId = 0;
constexpr int16_t kComboId = 1;
constexpr int32_t kNameSize = 257;

DT_DATA_DIRECTORY_TYPE_STRUCT** as_directory(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(record);
}

DT_DATA_HEADER_TYPE_STRUCT** as_record(DT_DATA_DIRECTORY_TYPE_STRUCT** record)
{
    return reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(record);
}

}  // namespace

jmp_joint_map_preview_panel_class::~jmp_joint_map_preview_panel_class() = default;

jmp_joint_map_preview_panel_class* jmp_joint_map_preview_panel_class::joint_map_preview_panel_create_f(
    ve_view_class* parent, int16_t id, int16_t kind, int16_t top, int16_t left, int16_t bottom, int16_t right)
{
    auto* panel = new jmp_joint_map_preview_panel_class;
    panel->joint_map_preview_panel_init_e(parent, id, kind, top, left, bottom, right);
    // The pending error decides here, not the result of the init call, so a half-built panel is
    // disposed of and the caller gets null.
    if (em_error_occurred_f()) {
        panel->dispose();
        return nullptr;
    }
    return panel;
}

bool jmp_joint_map_preview_panel_class::joint_map_preview_panel_init_e(ve_view_class* parent, int16_t id,
                                                                       int16_t kind, int16_t top, int16_t left,
                                                                       int16_t bottom, int16_t right)
{
    opened_ = 0;
    return file_panel_init_e(parent, id, kind, top, left, bottom, right);
}

bool jmp_joint_map_preview_panel_class::create_e()
{
    // The list starts at 25, below the combo box that takes 0 to 20, and the combo box is tried
    // only when the list exists. The result is the pending error state, true meaning failure.
    list_ = jlv_joint_map_list_view::joint_map_list_view_create_f(this, kListId, 25, 0, 0, 0);
    if (list_) combo_box_ = cmb_combo_box_class::combo_box_create_f(this, kComboId, 0, 0, 20, 0, 0, 0, 0);
    return em_error_occurred_f();
}

ve_view_class* jmp_joint_map_preview_panel_class::main_view_get_f()
{
    return list_;
}

uint8_t jmp_joint_map_preview_panel_class::open_f(const FM_FILE_IDENTIFIER_TYPE* file)
{
    fpn_file_panel_class::open_f(file);
    FM_FILE_IDENTIFIER_TYPE shown;
    file_identifier_get(&shown);
    // Either the document kind or the file format is enough to accept a file. A null file is
    // refused before either test runs.
    if (file && (dc_file_document_kind_get_f(&shown) == JMP_DOCUMENT_KIND ||
                 ffr_file_format_get_f(&shown) == kFormatFigure)) {
        const int32_t document = dc_document_open_without_windows_f(&shown, 1);
        document_change_f(document);
        // Set after document_change_f(), because its close() relies on the old flag to release the
        // previous document and then clears it. The result is 1 even when the document could not
        // be opened.
        if (document_id_ != -1) opened_ = 1;
        return 1;
    }
    close();
    hide();
    return 0;
}

bool jmp_joint_map_preview_panel_class::document_change_f(int32_t document)
{
    if (document == -1) {
        close();
        if (list_) list_->hide();
        return true;
    }
    if (document == document_id_) return true;
    // The former document has to go before its pointers are overwritten below, since close() finds
    // what to give back through them.
    close();
    document_id_ = document;
    maps_list_ = nullptr;
    first_skeleton_ = nullptr;
    skeleton_list_ = dsk_document_skeletons_get_f(document);
    if (skeleton_list_) {
        first_skeleton_ = sk_skeleton_list_skeleton_get_f(skeleton_list_, 0);
        if (first_skeleton_) maps_list_ = maps_list_create_f();
    }
    if (maps_list_) {
        // An empty map list clears the view and gives false, but the document stays the current
        // one until close().
        if (list_build() == 0) {
            map_change(-1);
            return false;
        }
        map_change(0);
        if (combo_box_) combo_box_->value_set(0);
        if (list_) {
            list_->show();
            list_->update(1);
        }
    }
    return true;
}

DT_DATA_HEADER_TYPE_STRUCT** jmp_joint_map_preview_panel_class::maps_list_create_f()
{
    // Needs first_skeleton_, where the search starts, so document_change_f() sets it beforehand.
    // close() disposes of the list returned.
    if (!dc_document_data_hndl_get_f(document_id_)) return nullptr;
    return as_record(dts_data_search_f(as_record(first_skeleton_), kJointMapKind, 1));
}

void jmp_joint_map_preview_panel_class::side_name_get(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, char* out,
                                                      int32_t size)
{
    // Emptied first, so that a null skeleton, a missing path and an empty file name all end at the
    // fallback name.
    out[0] = 0;
    DT_DATA_HEADER_TYPE_STRUCT** path = skeleton ? sk_skeleton_model_file_path_get_f(skeleton) : nullptr;
    if (path) fp_file_path_file_name_get(reinterpret_cast<fp_file_path_hndl>(path), out, int16_t(size));
    if (!out[0]) std::snprintf(out, size_t(size), "%s", JMP_HUMAN_SKELETON_NAME);
}

int32_t jmp_joint_map_preview_panel_class::list_build()
{
    if (combo_box_) combo_box_->empty_list();
    if (!maps_list_) return 0;
    const int32_t count = dt_data_element_count_get_f(maps_list_);
    for (int32_t i = 0; i < count; ++i) {
        auto** map = dt_data_element_hndl_get_f(maps_list_, i);
        DT_DATA_DIRECTORY_TYPE_STRUCT** destination = map ? jtm_joint_map_dest_skeleton_get_f(map) : nullptr;
        DT_DATA_DIRECTORY_TYPE_STRUCT** source = map ? jtm_joint_map_source_skeleton_get_f(map) : nullptr;
        // A side that the map leaves open stands for the document's first skeleton. A null map
        // gets it on both sides and still takes a row, which keeps row i on map i.
        if (!destination) destination = first_skeleton_;
        if (!source) source = first_skeleton_;
        // Two names of at most 256 characters, 3 for the separator and 1 for the end mark make 516
        // bytes; the row has 2 * 257 + 4 = 518.
        char source_name[kNameSize], destination_name[kNameSize], row[2 * kNameSize + 4];
        side_name_get(source, source_name, kNameSize);
        side_name_get(destination, destination_name, kNameSize);
        std::snprintf(row, sizeof row, "%s > %s", source_name, destination_name);
        if (combo_box_) combo_box_->row_append_string_f(row);
    }
    return count;
}

// Tries the reference human first, then an equal skeleton among the documents, and falls back to
// the given skeleton itself. The result is null only when both the argument and first_skeleton_
// are null.
DT_DATA_DIRECTORY_TYPE_STRUCT** jmp_joint_map_preview_panel_class::best_skeleton_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    if (!skeleton) return first_skeleton_;
    // A preview has no use for the reference figure's absence as an error.
    em_error_count_guard keep;
    auto** human = as_directory(hms_human_skeleton_get_f());
    if (human && skc_skeletons_equal_f(human, skeleton)) return human;
    DT_DATA_DIRECTORY_TYPE_STRUCT** found = dsk_documents_skeleton_search_f(skeleton, document_id_, 1);
    return found ? found : skeleton;
}

void jmp_joint_map_preview_panel_class::map_change(int32_t index)
{
    if (!list_) return;
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = nullptr;
    // With three maps, 0 to 2 are accepted; any other index, such as the -1 from
    // document_change_f(), leaves map null and clears the view.
    if (index >= 0 && maps_list_ && index < dt_data_element_count_get_f(maps_list_))
        map = dt_data_element_hndl_get_f(maps_list_, index);
    if (map)
        list_->skeletons_set_e(best_skeleton_get_f(jtm_joint_map_source_skeleton_get_f(map)),
                               best_skeleton_get_f(jtm_joint_map_dest_skeleton_get_f(map)));
    else
        list_->skeletons_set_e(nullptr, nullptr);
    list_->joints_maps_set(map);
}

void jmp_joint_map_preview_panel_class::close()
{
    if (!opened_) return;
    opened_ = 0;
    if (!list_) return;
    // The list view lets go of the map and the skeletons before the records behind them are
    // disposed of, and the document they came from goes last.
    list_->joints_maps_set(nullptr);
    list_->skeletons_set_e(nullptr, nullptr);
    if (maps_list_) dt_data_dispose(maps_list_);
    maps_list_ = nullptr;
    if (skeleton_list_) dt_data_dispose(as_record(skeleton_list_));
    skeleton_list_ = nullptr;
    first_skeleton_ = nullptr;
    if (document_id_ != -1) {
        dc_document_dispose_f(document_id_, 0);
        document_id_ = -1;
    }
}

void jmp_joint_map_preview_panel_class::dispose()
{
    close();
    fpn_file_panel_class::dispose();
}

void jmp_joint_map_preview_panel_class::hide()
{
    children_hide();
    fpn_file_panel_class::hide();
}

void jmp_joint_map_preview_panel_class::show()
{
    fpn_file_panel_class::show();
    children_show();
}

int32_t jmp_joint_map_preview_panel_class::childs_message_f(ve_view_class* child, int32_t, int32_t)
{
    // The combo box value is a row number and so a map index. The message code is not looked at:
    // whatever the combo box sends applies its current row again.
    if (child && child == combo_box_) map_change(combo_box_->value_get_f());
    return 0;
}
