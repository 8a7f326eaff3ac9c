// Joint maps kept in skeletons: the two map lists of a skeleton, storing a map on both
// skeletons of its pair, finding a stored map for a pair of live skeletons, and the map
// to work with when none is stored.
#include "sjm_skeleton_joint_maps.h"

#include <cstdint>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"
#include "sk_skeleton.h"
#include "skc_skeleton_compare.h"

namespace {

// The skeleton's list of the direction, when it is a directory; null otherwise.
DT_DATA_HEADER_TYPE_STRUCT** sjm_list_find(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t direction)
{
    if (!skeleton) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** list =
        dt_data_element_hndl_find_f(skeleton, SJM_DATA_KIND_JOINTS_MAPS_LIST, direction);
    return list && dt_data_is_directory_f(list) ? list : nullptr;
}

// The id of the copy of the other skeleton that a map of the list's direction carries.
int32_t sjm_other_id(int32_t direction)
{
    return direction == JTM_SKELETON_ID_SOURCE ? JTM_SKELETON_ID_DEST : JTM_SKELETON_ID_SOURCE;
}

// Whether a stored copy has what the comparison reads: its info and a joint array of
// 40-byte joints in their places. Hierarchy copies have no part objects, so the full
// skeleton check does not apply to them; the comparison reads joints only below the
// joint count and follows no links.
bool sjm_copy_sound(DT_DATA_DIRECTORY_TYPE_STRUCT** copy)
{
    if (!copy || dt_data_kind_get_f(copy) != DT_DATA_KIND_SKELETON || !dt_data_is_directory_f(copy))
        return false;
    DT_DATA_HEADER_TYPE_STRUCT** info = dt_data_element_hndl_get_f(copy, SK_SKELETON_INFO_INDEX);
    DT_DATA_HEADER_TYPE_STRUCT** joints = dt_data_element_hndl_get_f(copy, SK_SKELETON_JOINT_ARRAY_INDEX);
    return info && dt_data_kind_get_f(info) == DT_DATA_KIND_SKELETON_INFO &&
           (*info)->size >= int32_t(sizeof(SK_SKELETON_INFO_TYPE_STRUCT)) && joints &&
           dt_data_kind_get_f(joints) == DT_DATA_KIND_JOINT_ARRAY &&
           dt_data_element_size_get_f(joints) == int32_t(sizeof(SK_JOINT_TYPE_STRUCT)) &&
           dt_data_element_count_get_f(joints) <= INT16_MAX;
}

// Whether a stored copy matches the live skeleton within the tolerance. A copy read from
// a file that does not hold together never matches.
bool sjm_copy_matches(DT_DATA_DIRECTORY_TYPE_STRUCT** copy, DT_DATA_DIRECTORY_TYPE_STRUCT** live,
                      int16_t tolerance)
{
    if (!live || !sjm_copy_sound(copy)) return false;
    return skc_skeleton_compare_f(copy, live) <= tolerance;
}

// The map of the list's direction stored on the skeleton for the other skeleton, read
// without adding a list.
JTM_JOINTS_MAPS_TYPE_STRUCT** sjm_map_in_list(DT_DATA_HEADER_TYPE_STRUCT** list,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** other, int32_t direction,
                                              int16_t tolerance)
{
    if (!list) return nullptr;
    int32_t count = dt_data_element_count_get_f(list);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** map = dt_data_element_hndl_get_f(list, i);
        if (!map || dt_data_kind_get_f(map) != JTM_JOINTS_MAPS_TYPE) continue;
        DT_DATA_DIRECTORY_TYPE_STRUCT** copy =
            dt_data_element_hndl_find_f(map, DT_DATA_KIND_SKELETON, sjm_other_id(direction));
        if (sjm_copy_matches(copy, other, tolerance)) return map;
    }
    return nullptr;
}

} // namespace

DT_DATA_HEADER_TYPE_STRUCT** sjm_skeleton_joints_maps_list_add_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                 int32_t direction)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = dt_data_element_add_without_template_f(
        skeleton, -1, SJM_DATA_KIND_JOINTS_MAPS_LIST, DT_DATA_HEADER_SIZE, DT_DATA_SLOT_SIZE,
        DT_ELEMENT_KIND_DATA_HNDL);
    if (list) dt_data_id_set(list, direction);
    return list;
}

DT_DATA_HEADER_TYPE_STRUCT** sjm_skeleton_joints_maps_list_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                 int32_t direction)
{
    if (!skeleton) return nullptr;
    if (DT_DATA_HEADER_TYPE_STRUCT** list = sjm_list_find(skeleton, direction)) return list;
    // A record of the kind and id that is not a list would hide a new one from every
    // later search: nothing is kept in it.
    if (dt_data_element_hndl_find_f(skeleton, SJM_DATA_KIND_JOINTS_MAPS_LIST, direction)) return nullptr;
    return sjm_skeleton_joints_maps_list_add_e(skeleton, direction);
}

JTM_JOINTS_MAPS_TYPE_STRUCT** sjm_joint_map_find_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                   DT_DATA_DIRECTORY_TYPE_STRUCT** other, int32_t direction,
                                                   int16_t tolerance)
{
    return sjm_map_in_list(sjm_skeleton_joints_maps_list_get_f(skeleton, direction), other, direction,
                           tolerance);
}

JTM_JOINTS_MAPS_TYPE_STRUCT** sjm_skeleton_joint_map_find_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                                            DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                                            int16_t tolerance)
{
    JTM_JOINTS_MAPS_TYPE_STRUCT** kept_on_source =
        sjm_joint_map_find_f(source, destination, JTM_SKELETON_ID_SOURCE, tolerance);
    JTM_JOINTS_MAPS_TYPE_STRUCT** kept_on_dest =
        sjm_joint_map_find_f(destination, source, JTM_SKELETON_ID_DEST, tolerance);
    if (kept_on_source && kept_on_dest)
        return jtm_entries_mapped_get_f(kept_on_dest) < jtm_entries_mapped_get_f(kept_on_source) ? kept_on_source
                                                                                                  : kept_on_dest;
    return kept_on_source ? kept_on_source : kept_on_dest;
}

JTM_JOINTS_MAPS_TYPE_STRUCT** sjm_skeleton_joint_map_best_duplicate_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** source, DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    JTM_JOINTS_MAPS_TYPE_STRUCT** stored = sjm_skeleton_joint_map_find_f(source, destination, 0);
    if (!stored) stored = sjm_skeleton_joint_map_find_f(source, destination, 1);
    // A map held by reference is copied too: the caller's map is its own.
    if (stored) return dt_data_duplicate_even_if_reference_f(stored);
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = jtm_joints_maps_create_f();
    if (!map) return nullptr;
    jtm_joints_maps_initialize_f(map, source, destination);
    if (JTM_JOINTS_MAPS_TYPE_STRUCT** opposite = sjm_skeleton_joint_map_find_f(destination, source, 1))
        jtm_joints_maps_copy_from_opposite(map, opposite, source, destination);
    else
        jtm_joints_maps_guess_by_name(source, destination, map);
    return map;
}

int16_t sjm_skeleton_joint_map_f(DT_DATA_DIRECTORY_TYPE_STRUCT** source, int16_t joint,
                                 DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    if (source == destination || skc_skeletons_equal_f(source, destination)) return joint;
    JTM_JOINTS_MAPS_TYPE_STRUCT** map = sjm_skeleton_joint_map_best_duplicate_get_f(source, destination);
    if (!map) return -1;
    int16_t result = jtm_joint_map_dest_start_joint_get_f(map, source, joint);
    dt_data_dispose(map);
    return result;
}

unsigned char sjm_skeleton_joint_map_replace_e(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                               DT_DATA_DIRECTORY_TYPE_STRUCT** other,
                                               JTM_JOINTS_MAPS_TYPE_STRUCT** map, int32_t direction)
{
    JTM_JOINTS_MAPS_TYPE_STRUCT** copy = jtm_joint_map_duplicate_without_skeletons_f(map);
    if (!copy) return 1;
    DT_DATA_HEADER_TYPE_STRUCT** list = sjm_skeleton_joints_maps_list_get_f(skeleton, direction);
    // A damaged record in the list's place refuses the map, and says so.
    if (!list && !em_error_occurred_f()) em_error_report(MM_ERROR_PARAMETER, EM_CLASS_PLATFORM);
    if (!list || jtm_joint_map_skeleton_set_e(copy, other, sjm_other_id(direction)) || em_error_occurred_f()) {
        dt_data_dispose(copy);
        return 1;
    }
    // One map per exactly equal counterpart; maps for other offsets accumulate.
    if (JTM_JOINTS_MAPS_TYPE_STRUCT** former = sjm_map_in_list(list, other, direction, 0))
        dt_data_element_data_hndl_delete(list, former);
    if (dt_data_element_hndl_insert_e(list, copy, 0)) dt_data_dispose(copy);
    return em_error_occurred_f();
}

unsigned char sjm_skeletons_joint_map_store_e(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                              JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    if (sjm_skeleton_joint_map_replace_e(source, destination, map, JTM_SKELETON_ID_SOURCE)) return 1;
    return sjm_skeleton_joint_map_replace_e(destination, source, map, JTM_SKELETON_ID_DEST);
}

JTM_JOINTS_MAPS_TYPE_STRUCT** sjm_skeleton_list_joint_map_search_tolorence_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** list, DT_DATA_DIRECTORY_TYPE_STRUCT** source,
    DT_DATA_DIRECTORY_TYPE_STRUCT** destination, int16_t tolerance)
{
    if (!list) return nullptr;
    int32_t count = sk_skeleton_list_skeleton_count_get_f(list);
    for (int32_t i = 0; i < count; ++i) {
        DT_DATA_DIRECTORY_TYPE_STRUCT** k = sk_skeleton_list_skeleton_get_f(list, i);
        if (!k || !sk_skeleton_validate_f(k)) continue;
        if (skc_skeletons_equal_f(k, destination))
            if (JTM_JOINTS_MAPS_TYPE_STRUCT** map = sjm_joint_map_find_f(k, source, JTM_SKELETON_ID_DEST, tolerance))
                return dt_data_duplicate_f(map);
        if (skc_skeletons_equal_f(k, source))
            if (JTM_JOINTS_MAPS_TYPE_STRUCT** map =
                    sjm_joint_map_find_f(k, destination, JTM_SKELETON_ID_SOURCE, tolerance))
                return dt_data_duplicate_f(map);
    }
    return nullptr;
}

JTM_JOINTS_MAPS_TYPE_STRUCT** sjm_skeleton_list_joint_map_search_f(DT_DATA_DIRECTORY_TYPE_STRUCT** list,
                                                                    DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                                                    DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    if (JTM_JOINTS_MAPS_TYPE_STRUCT** map = sjm_skeleton_list_joint_map_search_tolorence_f(list, source, destination, 0))
        return map;
    return sjm_skeleton_list_joint_map_search_tolorence_f(list, source, destination, 1);
}

DT_DATA_HEADER_TYPE_STRUCT** sjm_skeleton_joints_maps_list_copy_f(DT_DATA_DIRECTORY_TYPE_STRUCT** from,
                                                                  DT_DATA_DIRECTORY_TYPE_STRUCT** to,
                                                                  int32_t direction)
{
    DT_DATA_HEADER_TYPE_STRUCT** list = sjm_list_find(from, direction);
    if (!list || !to) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** former = sjm_list_find(to, direction);
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(list);
    if (!copy) return nullptr;
    if (dt_data_element_hndl_insert_e(to, copy, -1)) {
        dt_data_dispose(copy);
        return nullptr;
    }
    if (former) dt_data_element_data_hndl_delete(to, former);
    return copy;
}

unsigned char sjm_skeleton_joints_maps_copy_f(DT_DATA_DIRECTORY_TYPE_STRUCT** from,
                                              DT_DATA_DIRECTORY_TYPE_STRUCT** to)
{
    if (from == to || skj_joint_count_get_f(from) != skj_joint_count_get_f(to)) return 0;
    sjm_skeleton_joints_maps_list_copy_f(from, to, JTM_SKELETON_ID_DEST);
    sjm_skeleton_joints_maps_list_copy_f(from, to, JTM_SKELETON_ID_SOURCE);
    return 1;
}
