// A node's local transform as the format composes it from the node's properties, and
// the blending of a take's animation layers.
#include "fbx.h"

#include <algorithm>
#include <cmath>

namespace fbx {

namespace {

// Column-vector matrices, m[row][column]; stored for callers in the file's order
// (element 4 × column + row, the translation at 12, 13 and 14).
struct Matrix {
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    Matrix operator*(const Matrix& b) const
    {
        Matrix r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                double s = 0;
                for (int k = 0; k < 4; ++k) s += m[i][k] * b.m[k][j];
                r.m[i][j] = s;
            }
        return r;
    }
};

Matrix translation(const double t[3])
{
    Matrix r;
    for (int i = 0; i < 3; ++i) r.m[i][3] = t[i];
    return r;
}

Matrix negated_translation(const double t[3])
{
    const double n[3] = {-t[0], -t[1], -t[2]};
    return translation(n);
}

Matrix scaling(const double s[3])
{
    Matrix r;
    for (int i = 0; i < 3; ++i) r.m[i][i] = s[i];
    return r;
}

Matrix axis_rotation(int axis, double degrees)
{
    const double a = degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    Matrix r;
    r.m[u][u] = c;
    r.m[u][v] = -s;
    r.m[v][u] = s;
    r.m[v][v] = c;
    return r;
}

// Euler angles in degrees, the first axis of the order applied first. Orders as the
// format numbers them: XYZ, XZY, YZX, YXZ, ZXY, ZYX (6, spheric, counts as XYZ).
Matrix euler(const double degrees[3], int order)
{
    static const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    const int* a = axes[order >= 0 && order < 6 ? order : 0];
    return axis_rotation(a[2], degrees[a[2]]) * axis_rotation(a[1], degrees[a[1]]) * axis_rotation(a[0], degrees[a[0]]);
}

// The inverse of a rotation is its transpose.
Matrix transposed(const Matrix& r)
{
    Matrix t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) t.m[i][j] = r.m[j][i];
    return t;
}

void store(const Matrix& r, double out[16])
{
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) out[column * 4 + row] = r.m[row][column];
}

Matrix load(const double in[16])
{
    Matrix r;
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) r.m[row][column] = in[column * 4 + row];
    return r;
}

} // namespace

void SceneNode::local_transform(double out[16]) const
{
    double rotation[3];
    default_rotation(rotation);
    local_transform(out, rotation);
}

void SceneNode::local_transform(double out[16], const double rotation[3]) const
{
    double t[3], r_offset[3], r_pivot[3], s_offset[3], s_pivot[3], s[3], pre[3], post[3];
    default_translation(t);
    vector("RotationOffset", r_offset, 0.0);
    vector("RotationPivot", r_pivot, 0.0);
    vector("ScalingOffset", s_offset, 0.0);
    vector("ScalingPivot", s_pivot, 0.0);
    default_scaling(s);
    // Pre- and post-rotation and the rotation order count only on a node whose
    // rotation is active; they are always in the XYZ order themselves.
    const bool active = number("RotationActive", 0.0) != 0.0;
    vector("PreRotation", pre, 0.0);
    vector("PostRotation", post, 0.0);
    if (!active) pre[0] = pre[1] = pre[2] = post[0] = post[1] = post[2] = 0.0;
    const int order = active ? int(number("RotationOrder", 0.0)) : 0;
    const Matrix local = translation(t) * translation(r_offset) * translation(r_pivot) * euler(pre, 0) *
                         euler(rotation, order) * transposed(euler(post, 0)) * negated_translation(r_pivot) *
                         translation(s_offset) * translation(s_pivot) * scaling(s) * negated_translation(s_pivot);
    store(local, out);
}

void matrix_multiply(const double a[16], const double b[16], double out[16])
{
    store(load(a) * load(b), out);
}

// ---------------------------------------------------------------- animation layers

namespace {

const CurveNode& channel_of(const TakeCurves& curves, Channel channel)
{
    return channel == Channel::translation ? curves.translation
         : channel == Channel::rotation ? curves.rotation : curves.scaling;
}

const CurveNode& channel_of(const TakeCurves::LayerCurves& layer, Channel channel)
{
    return channel == Channel::translation ? layer.translation
         : channel == Channel::rotation ? layer.rotation : layer.scaling;
}

} // namespace

const CurveNode* SceneNode::blended_curves(const std::string& take, Channel channel, CurveNode& room) const
{
    auto found = takes.find(take);
    if (found == takes.end()) return nullptr;
    const TakeCurves& curves = found->second;
    const CurveNode& base = channel_of(curves, channel);
    std::vector<const TakeCurves::LayerCurves*> layers;
    for (const TakeCurves::LayerCurves& layer : curves.layers)
        if (!layer.mute && channel_of(layer, channel).used) layers.push_back(&layer);
    if (layers.empty()) return &base;

    // Every key time of every curve of the channel, so that the three axes are keyed
    // alike and each key holds all the layers at its time.
    std::vector<int64_t> times;
    auto add_times = [&](const CurveNode& node) {
        for (const auto& curve : node.curves)
            if (curve)
                for (const Key& key : curve->keys) times.push_back(key.time);
    };
    add_times(base);
    for (const TakeCurves::LayerCurves* layer : layers) add_times(channel_of(*layer, channel));
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());

    double fallback[3];
    if (channel == Channel::translation) default_translation(fallback);
    else if (channel == Channel::rotation) default_rotation(fallback);
    else default_scaling(fallback);
    room = CurveNode();
    room.used = true;
    for (int axis = 0; axis < 3; ++axis) {
        const Curve* base_curve = base.curves[axis].get();
        const double base_value = base.used ? base.defaults[axis] : fallback[axis];
        bool animated = base_curve != nullptr;
        for (const TakeCurves::LayerCurves* layer : layers) animated |= channel_of(*layer, channel).curves[axis] != nullptr;
        room.defaults[axis] = base_value;
        if (!animated) continue;
        Curve& curve = *(room.curves[axis] = std::make_unique<Curve>());
        curve.default_value = base_value;
        curve.keys.reserve(times.size());
        for (int64_t time : times) {
            double value = base_curve ? base_curve->evaluate(time) : base_value;
            for (const TakeCurves::LayerCurves* layer : layers) {
                const CurveNode& node = channel_of(*layer, channel);
                const Curve* c = node.curves[axis].get();
                const double v = c ? c->evaluate(time) : node.defaults[axis];
                const double w = layer->weight / 100.0;
                if (layer->blend_mode == BlendMode::additive) {
                    // Scalings of an additive layer multiply; other channels add.
                    value = channel == Channel::scaling ? value * (1.0 + w * (v - 1.0)) : value + w * v;
                } else {
                    value += w * (v - value);
                }
            }
            Key& key = curve.keys.emplace_back();
            key.time = time;
            key.value = value;
            key.interpolation = Interpolation::linear;
        }
    }
    return &room;
}

} // namespace fbx
