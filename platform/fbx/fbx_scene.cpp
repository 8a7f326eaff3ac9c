// The scene model's objects: properties, curves and their evaluation, nodes, meshes,
// clusters and the scene that owns them all.
#include <algorithm>
#include <cmath>
#include <memory>

#include "fbx.h"

namespace fbx {

// ---------------------------------------------------------------- properties

void Property::set_user(bool user)
{
    flags.erase(std::remove(flags.begin(), flags.end(), 'U'), flags.end());
    if (user) flags += 'U';
}

bool Property::get_string(std::string& out, Error& error) const
{
    if (values.empty() || !values[0].is_string()) {
        error.set(error_wrong_type, "property \"" + name + "\" does not hold text");
        return false;
    }
    out = values[0].bytes;
    return true;
}

bool Property::get_integer(int64_t& out, Error& error) const
{
    if (values.empty() || !values[0].is_number()) {
        error.set(error_wrong_type, "property \"" + name + "\" does not hold a number");
        return false;
    }
    out = values[0].as_long();
    return true;
}

bool Property::get_double(double& out, Error& error) const
{
    if (values.empty() || !values[0].is_number()) {
        error.set(error_wrong_type, "property \"" + name + "\" does not hold a number");
        return false;
    }
    out = values[0].as_double();
    return true;
}

bool Property::get_vector(double out[3], Error& error) const
{
    if (values.size() < 3 || !values[0].is_number() || !values[1].is_number() || !values[2].is_number()) {
        error.set(error_wrong_type, "property \"" + name + "\" does not hold three numbers");
        return false;
    }
    for (int i = 0; i < 3; ++i) out[i] = values[size_t(i)].as_double();
    return true;
}

void Property::set_string(std::string text) { values = {Value::of_string(std::move(text))}; }

void Property::set_integer(int64_t v)
{
    if (type == "KTime") values = {Value::of_long(v)};
    else if (v >= INT32_MIN && v <= INT32_MAX) values = {Value::of_int(int32_t(v))};
    else values = {Value::of_long(v)};
}

void Property::set_double(double v) { values = {Value::of_double(v)}; }

void Property::set_vector(double x, double y, double z)
{
    values = {Value::of_double(x), Value::of_double(y), Value::of_double(z)};
}

Property* Object::find_property(std::string_view property_name)
{
    for (Property& p : properties)
        if (p.name == property_name) return &p;
    return nullptr;
}

const Property* Object::find_property(std::string_view property_name) const
{
    for (const Property& p : properties)
        if (p.name == property_name) return &p;
    return nullptr;
}

Property& Object::create_property(const std::string& property_name, const std::string& type_name, bool user)
{
    if (Property* existing = find_property(property_name)) return *existing;
    Property p;
    p.name = property_name;
    p.type = type_name;
    p.flags = user ? "U" : "";
    properties.push_back(std::move(p));
    return properties.back();
}

double Object::number(std::string_view property_name, double fallback) const
{
    const Property* p = find_property(property_name);
    if (!p || p->values.empty() || !p->values[0].is_number()) return fallback;
    return p->values[0].as_double();
}

void Object::vector(std::string_view property_name, double out[3], double fallback) const
{
    Error ignored;
    const Property* p = find_property(property_name);
    if (!p || !p->get_vector(out, ignored)) out[0] = out[1] = out[2] = fallback;
}

// ---------------------------------------------------------------- curves

size_t Curve::add_key(int64_t time, double value, Interpolation interpolation)
{
    auto at = std::lower_bound(keys.begin(), keys.end(), time,
                               [](const Key& k, int64_t t) { return k.time < t; });
    Key key;
    key.time = time;
    key.value = value;
    key.interpolation = interpolation;
    if (at != keys.end() && at->time == time) {
        *at = key;
    } else {
        at = keys.insert(at, key);
    }
    return size_t(at - keys.begin());
}

double Curve::evaluate(int64_t time) const
{
    if (keys.empty()) return default_value;
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](int64_t t, const Key& k) { return t < k.time; });
    const Key& k1 = *next;
    const Key& k0 = *(next - 1);
    const double span = double(k1.time - k0.time);
    const double s = double(time - k0.time) / span;
    switch (k0.interpolation) {
    case Interpolation::constant:
        return k0.value;
    case Interpolation::linear:
        return k0.value + (k1.value - k0.value) * s;
    case Interpolation::cubic:
    default: {
        // Hermite segment: the slopes are per second, the segment spans `seconds`.
        const double seconds = span / double(ticks_per_second);
        const double s2 = s * s, s3 = s2 * s;
        const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s;
        const double h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
        return h00 * k0.value + h10 * k0.right_slope * seconds + h01 * k1.value +
               h11 * k0.next_left_slope * seconds;
    }
    }
}

namespace {
int axis_index(const std::string& axis)
{
    if (axis == "X") return 0;
    if (axis == "Y") return 1;
    if (axis == "Z") return 2;
    return -1;
}
} // namespace

Curve* CurveNode::curve(const std::string& axis, bool create)
{
    int i = axis_index(axis);
    if (i < 0) return nullptr;
    if (!curves[i] && create) {
        curves[i] = std::make_unique<Curve>();
        curves[i]->default_value = defaults[i];
        used = true;
    }
    return curves[i].get();
}

const Curve* CurveNode::curve(const std::string& axis) const
{
    int i = axis_index(axis);
    return i < 0 ? nullptr : curves[i].get();
}

// ---------------------------------------------------------------- nodes and attributes

void SceneNode::add_child(SceneNode* node)
{
    if (!node || node == this) return;
    if (node->parent) {
        auto& siblings = node->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    }
    node->parent = this;
    children.push_back(node);
}

void SceneNode::default_translation(double out[3]) const { vector("Lcl Translation", out, 0.0); }
void SceneNode::default_rotation(double out[3]) const { vector("Lcl Rotation", out, 0.0); }
void SceneNode::default_scaling(double out[3]) const { vector("Lcl Scaling", out, 1.0); }

void SceneNode::set_default_translation(double x, double y, double z)
{
    create_property("Lcl Translation", "Lcl Translation", false).set_vector(x, y, z);
}

void SceneNode::set_default_rotation(double x, double y, double z)
{
    create_property("Lcl Rotation", "Lcl Rotation", false).set_vector(x, y, z);
}

void SceneNode::set_default_scaling(double x, double y, double z)
{
    create_property("Lcl Scaling", "Lcl Scaling", false).set_vector(x, y, z);
}

TakeCurves* SceneNode::take_curves(const std::string& take, bool create)
{
    auto at = takes.find(take);
    if (at != takes.end()) return &at->second;
    if (!create) return nullptr;
    return &takes[take];
}

AttributeType NodeAttribute::type() const
{
    switch (kind()) {
    case ObjectKind::skeleton: return AttributeType::skeleton;
    case ObjectKind::mesh: return AttributeType::mesh;
    case ObjectKind::null_attribute: return AttributeType::null;
    default: return AttributeType::unknown;
    }
}

int32_t Mesh::polygon_size(size_t polygon) const
{
    if (polygon >= polygon_starts.size()) return -1;
    size_t end = polygon + 1 < polygon_starts.size() ? size_t(polygon_starts[polygon + 1]) : polygon_vertices.size();
    return int32_t(end - size_t(polygon_starts[polygon]));
}

int32_t Mesh::polygon_vertex(size_t polygon, size_t corner) const
{
    int32_t size = polygon_size(polygon);
    if (size < 0 || corner >= size_t(size)) return -1;
    return polygon_vertices[size_t(polygon_starts[polygon]) + corner];
}

void Cluster::add_control_point(int32_t index, double weight)
{
    indices.push_back(index);
    weights.push_back(weight);
}

bool Material::is_phong() const
{
    std::string model = shading_model;
    std::transform(model.begin(), model.end(), model.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return model == "phong";
}

// ---------------------------------------------------------------- scene

Scene::Scene() { clear(); }

void Scene::clear()
{
    objects_.clear();
    takes_.clear();
    kept_connections.clear();
    // Everything in the store goes before the store is given back, and the lists start
    // again in it.
    std::destroy_at(&kept_objects);
    std::destroy_at(&kept_sections);
    std::destroy_at(&global_settings);
    store_.release();
    std::construct_at(&kept_objects, &store_);
    std::construct_at(&kept_sections, &store_);
    std::construct_at(&global_settings, Node::allocator_type(&store_));
    info = DocumentInfo{};
    current_take_.clear();
    next_id_ = 1000000;
    objects_.push_back(std::make_unique<SceneNode>());
    root_ = static_cast<SceneNode*>(objects_.back().get());
    root_->name = "RootNode";
    root_->id = 0;
}

template <typename T> T* Scene::make(const std::string& object_name)
{
    auto object = std::make_unique<T>();
    // The children it keeps from its file go in the scene's store with the rest.
    std::destroy_at(&object->kept);
    std::construct_at(&object->kept, &store_);
    object->name = object_name;
    object->id = new_id();
    T* raw = object.get();
    objects_.push_back(std::move(object));
    return raw;
}

SceneNode* Scene::create_node(const std::string& node_name) { return make<SceneNode>(node_name); }

Skeleton* Scene::create_skeleton(const std::string& attribute_name) { return make<Skeleton>(attribute_name); }

NullAttribute* Scene::create_null_attribute(const std::string& attribute_name)
{
    return make<NullAttribute>(attribute_name);
}

Mesh* Scene::create_mesh(const std::string& attribute_name) { return make<Mesh>(attribute_name); }

Skin* Scene::create_skin(const std::string& skin_name) { return make<Skin>(skin_name); }

Cluster* Scene::create_cluster(const std::string& cluster_name) { return make<Cluster>(cluster_name); }

Material* Scene::create_material(const std::string& material_name, bool phong)
{
    Material* material = make<Material>(material_name);
    material->shading_model = phong ? "phong" : "lambert";
    return material;
}

Texture* Scene::create_texture(const std::string& texture_name) { return make<Texture>(texture_name); }

MetaData* Scene::create_meta_data(const std::string& meta_name) { return make<MetaData>(meta_name); }

Take* Scene::create_take(const std::string& take_name)
{
    if (Take* existing = find_take(take_name)) return existing;
    Take take;
    take.name = take_name;
    take.id = new_id();
    take.layer_id = new_id();
    takes_.push_back(std::move(take));
    if (current_take_.empty()) current_take_ = take_name;
    return &takes_.back();
}

Take* Scene::find_take(const std::string& take_name)
{
    for (Take& take : takes_)
        if (take.name == take_name) return &take;
    return nullptr;
}

void Scene::take_names(std::vector<std::string>& names) const
{
    names.clear();
    for (const Take& take : takes_) names.push_back(take.name);
}

bool Scene::set_current_take(const std::string& take_name)
{
    if (!find_take(take_name)) return false;
    current_take_ = take_name;
    return true;
}

std::vector<SceneNode*> Scene::nodes() const
{
    std::vector<SceneNode*> out;
    for (const auto& object : objects_)
        if (object->kind() == ObjectKind::node) out.push_back(static_cast<SceneNode*>(object.get()));
    return out;
}

std::vector<MetaData*> Scene::meta_data() const
{
    std::vector<MetaData*> out;
    for (const auto& object : objects_)
        if (object->kind() == ObjectKind::meta_data) out.push_back(static_cast<MetaData*>(object.get()));
    return out;
}

Object* Scene::find(int64_t object_id) const
{
    for (const auto& object : objects_)
        if (object->id == object_id) return object.get();
    return nullptr;
}

double Scene::unit_scale_factor() const
{
    // 7.x: "P: name, type, label, flags, value"; 6.x: "Property: name, type, flags, value".
    for (const char* block_name : {"Properties70", "Properties60"}) {
        const Node* block = global_settings.child(block_name);
        if (!block) continue;
        const size_t head = block_name[10] == '7' ? 4 : 3;
        for (const Node& p : block->children) {
            if (p.values.size() <= head || !p.values[0].is_string() || p.values[0].bytes != "UnitScaleFactor")
                continue;
            const double factor = p.values[head].as_double();
            // Real units run from micrometres to kilometres; beyond that a file is hostile.
            return p.values[head].is_number() && factor >= 1e-6 && factor <= 1e6 ? factor : 1.0;
        }
    }
    return 1.0;
}

} // namespace fbx
