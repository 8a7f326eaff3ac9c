// The orthogonal view: a strip of three cells beside a 3D view showing its figure, in
// its pose, from the front, the side and the top. A click on a cell turns the owner to
// that simple view; the cell of the simple view the owner shows draws instead the free
// rotation a second click there returns to.
#pragma once

#include <cstdint>

#include "qt_types.h"
#include "vic_view_item_class.h"

// What the strip reads of the 3D view it is attached to (the skeleton view implements
// it): the figure, its pose and drawing style, how large it draws, and the drawing.
// The rotations and the simple views come from the owner's 3D view class.
class orv_orthogonal_owner_intf {
public:
    virtual ~orv_orthogonal_owner_intf() = default;
    // The figure drawn; null when there is none (nothing is drawn).
    virtual void* orthogonal_skeleton_get_f() = 0;
    // The pose drawn; null when there is none.
    virtual uq_quaternion* orthogonal_pose_get_f() = 0;
    virtual int32_t orthogonal_drawing_style_get_f() = 0;
    // The figure's fit-to-view factor.
    virtual float orthogonal_fit_get_f() = 0;
    // The view depth at which the figure draws `pixels` high.
    virtual int32_t orthogonal_origin_z_get_f(int16_t pixels) = 0;
    // Draws the figure in the pose at the 3D origin and matrix that are current, scaled.
    virtual void orthogonal_skeleton_draw(uq_quaternion* pose, float scale, int32_t style) = 0;
};

constexpr int16_t ORV_VIEW_KIND = 16;
// The label code of the cell that shows the owner's free rotation.
constexpr int16_t ORV_LABEL_FREE = 6;

class orv_orthogonal_view : public vic_view_item_class {
public:
    static orv_orthogonal_view* create_orthogonal_view_f(ve_view_class* parent, int16_t id, int16_t kind, int16_t top,
                                                         int16_t left, int16_t bottom, int16_t right,
                                                         const char* title);

    void draw() override;
    uint8_t click_f(gm_2d_point_type* point, int32_t modifiers, int32_t when) override;
    void view_set() override;
    void view_push() override;
    void view_pop() override;
    void owner_items_view_changed(int32_t what) override;
    void owner_items_contents_changed(int32_t what) override;

    // The layout: whether the cells lie side by side, and a cell's length (0 when the
    // strip is too short for cells of a pixel).
    bool horizontal_get_f() const;
    int16_t cell_get_f() const;
    // The cell under a point, -1 for none.
    int16_t cell_index_get_f(const gm_2d_point_type* point) const;
};
