#include "jmw_joint_map_controller.h"

#include <cmath>

#include "dc_documents.h"
#include "dsk_document_skeletons.h"
#include "em_error_mgr.h"
#include "gen_geometry.h"
#include "qt_interpolate.h"
#include "qt_quaternion.h"
#include "sdc_skeleton_document.h"
#include "sjm_skeleton_joint_maps.h"
#include "sk_skeleton.h"
#include "ski_skeleton_info.h"

namespace {

constexpr quaternion kIdentity = {1.0f, {0.0f, 0.0f, 0.0f}};
constexpr int32_t kEntrySize = int32_t(sizeof(JTM_JOINT_MAP_TYPE_STRUCT));

bool source_mapped(const JTM_JOINT_MAP_TYPE_STRUCT& entry)
{
    return !(entry.source.start_joint < 0 && entry.source.end_joint < 0);
}

// The map's child table of the kind, when it holds whole entries.
DT_DATA_HEADER_TYPE_STRUCT** entry_table(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int32_t kind)
{
    DT_DATA_HEADER_TYPE_STRUCT** table = map ? dt_data_field_hndl_get_f(map, kind) : nullptr;
    if (!table || dt_data_element_size_get_f(table) != kEntrySize) return nullptr;
    return table;
}

// The rotations of every mapped entry of one table, entry by entry.
void table_xforms_compute(DT_DATA_HEADER_TYPE_STRUCT** table, int32_t count, bool current,
                          SJV_JOINTS_VALUES_TYPE_STRUCT** source, SJV_JOINTS_VALUES_TYPE_STRUCT** destination)
{
    for (int32_t i = 0; i < count; ++i) {
        JTM_JOINT_MAP_TYPE_STRUCT entry;
        if (!dt_data_element_get_f(table, &entry, i, kEntrySize)) continue;
        if (current) jmw_joint_map_controller::joint_map_xform_compute(&entry, source, destination);
        else jmw_joint_map_controller::joint_map_xform_3_9_compute(&entry, source, destination);
        dt_data_element_set(table, reinterpret_cast<const char*>(&entry), i);
    }
}

// The joint orientations of the range gathered into one float rotation.
quaternion range_gathered(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, JTR_JOINT_RANGE_TYPE range)
{
    quaternion out = kIdentity;
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sjv_skeleton_hndl_get_f(pose);
    if (!skeleton) return out;
    sjv_joints_values_lock(pose);
    sjv_joint_range_float_orientations_gather(skeleton, sjv_joints_values_orientation_ptr_get_f(pose), &range,
                                              &out);
    sjv_joints_values_unlock(pose);
    return out;
}

void record_dispose(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (record) dt_data_dispose(record);
}

} // namespace

jmw_joint_map_controller::jmw_joint_map_controller() = default;
jmw_joint_map_controller::~jmw_joint_map_controller() = default;

void jmw_joint_map_controller::dispose()
{
    working_map_release();
    obc_object_class::dispose();
}

// ---- the rotations ----

void jmw_joint_map_controller::getTwistAxis(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint, coord3* axis)
{
    coord3 reference{0.0f, 0.0f, 0.0f};
    skj_joint_axis_reference_float_get(skeleton, joint, &reference);
    *axis = reference;
    const int16_t child = skj_first_child_get_f(skeleton, joint);
    if (child < 0 || skj_next_sibling_get_f(skeleton, child) >= 0) return;
    coord3 offset{0.0f, 0.0f, 0.0f};
    skj_joint_offset_get_e(skeleton, child, &offset);
    if (std::fabs(offset.x) > JMW_OFFSET_EPSILON || std::fabs(offset.y) > JMW_OFFSET_EPSILON ||
        std::fabs(offset.z) > JMW_OFFSET_EPSILON)
        *axis = offset;
    vector_normalize(axis);
}

void jmw_joint_map_controller::getJointLocalAxes(SJV_JOINTS_VALUES_TYPE_STRUCT** pose, int16_t joint, coord3* axes)
{
    coord3 t{0.0f, 0.0f, 0.0f};
    getTwistAxis(sjv_skeleton_hndl_get_f(pose), joint, &t);
    axes[0] = t;
    quaternion world = kIdentity, inverse;
    sjv_joint_orientation_xfms_get(pose, joint, &world);
    qt_invert(&inverse, &world);
    coord3 up_figure{0.0f, 1.0f, 0.0f}, back_figure{0.0f, 0.0f, -1.0f}, u, v;
    qt_xform(&inverse, &u, 1, &up_figure);
    qt_xform(&inverse, &v, 1, &back_figure);
    const float cosine = t.x * u.x + t.y * u.y + t.z * u.z;
    coord3 s;
    vector_cross(&s, &t, std::fabs(cosine) < JMW_UP_ALIGNED_COS ? &u : &v);
    vector_normalize(&s);
    vector_cross(&axes[1], &s, &t);
    axes[2] = s;
}

void jmw_joint_map_controller::joint_map_xform_compute(JTM_JOINT_MAP_TYPE_STRUCT* entry,
                                                       SJV_JOINTS_VALUES_TYPE_STRUCT** source,
                                                       SJV_JOINTS_VALUES_TYPE_STRUCT** destination)
{
    if (!entry || !source_mapped(*entry)) return;
    quaternion s = kIdentity, d = kIdentity, inverse, xform;
    sjv_joint_orientation_xfms_get(source, entry->source.start_joint, &s);
    sjv_joint_orientation_xfms_get(destination, entry->dest.start_joint, &d);
    qt_invert(&inverse, &s);
    qt_multiply(&xform, &inverse, &d);
    entry->xform = xform;
}

void jmw_joint_map_controller::joint_map_xform_3_9_compute(JTM_JOINT_MAP_TYPE_STRUCT* entry,
                                                           SJV_JOINTS_VALUES_TYPE_STRUCT** source,
                                                           SJV_JOINTS_VALUES_TYPE_STRUCT** destination)
{
    if (!entry || !source_mapped(*entry)) return;
    coord3 a[3], b[3];
    getJointLocalAxes(source, entry->source.start_joint, a);
    getJointLocalAxes(destination, entry->dest.start_joint, b);
    quaternion x = kIdentity;
    if (!qt_align2(&x, a, b)) x = kIdentity;
    entry->xform = x;
    quaternion g = range_gathered(source, entry->source), t, x_inverse;
    qt_multiply(&t, &x, &g);
    qt_normalize(&t);
    qt_invert(&x_inverse, &x);
    qt_multiply(&g, &t, &x_inverse);
    qt_normalize(&g);
    quaternion h = range_gathered(destination, entry->dest), offset;
    qt_diff(&offset, &g, &h);
    entry->offset = offset;
}

void jmw_joint_map_controller::joint_map_xforms_compute(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                                        SJV_JOINTS_VALUES_TYPE_STRUCT** source,
                                                        SJV_JOINTS_VALUES_TYPE_STRUCT** destination)
{
    if (!map || !source || !destination) return;
    DT_DATA_HEADER_TYPE_STRUCT** current = entry_table(map, JTM_JOINT_MAP_TABLE_TYPE);
    if (!current) return;
    DT_DATA_HEADER_TYPE_STRUCT** old = entry_table(map, JTM_JOINT_MAP_OLD_3_9_TABLE_TYPE);
    const int32_t count = dt_data_element_count_get_f(current);
    table_xforms_compute(current, count, true, source, destination);
    // Only the indexes the 3.9 table has; keeping the two alike is the map's own business.
    if (old) {
        const int32_t old_count = dt_data_element_count_get_f(old);
        table_xforms_compute(old, old_count < count ? old_count : count, false, source, destination);
    }
}

// ---- the working map ----

bool jmw_joint_map_controller::working_map_begin_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                                   DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    working_map_release();
    callers_map_ = map;
    if (!map) return false;
    working_map_ = dt_data_duplicate_even_if_reference_f(map);
    if (!working_map_) return false;
    // Only the copy is brought up to date, so that Cancel leaves the caller's map as it
    // came, bytes and flags alike.
    jtm_joint_map_convert_to_latest_f(working_map_);
    jtm_joint_map_reorder_to_display_order(working_map_, destination);
    return true;
}

bool jmw_joint_map_controller::working_map_accept_f()
{
    if (!working_map_ || !callers_map_) {
        working_map_release();
        return false;
    }
    jtm_joint_map_xforms_are_valid_set(working_map_, 1);
    const bool failed = dt_data_copy_e(working_map_, callers_map_) || em_error_occurred_f();
    working_map_release();
    return !failed;
}

void jmw_joint_map_controller::working_map_release()
{
    record_dispose(working_map_);
    working_map_ = nullptr;
}

// ---- joint-map documents ----

int32_t jmw_joint_map_controller::joint_map_document_create_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                                              DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                                              JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    if (!source || !destination || !map) return DC_DOCUMENT_NONE;
    DT_DATA_HEADER_TYPE_STRUCT** source_copy = dt_data_duplicate_f(source);
    DT_DATA_HEADER_TYPE_STRUCT** dest_copy = source_copy ? dt_data_duplicate_f(destination) : nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** map_copy = dest_copy ? dt_data_duplicate_even_if_reference_f(map) : nullptr;
    int32_t document = DC_DOCUMENT_NONE;
    if (map_copy) {
        jtm_joint_map_xforms_are_valid_set(map_copy, 1);
        if (!sjm_skeletons_joint_map_store_e(source_copy, dest_copy, map_copy) &&
            (dc_document_create_e(DC_DOCUMENT_KIND_DANCE, &document) || document == DC_DOCUMENT_NONE)) {
            if (document != DC_DOCUMENT_NONE) dc_document_dispose_f(document, 0);
            document = DC_DOCUMENT_NONE;
        }
        // The source figure first: loading finds the direction by the skeletons' lists.
        if (document != DC_DOCUMENT_NONE &&
            (!ski_skeleton_info_save_f(document, source_copy) || !ski_skeleton_info_save_f(document, dest_copy))) {
            dc_document_dispose_f(document, 0);
            document = DC_DOCUMENT_NONE;
        }
    }
    record_dispose(map_copy);
    record_dispose(dest_copy);
    record_dispose(source_copy);
    return document;
}

bool jmw_joint_map_controller::joint_map_document_save_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                                         DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                                         JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                                         FM_FILE_IDENTIFIER_TYPE* file)
{
    if (!file) return false;
    const int32_t document = joint_map_document_create_f(source, destination, map);
    if (document == DC_DOCUMENT_NONE) return false;
    char base[256] = "";
    fme_file_extension_remove(file->file_name, base, int16_t(sizeof base));
    fme_file_extension_add(file->file_name, int16_t(sizeof file->file_name), base, ".ovi");
    if (!dc_document_save_as_file_e(document, file))
        fm_file_type_and_creator_set_e(file, SDC_SKELETON_INFO_FILE_TYPE, SDC_FIGURE_FILE_CREATOR);
    dc_document_dispose_f(document, 0);
    return !em_error_occurred_f();
}

JTM_JOINTS_MAPS_TYPE_STRUCT** jmw_joint_map_controller::joint_map_file_search_f(
    const FM_FILE_IDENTIFIER_TYPE* file, DT_DATA_DIRECTORY_TYPE_STRUCT** source,
    DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    if (!file) return nullptr;
    DT_DATA_DIRECTORY_TYPE_STRUCT** list = dsk_document_file_skeletons_get_f(file);
    if (!list) return nullptr;
    JTM_JOINTS_MAPS_TYPE_STRUCT** found = sjm_skeleton_list_joint_map_search_f(list, source, destination);
    dt_data_dispose(list);
    return found;
}
