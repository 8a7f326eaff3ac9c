// The submitters: skeleton, skin meshes, figure, stage and whole frames.
#include "sub_submitters.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "dn_dance.h"
#include "dn_dance_types.h"
#include "dr_dancer.h"
#include "drf_dancer_frame.h"
#include "ds_dance_selection.h"
#include "dt_data_ordered.h"
#include "em_error_mgr.h"
#include "gmt_geometry.h"
#include "ifs_indexed_face_set.h"
#include "jat_joint_attributes.h"
#include "jts_joint_selection.h"
#include "ky_key_frame.h"
#include "map_mapped_array.h"
#include "mm_memory_mgr.h"
#include "mx_matrix.h"
#include "qt_quaternion.h"
#include "rst_render_settings.h"
#include "sjv_joints_values.h"
#include "sk_skeleton.h"
#include "skd_skeleton_draw.h"
#include "skg_skeleton_geometry.h"
#include "skj_joint_data.h"
#include "skq_skeleton_quick_draw.h"
#include "uq_quaternion.h"
#include "vw_redraw_interrupt.h"
#include "wt_wait.h"

namespace {

// The value of rendering_stop_f that makes asb_animation_submit_class::submit_f send the whole
// frame again; a different status ends its loop.
constexpr int32_t kAnotherPass = 2;
// Half the side of the square that marks a location key on a dancer's path, in the units of the
// dancer's location: 0.02 to either side gives a square 0.04 wide.
constexpr float kPathHalfSide = 0.02f;

// Polled before each joint, skin layer, skin material and dancer, so that a long frame can be
// given up early. Whoever sees true returns false and still has to close its groups and locks.
bool interrupted() { return vw_view_window_interupt_redraw() != 0; }

// unitize scale factor x height / default height. A skeleton without a default height
// is drawn at its unitized size rather than divided by nothing.
float figure_scale(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton, float height)
{
    const float unitize = sk_skeleton_unitize_scale_factor_get_f(skeleton);
    const float d = sk_skeleton_default_height_get_f(skeleton);
    // Written as a negated comparison so that a NaN default height takes this exit as well as zero
    // and negative ones. Otherwise, with a unitize factor of 0.5, a height of 1.8 and a default
    // height of 1.5, the scale is 0.5 * 1.8 / 1.5 = 0.6.
    if (!(d > 0.0f)) return unitize;
    return unitize * height / d;
}

// Callers hold angles in degrees while qt_rotatey is given radians: 90 degrees arrives there as
// about 1.5708.
quaternion rotation_y_degrees(double degrees)
{
    quaternion q;
    qt_rotatey(&q, float(degrees * SUB_DEGREES_TO_RADIANS));
    return q;
}

// Maps 16-bit channels to 0..1, so 65535 becomes 1.0 and 13107 becomes 0.2. The colour's matte is
// not read here; a caller that wants it works out the alpha itself.
colour4f colour_of(const gm_color_type& c, float alpha)
{
    return {c.red / 65535.0f, c.green / 65535.0f, c.blue / 65535.0f, alpha};
}

// The group's 'JATA' group for the joint, null without attributes.
DT_DATA_DIRECTORY_TYPE_STRUCT** group_of(DT_DATA_DIRECTORY_TYPE_STRUCT** attributes, int32_t joint)
{
    return attributes ? jat_attrib_group_get_f(attributes, joint) : nullptr;
}

// A borrowed look at the quick-draw cache. It has no destructor that unlocks, so whoever gets one
// with a record must call dt_data_unlock on that record on every way out, and must not keep entry
// pointers after that.
struct skq_view {
    DT_DATA_HEADER_TYPE_STRUCT** record = nullptr;
    int32_t count = 0;
    // The entries are the record's elements, in drawing order.
    SKQ_JOINT_INFO_TYPE_STRUCT* entry(int32_t i) const
    {
        return reinterpret_cast<SKQ_JOINT_INFO_TYPE_STRUCT*>(dt_data_element_index_ptr_get_f(record, i));
    }
};

// Locks the quick-draw cache; its entries hold still while it is locked.
skq_view quick_lock(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
{
    skq_view v;
    v.record = skq_skeleton_quick_draw_hndl_get_or_create_f(skeleton);
    // A null record means that nothing was locked: the caller must leave without unlocking.
    if (!v.record) return v;
    v.count = skq_skeleton_quick_draw_count_get_f(skeleton);
    dt_data_lock(v.record);
    return v;
}

} // namespace

// Packs both ids into the one number the renderer carries while a joint is drawn. The joint id
// must lie between 0 and SUB_PICK_FIGURE_FACTOR - 1, or it spills into the figure part and
// decoding gives another pair.
int32_t figure_selection_encode(int32_t figure_id, int32_t joint_id)
{
    return figure_id * SUB_PICK_FIGURE_FACTOR + joint_id;
}

// Undoes figure_selection_encode: for figure 3 and joint 7 the number is 3 factors plus 7, so the
// division gives 3 and the remainder 7. Either output may be null when the caller wants just the
// other one.
void figure_selection_decode(int32_t pick_id, int32_t* figure_id, int32_t* joint_id)
{
    if (figure_id) *figure_id = pick_id / SUB_PICK_FIGURE_FACTOR;
    if (joint_id) *joint_id = pick_id % SUB_PICK_FIGURE_FACTOR;
}

// ============================================================ skin meshes

sgsb_skeleton_geometry_submit_class::sgsb_skeleton_geometry_submit_class(llri_low_level_renderer_intf* renderer,
                                                                         DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
    : sub_submitter_class(renderer), skeleton_(skeleton)
{
}

// Frees what submit_f would normally have freed itself; there both pointers are set to null after
// disposal, so nothing is freed twice. The meshes are disposed through the skeleton, which
// therefore has to outlive this object. The pose is borrowed and stays with its owner.
sgsb_skeleton_geometry_submit_class::~sgsb_skeleton_geometry_submit_class()
{
    if (deformed_meshes_) skg_indexed_face_set_array_dispose(skeleton_, deformed_meshes_);
    if (joint_transforms_) mm_pointer_dispose(reinterpret_cast<char*>(joint_transforms_));
}

// Draws the skin in one renderer group: position, turn and scale first, then the meshes deformed
// by the joint transforms. False means that nothing was sent to the renderer. True does not
// promise a visible skin, since the transforms or the meshes may not have been had; mesh_drawn_f
// tells which meshes really produced faces.
bool sgsb_skeleton_geometry_submit_class::submit_f()
{
    if (!renderer_ || !skeleton_ || skg_skeleton_geometry_count_get_f(skeleton_) <= 0) return false;
    if (sk_skeleton_units_per_meter_get_f(skeleton_) == 0.0f) return false;
    // One flag per mesh, cleared for each submission and set in geometry_submit_with_material_f.
    meshes_drawn_.assign(size_t(skg_skeleton_geometry_count_get_f(skeleton_)), 0);
    renderer_->group_begin_f();
    uq_quaternion* orientations = nullptr;
    if (joint_values_) {
        // The orientations point into the pose record, so the lock is held until the group has
        // been closed.
        sjv_joints_values_lock(joint_values_);
        orientations = sjv_joints_values_orientation_ptr_get_f(joint_values_);
    }
    coord3 p = position_;
    // Shifts the figure by its floor height in this pose: with a position of 0 and a floor height
    // of 0.1, the group is placed at -0.1. The skeleton pass does the same sum, which keeps skin
    // and joints together.
    if (pin_to_floor_) p.y -= skd_skeleton_floor_y_meters_get_f(skeleton_, orientations, height_);
    renderer_->translate_f(&p);
    // The skin is turned by the dancer only: the model's own y rotation is for its joints.
    quaternion q = rotation_y_degrees(turn_angle_);
    renderer_->quaternion_transform_f(&q);
    const float h = figure_scale(skeleton_, height_);
    // The skin's points stay in model units (the joint transforms multiply the unitized
    // offsets back by the unitize factor), where part objects were divided by it: only the
    // dancer's height scales the skin, so that it stays the size of its skeleton.
    const float unitize = sk_skeleton_unitize_scale_factor_get_f(skeleton_);
    // With a unitize factor of 0.5 and h = 0.6, k is 1.2, which is the height over the default
    // height (1.8 / 1.5). A zero, negative or non-finite factor cannot be divided out, so h is
    // used as it is.
    const float k = unitize > 0.0f && std::isfinite(unitize) ? h / unitize : h;
    coord3 s{k, k, k};
    renderer_->scale_f(&s);
    // The transforms take h, not k, because they carry the unitize factor themselves. Both results
    // are kept in members so that the destructor can free them if this method is left early.
    joint_transforms_ = skg_skeleton_geometry_joint_transforms_create_f(skeleton_, joint_values_, h);
    if (joint_transforms_) {
        deformed_meshes_ = skg_skeleton_geometry_list_transform_indexed_face_sets_get_f(skeleton_, joint_transforms_,
                                                                                        layer_attributes_, 1, 1, h);
        if (deformed_meshes_) {
            geometry_list_submit_f();
            skg_indexed_face_set_array_dispose(skeleton_, deformed_meshes_);
            deformed_meshes_ = nullptr;
        }
        mm_pointer_dispose(reinterpret_cast<char*>(joint_transforms_));
        joint_transforms_ = nullptr;
    }
    renderer_->group_end_f();
    if (joint_values_) sjv_joints_values_unlock(joint_values_);
    return true;
}

// An error on the error stack is what ends this loop early. The result of geometry_submit_f is not
// looked at; after an interruption the next mesh polls again for itself.
bool sgsb_skeleton_geometry_submit_class::geometry_list_submit_f()
{
    const int32_t count = skg_skeleton_geometry_count_get_f(skeleton_);
    for (int32_t i = 0; i < count; ++i) {
        geometry_submit_f(i);
        if (em_error_occurred_f()) return false;
    }
    return true;
}

// Meaningful after submit_f. Before it the flag list is empty, so every index answers false, as do
// negative indices and those past the end.
bool sgsb_skeleton_geometry_submit_class::mesh_drawn_f(int32_t mesh_index) const
{
    return mesh_index >= 0 && size_t(mesh_index) < meshes_drawn_.size() && meshes_drawn_[size_t(mesh_index)];
}

DT_DATA_DIRECTORY_TYPE_STRUCT** sgsb_skeleton_geometry_submit_class::layer_directory_get_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh)
{
    return mesh ? gmt_geometry_layer_directory_get_f(mesh) : nullptr;
}

// Goes down from the mesh to its layers, and layer_submit_f from there to the materials. A mesh
// without a layer directory has nothing to draw and counts as success; false stands for an
// interruption or an error.
bool sgsb_skeleton_geometry_submit_class::geometry_submit_f(int32_t mesh_index)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh = skg_skeleton_geometry_get_by_index_f(skeleton_, mesh_index);
    DT_DATA_DIRECTORY_TYPE_STRUCT** layers = layer_directory_get_f(mesh);
    if (!layers) return true;
    const int32_t count = (*layers)->element_count;
    for (int32_t n = 0; n < count; ++n) {
        if (interrupted()) return false;
        DT_DATA_DIRECTORY_TYPE_STRUCT** layer = gmt_layer_directory_layer_get_f(layers, n);
        if (layer) layer_submit_f(mesh_index, layer);
        if (em_error_occurred_f()) return false;
    }
    return true;
}

// Splits the layer by material because the renderer's colours are set once for a whole face set. A
// layer without a material directory draws nothing and still returns true.
bool sgsb_skeleton_geometry_submit_class::layer_submit_f(int32_t mesh_index, DT_DATA_DIRECTORY_TYPE_STRUCT** layer)
{
    DT_DATA_DIRECTORY_TYPE_STRUCT** map = gmt_layer_material_directory_get_f(layer);
    if (!map) return true;
    const int32_t materials = map_mapped_array_data_count_get_f(map);
    for (int32_t m = 0; m < materials; ++m) {
        if (interrupted()) return false;
        geometry_submit_with_material_f(mesh_index, m, layer);
        if (em_error_occurred_f()) return false;
    }
    return true;
}

// Draws the faces of one layer that use one material, taking the deformed mesh of the same index
// as the source. It relies on submit_f having filled deformed_meshes_; without a mesh there it
// returns true and draws nothing.
bool sgsb_skeleton_geometry_submit_class::geometry_submit_with_material_f(int32_t mesh_index, int32_t material,
                                                                          DT_DATA_DIRECTORY_TYPE_STRUCT** layer)
{
    ifs_indexed_face_set_class* source = deformed_meshes_ ? deformed_meshes_[mesh_index] : nullptr;
    if (!source) return true;
    if (!renderer_) return false;
    DT_DATA_DIRECTORY_TYPE_STRUCT** map = gmt_layer_material_directory_get_f(layer);
    if (!map || map_mapped_array_index_count_get_f(map) <= 0) return false;
    // From here on the index stays locked until the unlock at the end, so a return added in
    // between must unlock it first.
    if (!map_mapped_array_index_lock_f(map)) return false;
    colour4f diffuse = gen_default_diffuse_color;
    colour4f specular = gen_default_specular_color;
    DT_DATA_DIRECTORY_TYPE_STRUCT** group = nullptr;
    if (DT_DATA_HEADER_TYPE_STRUCT** data = map_mapped_array_data_array_get_f(map)) {
        group = jat_attrib_group_get_f(data, material);
        if (group) {
            jom_joint_material_colors_get_f(group, &diffuse, nullptr, nullptr, nullptr);
            if (jom_joint_material_hndl m = jom_joint_material_get_f(group)) {
                // The alpha comes from the material's transparency field and replaces whatever the
                // colour lookup left there. The single shininess number is spread over red, green
                // and blue of the specular colour, whose alpha keeps its default.
                diffuse.a = (*m)->transparency;
                specular.r = specular.g = specular.b = (*m)->shininess;
            }
        }
        renderer_->color_specular_set(specular);
        renderer_->color_diffuse_set(diffuse);
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** mesh_record = skg_skeleton_geometry_get_by_index_f(skeleton_, mesh_index);
    // This face set is made for the one material and belongs to this method, which disposes it
    // right after the submission. The deformed source mesh stays in the array for the next
    // material.
    ifs_indexed_face_set_class* mesh =
        ifs_indexed_face_set_create_for_material_f(mesh_record, layer, material, source, 1.0f, 1, 1);
    em_log_printf(" material__indexed_face %ld ", long(reinterpret_cast<intptr_t>(mesh) & 0x7fffffff));
    if (mesh) {
        em_log_printf(" num_faces_get_f  %ld num_vertices_get_f  %ld ", long(mesh->num_faces_get_f()),
                      long(mesh->num_vertices_get_f()));
        renderer_->indexed_face_set_submit_f(mesh, reinterpret_cast<O3_OBJECT_3D_TYPE_STRUCT**>(layer), group);
        // Only a mesh that yielded at least one face counts as drawn. Otherwise the skeleton pass
        // would leave out the part objects of joints that no skin covers.
        if (mesh->num_faces_get_f() > 0 && size_t(mesh_index) < meshes_drawn_.size())
            meshes_drawn_[size_t(mesh_index)] = 1;
        obc_object_dispose(mesh);
    }
    map_mapped_array_index_unlock_f(map);
    return true;
}

// ============================================================ one skeleton

sksb_skeleton_submit_class::sksb_skeleton_submit_class(llri_low_level_renderer_intf* renderer,
                                                       DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton)
    : sub_submitter_class(renderer), skeleton_(skeleton)
{
}

// Unlike the skin submitter, this class owns its pose.
sksb_skeleton_submit_class::~sksb_skeleton_submit_class()
{
    if (joint_values_) sjv_joints_values_dispose(joint_values_);
}

// Takes over the pose and disposes the one held before. Setting the same pose again is harmless
// because of the comparison; without it the record would be disposed and then kept.
void sksb_skeleton_submit_class::joint_values_set(SJV_JOINTS_VALUES_TYPE_STRUCT** pose)
{
    if (joint_values_ && joint_values_ != pose) sjv_joints_values_dispose(joint_values_);
    joint_values_ = pose;
}

float sksb_skeleton_submit_class::figure_scale_get_f() const { return figure_scale(skeleton_, height_); }

// Draws the skin first, then walks the joints and leaves out the part objects that the skin
// replaces. The quick-draw record and the attributes stay locked for the whole walk, and the pose
// from just before its orientations are read.
bool sksb_skeleton_submit_class::submit_f()
{
    if (!renderer_ || !skeleton_) return false;
    std::vector<unsigned char> skin_joints;
    // The skin is left out of a pick pass because it is submitted without an id, whereas each
    // joint below is drawn under its own.
    if (!pick_pass_ && skg_skeleton_geometry_count_get_f(skeleton_) > 0) {
        sgsb_skeleton_geometry_submit_class skin(renderer_, skeleton_);
        skin.joint_values_set(joint_values_);
        skin.position_set(&position_);
        skin.turn_angle_set(turn_angle_);
        skin.pin_to_floor_set(pin_to_floor_);
        skin.height_set(height_);
        if (skin.submit_f()) {
            // A negative joint count is taken as 0, since the conversion to size_t would make it
            // huge. If the skin was not submitted the list stays empty, and no part object is left
            // out.
            skin_joints.assign(size_t(std::max<int16_t>(skj_joint_count_get_f(skeleton_), 0)), 0);
            const int32_t meshes = skg_skeleton_geometry_count_get_f(skeleton_);
            // Gathers the joints covered by the meshes that really drew faces; several meshes mark
            // into the same list.
            for (int32_t j = 0; j < meshes; ++j)
                if (skin.mesh_drawn_f(j))
                    skg_skeleton_geometry_cut_joints_mark_f(skeleton_, j, skin_joints.data(),
                                                            int32_t(skin_joints.size()));
        }
    }
    // Points into the local vector above, so it is valid during this call only.
    skin_joints_ = skin_joints.empty() ? nullptr : skin_joints.data();
    skin_joint_count_ = int32_t(skin_joints.size());
    // Clears the borrowed pointer on every return. The guard is declared after the vector and is
    // therefore destroyed before it, so the member never points at freed memory.
    struct skin_joints_end {
        sksb_skeleton_submit_class* self;
        ~skin_joints_end()
        {
            self->skin_joints_ = nullptr;
            self->skin_joint_count_ = 0;
        }
    } end_of_pass{this};
    skq_view q = quick_lock(skeleton_);
    if (!q.record) return false;
    if (attributes_) dt_data_lock(attributes_);
    const float u = sk_skeleton_units_per_meter_get_f(skeleton_);
    // Tested before the division below and before the group is opened, so only the two locks have
    // to be undone here.
    if (u == 0.0f) {
        dt_data_unlock(q.record);
        if (attributes_) dt_data_unlock(attributes_);
        return false;
    }
    const float object_scale = SUB_UNIT_SCALE / u;
    renderer_->group_begin_f();
    uq_quaternion* orientations = nullptr;
    if (joint_values_) {
        sjv_joints_values_lock(joint_values_);
        orientations = sjv_joints_values_orientation_ptr_get_f(joint_values_);
    }
    coord3 p = position_;
    if (pin_to_floor_) p.y -= skd_skeleton_floor_y_meters_get_f(skeleton_, orientations, height_);
    renderer_->translate_f(&p);
    quaternion turn = rotation_y_degrees(turn_angle_);
    // Joins the dancer's turn with the model's own rotation. Both are about the y axis, so their
    // angles add up: a turn of 30 degrees and a model rotation of 90 give 120.
    if (sk_skeleton_model_creator_get_f(skeleton_) != SUB_MODEL_CREATOR_UNTURNED) {
        quaternion model = rotation_y_degrees(sk_skeleton_rotate_y_get_f(skeleton_));
        quaternion both;
        qt_multiply(&both, &turn, &model);
        turn = both;
    }
    renderer_->quaternion_transform_f(&turn);
    const float h = figure_scale_get_f();
    coord3 s{h, h, h};
    renderer_->scale_f(&s);
    const int16_t root = sk_skeleton_root_joint_get_f(skeleton_);
    // The cache is the joint tree laid out flat: push opens a renderer group before a joint, and
    // pop_count closes groups after it. Transforms add up along the open groups, so a child is
    // placed relative to its parent.
    for (int32_t i = 0; i < q.count; ++i) {
        SKQ_JOINT_INFO_TYPE_STRUCT* entry = q.entry(i);
        if (entry->push) renderer_->group_begin_f();
        // The root gets no offset; the position set above already places it.
        if (entry->id != root) {
            // Offsets are fixed-point numbers with 16384 for 1.0, so a stored 8192 is a shift of
            // 0.5.
            coord3 offset{entry->unit_offset.x / 16384.0f, entry->unit_offset.y / 16384.0f,
                          entry->unit_offset.z / 16384.0f};
            renderer_->translate_f(&offset);
        }
        if (orientations) {
            quaternion pose;
            // Orientations are indexed by joint id, not by the place i in the drawing order.
            uq_convert_unit_to_float(&pose, &orientations[entry->id]);
            renderer_->quaternion_transform_f(&pose);
        }
        renderer_->id_set(figure_selection_encode(figure_id_, entry->id));
        // The result is not used, and the loop must go on even if the joint is hidden or the
        // redraw is interrupted: the groups still have to be closed.
        joint_submit_f(entry, orientations, object_scale);
        renderer_->id_clear();
        // One joint can end several branches: with a pop_count of 2 it closes two groups, opened
        // by itself or by earlier joints. Pushes and pops must balance over the whole list, or the
        // group end after the loop closes the wrong one.
        for (int16_t k = 0; k < entry->pop_count; ++k) renderer_->group_end_f();
    }
    renderer_->group_end_f();
    dt_data_unlock(q.record);
    if (attributes_) dt_data_unlock(attributes_);
    if (joint_values_) sjv_joints_values_unlock(joint_values_);
    return true;
}

// Draws one joint's part object under the transforms the caller has set up. True also covers
// joints with nothing to draw, such as hidden ones or those without an object. False means an
// interruption, no renderer, or a renderer call that returned 1.
bool sksb_skeleton_submit_class::joint_submit_f(SKQ_JOINT_INFO_TYPE_STRUCT* entry, uq_quaternion* pose, float scale)
{
    if (!renderer_) return false;
    if (interrupted()) return false;
    const int16_t joint = entry->id;
    // Only the drawing is skipped. The caller has applied the joint's offset and pose already, so
    // the joints below it keep their places.
    if (joints_display_ && !jts_joint_selection_get_f(joints_display_, joint)) return true;
    colour4f diffuse = gen_default_diffuse_color;
    colour4f specular = gen_default_specular_color;
    if (color_table_) {
        gm_color_type c{};
        if (skj_joint_color_table_entry_get(skeleton_, joint, color_table_, &c)) diffuse = colour_of(c, 1.0f);
    }
    O3_OBJECT_3D_TYPE_STRUCT** object = skj_joint_object_3d_get_f(skeleton_, joint);
    if (!object) return true;
    DT_DATA_DIRECTORY_TYPE_STRUCT** group = group_of(attributes_, joint);
    if (group) {
        // Overrides the alpha of the default or table colour but keeps its red, green and blue.
        if (jom_joint_material_hndl m = jom_joint_material_get_f(group)) {
            diffuse.a = (*m)->transparency;
            specular.r = specular.g = specular.b = (*m)->shininess;
        }
    }
    bool result = true;
    // Comes before the skin test so that a selected joint still gets its box when the skin hides
    // its part object. Hidden joints and joints without an object have returned by now and do not
    // use up the selection.
    if (selection_ && jts_joint_selection_get_f(selection_, joint)) {
        if (renderer_->bounding_box_submit_f(object, group, scale) == 1) result = false;
        // One bounding box per skeleton pass, on the first selected joint drawn.
        selection_ = nullptr;
    }
    if (skin_joints_ && joint >= 0 && joint < skin_joint_count_ && skin_joints_[joint]) return result;
    renderer_->color_specular_set(specular);
    renderer_->color_diffuse_set(diffuse);
    // Three cases. With no base joint (-1), or without a pose, the object is drawn rigidly. A
    // joint that is its own base draws the deformed object. A joint with another base draws
    // nothing here: if joints 5 and 6 both have base 5, only joint 5 submits.
    if (entry->surfaces_base_joint_id == -1 || !pose) {
        if (renderer_->object_3d_submit_f(object, group, scale) == 1) result = false;
    } else if (entry->surfaces_base_joint_id == joint) {
        deformed_object_submit_f(object, entry, pose, group, scale);
    }
    return result;
}

// Draws a single joint by itself, with the figure's scale and the model's rotation but without
// position, turn, offset or pose. The stage uses it for its background and floor joints. A joint
// id that is not in the cache draws nothing and returns true.
bool sksb_skeleton_submit_class::joint_submit_f(int16_t joint)
{
    if (!renderer_ || !skeleton_) return false;
    if (interrupted()) return false;
    skq_view q = quick_lock(skeleton_);
    if (!q.record) return false;
    if (attributes_) dt_data_lock(attributes_);
    renderer_->group_begin_f();
    if (sk_skeleton_model_creator_get_f(skeleton_) != SUB_MODEL_CREATOR_UNTURNED) {
        quaternion model = rotation_y_degrees(sk_skeleton_rotate_y_get_f(skeleton_));
        renderer_->quaternion_transform_f(&model);
    }
    const float h = figure_scale_get_f();
    coord3 s{h, h, h};
    renderer_->scale_f(&s);
    bool result = true;
    for (int32_t i = 0; i < q.count; ++i) {
        SKQ_JOINT_INFO_TYPE_STRUCT* entry = q.entry(i);
        if (entry->id != joint) continue;
        const float u = sk_skeleton_units_per_meter_get_f(skeleton_);
        // The null pose selects the rigid branch of the other joint_submit_f. A failure is only
        // noted here, so that the group end and the unlocks below still run.
        result = u == 0.0f ? false : joint_submit_f(entry, nullptr, SUB_UNIT_SCALE / u);
        break;
    }
    renderer_->group_end_f();
    dt_data_unlock(q.record);
    if (attributes_) dt_data_unlock(attributes_);
    return result;
}

// Bends a part object that spans several joints. The mesh and its deform lists come from caches
// and are not disposed here; only the vertex positions and normals are worked out anew.
bool sksb_skeleton_submit_class::deformed_object_submit_f(O3_OBJECT_3D_TYPE_STRUCT** object,
                                                          SKQ_JOINT_INFO_TYPE_STRUCT* entry, uq_quaternion* pose,
                                                          DT_DATA_DIRECTORY_TYPE_STRUCT** group, float scale)
{
    ifs_indexed_face_set_class* mesh = ifs_object_indexed_face_cache_get_f(object, group, scale);
    if (!mesh) return false;
    DT_DATA_DIRECTORY_TYPE_STRUCT** lists =
        sksb_object_deform_directory_cache_get_f(skeleton_, object, entry, group, scale, mesh);
    if (!lists) return false;
    if (pose) {
        // The untouched vertices are the input and the mesh's current ones the output, so each
        // pose starts from the original shape and bends do not pile up from frame to frame.
        coord3* virgin = mesh->vertices_virgin_get_f();
        if (!virgin) return false;
        mx_push();
        // The stack height is noted after the push and put back before the pop, so the pop removes
        // exactly our own matrix, whatever height the deformation leaves.
        const int16_t top = mx_top_of_stack_get_f();
        mx_identity();
        SKQ_JOINT_INFO_TYPE_STRUCT* cursor = entry;
        coord3* out = mesh->vertices_get_f();
        // The cursor and output pointers are handed over by address, hence the local copies. The
        // scale factor must be the one used when the lists were set up in
        // sksb_object_deform_directory_cache_get_f.
        odf_object_deform_range_deform_float_f(lists, virgin, &cursor, &out, pose, scale * 16384.0f);
        mx_top_of_stack_set(top);
        mx_pop();
    }
    // The vertices have moved, so the old normals no longer fit and lighting would be wrong
    // without this.
    mesh->normals_calc_f();
    if (!renderer_) return false;
    renderer_->indexed_face_set_submit_f(mesh, object, group);
    return true;
}

// Finds or builds the deform lists for a part object. The holder keeps the lists that are
// returned, so the caller must not dispose them; null means they could not be had.
DT_DATA_DIRECTORY_TYPE_STRUCT** sksb_object_deform_directory_cache_get_f(DT_DATA_DIRECTORY_TYPE_STRUCT** skeleton,
                                                                         O3_OBJECT_3D_TYPE_STRUCT** object,
                                                                         SKQ_JOINT_INFO_TYPE_STRUCT* entry,
                                                                         DT_DATA_DIRECTORY_TYPE_STRUCT** group,
                                                                         float scale,
                                                                         ifs_indexed_face_set_class* mesh)
{
    if (!object || !entry || !mesh) return nullptr;
    // Keyed like the mesh cache: by the part object's serial, never its address, so that
    // a new object cannot inherit a disposed one's lists.
    const int32_t key = ifs_part_object_key_get_f(object);
    if (!key) return nullptr;
    jot_joint_texture_hndl texture = group ? jot_joint_texture_get_f(group) : nullptr;
    // Lists for a textured joint are stored in its texture, others in the part object itself.
    DT_DATA_DIRECTORY_TYPE_STRUCT** holder = texture ? reinterpret_cast<DT_DATA_DIRECTORY_TYPE_STRUCT**>(texture)
                                                     : object;
    const int32_t stamp = texture ? (*texture)->changed_stamp : 0;
    if (DT_DATA_HEADER_TYPE_STRUCT** found = dt_data_element_hndl_find_f(holder, ODF_DATA_KIND_DIRECTORY_FLOAT, key)) {
        // The stamp ties the lists to one state of the texture: if they were stored with 3 and the
        // texture now says 4, they are deleted and built again. Without a texture the stamp is 0
        // on both sides and always matches.
        if ((*found)->stamp == stamp) return found;
        dt_data_element_data_hndl_delete(holder, found);
    }
    DT_DATA_DIRECTORY_TYPE_STRUCT** lists = odf_draw_transform_setup_float_f(
        skeleton, entry, mesh->vertices_get_f(), mesh->num_vertices_get_f(), scale * 16384.0f);
    if (!lists) return nullptr;
    dt_data_memory_only_set(lists, 1);
    // The id is what the search above looks for, so it has to be set before the lists go into the
    // holder.
    dt_data_id_set(lists, key);
    (*lists)->stamp = stamp;
    // Until the insertion succeeds the lists belong to this function, which is why a failure
    // disposes them.
    if (!dt_data_element_hndl_insert_e(holder, lists, -1)) {
        dt_data_dispose(lists);
        return nullptr;
    }
    return lists;
}

// ============================================================ a dancer

fsb_figure_submit_class::fsb_figure_submit_class(llri_low_level_renderer_intf* renderer,
                                                 DT_DATA_HEADER_TYPE_STRUCT** dancer)
    : sksb_skeleton_submit_class(renderer, dancer ? dr_dancer_skeleton_get_f(dancer) : nullptr), dancer_(dancer)
{
    // Without a dancer the base class got a null skeleton too, so submit_f will draw no joints and
    // return false.
    if (!dancer) return;
    height_ = dr_dancer_height_get_f(dancer);
    pin_to_floor_ = dr_dancer_pin_to_floor_get_f(dancer) ? 1 : 0;
    attributes_ = dr_dancer_joints_attributes_hndl_get_f(dancer);
    figure_id_ = dr_dancer_id_get_f(dancer);
    color_table_ = dr_dancer_joints_color_table_get_f(dancer);
}

// Loads pose, position and turn for a frame; it has to run before submit_f for the dancer to
// appear as danced at that time. A pose already held is handed over for refilling, otherwise the
// new one becomes this object's own.
void fsb_figure_submit_class::current_frame_change_e(double frame)
{
    if (!dancer_) return;
    if (joint_values_) drf_dance_frame_joints_values_retrieve_f(dancer_, frame, joint_values_);
    else joint_values_set(drf_dance_frame_joints_values_get_f(dancer_, frame));
    float x = 0.0f, z = 0.0f, y = 0.0f, turn = 0.0f;
    drf_dancer_frame_location_get(dancer_, float(frame), &x, &z);
    drf_dancer_frame_altitude_get(dancer_, float(frame), &y);
    drf_dancer_frame_turn_get(dancer_, float(frame), &turn);
    position_ = {x, y, z};
    turn_angle_ = turn;
    current_frame_ = frame;
}

// Draws the dancer's path as a small square at each location key with lines between neighbours, so
// two keys give two squares and one line. With paths switched off it returns true at once.
bool fsb_figure_submit_class::figure_path_submit_f()
{
    if (show_paths_ == 0) return true;
    if (!dancer_) return false;
    DT_DATA_HEADER_TYPE_STRUCT** keys = dt_data_field_hndl_get_f(dancer_, KY_DATA_KIND_LOCATIONS);
    if (!keys) return false;
    dt_data_lock(keys);
    if (!renderer_) {
        dt_data_unlock(keys);
        return false;
    }
    gm_color_type c{};
    dr_dancer_color_get(dancer_, &c);
    colour4f colour = colour_of(c, 0.0f);
    renderer_->color_specular_set(colour);
    bool first = true;
    coord3 previous{};
    // A negative index ends the loop, so a record without a matching key draws nothing.
    for (int32_t i = dt_data_element_index_equal_or_greater_get_f(keys, 0); i >= 0;
         i = ky_key_frame_next_get_f(keys, i)) {
        const auto* key = reinterpret_cast<const KY_KEY_FRAME_LOCATION_TYPE*>(dt_data_element_index_ptr_get_f(keys, i));
        const int32_t frame = key->header.id;
        const float x = key->x, z = key->z;
        // The height comes from its own channel, sampled at the frame of the location key, because
        // just x and z are taken from the key.
        const float y = drf_dancer_frame_value_get_f(dancer_, float(frame), DRF_CHANNEL_HEIGHT);
        const coord3 here{x, y, z};
        // Four corners, with the first repeated to close the outline. For x = 1 and z = 2 they run
        // from (1.02, 2.02) over (0.98, 2.02) and (0.98, 1.98) to (1.02, 1.98).
        coord3 square[5] = {{x + kPathHalfSide, y, z + kPathHalfSide},
                            {x - kPathHalfSide, y, z + kPathHalfSide},
                            {x - kPathHalfSide, y, z - kPathHalfSide},
                            {x + kPathHalfSide, y, z - kPathHalfSide},
                            {x + kPathHalfSide, y, z + kPathHalfSide}};
        renderer_->polygon_submit_f(gob_polygon_type{5, square});
        if (!first) renderer_->line_submit_f(previous, here);
        previous = here;
        first = false;
    }
    dt_data_unlock(keys);
    return true;
}

// The path goes first, outside the figure's own group, because its points are stage positions and
// must not be moved, turned or scaled with the dancer. Its result does not affect the figure. The
// colour table is fetched again for each submission.
bool fsb_figure_submit_class::submit_f()
{
    figure_path_submit_f();
    if (dancer_) color_table_ = dr_dancer_joints_color_table_get_f(dancer_);
    return sksb_skeleton_submit_class::submit_f();
}

// ============================================================ the stage

ssb_stage_submit_class::ssb_stage_submit_class(llri_low_level_renderer_intf* renderer,
                                               DT_DATA_HEADER_TYPE_STRUCT** stage_floor,
                                               DT_DATA_HEADER_TYPE_STRUCT** floor_figure,
                                               DT_DATA_DIRECTORY_TYPE_STRUCT** render_settings)
    : fsb_figure_submit_class(renderer, floor_figure), render_settings_(render_settings), stage_floor_(stage_floor)
{
}

namespace {

// Both settings records present: the props' and attributes' flags; else null.
struct stage_flags {
    // Tells whether the flags below were read from the settings. Otherwise they stay true, so a
    // stage without settings is drawn in full.
    bool present = false;
    bool stage = true;
    bool background = true;
    bool textures = true;
};

stage_flags flags_of(DT_DATA_DIRECTORY_TYPE_STRUCT** settings)
{
    stage_flags f;
    DT_DATA_HEADER_TYPE_STRUCT** props = rst_render_props_get_f(settings);
    DT_DATA_HEADER_TYPE_STRUCT** attributes = rst_render_attributes_get_f(settings);
    if (!props || !attributes) return f;
    f.present = true;
    f.stage = reinterpret_cast<RST_RENDER_PROPS_TYPE*>(*props)->stage != 0;
    f.background = reinterpret_cast<RST_RENDER_PROPS_TYPE*>(*props)->background != 0;
    f.textures = reinterpret_cast<RST_RENDER_ATTRIBUTES_TYPE*>(*attributes)->textures != 0;
    return f;
}

} // namespace

// Sets the background colour, whatever the settings say, then draws the background joint if it is
// allowed and has a picture. It has to come before the dancers, while submit_stage_f follows them.
bool ssb_stage_submit_class::submit_background_f()
{
    if (!stage_floor_ || !renderer_) return false;
    gm_color_type c{};
    if (ssb_stage_floor_hooks.background_color_get && ssb_stage_floor_hooks.background_color_get(stage_floor_, &c)) {
        // Matte counts against opacity: 65535 gives an alpha of 0, and 0 gives 1.
        colour4f colour = colour_of(c, 1.0f - c.matte / 65535.0f);
        renderer_->color_background_set(colour);
    }
    bool draw_background = true;
    const stage_flags f = flags_of(render_settings_);
    if (f.present) {
        if (!f.stage && !f.background) return true;
        // The background joint shows nothing but its picture, so switching off textures drops it
        // as well.
        draw_background = f.background && f.textures;
    }
    if (draw_background && jot_joint_texture_pixmap_get_f(group_of(attributes_, SSB_BACKGROUND_JOINT)))
        joint_submit_f(int16_t(SSB_BACKGROUND_JOINT));
    return true;
}

// Draws the floor in one of two ways: two pattern joints for the two-colour pattern, or else the
// single floor plane. A picture on the floor plane wins over the pattern. Nothing is drawn when
// the stage flag is off.
bool ssb_stage_submit_class::submit_stage_f()
{
    if (!stage_floor_ || !renderer_) return false;
    bool draw_stage = true;
    const stage_flags f = flags_of(render_settings_);
    if (f.present) {
        if (!f.stage && !f.background) return true;
        draw_stage = f.stage;
    }
    const int8_t pattern = ssb_stage_floor_hooks.pattern_get ? ssb_stage_floor_hooks.pattern_get(stage_floor_) : 0;
    const bool textured = jot_joint_texture_pixmap_get_f(group_of(attributes_, SSB_FLOOR_PLANE_JOINT)) != nullptr;
    if (!textured && draw_stage && pattern == SSB_PATTERN_TWO_COLOURS) {
        joint_submit_f(int16_t(SSB_FLOOR_PATTERN_1_JOINT));
        joint_submit_f(int16_t(SSB_FLOOR_PATTERN_2_JOINT));
    } else if (draw_stage) {
        joint_submit_f(int16_t(SSB_FLOOR_PLANE_JOINT));
    }
    return true;
}

// Both halves run even if the first one fails. A whole frame does not use this method but calls
// the two halves itself, with the dancers in between.
bool ssb_stage_submit_class::submit_f()
{
    const bool background = submit_background_f();
    const bool stage = submit_stage_f();
    return background && stage;
}

// ============================================================ a frame

asb_animation_submit_class::asb_animation_submit_class(llri_low_level_renderer_intf* renderer, int32_t animation)
    : sub_submitter_class(renderer), animation_(animation)
{
}

asb_animation_submit_class::asb_animation_submit_class(llri_low_level_renderer_intf* renderer, int32_t animation,
                                                       DS_DANCE_SELECTION_TYPE_STRUCT** displayed_dancers,
                                                       JTS_JOINTS_SELECTION_TYPE_STRUCT** joints_display)
    : sub_submitter_class(renderer), animation_(animation), displayed_dancers_(displayed_dancers),
      joints_display_(joints_display)
{
}

int32_t asb_animation_submit_class::figure_count_get_f() const { return dn_dancer_count_get_f(animation_); }

// Submits a frame in the order background, dancers, floor, and repeats it for as long as the
// renderer asks for another pass. A dance without a stage floor record is refused, but a floor
// without a figure just leaves out the stage.
bool asb_animation_submit_class::submit_f()
{
    if (!renderer_) return false;
    DT_DATA_HEADER_TYPE_STRUCT** floor = dn_dance_stage_floor_get_f(animation_);
    if (!floor) return false;
    gm_color_type c{};
    if (ssb_stage_floor_hooks.background_color_get && ssb_stage_floor_hooks.background_color_get(floor, &c)) {
        // Set before rendering starts and fully opaque; the stage's own background step may set it
        // again with the alpha taken from the matte.
        colour4f colour = colour_of(c, 1.0f);
        renderer_->color_background_set(colour);
    }
    ssb_stage_submit_class* stage = nullptr;
    DT_DATA_HEADER_TYPE_STRUCT** figure =
        ssb_stage_floor_hooks.figure_get_or_create ? ssb_stage_floor_hooks.figure_get_or_create(floor) : nullptr;
    if (figure) {
        if (em_error_occurred_f()) return false;
        stage = new ssb_stage_submit_class(renderer_, floor, figure, render_settings_);
    }
    wt_wait_on();
    // A status other than 0 means rendering did not start: no pass is made and rendering_stop_f is
    // not called.
    int32_t status = renderer_->rendering_start_f();
    if (status == 0) {
        bool ok = true;
        do {
            ok = true;
            if (stage) ok = stage->submit_background_f();
            if (ok) {
                const int32_t count = figure_count_get_f();
                for (int32_t i = 0; i < count && ok; ++i) ok = figure_submit_f(i);
            }
            if (stage && ok) ok = stage->submit_stage_f();
            // Reached even when a submitter has failed, so a started rendering is also stopped. A
            // further pass begins again at the background without another start, and only if this
            // pass went through.
            status = renderer_->rendering_stop_f();
        } while (ok && status == kAnotherPass);
    }
    wt_wait_off();
    obc_object_dispose(stage);
    return status == 0;
}

// Draws one dancer of the frame. False ends the frame's loop over the dancers, so a dancer who is
// merely not displayed returns true.
bool asb_animation_submit_class::figure_submit_f(int32_t index)
{
    DT_DATA_HEADER_TYPE_STRUCT** dancer = dn_dancer_hndl_indexed_get_f(animation_, index);
    if (!dancer || em_error_occurred_f()) return false;
    if (interrupted()) return false;
    const int32_t id = dr_dancer_id_get_f(dancer);
    if (displayed_dancers_ && !dn_dance_selection_get_f(displayed_dancers_, id, nullptr, nullptr)) return true;
    // Lives for this one call and disposes the pose it loads when it goes out of scope.
    fsb_figure_submit_class figure(renderer_, dancer);
    figure.show_paths_flag_set(show_paths_);
    figure.pick_pass_set(pick_pass_);
    figure.current_frame_change_e(current_frame_);
    // A joint display filter takes precedence: while one is set, no selection box is passed on.
    // Otherwise the box goes to the dancer whose id is at index 0 of the selected dancers.
    if (joints_display_) {
        figure.joints_display_set(joints_display_);
    } else if (selected_dancers_ && dn_dance_selection_dancer_id_get_f(selected_dancers_, 0) == id) {
        figure.selection_set(selected_joints_);
        selected_dancers_ = nullptr;
        selected_joints_ = nullptr;
    }
    // Loading the frame may have put an error on the stack, in which case the figure is not drawn.
    if (em_error_occurred_f()) return false;
    return figure.submit_f();
}
