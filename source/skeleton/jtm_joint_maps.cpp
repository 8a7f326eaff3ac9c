// Joint maps between skeletons: the map record and its tables, the upgrade of older
// tables, the searches, and the retargeting of a pose from the source skeleton onto the
// destination skeleton.
#include "jtm_joint_maps.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "em_error_mgr.h"
#include "qt_quaternion.h"
#include "sjv_joints_values_internal.h"
#include "sk_skeleton.h"
#include "sk_skeleton_copy.h"
#include "skc_skeleton_compare.h"
#include "uq_quaternion.h"

namespace {

constexpr quaternion kIdentity = {1.0f, {0.0f, 0.0f, 0.0f}};
constexpr int32_t kMapsSize = int32_t(sizeof(JTM_JOINTS_MAPS_RECORD_TYPE_STRUCT));
constexpr int32_t kEntrySize = int32_t(sizeof(JTM_JOINT_MAP_TYPE_STRUCT));
constexpr int32_t kOldEntrySize = int32_t(sizeof(JTM_JOINT_MAP_OLD_TYPE_STRUCT));

// The map's own fields; null for a record too short to hold them (a damaged file), whose
// flags then read as those of a new map and are never written.
JTM_JOINTS_MAPS_FIELDS_TYPE_STRUCT* jtm_fields(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    if (!map || (*map)->fixed_size < kMapsSize || (*map)->size < kMapsSize) return nullptr;
    return &reinterpret_cast<JTM_JOINTS_MAPS_RECORD_TYPE_STRUCT*>(*map)->maps;
}

// The map's child table of the kind, when its elements have the size the kind stores.
DT_DATA_HEADER_TYPE_STRUCT** jtm_table_find(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int32_t kind,
                                            int32_t element_size)
{
    if (!map) return nullptr;
    // A table with another entry size or kind is treated as absent. The typed reads elsewhere step
    // through the data in units of the entry struct, so a table of a different size would be read
    // at the wrong places.
    DT_DATA_HEADER_TYPE_STRUCT** table = dt_data_field_hndl_get_f(map, kind);
    if (!table || dt_data_element_size_get_f(table) != element_size ||
        dt_data_element_kind_get_f(table) != DT_ELEMENT_KIND_GENERIC)
        return nullptr;
    return table;
}

DT_DATA_HEADER_TYPE_STRUCT** jtm_current_table(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    return jtm_table_find(map, JTM_JOINT_MAP_TABLE_TYPE, kEntrySize);
}

// These entries have the size of the current ones, so the same struct and the same searches serve
// both tables; only the table kind tells them apart.
DT_DATA_HEADER_TYPE_STRUCT** jtm_3_9_table(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    return jtm_table_find(map, JTM_JOINT_MAP_OLD_3_9_TABLE_TYPE, kEntrySize);
}

// The table that entries, counts, searches and retargeting read: the current one (an
// oldest table is converted on this first access), else the 3.9 one.
DT_DATA_HEADER_TYPE_STRUCT** jtm_table_in_use(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    // The lookup can add a table to the map, so call this before locking a table for a walk. Null
    // comes back when the map has neither a usable current or oldest table nor a 3.9 one.
    DT_DATA_HEADER_TYPE_STRUCT** table = jtm_joint_map_table_hndl_get_f(map);
    return table ? table : jtm_3_9_table(map);
}

JTM_JOINT_MAP_TYPE_STRUCT jtm_unmapped_entry(JTR_JOINT_RANGE_TYPE dest)
{
    // Zeroes the fields that are not set below, such as the mirror flag. A source of {-1, -1} is
    // what jtm_range_has_joint reads as no joint.
    JTM_JOINT_MAP_TYPE_STRUCT entry = {};
    entry.source = {-1, -1};
    entry.dest = dest;
    entry.xform = kIdentity;
    entry.offset = kIdentity;
    return entry;
}

// A table of the current shape: small header, 42-byte generic entries.
DT_DATA_HEADER_TYPE_STRUCT** jtm_table_add(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int32_t kind)
{
    return dt_data_element_add_without_template_f(map, 0, kind, DT_DATA_SMALL_HEADER_SIZE, kEntrySize,
                                                  DT_ELEMENT_KIND_GENERIC);
}

// An older table's ranges and mirror flags in a new current table with identity
// rotations; the older table stays. Null, with the map as it was, when it fails.
DT_DATA_HEADER_TYPE_STRUCT** jtm_table_convert(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                               DT_DATA_HEADER_TYPE_STRUCT** old, bool oldest)
{
    DT_DATA_HEADER_TYPE_STRUCT** table = jtm_table_add(map, JTM_JOINT_MAP_TABLE_TYPE);
    if (!table) return nullptr;
    int32_t count = dt_data_element_count_get_f(old);
    // The table gets its full length first, so the loop can overwrite entries by index instead of
    // inserting them one at a time.
    if (dt_data_element_count_set_e(table, count)) {
        // The new table must not stay behind on failure: jtm_current_table would find it, and its
        // missing entries would hide the older table from then on.
        dt_data_element_data_hndl_delete(map, table);
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Starting from a fresh entry keeps the rotations at identity. For a 3.9 table this drops
        // the stored xform and offset, which belong to a formula that applies them differently
        // from the current one.
        JTM_JOINT_MAP_TYPE_STRUCT entry = jtm_unmapped_entry({-1, -1});
        if (oldest) {
            JTM_JOINT_MAP_OLD_TYPE_STRUCT was;
            dt_data_element_get_f(old, &was, i, kOldEntrySize);
            entry.source = was.source;
            entry.dest = was.dest;
            entry.mirror = was.mirror;
        } else {
            JTM_JOINT_MAP_TYPE_STRUCT was;
            dt_data_element_get_f(old, &was, i, kEntrySize);
            entry.source = was.source;
            entry.dest = was.dest;
            entry.mirror = was.mirror;
        }
        dt_data_element_set(table, reinterpret_cast<const char*>(&entry), i);
    }
    return table;
}

bool jtm_range_has_joint(const JTR_JOINT_RANGE_TYPE& range)
{
    // One end is enough: {5, -1} names joint 5 alone, while {-1, -1} names nothing.
    return range.start_joint >= 0 || range.end_joint >= 0;
}

bool jtm_entry_mapped(const JTM_JOINT_MAP_TYPE_STRUCT& entry)
{
    return jtm_range_has_joint(entry.dest) && jtm_range_has_joint(entry.source);
}

// The table locked for a search or a walk; `entries` is valid while this lives.
class jtm_table_lock {
public:
    explicit jtm_table_lock(DT_DATA_HEADER_TYPE_STRUCT** table) : table_(table)
    {
        // A null table leaves the count at 0, so loops over it end at once and the null entries
        // pointer is not followed.
        if (!table_) return;
        dt_data_lock(table_);
        count_ = dt_data_element_count_get_f(table_);
        entries_ = reinterpret_cast<const JTM_JOINT_MAP_TYPE_STRUCT*>(
            dt_data_element_index_ptr_get_f(table_, 0));
    }
    ~jtm_table_lock()
    {
        if (table_) dt_data_unlock(table_);
    }
    // A copy would unlock the same table a second time in its destructor.
    jtm_table_lock(const jtm_table_lock&) = delete;
    jtm_table_lock& operator=(const jtm_table_lock&) = delete;

    int32_t count() const { return count_; }
    JTR_JOINT_RANGE_TYPE source(int32_t i) const { return entries_[i].source; }
    JTR_JOINT_RANGE_TYPE dest(int32_t i) const { return entries_[i].dest; }
    const JTM_JOINT_MAP_TYPE_STRUCT& entry(int32_t i) const { return entries_[i]; }

private:
    DT_DATA_HEADER_TYPE_STRUCT** table_;
    const JTM_JOINT_MAP_TYPE_STRUCT* entries_ = nullptr;
    int32_t count_ = 0;
};

bool jtm_contains(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, JTR_JOINT_RANGE_TYPE range, int16_t joint)
{
    // The range comes in by value so that callers can pass a temporary, such as the result of
    // table.dest(i), whose address the range function then takes.
    return jtr_joint_range_contains_joint_f(skeleton, &range, joint) != 0;
}

// ---- retargeting ----

struct jtm_retarget {
    // One pointer to this record travels through the traversal to node_xform. The pointers in it
    // are borrowed from locals and arguments of jtm_joints_values_map, so the record must not be
    // kept after that call.
    const jtm_table_lock* table;
    bool current;  // the current formula, else the 3.9 one
    SJV_JOINTS_VALUES_TYPE_STRUCT** source_pose;
    SJV_JOINTS_VALUES_TYPE_STRUCT** dest_pose;
    DT_DATA_DIRECTORY_TYPE_STRUCT** source;
    DT_DATA_DIRECTORY_TYPE_STRUCT** dest;
    const sjv_hierarchy* source_hierarchy;
    const sjv_hierarchy* dest_hierarchy;
    const sjv_pose_lock* source_values;
    const sjv_pose_lock* dest_values;
};

bool jtm_single(const JTR_JOINT_RANGE_TYPE& range)
{
    // Both {7, -1} and {7, 7} stand for joint 7 alone; {7, 9} is a real range.
    return range.end_joint < 0 || range.end_joint == range.start_joint;
}

// Spreads a float rotation over the destination range, inside the pose's array.
void jtm_spread(const jtm_retarget& r, const JTR_JOINT_RANGE_TYPE& range, quaternion rotation)
{
    // A quaternion and its negative are the same rotation, but a negative w describes it as a turn
    // of more than 180 degrees. With w = -0.5 the turn is 240 degrees; negated, w = 0.5 gives 120
    // degrees the other way. The shorter form matters once the turn is divided among several
    // joints.
    if (rotation.w < 0.0f)
        rotation = {-rotation.w, {-rotation.axis.x, -rotation.axis.y, -rotation.axis.z}};
    uq_quaternion unit;
    uq_convert_float_to_unit(&unit, &rotation);
    sjv_range_spread(*r.dest_hierarchy, r.dest_values->values(), r.dest_values->count(), range, &unit);
}

// The source's world rotation carried through the entry's xform, made local to the
// destination start's parent.
void xform_dst_joint_value(const jtm_retarget& r, const JTM_JOINT_MAP_TYPE_STRUCT& entry)
{
    JTR_JOINT_RANGE_TYPE source = entry.source;
    quaternion world;
    // A single joint has its own total; a real range needs the range call, which takes both ends
    // into account.
    if (jtm_single(source))
        sjv_joint_total_xfms_get(r.source_pose, source.start_joint, &world);
    else
        sjv_skeleton_joints_values_range_xfms_get(r.source_pose, &source, &world);
    quaternion xform = entry.xform;
    quaternion w;
    qt_multiply(&w, &world, &xform);
    JTR_JOINT_RANGE_TYPE dest = entry.dest;
    // Identity stands in for the parent at the root or when there is no parent, so the local
    // rotation then equals the world one.
    quaternion parent = kIdentity;
    int16_t up = r.dest_hierarchy->parent(dest.start_joint);
    if (dest.start_joint != r.dest_hierarchy->root() && up >= 0)
        sjv_joint_total_xfms_get(r.dest_pose, up, &parent);
    quaternion inverse;
    qt_invert(&inverse, &parent);
    quaternion local;
    // Undoes the parent, so that parent times local gives w again. With all turns about one axis,
    // a source at 80 degrees and an xform of 10 give w = 90; under a parent at 30 degrees the
    // local turn is 60.
    qt_multiply(&local, &inverse, &w);
    jtm_spread(r, dest, local);
}

// The older formula: the source's gathered local rotation conjugated by the xform, then
// turned by the offset.
void xform_dst_joint_value_3_9(const jtm_retarget& r, const JTM_JOINT_MAP_TYPE_STRUCT& entry)
{
    // The rotations along the source range are collected into one, starting from identity. Unlike
    // the current formula, this one reads no world totals, so the parents' state in the
    // destination pose does not enter the result.
    uq_quaternion gathered = SJV_IDENTITY;
    sjv_range_gather(*r.source_hierarchy, r.source_values->values(), r.source_values->count(),
                     entry.source, &gathered);
    quaternion g;
    uq_convert_unit_to_float(&g, &gathered);
    quaternion xform = entry.xform;
    quaternion offset = entry.offset;
    quaternion t;
    // The products give xform * g * inverse(xform), which keeps the angle and turns the axis. With
    // a quarter turn about z as xform, a 30 degree turn about x stays 30 degrees but about an axis
    // along y. Normalising after each product keeps rounding errors from building up.
    qt_multiply(&t, &xform, &g);
    qt_normalize(&t);
    quaternion inverse;
    qt_invert(&inverse, &xform);
    qt_multiply(&g, &t, &inverse);
    qt_normalize(&g);
    // The offset goes on the left and after the conjugation; quaternion products do not commute,
    // so moving it would give another pose.
    qt_multiply(&t, &offset, &g);
    qt_normalize(&t);
    jtm_spread(r, entry.dest, t);
}

unsigned char node_xform(int16_t phase, DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint,
                         char* data)
{
    // Work is done in phase 0 alone, so calls in other phases do not apply an entry again.
    if (phase != 0) return 0;
    // The data argument points to the traversal's va_list. The type read here must match the one
    // variadic argument that jtm_joints_values_map passes, a pointer to jtm_retarget.
    const jtm_retarget& r = *va_arg(*reinterpret_cast<va_list*>(data), const jtm_retarget*);
    const jtm_table_lock& table = *r.table;
    for (int32_t k = 0; k < table.count(); ++k) {
        JTR_JOINT_RANGE_TYPE dest = table.dest(k);
        if (!jtm_contains(skeleton, dest, joint)) continue;
        // The first entry that holds the joint decides; a range is handled once, at its
        // start, and an entry without a source leaves the joint as it is.
        const JTM_JOINT_MAP_TYPE_STRUCT& entry = table.entry(k);
        JTR_JOINT_RANGE_TYPE source = entry.source;
        // With a destination range {4, 6}, joint 4 writes the whole range and joints 5 and 6
        // return here. Going on to later entries instead could overwrite their share of the spread
        // rotation.
        if (joint != dest.start_joint || !jtm_range_has_joint(source)) return 0;
        // Ids read from a file may name joints the skeletons do not have.
        if (!r.dest_hierarchy->valid(dest.start_joint) ||
            !r.source_hierarchy->valid(source.start_joint) ||
            (!jtm_single(source) && !r.source_hierarchy->valid(source.end_joint)))
            return 0;
        // The flag follows from which table is in use, since the two tables store rotations meant
        // for different formulas.
        if (r.current)
            xform_dst_joint_value(r, entry);
        else
            xform_dst_joint_value_3_9(r, entry);
        return 0;
    }
    return 0;
}

// Marks a joint in a selection record (one byte per joint after its name); ids outside
// the selection are left alone.
void jtm_selection_set(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t joint)
{
    if (joint < 0 || joint >= dt_data_element_count_get_f(selection)) return;
    *dt_data_element_index_ptr_get_f(selection, joint) = 1;
}

bool jtm_selected(JTS_JOINTS_SELECTION_TYPE_STRUCT** selection, int16_t joint)
{
    // No selection means no restriction, so each joint counts as selected.
    if (!selection) return true;
    if (joint < 0 || joint >= dt_data_element_count_get_f(selection)) return false;
    return *dt_data_element_index_ptr_get_f(selection, joint) != 0;
}

} // namespace

// ---- the record, its flags and skeleton copies ----

DT_DATA_HEADER_TYPE_STRUCT** jtm_joints_maps_create_f()
{
    DT_DATA_HEADER_TYPE_STRUCT** map = dt_data_create_without_template_f(
        JTM_JOINTS_MAPS_TYPE, kMapsSize, DT_DATA_SLOT_SIZE, DT_ELEMENT_KIND_DATA_HNDL);
    if (!map) return nullptr;
    jtm_table_add(map, JTM_JOINT_MAP_TABLE_TYPE);
    // The second table is not attempted after a failed first one. Results of jtm_table_add are not
    // looked at; the error manager reports a failure of either call just below.
    if (!em_error_occurred_f()) jtm_table_add(map, JTM_JOINT_MAP_PLACEHOLDER_TYPE);
    if (em_error_occurred_f()) {
        dt_data_dispose(map);
        return nullptr;
    }
    return map;
}

void jtm_joints_maps_initialize_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                  DT_DATA_DIRECTORY_TYPE_STRUCT** /*source*/,
                                  DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    // An oldest table is converted by this call. A map that has just a 3.9 table gives null here
    // and is left untouched.
    DT_DATA_HEADER_TYPE_STRUCT** table = jtm_joint_map_table_hndl_get_f(map);
    if (!table || !destination) return;
    // A map is initialised afresh: entries of an earlier initialisation would shadow the
    // new ones in every search.
    if (dt_data_element_count_set_e(table, 0)) return;
    // The entries are gathered here and stored at once: one insert per joint moved the
    // growing table each time, for every import onto the reference figure.
    int16_t count = skj_joint_count_get_f(destination);
    std::vector<JTM_JOINT_MAP_TYPE_STRUCT> entries;
    try {
        // The clamp matters because a negative count converted to size_t would become an enormous
        // reservation.
        entries.reserve(size_t(std::max<int16_t>(count, 0)));
    } catch (const std::bad_alloc&) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return;
    }
    for (int16_t joint = 0; joint < count; ++joint) {
        JTR_JOINT_RANGE_TYPE range;
        // Gives one entry per range and one per joint outside ranges. For joints 0 to 4 with a
        // range {2, 4}, the entries are {0, 0}, {1, 1} and {2, 4}: joint 2 adds the range, and
        // joints 3 and 4 find it already held.
        if (sjr_skeleton_joint_range_find_f(destination, joint, &range)) {
            // A joint of a range that an earlier joint's entry already holds. An entry of
            // the range just found holds it for certain (the range was found by holding
            // it), so that one is looked for first, without walking the skeleton: the
            // walk is then made once per range, not once per joint of each range.
            auto of_the_range = [&](const JTM_JOINT_MAP_TYPE_STRUCT& entry) {
                return entry.dest.start_joint == range.start_joint && entry.dest.end_joint == range.end_joint;
            };
            // Catches a joint held by an entry with different ends from the range just found,
            // which the comparison above cannot see. Without it two entries could hold the same
            // joint, and searches would reach just the first.
            auto holding = [&](const JTM_JOINT_MAP_TYPE_STRUCT& entry) {
                return jtm_contains(destination, entry.dest, joint);
            };
            if (std::any_of(entries.begin(), entries.end(), of_the_range) ||
                std::any_of(entries.begin(), entries.end(), holding))
                continue;
        } else {
            range = {joint, joint};
        }
        entries.push_back(jtm_unmapped_entry(range));
    }
    // A skeleton without joints leaves an empty table, and the insert is skipped.
    if (!entries.empty() && dt_data_elements_insert_e(table, entries.data(), 0, int32_t(entries.size()))) return;
    // The new entries carry identity rotations, not computed ones, so the map must not claim valid
    // xforms.
    jtm_joint_map_xforms_are_valid_set(map, 0);
}

void jtm_joints_maps_clear(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    if (DT_DATA_HEADER_TYPE_STRUCT** table = jtm_joint_map_table_hndl_get_f(map)) {
        int32_t count = dt_data_element_count_get_f(table);
        for (int32_t i = 0; i < count; ++i) {
            JTM_JOINT_MAP_TYPE_STRUCT entry;
            // Reads the whole entry and writes it back, so the destination range and the mirror
            // flag survive; the map keeps its rows and loses just their sources and rotations.
            dt_data_element_get_f(table, &entry, i, kEntrySize);
            entry.source = {-1, -1};
            entry.xform = kIdentity;
            entry.offset = kIdentity;
            dt_data_element_set(table, reinterpret_cast<const char*>(&entry), i);
        }
    }
    jtm_joint_map_xforms_are_valid_set(map, 0);
}

unsigned char jtm_joint_map_xforms_are_valid(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    JTM_JOINTS_MAPS_FIELDS_TYPE_STRUCT* fields = jtm_fields(map);
    // A record too short for the fields answers 0, so its xforms count as not valid.
    return fields ? fields->xforms_are_valid : 0;
}

void jtm_joint_map_xforms_are_valid_set(JTM_JOINTS_MAPS_TYPE_STRUCT** map, unsigned char valid)
{
    if (JTM_JOINTS_MAPS_FIELDS_TYPE_STRUCT* fields = jtm_fields(map)) fields->xforms_are_valid = valid;
}

unsigned char jtm_joint_map_auto_map_mirrors_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    JTM_JOINTS_MAPS_FIELDS_TYPE_STRUCT* fields = jtm_fields(map);
    // The record stores the opposite of what is asked, so a zero byte reads as 1. Callers should
    // go through this pair and not the field itself.
    return fields ? !fields->dont_auto_map_mirrors : 1;
}

void jtm_joint_map_auto_map_mirrors_set(JTM_JOINTS_MAPS_TYPE_STRUCT** map, unsigned char value)
{
    if (JTM_JOINTS_MAPS_FIELDS_TYPE_STRUCT* fields = jtm_fields(map))
        fields->dont_auto_map_mirrors = value == 0;
}

unsigned char jtm_joint_map_show_editor_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    JTM_JOINTS_MAPS_FIELDS_TYPE_STRUCT* fields = jtm_fields(map);
    // Stored inverted like the mirror flag: a zero byte means the editor is shown.
    return fields ? !fields->dont_always_show_editor : 1;
}

void jtm_joint_map_show_editor_set(JTM_JOINTS_MAPS_TYPE_STRUCT** map, unsigned char value)
{
    if (JTM_JOINTS_MAPS_FIELDS_TYPE_STRUCT* fields = jtm_fields(map))
        fields->dont_always_show_editor = value == 0;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** jtm_joint_map_source_skeleton_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    return map ? dt_data_element_hndl_find_f(map, DT_DATA_KIND_SKELETON, JTM_SKELETON_ID_SOURCE) : nullptr;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** jtm_joint_map_dest_skeleton_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    return map ? dt_data_element_hndl_find_f(map, DT_DATA_KIND_SKELETON, JTM_SKELETON_ID_DEST) : nullptr;
}

unsigned char jtm_joint_map_skeleton_set_e(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                           DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int32_t id)
{
    // The map receives its own duplicate, so the caller's skeleton is not handed over. The result
    // is 0 on success and nonzero on failure.
    DT_DATA_DIRECTORY_TYPE_STRUCT** copy = sk_skeleton_hierarchy_duplicate_f(skeleton);
    if (!copy) return em_error_occurred_f();
    dt_data_id_set(copy, id);
    // Has to be looked up before the insert. Afterwards two skeletons carry this id, and the
    // search could return the new one, which would then be deleted.
    DT_DATA_HEADER_TYPE_STRUCT** former = dt_data_element_hndl_find_f(map, DT_DATA_KIND_SKELETON, id);
    if (dt_data_element_hndl_insert_e(map, copy, -1)) {
        dt_data_dispose(copy);
        return 1;
    }
    // The former skeleton goes only once the new one is in, so a failed insert leaves the map with
    // the skeleton it had.
    if (former) dt_data_element_data_hndl_delete(map, former);
    return em_error_occurred_f();
}

DT_DATA_HEADER_TYPE_STRUCT** jtm_joint_map_duplicate_without_skeletons_f(
    JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    DT_DATA_HEADER_TYPE_STRUCT** copy = dt_data_duplicate_f(map);
    if (!copy) return nullptr;
    // The search runs on the copy: handles found in the original belong to the original and must
    // not be deleted here.
    for (int32_t id : {JTM_SKELETON_ID_SOURCE, JTM_SKELETON_ID_DEST})
        if (DT_DATA_HEADER_TYPE_STRUCT** skeleton = dt_data_element_hndl_find_f(copy, DT_DATA_KIND_SKELETON, id))
            dt_data_element_data_hndl_delete(copy, skeleton);
    return copy;
}

unsigned char jtm_joint_mapping_needed_f(DT_DATA_DIRECTORY_TYPE_STRUCT** a,
                                         DT_DATA_DIRECTORY_TYPE_STRUCT** b)
{
    // Skeletons that compare equal need no map, as a pose can then go across joint by joint.
    return !skc_skeletons_equal_f(a, b);
}

// ---- tables and entries ----

DT_DATA_HEADER_TYPE_STRUCT** jtm_joint_map_table_hndl_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    // Although a getter, this can change the map: it may add a table and set the editor flag. The
    // conversion happens once, because the next call finds the new table here and never reaches
    // the oldest one. If it fails the result is null, and the next call tries again.
    if (DT_DATA_HEADER_TYPE_STRUCT** table = jtm_current_table(map)) return table;
    DT_DATA_HEADER_TYPE_STRUCT** oldest = jtm_table_find(map, JTM_JOINT_MAP_TABLE_OLD_TYPE, kOldEntrySize);
    if (!oldest) return nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** table = jtm_table_convert(map, oldest, true);
    // The user reviews a converted map before it is used.
    if (table) jtm_joint_map_show_editor_set(map, 1);
    return table;
}

unsigned char jtm_joint_map_convert_to_latest_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    // A map with a current table, or with an oldest one that this call has just converted, needs
    // nothing more and answers 0. The answer is 1 just when a 3.9 table was converted here; from
    // then on retargeting uses the current formula, with identity rotations.
    if (jtm_joint_map_table_hndl_get_f(map)) return 0;
    DT_DATA_HEADER_TYPE_STRUCT** old = jtm_3_9_table(map);
    if (!old || !jtm_table_convert(map, old, false)) return 0;
    jtm_joint_map_show_editor_set(map, 1);
    return 1;
}

int32_t jtm_joint_map_entry_count_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    return dt_data_element_count_get_f(jtm_table_in_use(map));
}

void jtm_joint_map_entry_get(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int32_t index,
                             JTM_JOINT_MAP_TYPE_STRUCT* entry)
{
    DT_DATA_HEADER_TYPE_STRUCT** table = jtm_table_in_use(map);
    // An index without an entry, or a map without a table, gives an unmapped entry, so the
    // caller's struct is filled in either way.
    if (!table || !dt_data_element_get_f(table, entry, index, kEntrySize))
        *entry = jtm_unmapped_entry({-1, -1});
}

void jtm_joint_map_entry_set(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int32_t index,
                             JTM_JOINT_MAP_TYPE_STRUCT* entry)
{
    // Changes go to the current table alone. On a map that has just a 3.9 table this does nothing
    // until jtm_joint_map_convert_to_latest_f has made a current one.
    if (DT_DATA_HEADER_TYPE_STRUCT** table = jtm_current_table(map))
        dt_data_element_set(table, reinterpret_cast<const char*>(entry), index);
}

unsigned char jtm_joint_map_entry_insert_e(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int32_t index,
                                           JTM_JOINT_MAP_TYPE_STRUCT* entry)
{
    if (DT_DATA_HEADER_TYPE_STRUCT** table = jtm_current_table(map))
        if (dt_data_element_insert_e(table, reinterpret_cast<const char*>(entry), index)) return 1;
    // A 3.9 table receives the entry as well, at the same index, so a map without a current table
    // also takes inserts.
    if (DT_DATA_HEADER_TYPE_STRUCT** old = jtm_3_9_table(map))
        if (dt_data_element_insert_e(old, reinterpret_cast<const char*>(entry), index)) return 1;
    return em_error_occurred_f();
}

void jtm_joint_map_entry_delete(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int32_t index,
                                JTM_JOINT_MAP_TYPE_STRUCT* /*entry*/)
{
    if (DT_DATA_HEADER_TYPE_STRUCT** table = jtm_current_table(map)) dt_data_element_delete_e(table, index);
}

int32_t jtm_entries_mapped_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    // Counts entries, not joints: a range {2, 4} mapped to {3, 5} adds one.
    jtm_table_lock table(jtm_table_in_use(map));
    int32_t mapped = 0;
    for (int32_t i = 0; i < table.count(); ++i)
        if (jtm_entry_mapped(table.entry(i))) ++mapped;
    return mapped;
}

// ---- searches ----

int32_t jtm_joint_map_source_joint_find_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                          DT_DATA_DIRECTORY_TYPE_STRUCT** source, int16_t joint)
{
    // The answer is an entry index, or -1 when no source range holds the joint. When several do,
    // the lowest index wins, as in the other searches.
    jtm_table_lock table(jtm_table_in_use(map));
    for (int32_t i = 0; i < table.count(); ++i)
        if (jtm_contains(source, table.source(i), joint)) return i;
    return -1;
}

int32_t jtm_joint_map_dest_joint_find_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                        DT_DATA_DIRECTORY_TYPE_STRUCT** destination, int16_t joint)
{
    jtm_table_lock table(jtm_table_in_use(map));
    // Follows the same first-match order as node_xform, so the entry found here is the one that
    // decides how the joint is retargeted.
    for (int32_t i = 0; i < table.count(); ++i)
        if (jtm_contains(destination, table.dest(i), joint)) return i;
    return -1;
}

int32_t jtm_joint_map_dest_joint_inside_range_find_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                                     DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                                     int16_t joint)
{
    jtm_table_lock table(jtm_table_in_use(map));
    for (int32_t i = 0; i < table.count(); ++i) {
        JTR_JOINT_RANGE_TYPE dest = table.dest(i);
        // The start joint is excluded: for {4, 6}, joints 5 and 6 find the entry and joint 4 does
        // not.
        if (joint != dest.start_joint && jtm_contains(destination, dest, joint)) return i;
    }
    return -1;
}

int32_t jtm_joint_map_dest_joint_start_joint_find_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map, int16_t joint)
{
    jtm_table_lock table(jtm_table_in_use(map));
    // Compares ids without needing a skeleton, so a joint further along a range is not found.
    // Asking for -1 finds the first entry that has no destination start.
    for (int32_t i = 0; i < table.count(); ++i)
        if (table.dest(i).start_joint == joint) return i;
    return -1;
}

int16_t jtm_joint_map_dest_start_joint_get_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                             DT_DATA_DIRECTORY_TYPE_STRUCT** source, int16_t joint)
{
    jtm_table_lock table(jtm_table_in_use(map));
    for (int32_t i = 0; i < table.count(); ++i)
        if (jtm_contains(source, table.source(i), joint)) return table.dest(i).start_joint;
    return -1;
}

// ---- retargeting and selections ----

void jtm_joints_values_map(JTM_JOINTS_MAPS_TYPE_STRUCT** map, SJV_JOINTS_VALUES_TYPE_STRUCT** source,
                           SJV_JOINTS_VALUES_TYPE_STRUCT** destination,
                           JTS_JOINTS_SELECTION_TYPE_STRUCT** /*selection*/)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** dest_skeleton = sjv_skeleton_hndl_get_f(destination);
    DT_DATA_DIRECTORY_TYPE_STRUCT** source_skeleton = sjv_skeleton_hndl_get_f(source);
    // Without both hierarchies there is nothing to carry a rotation along.
    if (!dest_skeleton || !source_skeleton) return;
    // Comes before the test of the table kind and before the locks, because it may convert an
    // oldest table and so change which table is current.
    DT_DATA_HEADER_TYPE_STRUCT** used = jtm_table_in_use(map);
    if (!used) return;
    // Comparing handles is enough: jtm_table_in_use prefers the current table, so any other handle
    // is the 3.9 one.
    bool current = used == jtm_current_table(map);
    sjv_pose_lock source_values(source);
    sjv_pose_lock dest_values(destination);
    jtm_table_lock table(used);
    sjv_hierarchy source_hierarchy(source_skeleton);
    sjv_hierarchy dest_hierarchy(dest_skeleton);
    // Filled by position, so the order here must follow the members of jtm_retarget.
    jtm_retarget r = {&table,          current,            source,
                      destination,     source_skeleton,    dest_skeleton,
                      &source_hierarchy, &dest_hierarchy,  &source_values,
                      &dest_values};
    // Walks the destination skeleton, so the pose is changed joint by joint and joints that no
    // entry holds keep their values. The selection argument has no influence. The locks are
    // released when this function returns, after the walk has finished.
    sk_skeleton_traverse(dest_skeleton, node_xform, &r);
}

void jtm_joints_selection_map_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                DT_DATA_DIRECTORY_TYPE_STRUCT** /*source*/,
                                JTS_JOINTS_SELECTION_TYPE_STRUCT** source_selection,
                                DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                JTS_JOINTS_SELECTION_TYPE_STRUCT** destination_selection)
{
    if (!destination_selection) return;
    jtm_table_lock table(jtm_table_in_use(map));
    // Marks are only added: joints already set in the destination selection stay set.
    int32_t count = dt_data_element_count_get_f(destination_selection);
    // The chain test walks the hierarchy, so it is used just when the destination validates;
    // otherwise the ids themselves serve as the range.
    bool chains = destination && sk_skeleton_validate_f(destination);
    for (int32_t i = 0; i < table.count(); ++i) {
        JTR_JOINT_RANGE_TYPE source = table.source(i);
        // The start joint alone decides whether a source range counts as selected. Without a
        // source selection each entry passes, even one that has no source.
        if (source_selection && (source.start_joint < 0 || !jtm_selected(source_selection, source.start_joint)))
            continue;
        JTR_JOINT_RANGE_TYPE dest = table.dest(i);
        if (dest.start_joint < 0) continue;
        // Handled apart because an end of -1 would make the id loop below run zero times and lose
        // the start joint.
        if (jtm_single(dest)) {
            jtm_selection_set(destination_selection, dest.start_joint);
            continue;
        }
        // The joints of the range's chain; ids between its ends that lie on other
        // branches are not part of it.
        if (chains) {
            // For a range {2, 7} whose chain is 2, 5, 7, this marks those three joints, while the
            // fallback below marks all six ids from 2 to 7.
            for (int32_t joint = 0; joint < count; ++joint)
                if (jtm_contains(destination, dest, int16_t(joint)))
                    jtm_selection_set(destination_selection, int16_t(joint));
        } else {
            // The counter is wider than the ids, so an end of 32767 still ends the loop; a 16-bit
            // counter could not get past it.
            for (int32_t joint = dest.start_joint; joint <= dest.end_joint; ++joint)
                jtm_selection_set(destination_selection, int16_t(joint));
        }
    }
}
