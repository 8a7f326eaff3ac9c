// The key-frame store: key arrays of a dancer, the skeleton link and the operations over
// all key arrays of one dancer.
#include "ky_key_frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dr_dancer.h"
#include "dt_data_ordered.h"
#include "em_error_mgr.h"
#include "fp_file_path.h"
#include "hms_human_skeleton.h"
#include "jat_dancer_attributes.h"
#include "pix_pixmap.h"
#include "rsc_resource_ids.h"
#include "sk_skeleton_copy.h"
#include "skc_skeleton_compare.h"
#include "ky_key_interp.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "st_strings.h"

namespace {

// The element size that dt_data_element_size_get_f reports includes this header, so a key's values
// start this many bytes into its element and the payload is what remains after it.
constexpr int32_t kElementHeaderSize = int32_t(sizeof(DT_ELEMENT_HEADER_TYPE_STRUCT));
constexpr int32_t kQuaternionSize = int32_t(sizeof(UQ_QUATERNION));
// Turn angles: 65536 / 360 and 360 / 65536 as the program stores and reads them.
constexpr float kDegreesToAngle = 182.04443f;
// Both factors are rounded, so a round trip is not exact: 90 degrees becomes 16383, which reads
// back as about 89.994.
constexpr float kAngleToDegrees = 0.00549316f;

// The bytes of values in one key. The result is zero or less for an array whose elements are
// header only, so callers either pass ky_key_array_check_f first or test the sign as
// ky_key_frame_joint_count_get_f does.
int32_t ky_payload_size(DT_DATA_HEADER_TYPE_STRUCT** array)
{
    return dt_data_element_size_get_f(array) - kElementHeaderSize;
}

// The key arrays of a dancer in child order, those of one kind only when kind is not -1.
std::vector<DT_DATA_HEADER_TYPE_STRUCT**> ky_key_arrays(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                        int32_t kind = -1)
{
    std::vector<DT_DATA_HEADER_TYPE_STRUCT**> arrays;
    // A null dancer or a record without children gives an empty list, so the loops over it do
    // nothing and the searches answer their start value, -1 or 0.
    if (!dancer || !dt_data_is_directory_f(dancer)) return arrays;
    const int32_t n = dt_data_element_count_get_f(dancer);
    for (int32_t i = 0; i < n; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(dancer, i);
        // The kind test comes after the array check, so asking for one kind still leaves out an
        // array of that kind that has no room for values. The handles stay the dancer's, and users
        // of the list do not dispose of them.
        if (child && ky_key_array_check_f(child) && (kind == -1 || (*child)->kind == kind))
            arrays.push_back(child);
    }
    return arrays;
}

// A null selection means every joint. With a selection, a joint beyond its elements counts as not
// selected, and the flag is read from the start of the element, without skipping a header as key
// elements need.
bool ky_joint_selected(DT_DATA_HEADER_TYPE_STRUCT** selection, int16_t joint)
{
    if (!selection) return true;
    if (joint < 0 || joint >= dt_data_element_count_get_f(selection)) return false;
    return *dt_data_element_index_ptr_get_f(selection, joint) != 0;
}

DT_DATA_HEADER_TYPE_STRUCT** ky_model_path(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    return dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_FILE_PATH);
}

void ky_model_file_name(DT_DATA_HEADER_TYPE_STRUCT** dancer, char* out, int16_t size)
{
    // Emptied first, so a dancer without a model path leaves a valid empty string rather than
    // whatever the buffer held.
    out[0] = 0;
    if (DT_DATA_HEADER_TYPE_STRUCT** path = ky_model_path(dancer))
        fp_file_path_file_name_get(reinterpret_cast<fp_file_path_hndl>(path), out, size);
}

// The stand-in for a figure that cannot be had: an unlinked skeleton with a joint per
// stored quaternion, named so that the user sees which model file is missing.
DT_DATA_DIRECTORY_TYPE_STRUCT** ky_placeholder_skeleton(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    // The count comes from the size of the stored keys, not from a figure, so it can be had when
    // no skeleton could be resolved.
    const int16_t joints = ky_key_frame_joint_count_get_f(dancer);
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_unlinked_create_f(joints);
    if (!skeleton) return nullptr;
    if (ky_model_path(dancer) && joints > 0) {
        char name[SKJ_JOINT_NAME_SIZE];
        ky_model_file_name(dancer, name, SKJ_JOINT_NAME_SIZE);
        skj_joint_name_set_e(skeleton, 0, name);
        // The notice goes to the second joint in display order so that it reads right after the
        // file name on joint 0. A figure of one joint shows the file name alone.
        if (joints >= 2) {
            char missing[SKJ_JOINT_NAME_SIZE];
            st_str_copy_f(missing, "not in Models Folder", SKJ_JOINT_NAME_SIZE);
            skj_joint_name_set_e(skeleton, skj_joint_get_by_display_order_f(skeleton, 1), missing);
        }
    }
    return skeleton;
}

// A figure's key count must match the dancer's stored quaternions to stand for it.
bool ky_skeleton_fits(DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // A null skeleton does not fit. Otherwise the active orientations of the figure must equal the
    // quaternions in one key exactly: keys of 20 quaternions reject a figure of 21 as well as one
    // of 19.
    return skeleton && skj_joints_orientation_active_count_get_f(skeleton) ==
                           ky_key_frame_joint_count_get_f(dancer);
}

} // namespace

// Converts by truncation toward zero, not by rounding: 90 degrees times the factor is 16383.999,
// which gives 16383 and not 16384.
un_unit_angle_type ky_turn_degrees_to_angle_f(float degrees)
{
    const float value = degrees * kDegreesToAngle;
    // Values outside a 32-bit integer have no truncation; they wrap like whole turns.
    if (!(std::fabs(value) < 2147483520.0f)) return 0;
    // The negated comparison above also catches NaN, so this cast only sees values an int32_t can
    // hold. Going through int32_t first keeps negative turns defined, since casting a negative
    // float straight to an unsigned type is not.
    return un_unit_angle_type(uint32_t(int32_t(value)));
}

// The result lies just under the exact angle because the factor is rounded down: 16384 gives about
// 89.9999 degrees.
float ky_turn_angle_to_degrees_f(un_unit_angle_type angle)
{
    return float(angle) * kAngleToDegrees;
}

// The test every key operation relies on: the record is ordered and its elements are larger than
// their header. Passing it guarantees a positive payload size, which the value buffers and copies
// below are sized by.
bool ky_key_array_check_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return record && dt_data_ordered_f(record) && dt_data_element_size_get_f(record) > kElementHeaderSize;
}

// ---- skeleton link ----

bool ky_key_frame_skeleton_set_e(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                 DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    // True means failure in the functions ending in _e, so a missing dancer is reported as one
    // here.
    if (!dancer) return true;
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = skeleton;
    if (skeleton) {
        // The dancer takes over the caller's hold; a shared skeleton stays shared.
        if (dt_data_element_hndl_insert_e(dancer, skeleton, -1)) return true;
    } else {
        // Without a skeleton the reference figure is used only to size the keys below. It is not
        // inserted into the dancer, and the binding at the end picks the figure by its own rules.
        figure = hms_human_skeleton_get_f();
        if (!figure) return true;
    }
    // Only an array without keys takes its element size from the figure, since stored keys are
    // already laid out for theirs. This must come before the binding, which compares the figure's
    // joints with this size and would turn down a figure for a key array not yet sized.
    DT_DATA_HEADER_TYPE_STRUCT** angles = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES);
    if (angles && figure && dt_data_element_count_get_f(angles) == 0)
        dt_data_element_size_set(angles, KY_BODY_ANGLES_ELEMENT_SIZE(
                                             skj_joints_orientation_active_count_get_f(figure)));
    if (em_error_occurred_f()) return true;
    // A new skeleton is a new figure: bound now, with the key size it was given.
    return ky_key_frame_skeleton_bind_and_tell_e(dancer);
}

namespace {

// What the model-file steps found.
struct ky_model_lookup {
    // Not a hold of the lookup's own: ky_key_frame_skeleton_bind_e adds a reference before it
    // keeps the figure.
    DT_DATA_DIRECTORY_TYPE_STRUCT** figure = nullptr;
    bool file_missing = false;  // no figure could be loaded from the file, its new name or a match
};

// Stores the model file without binding again: the resolution that calls it is binding.
bool ky_model_path_store(DT_DATA_HEADER_TYPE_STRUCT** dancer, const FM_FILE_IDENTIFIER_TYPE* identifier);

// The figure of the dancer's model file (steps that need the file: the file itself, its
// file under the new name of an old model, a file found to match the dancer's own
// skeleton), or null. Load failures are not reported: whether the file was missing is
// the caller's to tell.
ky_model_lookup ky_model_figure(DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_DATA_DIRECTORY_TYPE_STRUCT** own)
{
    em_error_count_guard load_failures_are_no_errors;
    ky_model_lookup found;
    FM_FILE_IDENTIFIER_TYPE file{};
    const bool have = ky_keyframe_skeleton_file_identifier_get_f(dancer, &file);
    // A remembered name is a name inside a folder, never a way out of it.
    const bool usable = have && ky_model_file_leaf_name_valid_f(file.file_name);
    // Remembers that some file did load, even if its figure is then turned down. A file whose
    // joints differ from the dancer's own skeleton thus leaves figure null but file_missing false,
    // and the binding goes back to the own skeleton without calling the file missing.
    bool loaded = false;
    if (usable) {
        found.figure = hms_human_skeleton_get_by_file_identifier_f(&file);
        loaded = found.figure != nullptr;
        // When the dancer has its own skeleton, the file's figure must have the same hierarchy.
        // Without one there is nothing to compare, and the fit test in the binding decides.
        if (found.figure && own && !skc_skeletons_heiarchy_equal_f(found.figure, own)) found.figure = nullptr;
    }
    // Reached both when the file did not load and when its figure was turned down, so an old file
    // name that now belongs to another figure still leads to the renamed file.
    if (!found.figure && usable) {
        if (const char* renamed = ky_model_file_new_name_get_f(file.file_name)) {
            // Only the name is exchanged; the rest of the identifier stays as the dancer stored
            // it.
            FM_FILE_IDENTIFIER_TYPE current = file;
            st_str_copy_f(current.file_name, renamed, int16_t(sizeof current.file_name));
            found.figure = hms_human_skeleton_get_by_file_identifier_f(&current);
            loaded = loaded || found.figure != nullptr;
            if (found.figure && own && !hms_human_skeleton_file_skeleton_match_f(own, &current))
                found.figure = nullptr;
        }
    }
    // The search needs the dancer's own skeleton as its pattern, so a dancer without one stops
    // here. A match is stored in the dancer, and the next binding then starts from that file
    // instead of searching again.
    if (!found.figure && own) {
        FM_FILE_IDENTIFIER_TYPE match{};
        if (hms_human_skeleton_file_search_f(own, &match) && ky_model_path_store(dancer, &match)) {
            found.figure = hms_human_skeleton_get_by_file_identifier_f(&match);
            loaded = loaded || found.figure != nullptr;
        }
    }
    found.file_missing = !loaded;
    return found;
}

// What the resolved figure brings with it: a reference figure shares its joint maps; a
// model's figure is kept as the dancer's stored copy when the dancer has none.
bool ky_figure_adopt(DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_DATA_DIRECTORY_TYPE_STRUCT** figure,
                     DT_DATA_DIRECTORY_TYPE_STRUCT** own)
{
    // A reference figure is not copied into the dancer; only its joint maps are unified.
    if (hms_human_skeleton_check_f(figure)) return hms_human_skeleton_joint_maps_unify_f(figure);
    if (own) return true;
    // The copy lets the dancer be shown later without its model file, because the binding falls
    // back to the stored skeleton. It is released here if the dancer does not take it.
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = sk_skeleton_bounding_box_duplicate_f(figure);
    if (!copy) return false;
    if (dt_data_element_hndl_insert_e(dancer, copy, -1)) {
        dt_data_dispose(copy);
        return false;
    }
    return true;
}

// A dancer shown with a figure that is not its own stored skeleton wears that figure's
// textures on every joint where it has none of its own. The copies are memory-only, so
// they are never saved into the dance, and share the figure's pictures. A texture the
// dancer keeps in its file is never replaced; an earlier memory-only copy is.
void ky_figure_textures_share(DT_DATA_HEADER_TYPE_STRUCT** dancer, DT_DATA_DIRECTORY_TYPE_STRUCT** figure)
{
    // Walks the figure's joints and stops at the first failure. Joints already done keep their
    // textures, and nothing is reported because the figure itself is bound by then.
    const int16_t joints = skj_joint_count_get_f(figure);
    for (int16_t joint = 0; joint < joints; ++joint) {
        jot_joint_texture_hndl source = jot_joint_texture_get_from_skeleton_f(figure, joint);
        if (!source) continue;
        jot_joint_texture_hndl present = jot_joint_texture_get_from_dancer_f(dancer, joint);
        // The dancer already holds this very record, so a copy would only replace it with its
        // equal.
        if (present == source) continue;
        if (present && !dt_data_memory_only_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(present)))
            continue;
        // Copied without its elements so that the picture is not duplicated with it; the pixmap is
        // attached by reference below.
        DT_DATA_HEADER_TYPE_STRUCT** copy =
            dt_data_duplicate_without_elements_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(source));
        if (!copy) return;
        dt_data_memory_only_set(copy, 1);
        if (pix_pixmap_hndl pixmap = pix_pixmap_get_f(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(source))) {
            if (!dt_data_element_reference_insert_f(copy, reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(pixmap), 0,
                                                    DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK)) {
                dt_data_dispose(copy);
                return;
            }
        }
        auto texture = reinterpret_cast<jot_joint_texture_hndl>(copy);
        if (!jot_texture_hndl_insert_f(texture, dancer, joint)) {
            // Only a copy the dancer did not take is ours to release.
            if (jot_joint_texture_get_from_dancer_f(dancer, joint) != texture) dt_data_dispose(copy);
            return;
        }
    }
}

// Tells the user which figure a dancer could not be given: its model file, or (without
// one) any figure that fits its keys.
void ky_unresolved_report(DT_DATA_HEADER_TYPE_STRUCT** dancer, bool file_missing)
{
    char dancer_name[256] = "";
    dr_dancer_name_get(dancer, dancer_name);
    // file_missing is only set for a dancer that has a model path, so the name read here comes
    // from an existing path record. A missing file is reported in preference to a figure that does
    // not fit.
    if (file_missing) {
        char file_name[256] = "";
        ky_model_file_name(dancer, file_name, int16_t(sizeof file_name));
        em_error_report_with_string_resource(RSC_TEXT_DANCER_FIGURE_FILE_MISSING, file_name, dancer_name);
    } else {
        em_error_report_with_string_resource(RSC_TEXT_DANCER_FIGURE_UNFIT, dancer_name);
    }
}

} // namespace

bool ky_key_frame_skeleton_bind_e(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    if (!dancer) return em_error_occurred_f();
    // The old binding goes first: what it held may be what is resolved again.
    dtm_data_memory_only_field_set_f(dancer, 0, DT_MEMORY_ONLY_FIELD_KIND_NULL);
    // Read before any lookup and kept unchanged, because ky_figure_adopt may add a stored skeleton
    // later. The comparison of result with own below still means the skeleton the dancer had when
    // the binding began.
    DT_DATA_DIRECTORY_TYPE_STRUCT** own = dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_SKELETON);
    bool file_missing = false;
    // The figure is chosen in the order model file, own skeleton, reference figure, and tested for
    // fit once, after the choice. A choice that fails the test leads to the placeholder, not to
    // the next in the order.
    DT_DATA_DIRECTORY_TYPE_STRUCT** candidate = own;
    if (ky_model_path(dancer)) {
        const ky_model_lookup found = ky_model_figure(dancer, own);
        candidate = found.figure ? found.figure : own;
        file_missing = found.file_missing;
    }
    // Only a dancer with neither a usable model figure nor a skeleton of its own falls back to the
    // reference figure.
    if (!candidate) {
        em_error_count_guard no_reference_figure_is_no_error;
        candidate = hms_human_skeleton_get_f();
    }
    // The stored keys are read as one quaternion per active joint, so a figure with another count
    // cannot be posed by them.
    if (candidate && !ky_skeleton_fits(dancer, candidate)) candidate = nullptr;
    if (candidate) {
        // A figure whose joint maps or stored copy could not be made is still the figure.
        em_error_count_guard adoption_is_optional;
        ky_figure_adopt(dancer, candidate, own);
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** result = candidate;
    if (result) {
        // An existing figure also belongs to others, so the binding needs a reference of its own.
        // The placeholder below is newly made and its first hold passes to the field instead.
        dt_data_reference_add_f(result, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    } else {
        result = ky_placeholder_skeleton(dancer);
        if (!result) return true;
    }
    // The field now holds the result's hold and releases it with the dancer.
    if (!dtm_data_memory_only_field_data_hndl_set_f(dancer, result)) {
        dt_data_dispose(result);
        return true;
    }
    // The placeholder and a model or reference figure both differ from own and pass through here.
    // The dancer's own skeleton is skipped, as there is no other figure to take textures from.
    if (result != own) ky_figure_textures_share(dancer, result);
    // A missing file is told even when the own skeleton fits and the dancer displays well. Without
    // a missing file, the report is made only when the placeholder had to be used.
    if (file_missing || !candidate) ky_unresolved_report(dancer, file_missing);
    // True here does not mean that the dancer is unbound: the report above leaves an error pending
    // although a figure or the placeholder is in place. ky_key_frame_skeleton_bind_and_tell_e
    // therefore tests the binding itself.
    return em_error_occurred_f();
}

bool ky_key_frame_skeleton_bind_and_tell_e(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    const int16_t before = em_error_count_get_f();
    ky_key_frame_skeleton_bind_e(dancer);
    // The result of the binding call is ignored in favour of this test. With no figure and no
    // placeholder the operation has failed, and its errors stay pending for the caller.
    if (!ky_key_frame_skeleton_bound_f(dancer)) return true;
    // Errors raised by a binding that still produced a figure are only news for the user. With
    // none before and one after, it is displayed, the count returns to 0 and the answer is false.
    // With two before and three after, nothing is shown, the count returns to 2 and the answer is
    // true because of the earlier errors.
    if (em_error_count_get_f() > before) {
        // Only a stack of our own is shown: an earlier failure stays the caller's.
        if (before == 0) em_error_display();
        em_error_count_set(before);
    }
    return em_error_occurred_f();
}

bool ky_key_frame_skeleton_bound_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    return dancer && dtm_data_memory_only_field_data_hndl_get_f(dancer) != nullptr;
}

// The handle belongs to the dancer's binding and can be released by the next one. A caller that
// keeps it longer needs a reference of its own.
DT_DATA_DIRECTORY_TYPE_STRUCT** ky_key_frame_skeleton_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    if (!dancer) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** bound = dtm_data_memory_only_field_data_hndl_get_f(dancer);
    // Every path that makes or changes a dancer binds it; one that reaches here unbound
    // is a caller's fault, answered as "no skeleton" like any other missing figure.
    if (!bound) em_debug_printf("ky_key_frame_skeleton_get_f: dancer %ld is not bound", long(dt_data_id_get_f(dancer)));
    return bound;
}

// Gives a copy the figure its source already has, which spares the file lookup and keeps the user
// from being told about the same missing figure twice.
bool ky_key_frame_skeleton_binding_share_e(DT_DATA_HEADER_TYPE_STRUCT** copy, DT_DATA_HEADER_TYPE_STRUCT** source)
{
    DT_DATA_HEADER_TYPE_STRUCT** bound = source ? dtm_data_memory_only_field_data_hndl_get_f(source) : nullptr;
    // An unbound source or a copy already bound to the same figure leaves nothing to do, and only
    // an error already pending makes the answer true.
    if (!copy || !bound || dtm_data_memory_only_field_data_hndl_get_f(copy) == bound) return em_error_occurred_f();
    // The field releases what it holds along with its dancer, so copy and source each need a
    // reference. If the field cannot be set, the one added here is given back.
    dt_data_reference_add_f(bound, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
    if (!dtm_data_memory_only_field_data_hndl_set_f(copy, bound)) {
        dt_data_dispose(bound);
        return true;
    }
    return em_error_occurred_f();
}

bool ky_keyframe_skeleton_file_identifier_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                FM_FILE_IDENTIFIER_TYPE* identifier)
{
    DT_DATA_HEADER_TYPE_STRUCT** path = dancer ? ky_model_path(dancer) : nullptr;
    // The identifier is left untouched when there is no path, so callers must test the result
    // before reading it.
    if (!path) return false;
    fp_file_path_indentifier_get_f(reinterpret_cast<fp_file_path_hndl>(path), identifier);
    return true;
}

bool ky_model_file_leaf_name_valid_f(const char* name)
{
    if (!name || !name[0]) return false;
    // Two dots are refused anywhere in the name, so "a..b.ovs" is turned down as well as a step to
    // a parent folder.
    if (std::strstr(name, "..")) return false;
    // Separators of several platforms are refused, as are control characters. The cast to unsigned
    // keeps letters above 127 valid: where char is signed, a byte of 233 would read as -23 and
    // fail the test against 32.
    for (const char* c = name; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':' || static_cast<unsigned char>(*c) < 32) return false;
    return true;
}

const char* ky_model_file_new_name_get_f(const char* old_name)
{
    // Pairs of old name and new name. The old name is matched without regard to case, and the
    // returned pointer refers to static text that the caller must not free.
    static const char* const names[][2] = {{"f_ballet.ovs", "female ballet.ovs"},
                                           {"f_modern.ovs", "female modern.ovs"},
                                           {"m_ballet.ovs", "male ballet.ovs"},
                                           {"m_modern.ovs", "male modern.ovs"}};
    if (!old_name) return nullptr;
    for (const auto& pair : names)
        if (st_str_equal_ignore_case_f(old_name, pair[0])) return pair[1];
    return nullptr;
}

int16_t ky_key_frame_joint_count_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_DATA_HEADER_TYPE_STRUCT** angles =
        dancer ? dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES) : nullptr;
    if (!angles) return 0;
    // The joint count is derived from the key size alone, so it is known before any skeleton is
    // bound. The division drops a remainder: a payload of 10 quaternions and some extra bytes
    // counts as 10 joints.
    const int32_t payload = ky_payload_size(angles);
    return payload > 0 ? int16_t(payload / kQuaternionSize) : 0;
}

DT_DATA_HEADER_TYPE_STRUCT** ky_key_frame_joints_values_create_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    return skeleton ? sjv_joints_values_create_f(skeleton) : nullptr;
}

DT_DATA_HEADER_TYPE_STRUCT** ky_key_frame_joints_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                              double frame)
{
    // The record is new and becomes the caller's to dispose of.
    DT_DATA_HEADER_TYPE_STRUCT** pose = ky_key_frame_joints_values_create_f(dancer);
    if (!pose) return nullptr;
    // Defaults go in first so that anything the interpolation does not write still holds a usable
    // pose. Normalizing comes last because it must see the final values.
    sjv_joints_values_default_set(pose, nullptr);
    ky_key_frame_interp_angles_get_f(dancer, frame, pose);
    sjv_joints_values_orientation_normalize(pose);
    return pose;
}

int16_t ky_key_frame_angles_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, double frame,
                                         std::vector<UQ_QUATERNION>& values)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = ky_key_frame_skeleton_get_f(dancer);
    // The array is looked up only when there is a skeleton; without one the overload below answers
    // -1 before it looks at the array.
    DT_DATA_HEADER_TYPE_STRUCT** array =
        skeleton ? dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES) : nullptr;
    return ky_key_frame_angles_values_get_f(dancer, skeleton, array, frame, values);
}

int16_t ky_key_frame_angles_values_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                         DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                         DT_DATA_HEADER_TYPE_STRUCT** array, double frame,
                                         std::vector<UQ_QUATERNION>& values)
{
    values.clear();
    // -1 tells a missing skeleton apart from one that has no active orientations or fails
    // validation, which answers 0. The values are empty in both cases.
    if (!skeleton) return -1;
    // The entries a pose record of the skeleton holds, filled the way that record would be.
    const int16_t count = sk_skeleton_validate_f(skeleton) ? skj_joints_orientation_active_count_get_f(skeleton) : 0;
    const int16_t joints = skj_joint_count_get_f(skeleton);
    // The buffer covers the larger of the two counts, since the steps below work by one or the
    // other, and is cut back to count at the end. With 24 active orientations and 22 joints it
    // holds 24 entries, of which the last two start as zero and are not normalized. With 20 and 22
    // it holds 22 and is cut to 20.
    values.assign(size_t(std::max<int16_t>(std::max(count, joints), 0)), UQ_QUATERNION{0, {0, 0, 0}});
    const int16_t limit = std::min(count, joints);
    sjv_joints_orientation_default_get(skeleton, values.data(), nullptr);
    // Clears what the defaults wrote past the entries that both counts cover. The clamp keeps the
    // iterator inside the vector should a count be negative.
    std::fill(values.begin() + std::max<int16_t>(limit, 0), values.end(), UQ_QUATERNION{0, {0, 0, 0}});
    ky_key_frame_interp_angles_values_get_f(dancer, array, frame, skeleton, values.data(), count);
    sjv_joints_orientation_normalize(values.data(), limit);
    values.resize(size_t(std::max<int16_t>(count, 0)));
    return count;
}

// ---- writing one key without undo ----

int32_t ky_key_frame_key_values_set_f(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t frame, const void* values,
                                      int32_t size)
{
    // Ids below 0 are no frames (-1 marks an invalid element); the store's searches end
    // at the frame after all frames.
    if (!ky_key_array_check_f(array) || !values || frame < 0 || frame >= KY_FRAME_AFTER_ALL) return -1;
    // The store copies a whole payload from values without knowing its length, so a shorter buffer
    // would be read past its end and a longer one would be cut.
    if (size != ky_payload_size(array)) return -1;
    return sdt_sparse_data_element_set_f(array, frame, values);
}

// ---- searches ----

int32_t ky_key_frame_last_key_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    // -1 means that no array has a key. The backward search from the frame after all frames finds
    // each array's last real key, and the largest of these wins.
    int32_t last = -1;
    for (DT_DATA_HEADER_TYPE_STRUCT** array : ky_key_arrays(dancer))
        last = std::max(last, sdt_sparse_data_previous_real_element_id_get_f(array, KY_FRAME_AFTER_ALL));
    return last;
}

int32_t ky_key_frame_last_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    // For callers that need a frame number: a dancer without keys ends at frame 0 instead of -1.
    return std::max(0, ky_key_frame_last_key_get_f(dancer));
}

int32_t ky_key_frame_previous_key_id_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                           DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    // The latest of the active arrays' earlier keys. If the search finds 10 in one array and 14 in
    // another, the answer is 14, and an array that answers -1 cannot lower it.
    int32_t best = -1;
    for (DT_DATA_HEADER_TYPE_STRUCT** array : ky_key_arrays(dancer))
        if (ac_data_active_get_f(active, (*array)->kind))
            best = std::max(best, sdt_sparse_data_previous_real_element_id_get_f(array, frame));
    return best;
}

int32_t ky_key_frame_next_key_id_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                       DT_DATA_ACTIVE_ARRAY_TYPE_STRUCT** active)
{
    int32_t best = -1;
    for (DT_DATA_HEADER_TYPE_STRUCT** array : ky_key_arrays(dancer)) {
        if (!ac_data_active_get_f(active, (*array)->kind)) continue;
        const int32_t next = sdt_sparse_data_next_real_element_id_get_f(array, frame);
        // -1 stands for no key, so a plain minimum would let an array without a later key win.
        // With answers of 30, -1 and 24 the result is 24, and -1 remains only if no active array
        // has a later key.
        if (next >= 0 && (best < 0 || next < best)) best = next;
    }
    return best;
}

int16_t ky_key_frame_height_max_get_f(DT_DATA_HEADER_TYPE_STRUCT** dancer)
{
    // Starting at 0 means that a dancer whose heights are all below zero, or who has none, answers
    // 0.
    int16_t highest = 0;
    for (DT_DATA_HEADER_TYPE_STRUCT** array : ky_key_arrays(dancer, KY_DATA_KIND_HEIGHTS)) {
        // An element too small for one float would make the copy below read past it.
        if (ky_payload_size(array) < int32_t(sizeof(float))) continue;
        for (int32_t i = dt_data_element_next_get_f(array, -1); i >= 0; i = dt_data_element_next_get_f(array, i)) {
            // Copied out byte by byte because the payload follows a header in packed storage and
            // need not be aligned for a float.
            float y;
            std::memcpy(&y, dt_data_element_index_ptr_get_f(array, i) + kElementHeaderSize, sizeof y);
            // The fraction is dropped and the value capped to fit 16 bits: 12.7 is kept as 12, and
            // 40000 as 32767. A NaN fails the comparison and is passed over.
            if (y > float(highest)) highest = int16_t(std::min(y, 32767.0f));
        }
    }
    return highest;
}

int32_t ky_closest_key_frame_get_f(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t frame)
{
    return dt_data_element_index_get_f(array, frame);
}

int32_t ky_key_frame_next_get_f(DT_DATA_HEADER_TYPE_STRUCT** array, int32_t index)
{
    // Any negative index starts the walk before the first element, so a caller can pass the result
    // of a failed search.
    return dt_data_element_next_get_f(array, index < 0 ? -1 : index);
}

// ---- stamps ----

void ky_key_frame_undo(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp)
{
    // One edit marks its changes in all arrays with the same stamp, so undoing it has to visit
    // each of them.
    for (DT_DATA_HEADER_TYPE_STRUCT** array : ky_key_arrays(dancer)) dt_data_undo(array, stamp);
}

void ky_key_frame_deletion_commit(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp)
{
    // Stops at the first array that fails, leaving the deletions in the arrays after it
    // uncommitted.
    for (DT_DATA_HEADER_TYPE_STRUCT** array : ky_key_arrays(dancer))
        if (dt_data_deletion_commit_e(array, stamp)) return;
}

void ky_key_frame_stamp_forget(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t stamp)
{
    for (DT_DATA_HEADER_TYPE_STRUCT** array : ky_key_arrays(dancer)) dt_data_stamp_forget(array, stamp);
}

// ---- making and writing keys ----

bool ky_key_frame_key_frame_element_e(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                      DT_DATA_HEADER_TYPE_STRUCT** source,
                                      DT_DATA_HEADER_TYPE_STRUCT** destination, int32_t frame,
                                      int32_t stamp)
{
    // Having nothing to do is not a failure: these early returns are true only when an error is
    // already pending.
    if (!source || !ky_key_array_check_f(destination)) return em_error_occurred_f();
    // An existing key at the frame is kept as it is. This function only fills a gap, unlike
    // ky_key_frame_angles_assume_e, which overwrites.
    if (dt_data_element_index_equal_get_f(destination, frame) >= 0) return em_error_occurred_f();
    // Sized by the destination, whose element is written, and zeroed so that bytes the pose does
    // not cover are defined.
    std::vector<char> value(size_t(ky_payload_size(destination)), 0);
    const int32_t kind = (*source)->kind;
    if (kind == DT_DATA_KIND_KEY_BODY_ANGLES) {
        DT_DATA_HEADER_TYPE_STRUCT** pose = ky_key_frame_joints_values_get_f(dancer, frame);
        if (!pose) return em_error_occurred_f();
        // The smaller of the two sizes limits the copy, since the pose has the bound skeleton's
        // count and the key has its own.
        const size_t bytes = std::min(value.size(), size_t(sjv_joints_values_orientation_count_get_f(pose)) *
                                                        size_t(kQuaternionSize));
        // The pointer into the record is used only between lock and unlock, because the memory
        // behind a handle may move while it is not locked.
        sjv_joints_values_lock(pose);
        std::memcpy(value.data(), sjv_joints_values_orientation_ptr_get_f(pose), bytes);
        sjv_joints_values_unlock(pose);
        sjv_joints_values_dispose(pose);
    } else {
        ky_interp_function_type callback = nullptr;
        if (kind == DT_DATA_KIND_KEY_TURNS) callback = ky_key_frame_interp_function_turn_f;
        else if (kind == KY_DATA_KIND_HEIGHTS) callback = ky_key_frame_interp_function_height_f;
        else if (kind == KY_DATA_KIND_LOCATIONS) callback = ky_key_frame_interp_function_location_f;
        // A kind without an interpolation function gets no key and raises no error.
        if (!callback) return em_error_occurred_f();
        ky_key_frame_interp_get_f(source, frame, value.data(), int32_t(value.size()), callback, nullptr);
    }
    return dt_data_undoable_element_replace_data_e(destination, stamp, value.data(), frame);
}

bool ky_key_frame_key_frame_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t kind,
                              int32_t stamp)
{
    // Source and destination are the same array, so the new key takes the value the motion already
    // has at that frame and does not change the pose there. A kind of -1 does this for all key
    // arrays.
    for (DT_DATA_HEADER_TYPE_STRUCT** array : ky_key_arrays(dancer, kind))
        if (ky_key_frame_key_frame_element_e(dancer, array, array, frame, stamp)) return true;
    return em_error_occurred_f();
}

bool ky_key_frame_angles_assume_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame,
                                  int32_t stamp, DT_DATA_HEADER_TYPE_STRUCT** pose,
                                  DT_DATA_HEADER_TYPE_STRUCT** joint_selection)
{
    DT_DATA_HEADER_TYPE_STRUCT** angles =
        dancer ? dt_data_field_hndl_get_f(dancer, DT_DATA_KIND_KEY_BODY_ANGLES) : nullptr;
    if (!angles || !pose || !ky_key_array_check_f(angles)) return true;
    const int16_t joints = ky_key_frame_joint_count_get_f(dancer);
    // The store copies a whole element: the buffer covers it even when the element size is not a
    // whole number of quaternions.
    const size_t slots = std::max(size_t(std::max<int16_t>(joints, 0)),
                                  size_t(ky_payload_size(angles)) / sizeof(UQ_QUATERNION) + 1);
    // 16384 is 1.0 in Q14, so each entry starts as the identity rotation. For a payload of exactly
    // 10 quaternions there are 11 slots, the last a spare that covers a possible remainder.
    std::vector<UQ_QUATERNION> values(slots, UQ_QUATERNION{16384, {0, 0, 0}});
    // With a selection, the unselected joints must keep what they show at the frame, so the
    // current pose is read first. Without one, each joint comes from the given pose, and joints it
    // does not reach stay at identity.
    if (joint_selection) {
        DT_DATA_HEADER_TYPE_STRUCT** current = ky_key_frame_joints_values_get_f(dancer, frame);
        if (!current) return true;
        const int16_t n = std::min(joints, sjv_joints_values_orientation_count_get_f(current));
        sjv_joints_values_lock(current);
        std::memcpy(values.data(), sjv_joints_values_orientation_ptr_get_f(current),
                    size_t(n) * sizeof(UQ_QUATERNION));
        sjv_joints_values_unlock(current);
        sjv_joints_values_dispose(current);
    }
    // A pose made for a different skeleton may have more or fewer entries than a key, so only the
    // common ones are taken.
    const int16_t given = std::min(joints, sjv_joints_values_orientation_count_get_f(pose));
    sjv_joints_values_lock(pose);
    const UQ_QUATERNION* from = sjv_joints_values_orientation_ptr_get_f(pose);
    for (int16_t j = 0; j < given; ++j)
        if (ky_joint_selected(joint_selection, j)) values[size_t(j)] = from[j];
    sjv_joints_values_unlock(pose);
    // Written under the stamp so that it can be undone, whether or not the frame already had a
    // key.
    if (dt_data_undoable_element_replace_data_e(angles, stamp,
                                                reinterpret_cast<const char*>(values.data()), frame))
        return true;
    return em_error_occurred_f();
}

bool ky_key_frame_assume_e(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t frame, int32_t stamp,
                           DT_DATA_HEADER_TYPE_STRUCT** pose,
                           DT_DATA_HEADER_TYPE_STRUCT** joint_selection, const void*)
{
    return ky_key_frame_angles_assume_e(dancer, frame, stamp, pose, joint_selection);
}

// ---- one-frame copies ----

namespace {

// Stamp under which the keys of a copy are made.
constexpr int32_t kCopyStamp = 1;

// Copies a dancer child by child. With whole_keys false, each key array is reduced to one key at
// frame; with it true, only the body angles are, and other arrays keep their keys. The result is
// the caller's, or null with the partial copy released.
DT_DATA_HEADER_TYPE_STRUCT** ky_duplicate(DT_DATA_HEADER_TYPE_STRUCT** dancer, int32_t start,
                                          int32_t end, int32_t frame, bool whole_keys)
{
    if (!dancer) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_without_elements_f(dancer);
    if (!copy) return nullptr;
    const int32_t n = dt_data_element_count_get_f(dancer);
    bool failed = false;
    for (int32_t i = 0; i < n && !failed; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_data_element_hndl_get_f(dancer, i);
        if (!child) continue;
        const int32_t kind = (*child)->kind;
        if (kind == DT_DATA_KIND_SKELETON || kind == DR_DATA_KIND_JOINT_ATTRIBUTES) {
            // Skeleton and joint attributes are shared by reference instead of copied. The
            // reference kind follows how the child itself is stored, so saving the copy treats it
            // the same way.
            failed = !dt_data_element_reference_insert_f(copy, child, -1,
                                                         dt_data_store_references_on_disk_get_f(child) ?
                                                             DT_REF_KIND_STORE_REFERENCES_ON_DISK :
                                                             DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
            continue;
        }
        const bool key_array = ky_key_array_check_f(child);
        // These arrays are duplicated empty and then given a single key. Children that are not key
        // arrays are duplicated in full.
        const bool one_key = key_array && (!whole_keys || kind == DT_DATA_KIND_KEY_BODY_ANGLES);
        DT_DATA_HEADER_TYPE_STRUCT** part =
            one_key ? dt_data_duplicate_without_elements_f(child) : dt_data_duplicate_f(child);
        if (!part || dt_data_element_hndl_insert_e(copy, part, -1)) {
            dt_data_dispose(part);
            failed = true;
            break;
        }
        // A selection of at most one frame, such as 10 to 11, also gets a key at frame in the
        // arrays that were copied whole, unless one is there. From 10 to 20 they keep just the
        // keys they had.
        const bool short_range = end - start <= 1;
        if (one_key || (key_array && short_range))
            failed = ky_key_frame_key_frame_element_e(dancer, child, part, frame, kCopyStamp);
        failed = failed || em_error_occurred_f();
    }
    // The binding is shared last, once all children are in. Failing here discards the copy, since
    // an unbound dancer could not be posed.
    if (failed || ky_key_frame_skeleton_binding_share_e(copy, dancer)) {
        dt_data_dispose(copy);
        return nullptr;
    }
    return copy;
}

} // namespace

DT_DATA_HEADER_TYPE_STRUCT** ky_key_frame_duplicate_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                      int32_t frame)
{
    // The range of 0 to 0 has no effect, as every key array is reduced to one key anyway.
    return ky_duplicate(dancer, 0, 0, frame, false);
}

DT_DATA_HEADER_TYPE_STRUCT** ky_key_frame_duplicate_selection_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                                                int32_t start, int32_t end,
                                                                int32_t frame)
{
    return ky_duplicate(dancer, start, end, frame, true);
}

namespace {

bool ky_model_path_store(DT_DATA_HEADER_TYPE_STRUCT** dancer, const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    if (!dancer) return false;
    DT_DATA_HEADER_TYPE_STRUCT** path = ky_model_path(dancer);
    if (identifier) {
        // The file must yield a figure before anything in the dancer changes, so a bad choice
        // leaves the earlier path in place.
        if (!hms_human_skeleton_get_by_file_identifier_f(identifier)) return false;
        if (!path) {
            path = reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(fp_file_path_create_f());
            if (!path) return false;
            // The new path record belongs to the dancer once inserted, so it is disposed of here
            // only when the insertion fails.
            if (dt_data_element_hndl_insert_e(dancer, path, -1)) {
                dt_data_dispose(path);
                return false;
            }
        }
        if (fp_file_path_set_e(reinterpret_cast<fp_file_path_hndl>(path), identifier)) return false;
    } else if (path) {
        // A null identifier means no model file: the path record is removed, and a dancer that had
        // none counts as success.
        dt_data_element_data_hndl_delete(dancer, path);
    }
    return true;
}

} // namespace

bool ky_keyframe_skeleton_file_set_f(DT_DATA_HEADER_TYPE_STRUCT** dancer,
                                     const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    if (!ky_model_path_store(dancer, identifier)) return false;
    // Another model is another figure.
    ky_key_frame_skeleton_bind_and_tell_e(dancer);
    // The answer tells whether the model file was stored, not how the binding went. A caller that
    // needs the figure must ask ky_key_frame_skeleton_bound_f.
    return true;
}
