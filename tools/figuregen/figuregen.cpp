// Builds the reference human figure from the unit body's tables and saves it through
// the program's own figure-document path, so that the shipped file is always written
// by the code that reads it.
//
//   tv_figuregen <output folder>
//
// Writes <output folder>/<figures folder>/<reference name>.ovs, the names taken from the
// program's texts (found through TERVALY_RESOURCE_DIR as the program finds them), and the
// unit body's parts container, resource 'BODY' 1000 "Contour Body", as the resource file
// <output folder>/resources/generated_body.json beside the program's other resources.
//
// The parts container holds 45 parts of 596 bytes, big-endian: a head of the number of
// contours (short) and the joint the part belongs to (short, -1 for an unused part),
// then 8 contours of a point count (short) and 12 points of three shorts in the joint's
// frame, in the unit body's fixed point. A part has three contours of 12 points: the
// section's rings at the joint, half-way and at its end, the same shapes as the figure's
// part objects; the unused contours and parts are zero.
//
// The values the tables leave open are chosen here once:
// - joint ids are the table rows; siblings are linked in ascending id order;
// - offsets are the table's fixed point, the float offset that value / 16384 exactly;
//   rest orientations stay the identity (the outline walk applies poses to the offsets);
// - the axis code is the table's turned round, (code + 3) mod 6: the table gives the
//   direction away from the limb, the skeleton wants the direction it extends;
// - twins are paired from the r_/l_ names;
// - internal and display names are the walk generator's names where it has one, else the
//   table's names;
// - each joint with a part off the spine gets a lofted elliptical section from the joint
//   to its main child (the child its axis points at), as wide as the joint's outline dots
//   and kDepthFraction as deep, cut flat where it would reach below the floor;
// - the torso and the neck are single lofted meshes on lumbar_5 and cervical_7, each
//   running up its chain to the chain's last joint's main child, with a horizontal ring
//   of the chain joint's width half-way between each two joints; each mesh is then cut
//   into one section per chain joint, each section's box measured again from its ring;
// - the spine is kept as three ranges: lumbar_5 to lumbar_1, thorax_12 to thorax_1 and
//   cervical_7 to cervical_1;
// - one body height is 1.7272727 m: units per metre 1, the unitize factor and the reset
//   sizes 1.7272727, the max sizes 2.4610744, no turn about y.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "dc_documents.h"
#include "dt_data.h"
#include "em_error_mgr.h"
#include "fm_files.h"
#include "hms_human_skeleton.h"
#include "mm_memory_mgr.h"
#include "pob_part_object.h"
#include "rm_resources.h"
#include "rsc_resource_ids.h"
#include "sdc_skeleton_document.h"
#include "sjr_joint_ranges.h"
#include "sk_joint_geometry.h"
#include "sk_skeleton.h"
#include "skc_skeleton_sections.h"
#include "skj_joint_data.h"
#include "st_strings.h"
#include "ub_unit_body.h"

namespace {

constexpr float kHeightMetres = 1.7272727f;
constexpr float kMaxSize = 2.4610744f;
constexpr float kDepthFraction = 0.6f;
// The narrowest half-width of a section, in table units, for joints without dots.
constexpr int kMinimumHalfWidth = 120;
constexpr int kSectionPoints = 8;

constexpr int kBodyParts = 45;
constexpr int kBodyContours = 8;
constexpr int kBodyContourPoints = 12;
constexpr int kBodyPartBytes = 4 + kBodyContours * (2 + kBodyContourPoints * 6);
static_assert(kBodyPartBytes == 596 && kBodyParts * kBodyPartBytes == 26820);
constexpr int kBodyRings = 3;

struct walk_name {
    int16_t joint;
    const char* name;
};
const walk_name kWalkNames[] = {
    {0, "pelvis"},        {10, "right shoulder"}, {15, "left shoulder"}, {11, "right elbow"},
    {16, "left elbow"},   {36, "right hip"},      {40, "left hip"},      {37, "right knee"},
    {41, "left knee"},    {38, "right ankle"},    {42, "left ankle"},    {39, "right toes"},
    {43, "left toes"},
};

const int16_t kTwins[][2] = {{9, 14},  {10, 15}, {11, 16}, {12, 17}, {13, 18}, {36, 40},
                             {37, 41}, {38, 42}, {39, 43}, {45, 46}, {47, 49}, {48, 50}};

const int16_t kRanges[][2] = {{35, 31}, {30, 19}, {8, 2}};

// The spine's single meshes: the joint carrying the mesh and the last joint of its chain.
const int16_t kChainMeshes[][2] = {{35, 19}, {8, 2}};
// How far a mesh reaches below its own joint, in table units, so that the cut through
// that joint crosses the mesh's sides rather than running along its bottom edge.
constexpr float kMeshReachBelow = 24.0f;

bool fail(const char* what)
{
    char message[256] = "";
    int32_t code = 0;
    int16_t error_class = 0, level = 0;
    if (em_error_first_get(&code, &error_class, &level))
        std::snprintf(message, sizeof message, " (error %ld, class %d)", long(code), int(error_class));
    std::fprintf(stderr, "tv_figuregen: %s%s\n", what, message);
    return false;
}

const char* joint_name(int16_t joint)
{
    for (const walk_name& entry : kWalkNames)
        if (entry.joint == joint) return entry.name;
    return ub_joints[joint].name;
}

char axis_code(int16_t joint)
{
    return char((ub_joints[joint].axis + 3) % 6);
}

struct vec {
    float x, y, z;
};
vec vec_of(const UB_COORD3_TYPE& c)
{
    return {float(c.x), float(c.y), float(c.z)};
}
float dot(vec a, vec b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
vec cross(vec a, vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
vec scaled(vec a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
vec plus(vec a, vec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
vec unit(vec a)
{
    float length = std::sqrt(dot(a, a));
    return length > 0.0f ? scaled(a, 1.0f / length) : vec {0, 1, 0};
}

// The child the joint's axis points at most nearly; -1 for an end point.
int16_t main_child(int16_t joint)
{
    coord3 axis_vector {};
    skj_reference_axis_get(axis_code(joint), &axis_vector);
    vec axis {axis_vector.x, axis_vector.y, axis_vector.z};
    int16_t best = -1;
    float best_score = -2.0f;
    for (int16_t child = 0; child < UB_JOINT_COUNT; ++child) {
        if (ub_joints[child].parent != joint) continue;
        float score = dot(unit(vec_of(ub_joints[child].offset)), axis);
        if (score > best_score) {
            best_score = score;
            best = child;
        }
    }
    return best;
}

// The floor's height in the joint's frame at the rest pose: the figure stands with its
// heels on y 0, the root at its table offset.
float floor_in_joint_frame(int16_t joint)
{
    float y = 0.0f;
    for (int16_t j = joint; j >= 0; j = ub_joints[j].parent) y += float(ub_joints[j].offset.y);
    return -y;
}

// The centre and half-width across the frontal plane of the joint's shown outline dots.
void dots_width(int16_t joint, float* centre, float* half_width)
{
    float low = 1e9f, high = -1e9f;
    for (const ub_body_dot& dot_entry : ub_parts_dot) {
        if (dot_entry.joint != joint || !dot_entry.shown) continue;
        low = std::fmin(low, float(dot_entry.offset.x));
        high = std::fmax(high, float(dot_entry.offset.x));
    }
    if (low > high || high - low < 2.0f * kMinimumHalfWidth) {
        *centre = low > high ? 0.0f : (low + high) / 2.0f;
        *half_width = kMinimumHalfWidth;
        return;
    }
    *centre = (low + high) / 2.0f;
    *half_width = (high - low) / 2.0f;
}

// The section's frame: along the limb, across it (the width) and its depth.
struct section_frame {
    vec along, across, depth;
};
section_frame frame_of(vec from, vec to)
{
    section_frame f;
    f.along = unit(plus(to, scaled(from, -1.0f)));
    f.across = std::fabs(f.along.x) < 0.7f ? vec {1, 0, 0} : vec {0, 1, 0};
    f.across = unit(plus(f.across, scaled(f.along, -dot(f.across, f.along))));
    f.depth = cross(f.along, f.across);
    return f;
}

// A closed elliptical tube from `from` to `to` with two end caps, in body heights.
// The sections of the feet are cut flat at the floor, so that no part reaches below it.
bool section_add(O3_OBJECT_3D_TYPE_STRUCT** object, vec from, vec to, float half_width, float centre_x,
                 float floor_y)
{
    section_frame f = frame_of(from, to);
    vec across = f.across, depth = f.depth;
    float a = half_width, b = half_width * kDepthFraction;
    vec ring[2][kSectionPoints];
    for (int end = 0; end < 2; ++end)
        for (int k = 0; k < kSectionPoints; ++k) {
            float angle = float(k) * 2.0f * float(M_PI) / kSectionPoints;
            vec base = end == 0 ? from : to;
            base.x += across.x != 0.0f ? centre_x * across.x : 0.0f;
            ring[end][k] = plus(base, plus(scaled(across, a * std::cos(angle)), scaled(depth, b * std::sin(angle))));
            ring[end][k].y = std::fmax(ring[end][k].y, floor_y);
        }
    // Faces: one quad per side, then the two caps; each face has its own points.
    int32_t first = o3_object_points_count_get_f(object);
    int32_t needed = kSectionPoints * 4 + 2 * kSectionPoints;
    if (o3_object_points_count_set_e(object, first + needed)) return false;
    o3_object_points_lock(object);
    coord3* points = o3_object_points_get_f(object) + first;
    auto put = [&](int index, vec v) {
        points[index] = {v.x / UB_UNITS_PER_HEIGHT, v.y / UB_UNITS_PER_HEIGHT, v.z / UB_UNITS_PER_HEIGHT};
    };
    for (int k = 0; k < kSectionPoints; ++k) {
        int next = (k + 1) % kSectionPoints;
        put(k * 4 + 0, ring[0][k]);
        put(k * 4 + 1, ring[0][next]);
        put(k * 4 + 2, ring[1][next]);
        put(k * 4 + 3, ring[1][k]);
    }
    for (int k = 0; k < kSectionPoints; ++k) {
        put(kSectionPoints * 4 + k, ring[0][kSectionPoints - 1 - k]);
        put(kSectionPoints * 5 + k, ring[1][k]);
    }
    o3_object_points_unlock(object);
    for (int k = 0; k < kSectionPoints; ++k)
        if (o3_object_geom_add_e(object, first + k * 4, O3_OBJECT_GEOM_KIND_POLYGON)) return false;
    if (o3_object_geom_add_e(object, first + kSectionPoints * 4, O3_OBJECT_GEOM_KIND_POLYGON) ||
        o3_object_geom_add_e(object, first + kSectionPoints * 5, O3_OBJECT_GEOM_KIND_POLYGON))
        return false;
    o3_object_geom_point_count_set(object);
    return true;
}

// The float box from the float points, which unitizing converts.
void float_bounds_set(O3_OBJECT_3D_TYPE_STRUCT** object)
{
    int32_t count = o3_object_points_count_get_f(object);
    o3_object_points_lock(object);
    const coord3* points = o3_object_points_get_f(object);
    coord3 box[2] = {points[0], points[0]};
    for (int32_t i = 1; i < count; ++i) {
        box[0] = {std::fmin(box[0].x, points[i].x), std::fmin(box[0].y, points[i].y), std::fmin(box[0].z, points[i].z)};
        box[1] = {std::fmax(box[1].x, points[i].x), std::fmax(box[1].y, points[i].y), std::fmax(box[1].z, points[i].z)};
    }
    o3_object_points_unlock(object);
    o3_object_bounds_set(object, box);
}

// The chain a spine mesh covers, from the mesh's joint up to the last joint: -1 when the
// joint is on no such chain.
int chain_of(int16_t joint)
{
    for (int m = 0; m < 2; ++m)
        for (int16_t j = kChainMeshes[m][1]; j >= 0; j = ub_joints[j].parent) {
            if (j == joint) return m;
            if (j == kChainMeshes[m][0]) break;
        }
    return -1;
}

// Every joint with a part in the table, and the spine's chains, gets a section.
bool joint_has_part(int16_t joint)
{
    return ub_joints[joint].part >= 0 || chain_of(joint) >= 0;
}

// The half-width of a chain joint: its own dots', else those of the nearest joint of its
// chain that has dots.
float chain_half_width(int16_t joint, const std::vector<int16_t>& chain)
{
    size_t at = 0;
    while (at < chain.size() && chain[at] != joint) ++at;
    for (size_t step = 0; step < chain.size(); ++step)
        for (size_t k : {at + step, at - step}) {
            if (k >= chain.size()) continue;
            bool has_dots = false;
            for (const ub_body_dot& dot_entry : ub_parts_dot)
                has_dots = has_dots || (dot_entry.joint == chain[k] && dot_entry.shown);
            if (!has_dots) continue;
            float centre = 0.0f, half_width = 0.0f;
            dots_width(chain[k], &centre, &half_width);
            return half_width;
        }
    return kMinimumHalfWidth;
}

// A horizontal ring of a spine mesh, in the mesh joint's frame.
struct loft_ring {
    vec centre;
    float half_width;
};

// The rings of the mesh on chain m, bottom up: just below the mesh's joint, half-way
// between each two chain joints, and at the last joint's main child.
std::vector<loft_ring> chain_rings(int m)
{
    std::vector<int16_t> chain;
    for (int16_t j = kChainMeshes[m][1];; j = ub_joints[j].parent) {
        chain.insert(chain.begin(), j);
        if (j == kChainMeshes[m][0]) break;
    }
    std::vector<vec> at {{0, 0, 0}};
    for (size_t k = 1; k < chain.size(); ++k) at.push_back(plus(at.back(), vec_of(ub_joints[chain[k]].offset)));
    vec top = plus(at.back(), vec_of(ub_joints[main_child(chain.back())].offset));
    std::vector<loft_ring> rings;
    rings.push_back({{0, -kMeshReachBelow, 0}, chain_half_width(chain[0], chain)});
    for (size_t k = 0; k < chain.size(); ++k) {
        vec next = k + 1 < chain.size() ? at[k + 1] : top;
        float next_width = k + 1 < chain.size() ? chain_half_width(chain[k + 1], chain) : chain_half_width(chain[k], chain);
        rings.push_back({scaled(plus(at[k], next), 0.5f), (chain_half_width(chain[k], chain) + next_width) / 2.0f});
    }
    rings.push_back({top, chain_half_width(chain.back(), chain)});
    return rings;
}

// The point of the ring of width `half_width` about `centre` at the angle.
vec ring_point(vec centre, float half_width, float angle)
{
    return {centre.x + half_width * std::cos(angle), centre.y, centre.z + half_width * kDepthFraction * std::sin(angle)};
}

// The mesh's ring at height y of the mesh joint's frame, between the rings around it.
loft_ring chain_ring_at(const std::vector<loft_ring>& rings, float y)
{
    size_t k = 1;
    while (k + 1 < rings.size() && rings[k].centre.y < y) ++k;
    const loft_ring& low = rings[k - 1];
    const loft_ring& high = rings[k];
    float span = high.centre.y - low.centre.y;
    float t = span > 0.0f ? std::fmin(std::fmax((y - low.centre.y) / span, 0.0f), 1.0f) : 0.0f;
    return {plus(scaled(low.centre, 1.0f - t), scaled(high.centre, t)), low.half_width + (high.half_width - low.half_width) * t};
}

// The closed loft through the rings, one quad per side between two rings and a cap at
// each end, each face with its own points, in body heights.
bool loft_add(O3_OBJECT_3D_TYPE_STRUCT** object, const std::vector<loft_ring>& rings)
{
    const int bands = int(rings.size()) - 1;
    int32_t first = o3_object_points_count_get_f(object);
    if (o3_object_points_count_set_e(object, first + bands * kSectionPoints * 4 + 2 * kSectionPoints)) return false;
    o3_object_points_lock(object);
    coord3* points = o3_object_points_get_f(object) + first;
    auto put = [&](int index, vec v) {
        points[index] = {v.x / UB_UNITS_PER_HEIGHT, v.y / UB_UNITS_PER_HEIGHT, v.z / UB_UNITS_PER_HEIGHT};
    };
    auto angle = [](int k) { return float(k) * 2.0f * float(M_PI) / kSectionPoints; };
    for (int band = 0; band < bands; ++band)
        for (int k = 0; k < kSectionPoints; ++k) {
            int next = (k + 1) % kSectionPoints;
            int base = (band * kSectionPoints + k) * 4;
            put(base + 0, ring_point(rings[band].centre, rings[band].half_width, angle(k)));
            put(base + 1, ring_point(rings[band].centre, rings[band].half_width, angle(next)));
            put(base + 2, ring_point(rings[band + 1].centre, rings[band + 1].half_width, angle(next)));
            put(base + 3, ring_point(rings[band + 1].centre, rings[band + 1].half_width, angle(k)));
        }
    const int caps = bands * kSectionPoints * 4;
    for (int k = 0; k < kSectionPoints; ++k) {
        put(caps + k, ring_point(rings.front().centre, rings.front().half_width, angle(kSectionPoints - 1 - k)));
        put(caps + kSectionPoints + k, ring_point(rings.back().centre, rings.back().half_width, angle(k)));
    }
    o3_object_points_unlock(object);
    for (int face = 0; face < bands * kSectionPoints; ++face)
        if (o3_object_geom_add_e(object, first + face * 4, O3_OBJECT_GEOM_KIND_POLYGON)) return false;
    if (o3_object_geom_add_e(object, first + caps, O3_OBJECT_GEOM_KIND_POLYGON) ||
        o3_object_geom_add_e(object, first + caps + kSectionPoints, O3_OBJECT_GEOM_KIND_POLYGON))
        return false;
    o3_object_geom_point_count_set(object);
    return true;
}

bool part_object_attach(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, int16_t joint)
{
    int16_t child = main_child(joint);
    if (child < 0) return true;
    O3_OBJECT_3D_TYPE_STRUCT** object = o3_object_create_f();
    if (!object) return false;
    bool made = false;
    if (joint == kChainMeshes[0][0] || joint == kChainMeshes[1][0]) {
        made = loft_add(object, chain_rings(chain_of(joint)));
    } else {
        float centre = 0.0f, half_width = 0.0f;
        dots_width(joint, &centre, &half_width);
        vec to = vec_of(ub_joints[child].offset);
        made = section_add(object, {0, 0, 0}, to, half_width, centre, floor_in_joint_frame(joint));
    }
    if (!made) {
        dt_data_dispose(object);
        return false;
    }
    float_bounds_set(object);
    o3_object_unitize(object, 1.0);
    o3_object_bounds_calc(object);
    if (skj_joint_object_3d_set_e(skeleton, joint, object)) {
        if (skj_joint_object_3d_get_f(skeleton, joint) != object) dt_data_dispose(object);
        return false;
    }
    return true;
}

// Cuts each spine mesh into one section per joint of its chain; every chain joint must
// come out with its section.
bool chain_meshes_cut(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    for (const auto& mesh : kChainMeshes) {
        if (skc_skeleton_convert_mesh_to_contours(skeleton, mesh[0], mesh[1])) return false;
        // A cut section keeps the box of the whole mesh it came from; its own ring is
        // much smaller, and anything that culls or picks by part boxes needs the ring's.
        for (int16_t j = mesh[1]; j != mesh[0]; j = ub_joints[j].parent) {
            auto** section = reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(skj_joint_object_3d_get_f(skeleton, j));
            if (!section) return false;
            o3_object_bounds_calc(section);
        }
    }
    return true;
}

DT_DATA_DIRECTORY_TYPE_STRUCT** figure_build()
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = sk_skeleton_hndl_create_f();
    if (!skeleton) return nullptr;
    for (int16_t j = 0; j < UB_JOINT_COUNT; ++j)
        if (skj_joint_create_f(skeleton) != j) return nullptr;
    // A new link goes first among its siblings: linking from the highest id down leaves
    // siblings in ascending id order.
    for (int16_t j = UB_JOINT_COUNT - 1; j >= 1; --j)
        if (skj_joint_parent_set_e(skeleton, j, ub_joints[j].parent)) return nullptr;
    sk_skeleton_root_joint_set(skeleton, 0);
    for (int16_t j = 0; j < UB_JOINT_COUNT; ++j) {
        UN_COORD3 units {ub_joints[j].offset.x, ub_joints[j].offset.y, ub_joints[j].offset.z};
        if (skj_joint_offset_units_set_e(skeleton, j, &units)) return nullptr;
        coord3 offset {float(units.x) / UB_UNITS_PER_HEIGHT, float(units.y) / UB_UNITS_PER_HEIGHT,
                       float(units.z) / UB_UNITS_PER_HEIGHT};
        if (skj_joint_offset_set_e(skeleton, j, &offset)) return nullptr;
        if (skj_joint_axis_set_e(skeleton, j, axis_code(j))) return nullptr;
        char name[SKJ_JOINT_NAME_SIZE];
        st_str_copy_f(name, joint_name(j), sizeof name);
        skj_joint_name_set_e(skeleton, j, name);
        st_str_copy_f(name, joint_name(j), sizeof name);
        skj_joint_internal_name_set_e(skeleton, j, name);
    }
    for (const auto& pair : kTwins)
        if (skj_joint_mirror_set_e(skeleton, pair[0], pair[1])) return nullptr;
    for (int16_t j = 0; j < UB_JOINT_COUNT; ++j) {
        bool cut_later = chain_of(j) >= 0 && j != kChainMeshes[0][0] && j != kChainMeshes[1][0];
        if (joint_has_part(j) && !cut_later && !part_object_attach(skeleton, j)) return nullptr;
    }
    hms_human_skeleton_default_color_set(skeleton);
    for (const auto& range : kRanges)
        if (sjr_skeleton_joint_range_add_e(skeleton, range[0], range[1])) return nullptr;

    sk_skeleton_model_creator_set(skeleton, SK_MODEL_CREATOR_MALE);
    sk_skeleton_units_per_meter_set(skeleton, 1.0f);
    sk_skeleton_rotate_y_set(skeleton, 0.0f);
    sk_skeleton_default_location_set(skeleton, coord3 {0.0f, 0.0f, 0.0f});
    SK_SKELETON_INFO_FIELDS_TYPE_STRUCT* info = sk_skeleton_info_ptr_get_f(skeleton);
    info->unitize_scale_factor = kHeightMetres;
    info->reset_height = info->reset_width = info->reset_depth = kHeightMetres;
    info->max_height = info->max_width = info->max_depth = kMaxSize;
    st_str_copy_f(info->name, joint_name(0), sizeof info->name);

    sk_skeleton_contours_add_e(skeleton);
    if (em_error_occurred_f()) return nullptr;
    sk_skeleton_outlines_add_e(skeleton);
    if (em_error_occurred_f()) return nullptr;
    if (!chain_meshes_cut(skeleton) || em_error_occurred_f()) return nullptr;
    sk_skeleton_geom_point_count_set(skeleton);
    sk_skeleton_floating_point_objects_remove(skeleton);
    if (sk_skeleton_verify_e(skeleton) != 0 || em_error_occurred_f()) return nullptr;
    return skeleton;
}

bool program_start()
{
    if (rm_program_resource_files_open_e()) return fail("the program's texts could not be read");
    mm_memory_mgr_initialize();
    em_error_reset();
    dc_initialize();
    sk_skeleton_types_register();
    fm_file_kind_formats_register();
    sdc_skeleton_document_kind_install();
    return true;
}

void big_endian_short(std::string& out, int value)
{
    auto v = static_cast<uint16_t>(int16_t(value));
    out.push_back(char(v >> 8));
    out.push_back(char(v & 0xff));
}

// One part: the rings of the joint's section.
void body_part_append(std::string& out, int16_t joint)
{
    size_t start = out.size();
    int16_t child = joint >= 0 ? main_child(joint) : -1;
    big_endian_short(out, child >= 0 ? kBodyRings : 0);
    big_endian_short(out, child >= 0 ? joint : -1);
    if (child >= 0) {
        float centre = 0.0f, half_width = 0.0f;
        dots_width(joint, &centre, &half_width);
        vec to = vec_of(ub_joints[child].offset);
        section_frame f = frame_of({0, 0, 0}, to);
        // A spine joint's rings are its spine mesh's, taken where the mesh passes the joint.
        int chain = chain_of(joint);
        std::vector<loft_ring> rings;
        vec joint_in_mesh {0, 0, 0};
        if (chain >= 0) {
            rings = chain_rings(chain);
            for (int16_t j = joint; j != kChainMeshes[chain][0]; j = ub_joints[j].parent)
                joint_in_mesh = plus(joint_in_mesh, vec_of(ub_joints[j].offset));
        }
        for (int ring = 0; ring < kBodyRings; ++ring) {
            vec base = scaled(to, float(ring) / float(kBodyRings - 1));
            if (f.across.x != 0.0f) base.x += centre * f.across.x;
            float ring_half_width = half_width;
            if (chain >= 0) {
                loft_ring at = chain_ring_at(rings, joint_in_mesh.y + base.y);
                base = plus(at.centre, scaled(joint_in_mesh, -1.0f));
                ring_half_width = at.half_width;
            }
            big_endian_short(out, kBodyContourPoints);
            for (int k = 0; k < kBodyContourPoints; ++k) {
                float angle = float(k) * 2.0f * float(M_PI) / kBodyContourPoints;
                vec p = chain >= 0 ? ring_point(base, ring_half_width, angle)
                                   : plus(base, plus(scaled(f.across, half_width * std::cos(angle)),
                                                     scaled(f.depth, half_width * kDepthFraction * std::sin(angle))));
                p.y = std::fmax(p.y, floor_in_joint_frame(joint));
                big_endian_short(out, int(std::lround(p.x)));
                big_endian_short(out, int(std::lround(p.y)));
                big_endian_short(out, int(std::lround(p.z)));
            }
        }
    }
    out.resize(start + kBodyPartBytes, '\0');
}

// The parts container, part p holding the section of the joint whose table part is p.
std::string body_container_make()
{
    std::string bytes;
    for (int part = 0; part < kBodyParts; ++part) {
        int16_t joint = -1;
        for (int16_t j = 0; j < UB_JOINT_COUNT; ++j)
            if (ub_joints[j].part == part) joint = j;
        body_part_append(bytes, joint);
    }
    return bytes;
}

bool body_resource_write(const std::string& folder)
{
    static const char digits[] = "0123456789abcdef";
    std::string bytes = body_container_make();
    std::string hex;
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    ::mkdir(folder.c_str(), 0755);
    std::string path = folder + "/generated_body.json";
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) return false;
    std::fprintf(file,
                 "{\n \"_about\": \"Generated at build time from the unit body's tables: the parts container "
                 "of the built-in body.\",\n \"BODY\": [\n  {\"id\": 1000, \"name\": \"Contour Body\", "
                 "\"hex\": \"%s\"}\n ]\n}\n",
                 hex.c_str());
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tv_figuregen <output folder>\n");
        return 2;
    }
    if (!program_start()) return 1;
    char folder_name[256], file_name[256];
    hms_figures_folder_name_get(folder_name);
    st_string_get_f(file_name, RSC_TEXT_REFERENCE_FIGURE_FILE);
    char extension[256] = "";
    ffr_file_format_extension_default_get_f(SDC_FIGURE_FILE_FORMAT, extension);
    char full_name[256];
    fme_file_extension_add(full_name, sizeof full_name, file_name, extension);

    std::string folder = std::string(argv[1]) + "/" + folder_name;
    ::mkdir(argv[1], 0755);
    ::mkdir(folder.c_str(), 0755);
    std::string path = folder + "/" + full_name;
    FM_FILE_IDENTIFIER_TYPE file {};
    if (!fm_file_identifier_from_path_f(&file, path.c_str())) return fail("the figures folder cannot be named") ? 0 : 1;

    DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton = figure_build();
    if (!skeleton) return fail("the figure could not be built") ? 0 : 1;
    if (sdc_skeleton_file_save_e(skeleton, &file)) return fail("the figure could not be saved") ? 0 : 1;
    dt_data_dispose(skeleton);
    if (!body_resource_write(std::string(argv[1]) + "/resources")) return fail("the body resource could not be written") ? 0 : 1;
    return 0;
}
