// Filling and editing joint maps without the user: joint names matched across naming
// conventions through a table of synonyms, mirror twins of mapped joints, the map of the
// opposite direction, destination ranges, and the display order of the entries.
#include <cstring>
#include <string>
#include <vector>

#include "em_error_mgr.h"
#include "jtm_joint_maps.h"
#include "qt_quaternion.h"
#include "sk_skeleton.h"
#include "skj_joint_data.h"
#include "st_strings.h"

namespace {

// Fills the source side of map entries in three ways: by matching joint names, from the twins of
// entries already mapped, and by inverting a map of the other direction. It also sets destination
// ranges and sorts entries. Name matching simplifies both names, then runs the same substitutions
// over both and compares the results. Each filling routine reads an entry into a local struct,
// changes it and writes it back, so later searches of the map see earlier results. The entries
// must already exist: filling adds none, and the name pass clears old sources first.
constexpr int16_t kNameSize = 256;
constexpr int32_t kEntrySize = int32_t(sizeof(JTM_JOINT_MAP_TYPE_STRUCT));

struct jtm_synonym {
    const char* pattern;
    const char* replacement;
};

// Applied to both names in order, each replacing its first occurrence; a pattern that
// holds another pattern comes before it.
constexpr jtm_synonym kStage1[] = {
    {"RIGHT", "R"},
    {"LEFT", "L"},
    {"LOWER", "LOW"},
    {"UPPER", "UP"},
};

// The order carries meaning. "RSHLDR" becomes "RUPARM" and then, through the UPAR row, "RUPARMM";
// "RUPPERARM" reaches the same text from "RUPARM", so the two match. With UPAR above SHLDR they
// would differ. The results are only compared, so they need not be real joint names.
constexpr jtm_synonym kStage2[] = {
    {"HIPS", "PELVIS"},
    {"ROOT0", "PELVIS"},
    {"ROOT", "PELVIS"},
    {"LOWARM", "ELBOW"},
    {"FOREARM", "ELBOW"},
    {"THIGH", "HIP"},
    {"UPLEG", "HIP"},
    {"CALF", "KNEE"},
    {"LOWLEG", "KNEE"},
    {"SHIN", "KNEE"},
    {"ANKLE", "FOOT"},
    {"UPCHEST", "UPBACK"},
    {"ABDOMEN", "LOWBACK"},
    {"CHEST&WAIST", "LOWBACK"},
    {"CHEST", "UPBACK"},
    {"COLLAR", "SHOULDER"},
    {"COLLOR", "SHOULDER"},
    {"SHLDR", "UPARM"},
    {"UPAR", "UPARM"},
    {"NECK&HEAD", "NECK"},
    {"PALM", "HAND"},
    {"WRIST", "HAND"},
    {"FINGERINDEX", "INDEX"},
    {"FINGERMIDDLE", "MIDDLE"},
    {"FINGERRING", "RING"},
    {"FINGERPINKY", "PINKY"},
    {"FINGERTHUMB", "THUMB"},
    {"FINGERI", "INDEX"},
    {"FINGERM", "MIDDLE"},
    {"FINGERR", "RING"},
    {"FINGERP", "PINKY"},
    {"FINGERT", "THUMB"},
    {"INDEXFINGER", "INDEX"},
    {"MIDDLEFINGER", "MIDDLE"},
    {"RINGFINGER", "RING"},
    {"PINKYFINGER", "PINKY"},
    {"IFINGER", "INDEX"},
    {"MFINGER", "MIDDLE"},
    {"RFINGER", "RING"},
    {"PFINGER", "PINKY"},
};

template <size_t N>
void jtm_substitute_all(char* a, char* b, const jtm_synonym (&table)[N])
{
    // The casts only fit the parameter types; double_sub reads the pattern and replacement and
    // writes to neither.
    for (const jtm_synonym& s : table)
        double_sub(a, b, const_cast<char*>(s.pattern), const_cast<char*>(s.replacement));
}

// The joint's name simplified; empty for a joint without one.
std::string jtm_simple_name(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    // Zero-filled, so a lookup that writes nothing leaves an empty name; its error result is not
    // consulted.
    char name[kNameSize] = {};
    skj_joint_name_get_e(skeleton, joint, name);
    // Forces an end within the array, which also guarantees that simplifyName has room for its
    // terminator and that the string built from it stops in time.
    name[kNameSize - 1] = 0;
    simplifyName(name, kNameSize);
    return name;
}

bool jtm_no_source(const JTM_JOINT_MAP_TYPE_STRUCT& entry)
{
    // Both ends must be negative: {-1, 3} still counts as having a source. Callers that use the
    // start joint therefore check it separately.
    return entry.source.start_joint < 0 && entry.source.end_joint < 0;
}

bool jtm_mapped(const JTM_JOINT_MAP_TYPE_STRUCT& entry)
{
    return (entry.dest.start_joint >= 0 || entry.dest.end_joint >= 0) && !jtm_no_source(entry);
}

// The twin of a joint, -1 for an id the skeleton does not have (ids in maps may come from
// files); a twin id outside the skeleton counts as none.
int16_t jtm_twin(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    if (!skj_skeleton_joint_valid_f(skeleton, joint)) return -1;
    int16_t twin = skj_joint_mirror_get_f(skeleton, joint);
    return skj_skeleton_joint_valid_f(skeleton, twin) ? twin : int16_t(-1);
}

bool jtm_contains(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, JTR_JOINT_RANGE_TYPE range, int16_t joint)
{
    return jtr_joint_range_contains_joint_f(skeleton, &range, joint) != 0;
}

} // namespace

// ---- joint names ----

void simplifyName(char* name, int16_t length)
{
    // Works in place because out never runs ahead of in. "L_Fore Arm.001" becomes "LFOREARM"; a
    // name that begins with '.' becomes empty.
    int16_t out = 0;
    for (int16_t in = 0; in < length && name[in] != 0 && name[in] != '.'; ++in) {
        char c = name[in];
        if (c == '_' || c == ' ' || c == '\t') continue;
        // The C locale's upper case: letters a to z only.
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        name[out++] = c;
    }
    // When all `length` characters are kept there is no room for a terminator and none is written.
    if (out < length) name[out] = 0;
}

int16_t st_str_find_f(char* text, char* pattern)
{
    const char* found = std::strstr(text, pattern);
    return found ? int16_t(found - text) : int16_t(-1);
}

unsigned char st_str_substitute_f(char* text, char* pattern, char* replacement, int16_t size)
{
    int16_t position = st_str_find_f(text, pattern);
    // Also keeps a position of -1 from being turned into a huge size_t below.
    if (position < 0 || size <= 0) return 0;
    std::string before(text, size_t(position));
    std::string after(text + position + std::strlen(pattern));
    // Formatted apart from the text, which is also one of its sources.
    std::vector<char> joined(size_t(size), 0);
    st_nprintf_f(joined.data(), size, "%s%s%s", before.c_str(), replacement, after.c_str());
    std::memcpy(text, joined.data(), std::strlen(joined.data()) + 1);
    return 1;
}

void double_sub(char* a, char* b, char* pattern, char* replacement)
{
    // Each text is searched on its own, so a pattern found in one leaves the other as it is:
    // "RFOREARM" and "RELBOW" both end as "RELBOW".
    st_str_substitute_f(a, pattern, replacement, kNameSize);
    st_str_substitute_f(b, pattern, replacement, kNameSize);
}

unsigned char jtm_names_equal_f(char* a, char* b)
{
    if (std::strcmp(a, b) == 0) return 1;
    // The substitutions run on copies, so the caller can compare the same name against many
    // others. The early comparisons only save work: equal texts stay equal under equal
    // substitutions.
    char x[kNameSize];
    char y[kNameSize];
    st_str_copy_f(x, a, kNameSize);
    st_str_copy_f(y, b, kNameSize);
    jtm_substitute_all(x, y, kStage1);
    if (std::strcmp(x, y) == 0) return 1;
    jtm_substitute_all(x, y, kStage2);
    return std::strcmp(x, y) == 0;
}

// ---- filling ----

int32_t jtm_joints_maps_guess_by_name(DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                      DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                      JTM_JOINTS_MAPS_TYPE_STRUCT** map)
{
    if (!source || !destination) return 0;
    // The search for claimed sources below asks the map itself, so sources left from an earlier
    // filling would block their joints.
    jtm_joints_maps_clear(map);
    DT_DATA_HEADER_TYPE_STRUCT** table = jtm_joint_map_table_hndl_get_f(map);
    if (!table) return 0;
    // Each source name is simplified once, not once per destination joint.
    int16_t source_count = skj_joint_count_get_f(source);
    std::vector<std::string> source_names;
    source_names.reserve(size_t(source_count));
    for (int16_t s = 0; s < source_count; ++s) source_names.push_back(jtm_simple_name(source, s));
    int16_t dest_root = sk_skeleton_root_joint_get_f(destination);
    int16_t source_root = sk_skeleton_root_joint_get_f(source);
    int32_t mapped = 0;
    int32_t count = dt_data_element_count_get_f(table);
    for (int32_t i = 0; i < count; ++i) {
        JTM_JOINT_MAP_TYPE_STRUCT entry;
        if (!dt_data_element_get_f(table, &entry, i, kEntrySize)) continue;
        int16_t d = entry.dest.start_joint;
        if (!skj_skeleton_joint_valid_f(destination, d)) continue;
        JTR_JOINT_RANGE_TYPE range;
        // A joint in a stored destination range is handled only through the range's start. With a
        // range {3, 6}, the entry starting at 3 gets dest {3, 6} and one starting at 4 stays
        // without a source.
        if (sjr_skeleton_joint_range_find_f(destination, d, &range)) {
            if (d != range.start_joint) continue;
            entry.dest = range;
        }
        std::string dest_name = jtm_simple_name(destination, d);
        // Skips the root fallback and the write as well, so an unnamed joint's entry stays as the
        // clearing left it.
        if (dest_name.empty()) continue;
        char want[kNameSize];
        st_str_copy_f(want, dest_name.c_str(), kNameSize);
        for (int16_t s = 0; s < source_count; ++s) {
            if (source_names[size_t(s)].empty()) continue;
            // A source joint is matched by name at most once. This relies on each entry being
            // written back before the next one is filled.
            if (jtm_joint_map_source_joint_find_f(map, source, s) >= 0) continue;
            char have[kNameSize];
            st_str_copy_f(have, source_names[size_t(s)].c_str(), kNameSize);
            // The first unclaimed match in joint order wins, and an identical name has no priority
            // over a synonym: for "ANKLE", a source "FOOT" at joint 5 is taken before "ANKLE" at
            // joint 6.
            if (!jtm_names_equal_f(want, have)) continue;
            JTR_JOINT_RANGE_TYPE source_range;
            // With a source range {4, 7}, a match at 5 is passed over and the search goes on,
            // while a match at 4 gives the source {4, 7}.
            if (sjr_skeleton_joint_range_find_f(source, s, &source_range)) {
                // Inside a range the range's start stands for it.
                if (s != source_range.start_joint) continue;
                entry.source = source_range;
            } else {
                entry.source = {s, s};
            }
            ++mapped;
            break;
        }
        // Reached without a name match, the root takes the source root even if that joint already
        // drives an earlier entry. From then on the source root counts as claimed for later
        // entries.
        if (d == dest_root && entry.source.start_joint == -1 &&
            skj_skeleton_joint_valid_f(source, source_root))
            entry.source = {source_root, source_root};
        dt_data_element_set(table, reinterpret_cast<const char*>(&entry), i);
    }
    return mapped;
}

void jtm_joints_maps_mirror_entry_map(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                      DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                      DT_DATA_DIRECTORY_TYPE_STRUCT** destination, int32_t index)
{
    JTM_JOINT_MAP_TYPE_STRUCT entry;
    jtm_joint_map_entry_get(map, index, &entry);
    if (entry.dest.start_joint < 0 && entry.dest.end_joint < 0) return;
    if (jtm_no_source(entry)) return;
    int16_t md = jtm_twin(destination, entry.dest.start_joint);
    int16_t ms = jtm_twin(source, entry.source.start_joint);
    // A central joint is its own twin: nothing to complete.
    if (ms < 0 || ms == entry.source.start_joint || md < 0 || md == entry.dest.start_joint) return;
    // The twin joint may lie anywhere in the found entry's range, which is why that entry's own
    // dest is kept below.
    int32_t k = jtm_joint_map_dest_joint_find_f(map, destination, md);
    if (k < 0) return;
    JTM_JOINT_MAP_TYPE_STRUCT twin;
    jtm_joint_map_entry_get(map, k, &twin);
    // Starting from the whole entry carries the mirror flag and both rotations over unchanged. Any
    // source the twin entry had is overwritten, unlike in jtm_joints_maps_mirrors_set.
    JTM_JOINT_MAP_TYPE_STRUCT copy = entry;
    copy.dest = twin.dest;
    copy.source = {ms, ms};
    // If 10 and 12 have twins 20 and 22, source {10, 12} gives {20, 22}. Without a twin for 12 it
    // stays {20, 20}.
    if (entry.source.start_joint != entry.source.end_joint) {
        int16_t end_twin = jtm_twin(source, entry.source.end_joint);
        if (end_twin >= 0) copy.source.end_joint = end_twin;
    }
    jtm_joint_map_entry_set(map, k, &copy);
}

void jtm_joints_maps_mirrors_set(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                 DT_DATA_DIRECTORY_TYPE_STRUCT** source,
                                 DT_DATA_DIRECTORY_TYPE_STRUCT** destination, int16_t joint)
{
    int32_t count = jtm_joint_map_entry_count_get_f(map);
    for (int32_t i = 0; i < count; ++i) {
        JTM_JOINT_MAP_TYPE_STRUCT entry;
        jtm_joint_map_entry_get(map, i, &entry);
        if (!jtm_mapped(entry)) continue;
        int16_t d = entry.dest.start_joint;
        // The id is checked before the hierarchy is asked about it, since a mapped entry may still
        // have a start outside the skeleton.
        if (!skj_skeleton_joint_valid_f(destination, d) ||
            skj_joint_ancestor_check_f(destination, d, joint) <= 0)
            continue;
        int16_t md = jtm_twin(destination, d);
        int16_t ms = jtm_twin(source, entry.source.start_joint);
        if (md < 0 || ms < 0 || md == d || ms == entry.source.start_joint) continue;
        int32_t k = jtm_joint_map_dest_joint_find_f(map, destination, md);
        if (k < 0) continue;
        JTM_JOINT_MAP_TYPE_STRUCT twin;
        jtm_joint_map_entry_get(map, k, &twin);
        // Existing sources win, so an entry filled earlier in this loop is not filled again.
        if (!jtm_no_source(twin)) continue;
        // Only the start's twin is used, so a source range becomes a single joint here; the twin's
        // rotations stay as they were.
        twin.source = {ms, ms};
        jtm_joint_map_entry_set(map, k, &twin);
    }
}

void jtm_joints_maps_copy_from_opposite(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                        JTM_JOINTS_MAPS_TYPE_STRUCT** opposite,
                                        DT_DATA_DIRECTORY_TYPE_STRUCT** /*source*/,
                                        DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    int32_t count = jtm_joint_map_entry_count_get_f(opposite);
    for (int32_t i = 0; i < count; ++i) {
        JTM_JOINT_MAP_TYPE_STRUCT o;
        jtm_joint_map_entry_get(opposite, i, &o);
        if (!jtm_mapped(o)) continue;
        // The opposite map's sources are joints of this map's destination.
        int32_t k = jtm_joint_map_dest_joint_find_f(map, destination, o.source.start_joint);
        // Opposite entries without a counterpart here are skipped, and entries of this map that
        // none of them reaches keep their contents. If the opposite map drives 8 and then 9 from
        // joint 5, both land in the entry for 5 and the later one, source 9, remains.
        if (k < 0) continue;
        JTM_JOINT_MAP_TYPE_STRUCT entry;
        jtm_joint_map_entry_get(map, k, &entry);
        entry.source = o.dest;
        entry.dest = o.source;
        // Local copies give the quaternion functions aligned operands; in the packed entry these
        // fields sit at offsets 10 and 26.
        quaternion xform = o.xform;
        quaternion offset = o.offset;
        quaternion xform_inverse;
        quaternion offset_inverse;
        qt_invert(&xform_inverse, &xform);
        qt_invert(&offset_inverse, &offset);
        quaternion t;
        // With X for xform and O for offset, the new offset is X⁻¹·O⁻¹·X, in argument order: the
        // inverse offset carried into the other frame. An identity O gives an identity offset, and
        // an identity X gives plain O⁻¹. Normalizing after each product keeps rounding from
        // changing the length.
        qt_multiply(&t, &xform_inverse, &offset_inverse);
        qt_normalize(&t);
        quaternion u;
        qt_multiply(&u, &t, &xform);
        qt_normalize(&u);
        entry.xform = xform_inverse;
        entry.offset = u;
        jtm_joint_map_entry_set(map, k, &entry);
    }
}

// ---- editing ----

int32_t jtm_joint_map_dest_range_set_f(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                       DT_DATA_DIRECTORY_TYPE_STRUCT** destination,
                                       JTR_JOINT_RANGE_TYPE* range)
{
    int32_t result = -1;
    DT_DATA_HEADER_TYPE_STRUCT** table = jtm_joint_map_table_hndl_get_f(map);
    if (!table) return result;
    JTR_JOINT_RANGE_TYPE given = *range;
    int32_t count = dt_data_element_count_get_f(table);
    for (int32_t i = 0; i < count; ++i) {
        JTM_JOINT_MAP_TYPE_STRUCT entry;
        jtm_joint_map_entry_get(map, i, &entry);
        // If several entries start here, all take the range and the last index is returned. If
        // none does, the result is -1, yet overlapping entries are still collapsed.
        if (entry.dest.start_joint == given.start_joint) {
            entry.dest = given;
            jtm_joint_map_entry_set(map, i, &entry);
            result = i;
            continue;
        }
        auto collapse = [&]() {
            entry.dest.end_joint = entry.dest.start_joint;
            jtm_joint_map_entry_set(map, i, &entry);
        };
        // On a chain 2, 3, 4, 5, 6 with {3, 5} given, {2, 3} shrinks to {2, 2} and {4, 6} to {4,
        // 4}. Collapsed entries keep their source and stay in the table.
        if (jtm_contains(destination, entry.dest, given.start_joint) ||
            jtm_contains(destination, entry.dest, given.end_joint))
            collapse();
        if (jtm_contains(destination, given, entry.dest.start_joint)) collapse();
        if (jtm_contains(destination, given, entry.dest.end_joint)) collapse();
    }
    return result;
}

void jtm_joint_map_reorder_to_display_order(JTM_JOINTS_MAPS_TYPE_STRUCT** map,
                                            DT_DATA_DIRECTORY_TYPE_STRUCT** destination)
{
    DT_DATA_HEADER_TYPE_STRUCT** table = jtm_joint_map_table_hndl_get_f(map);
    if (!table || !destination) return;
    // Sorting goes into a copy because the searches below still read the map's own table.
    DT_DATA_HEADER_TYPE_STRUCT** ordered = dt_data_duplicate_f(table);
    if (!ordered) return;
    if (!dt_data_element_count_set_e(ordered, 0)) {
        int16_t count = skj_joint_count_get_f(destination);
        for (int16_t position = 0; position < count && !em_error_occurred_f(); ++position) {
            int16_t joint = skj_joint_get_by_display_order_f(destination, position);
            if (joint < 0) continue;
            // Entries are picked by their start joint, the first one for each. Starts 7, 2, 7, -1
            // with display order 2, 7 give a table of two entries, 2 and 7.
            int32_t k = jtm_joint_map_dest_joint_start_joint_find_f(map, joint);
            if (k < 0) continue;
            JTM_JOINT_MAP_TYPE_STRUCT entry;
            jtm_joint_map_entry_get(map, k, &entry);
            dt_data_element_insert_e(ordered, reinterpret_cast<const char*>(&entry), -1);
        }
    }
    // Copied back only when no error is pending, so a failed insertion, or an error raised before
    // the call, leaves the map's order as it was.
    if (!em_error_occurred_f()) dt_data_copy_e(ordered, table);
    dt_data_dispose(ordered);
}
