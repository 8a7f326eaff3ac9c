// The program's table of host functions, made from the list in tvh_host_functions.def.
// Every row that names a built function checks, when this file compiles, that the
// function has the row's signature once each address is read as an intptr_t; the
// entries are linked into the list before main runs, sentinel first. This file is an
// object library of its own, linked into the program directly, so the linker keeps it
// although nothing calls into it by name.
#include <type_traits>

#include "vw_redraw_interrupt.h"
#include "fdc_filter_dialog.h"
#include "pdm_dialog_items.h"
#include "vw_view_window.h"
#include "vwo_view_window_old.h"
#include "stw_status_window.h"
#include "em_error_mgr.h"
#include "lib_library.h"
#include "mm_memory_mgr.h"
#include "st_strings.h"
#include "ut_utilities.h"
#include "vr_version.h"
#include "wt_wait.h"
#include "cm_command_mgr.h"
#include "dip_device_independent_pxmp.h"
#include "gm_2d.h"
#include "gm_3d.h"
#include "gm_graphic_mgr.h"
#include "mn_menus.h"
#include "de_dance_edit.h"
#include "sn_stance_palette_window.h"
#include "snp_snap.h"
#include "sf_stage_floor_figure.h"
#include "pix_pixmap.h"
#include "jat_joint_attributes.h"
#include "jat_dancer_attributes.h"
#include "ifs_indexed_face_set.h"
#include "ifs_indexed_face_set_export.h"
#include "kfd_key_frame_data.h"
#include "dc_documents.h"
#include "dc_resume.h"
#include "dvd_folder_chooser.h"
#include "fmd_file_dialogs.h"
#include "dt_data.h"
#include "dt_data_ordered.h"
#include "dt_image.h"
#include "flt_filters.h"
#include "job_jobs.h"
#include "lch_launch.h"
#include "dm_dialog_mgr.h"
#include "rm_resources.h"
#include "fm_files.h"
#include "fp_file_path.h"
#include "gen_geometry.h"
#include "ut_events.h"
#include "mx_matrix.h"
#include "qt_euler.h"
#include "qt_interpolate.h"
#include "qt_quaternion.h"
#include "um_matrix.h"
#include "uq_quaternion.h"
#include "gmt_geometry.h"
#include "hms_human_skeleton.h"
#include "jtm_joint_maps.h"
#include "jts_joint_selection.h"
#include "map_mapped_array.h"
#include "ief_image_file_write.h"
#include "iif_image_files.h"
#include "mdf_model_files.h"
#include "pob_indexed_face_set.h"
#include "pob_part_object.h"
#include "pob_part_object_contours.h"
#include "pob_part_object_api.h"
#include "skl_skeleton_api.h"
#include "fig_figure_api.h"
#include "fgf_frame_api.h"
#include "sjm_skeleton_joint_maps.h"
#include "sk_joint_geometry.h"
#include "sk_skeleton.h"
#include "sk_skeleton_copy.h"
#include "skg_skeleton_geometry.h"
#include "skj_joint_data.h"
#include "lib_host_functions.h"
#include "qt_types.h"
#include "anm_animation_api.h"
#include "efo_export_file_options.h"
#include "tvh_host_api.h"
#include "tvh_host_records.h"
#include "gmt_geometry.h"
#include "jtm_joint_maps.h"
#include "jat_joint_attributes.h"
#include "vr_version.h"

// The record layouts plug-ins take from tvh_host_records.h are the host's own.
static_assert(TVH_RECORD_HEADER_SIZE == size_t(DT_DATA_SMALL_HEADER_SIZE) &&
              TVH_RECORD_HEADER_SIZE == sizeof(DT_DATA_SMALL_HEADER_TYPE_STRUCT));
// The host keeps the rotation as a number and an axis part, the plug-ins as four floats; the axis
// has to start where x does, straight after w.
static_assert(sizeof(tvh_quaternion) == sizeof(QUATERNION) && offsetof(QUATERNION, axis) == offsetof(tvh_quaternion, x));
// The two fields after the long name are compared by offset too, since an equal total size alone
// would not show that the packing in between agrees.
static_assert(sizeof(tvh_file_identifier) == sizeof(FM_FILE_IDENTIFIER_TYPE) &&
              offsetof(tvh_file_identifier, directory_id) == offsetof(FM_FILE_IDENTIFIER_TYPE, directory_id) &&
              offsetof(tvh_file_identifier, file_kind) == offsetof(FM_FILE_IDENTIFIER_TYPE, file_kind));
// Both transforms are checked by offset because they follow single-byte fields, where a different
// packing would move them.
static_assert(sizeof(tvh_joint_map_entry) == sizeof(JTM_JOINT_MAP_TYPE_STRUCT) &&
              offsetof(tvh_joint_map_entry, xform) == offsetof(JTM_JOINT_MAP_TYPE_STRUCT, xform) &&
              offsetof(tvh_joint_map_entry, offset) == offsetof(JTM_JOINT_MAP_TYPE_STRUCT, offset));
// The plug-in struct leaves out the header, so 44 is added on its side: 44 + 816 = 860 bytes in
// all, with the associated model's name at 44 + 460 = 504.
static_assert(TVH_RECORD_HEADER_SIZE + sizeof(tvh_link_info_fields) == sizeof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE) &&
              TVH_RECORD_HEADER_SIZE + offsetof(tvh_link_info_fields, associate_model_name) ==
                  offsetof(GMT_GEOMETRY_JOINT_LINK_INFO_TYPE, associate_model_name));
// The same sum for materials: 44 + 28 = 72 bytes, with the surface type at 44 + 8 = 52.
static_assert(TVH_RECORD_HEADER_SIZE + sizeof(tvh_material_fields) == sizeof(JOM_JOINT_MATERIAL_TYPE_STRUCT) &&
              TVH_RECORD_HEADER_SIZE + offsetof(tvh_material_fields, surface_type) ==
                  offsetof(JOM_JOINT_MATERIAL_TYPE_STRUCT, surface_type));
// This record holds a pointer, so its size and padding depend on the build's pointer width; host
// and plug-in have to be built for the same one.
static_assert(sizeof(tvh_face) == sizeof(pob_part_face_type) &&
              offsetof(tvh_face, indices) == offsetof(pob_part_face_type, indices));
static_assert(sizeof(tvh_part_face_set) == sizeof(pob_indexed_face_set_type) &&
              offsetof(tvh_part_face_set, points) == offsetof(pob_indexed_face_set_type, points));
// One array from the middle and the last pointer are compared, so that a field added or dropped
// before either of them shows up.
static_assert(sizeof(tvh_mesh_face_set) == sizeof(ifs_indexed_face_set_struct) &&
              offsetof(tvh_mesh_face_set, uv_coords) == offsetof(ifs_indexed_face_set_struct, uv_coords) &&
              offsetof(tvh_mesh_face_set, faces) == offsetof(ifs_indexed_face_set_struct, faces));

namespace {

// How a host function's parameter or result crosses to a plug-in.
template <class T>
struct tvh_word {
    using type = T;
};
// A pointer of whatever depth becomes one address word, so a row needs no host type names.
template <class T>
struct tvh_word<T*> {
    using type = intptr_t;
};
// A reference crosses as the address it is made of.
template <class T>
struct tvh_word<T&> {
    using type = intptr_t;
};
// An enum crosses as the integer type beneath it, which keeps its size and sign.
template <class T>
    requires std::is_enum_v<T>
struct tvh_word<T> {
    using type = std::underlying_type_t<T>;
};
// Points passed by value are swapped for the plug-ins' own struct, which is sound only while both
// have the same layout; the assertion below holds them to it.
template <>
struct tvh_word<COORD3> {
    using type = tvh_coord3;
};
static_assert(sizeof(COORD3) == sizeof(tvh_coord3) && offsetof(COORD3, z) == offsetof(tvh_coord3, z));
template <>
struct tvh_word<COORD2> {
    using type = tvh_coord2;
};
static_assert(sizeof(COORD2) == sizeof(tvh_coord2) && offsetof(COORD2, y) == offsetof(tvh_coord2, y));

// Declared without a body: an expression that is not a plain function pointer matches no
// specialisation and stops the build.
template <class F>
struct tvh_signature;
// Maps the result and each parameter through tvh_word. For example int32_t (*)(char*, float)
// becomes int32_t(intptr_t, float), the form in which a row spells its signature.
template <class R, class... A>
struct tvh_signature<R (*)(A...)> {
    using type = typename tvh_word<R>::type(typename tvh_word<A>::type...);
};
// For functions with a variable argument list: the ellipsis is kept, so the row has to spell it
// too.
template <class R, class... A>
struct tvh_signature<R (*)(A..., ...)> {
    using type = typename tvh_word<R>::type(typename tvh_word<A>::type..., ...);
};
// noexcept is part of a function's type since C++17; it is dropped here, so rows need not mention
// it.
template <class R, class... A>
struct tvh_signature<R (*)(A...) noexcept> : tvh_signature<R (*)(A...)> {};

// First pass over the list: each built row turns into a compile-time check and produces no data.
#define TVH_FUNCTION(name, bind, result, parameters) TVH_FUNCTION_AS(name, &name, bind, result, parameters)
#define TVH_FUNCTION_AS(name, expression, bind, result, parameters)                                          \
    static_assert(std::is_same_v<tvh_signature<decltype(expression)>::type, result parameters>,               \
                  "the host function " #name " differs from its row");
// These functions live in the namespace tv, while the name in the table stays without the prefix.
#define TVH_FUNCTION_TV(name, bind, result, parameters) TVH_FUNCTION_AS(name, &tv::name, bind, result, parameters)
// A pending row has no function to compare, so it expands to nothing in both passes and gets no
// table entry.
#define TVH_PENDING(name, bind, issue)
#include "tvh_host_functions.def"
#undef TVH_FUNCTION
#undef TVH_FUNCTION_AS
#undef TVH_FUNCTION_TV
#undef TVH_PENDING

// Second pass over the same list: each built row becomes one entry with its name as text and its
// address cast to the common function type. The cast drops the signature, so the checks above are
// what ties an entry to its row. The array must stay writable, because linking fills in the next
// pointers.
ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE tvh_entries[] = {
    {nullptr, "", nullptr, 0},   // the sentinel: the empty name, no function
#define TVH_FUNCTION(name, bind, result, parameters) TVH_FUNCTION_AS(name, &name, bind, result, parameters)
#define TVH_FUNCTION_AS(name, expression, bind, result, parameters) \
    {nullptr, #name, reinterpret_cast<ect_function_type>(expression), 0},
#define TVH_FUNCTION_TV(name, bind, result, parameters) TVH_FUNCTION_AS(name, &tv::name, bind, result, parameters)
#define TVH_PENDING(name, bind, issue)
#include "tvh_host_functions.def"
#undef TVH_FUNCTION
#undef TVH_FUNCTION_AS
#undef TVH_FUNCTION_TV
#undef TVH_PENDING
};

// The constructor of this one object does the linking during static initialisation. It has to
// stand below the array, since objects of one source file are initialised in the order they are
// defined.
struct tvh_table_linker {
    tvh_table_linker()
    {
        // Entries are linked in array order, which puts the sentinel in first. What the link call
        // returns becomes the entry's next pointer.
        for (ECT_CALLBACK_FUNCTION_TABLE_ENTRY_TYPE& entry : tvh_entries)
            entry.next = ect_callback_function_table_link_f(&entry);
    }
} tvh_table_linked;

} // namespace
