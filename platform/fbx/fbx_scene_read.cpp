// The scene of a file's tree. 7.x files hold objects by 64-bit id with Properties70
// and OO/OP connections by id; 6.x files hold "Model::name" objects with
// Properties60, connections by name and a Takes section with per-model channels.
// Whatever the model does not read is kept with the scene.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory_resource>
#include <string_view>
#include <unordered_map>

#include <new>

#include "fbx.h"

namespace fbx {

namespace {

// ---------------------------------------------------------------- shared helpers

// The program keeps names as C strings, and the binary form separates a name from its
// class with "\0\1": a NUL inside a name (possible in a text file) would split it
// differently each time the scene is written and read again. Names end at their first NUL.
void cut_at_nul(std::string& text)
{
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
}

// "name\0\1Class" (binary) or "Class::name" (ASCII) into its parts.
void split_object_name(std::string_view full, std::string& class_name, std::string& name)
{
    size_t mark = full.find(std::string_view("\0\1", 2));
    if (mark != std::string::npos) {
        name.assign(full, 0, mark);
        class_name.assign(full, mark + 2);
    } else if ((mark = full.find("::")) != std::string_view::npos) {
        class_name.assign(full, 0, mark);
        name.assign(full, mark + 2);
    } else {
        class_name.clear();
        name = full;
    }
    cut_at_nul(class_name);
    cut_at_nul(name);
}

// One spelling of an object's name for every version and encoding: "Class::name".
// Binary 6.x files name objects as "name\0\1Class" in their records, connections and
// takes alike, where ASCII ones write "Class::name".
std::string object_key(std::string_view full)
{
    std::string class_name, name;
    split_object_name(full, class_name, name);
    return class_name.empty() ? name : class_name + "::" + name;
}

// A value's text where it lies, or an empty text: most callers only look.
const Text& string_at(const Node& node, size_t i)
{
    static const Text none;
    return i < node.values.size() && node.values[i].is_string() ? node.values[i].bytes : none;
}

std::string child_string(const Node& node, const char* name)
{
    const Node* c = node.child(name);
    return c ? std::string(string_at(*c, 0)) : std::string();
}

// A list of numbers: one array value, or (6.x ASCII) the node's values themselves.
bool numbers(const Node& node, std::vector<double>& out, Error& error)
{
    out.clear();
    if (node.values.size() == 1 && node.values[0].is_array()) {
        const Value& v = node.values[0];
        if (v.type == 'f' || v.type == 'd') out.assign(v.reals.begin(), v.reals.end());
        else out.assign(v.integers.begin(), v.integers.end());
        return true;
    }
    out.reserve(node.values.size());
    for (const Value& v : node.values) {
        if (!v.is_number() || v.type == 'C') {
            error.set(error_wrong_type, "\"" + std::string(node.name) + "\" holds something other than numbers");
            return false;
        }
        out.push_back(v.as_double());
    }
    return true;
}

// A node's numbers, read where they lie when the node holds one array (no copy of a
// long key list), else copied out of its values one by one.
class NumberList {
public:
    bool read(const Node& node, Error& error)
    {
        reals_ = nullptr;
        integers_ = nullptr;
        own_.clear();
        if (node.values.size() == 1 && node.values[0].is_array()) {
            const Value& v = node.values[0];
            if (v.type == 'f' || v.type == 'd') {
                reals_ = v.reals.data();
                size_ = v.reals.size();
            } else {
                integers_ = v.integers.data();
                size_ = v.integers.size();
            }
            return true;
        }
        const bool read = numbers(node, own_, error);
        reals_ = own_.data();
        size_ = own_.size();
        return read;
    }
    size_t size() const { return size_; }
    double operator[](size_t i) const { return integers_ ? double(integers_[i]) : reals_[i]; }
    // The number as a whole one, exact for integers of any size.
    int64_t whole(size_t i) const { return integers_ ? integers_[i] : whole_of_real(reals_[i]); }

private:
    const double* reals_ = nullptr;
    const int64_t* integers_ = nullptr;
    size_t size_ = 0;
    std::vector<double> own_;
};

bool integers(const Node& node, std::vector<int32_t>& out, Error& error)
{
    std::vector<double> all;
    if (!numbers(node, all, error)) return false;
    out.resize(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        // NaN is out of range too: converting it is undefined.
        if (!(all[i] >= INT32_MIN && all[i] <= INT32_MAX)) {
            error.set(error_corrupt, "\"" + std::string(node.name) + "\" holds an index out of range");
            return false;
        }
        out[i] = int32_t(all[i]);
    }
    return true;
}

bool matrix(const Node& node, double out[16], Error& error)
{
    std::vector<double> all;
    if (!numbers(node, all, error)) return false;
    if (all.size() != 16) {
        error.set(error_corrupt, "\"" + std::string(node.name) + "\" is not a 4x4 matrix");
        return false;
    }
    std::copy(all.begin(), all.end(), out);
    return true;
}

// Properties70 "P: name, type, label, flags, values…" and Properties60
// "Property: name, type, flags, values…".
void read_properties(const Node& block, bool seven, std::vector<Property>& out)
{
    const size_t head = seven ? 4 : 3;
    out.reserve(out.size() + block.children.size());
    for (const Node& p : block.children) {
        if (p.values.size() < head) continue;
        Property property;
        property.name = string_at(p, 0);
        property.type = string_at(p, 1);
        property.label = seven ? std::string_view(string_at(p, 2)) : std::string_view();
        property.flags = string_at(p, head - 1);
        property.values.assign(p.values.begin() + long(head), p.values.end());
        out.push_back(std::move(property));
    }
}

MappingMode mapping_of(const std::string& text)
{
    if (text == "ByControlPoint" || text == "ByVertice" || text == "ByVertex") return MappingMode::by_control_point;
    if (text == "ByPolygonVertex") return MappingMode::by_polygon_vertex;
    if (text == "ByPolygon") return MappingMode::by_polygon;
    if (text == "ByEdge") return MappingMode::by_edge;
    if (text == "AllSame") return MappingMode::all_same;
    return MappingMode::none;
}

ReferenceMode reference_of(const std::string& text)
{
    if (text == "Index") return ReferenceMode::index;
    if (text == "IndexToDirect") return ReferenceMode::index_to_direct;
    return ReferenceMode::direct;
}

SkeletonType skeleton_type_of(std::string_view word)
{
    if (word == "Root") return SkeletonType::root;
    if (word == "Limb") return SkeletonType::limb;
    if (word == "Effector") return SkeletonType::effector;
    return SkeletonType::limb_node;
}

bool is_skeleton_word(std::string_view word)
{
    return word == "Root" || word == "Limb" || word == "LimbNode" || word == "Effector";
}

// The layer a layer element names, of the few a mesh can have; false, with the error
// set, for any other.
bool layer_index_of(const Node& node, int64_t& index, Error& error)
{
    index = node.values.empty() ? 0 : node.values[0].as_long();
    if (index >= 0 && index <= 64) return true;
    error.set(error_corrupt, "a mesh's " + std::string(node.name) + " names an impossible layer");
    return false;
}

// One layer element: its values and indices, checked against each other.
bool read_layer_element(const Node& node, Mesh& mesh, Error& error)
{
    const std::string_view type = node.name;
    LayerElement element;
    std::unique_ptr<LayerElement> Layer::*slot = nullptr;
    const char* values_name = nullptr;
    const char* index_name = nullptr;
    if (type == "LayerElementNormal") { slot = &Layer::normals; values_name = "Normals"; index_name = "NormalsIndex"; element.tuple = 3; }
    else if (type == "LayerElementUV") { slot = &Layer::uvs; values_name = "UV"; index_name = "UVIndex"; element.tuple = 2; }
    else if (type == "LayerElementMaterial") { slot = &Layer::materials; index_name = "Materials"; element.tuple = 0; }
    else if (type == "LayerElementTexture") { slot = &Layer::textures; index_name = "TextureId"; element.tuple = 0; }
    else return false;
    element.name = child_string(node, "Name");
    element.mapping = mapping_of(child_string(node, "MappingInformationType"));
    element.reference = reference_of(child_string(node, "ReferenceInformationType"));
    // Material and texture elements hold only indices, whatever their mode says.
    if (element.tuple == 0) element.reference = ReferenceMode::index_to_direct;
    for (const Node& c : node.children) {
        if (values_name && c.name == values_name) {
            if (!numbers(c, element.direct, error)) return true;
        } else if (c.name == index_name) {
            if (!integers(c, element.index, error)) return true;
        } else if (c.name != "Name" && c.name != "MappingInformationType" && c.name != "ReferenceInformationType" &&
                   c.name != "Version") {
            element.kept.push_back(c);
        }
    }
    if (element.tuple > 0 && element.direct.size() % size_t(element.tuple) != 0) {
        error.set(error_corrupt, "a mesh's " + std::string(type) + " has a partial value");
        return true;
    }
    int64_t layer_index = 0;
    if (!layer_index_of(node, layer_index, error)) return true;
    while (mesh.layers.size() <= size_t(layer_index)) mesh.layers.emplace_back();
    mesh.layers[size_t(layer_index)].*slot = std::make_unique<LayerElement>(std::move(element));
    return true;
}

// Control points, polygons (the last corner of each stored as -index-1) and layers.
bool read_mesh_record(const Node& record, Mesh& mesh, NodeList* kept, Error& error)
{
    for (const Node& c : record.children) {
        if (c.name == "Vertices") {
            if (!numbers(c, mesh.control_points, error)) return false;
            if (mesh.control_points.size() % 3 != 0) {
                error.set(error_corrupt, "a mesh's control points are not whole");
                return false;
            }
        } else if (c.name == "PolygonVertexIndex") {
            std::vector<int32_t> raw;
            if (!integers(c, raw, error)) return false;
            bool open = false;
            for (int32_t v : raw) {
                if (!open) mesh.begin_polygon();
                open = v >= 0;
                // -(v + 1), not -v - 1: the lowest index a file can hold has no negation.
                mesh.add_polygon_vertex(v >= 0 ? v : -(v + 1));
            }
            if (open) {
                error.set(error_corrupt, "a mesh's last polygon is not closed");
                return false;
            }
        } else if (c.name.rfind("LayerElement", 0) == 0) {
            // An element of a kind the model does not read is kept, and written back in
            // the layer it names: that layer is checked like the others'.
            int64_t layer = 0;
            if (!read_layer_element(c, mesh, error) && !error.failed() && layer_index_of(c, layer, error) && kept)
                kept->push_back(c);
            if (error.failed()) return false;
        } else if (c.name == "Layer" || c.name == "Properties70" || c.name == "Properties60") {
            // Layers are rebuilt from the elements; properties are read elsewhere.
        } else if (kept) {
            kept->push_back(c);
        }
    }
    const size_t points = mesh.control_point_count();
    for (int32_t v : mesh.polygon_vertices)
        if (size_t(v) >= points) {
            error.set(error_corrupt, "a mesh's polygon names a control point it does not have");
            return false;
        }
    return true;
}

bool read_cluster_record(const Node& record, Cluster& cluster, NodeList& kept, Error& error)
{
    for (const Node& c : record.children) {
        if (c.name == "Indexes") {
            if (!integers(c, cluster.indices, error)) return false;
        } else if (c.name == "Weights") {
            if (!numbers(c, cluster.weights, error)) return false;
        } else if (c.name == "Transform") {
            if (!matrix(c, cluster.transform, error)) return false;
        } else if (c.name == "TransformLink") {
            if (!matrix(c, cluster.transform_link, error)) return false;
        } else if (c.name == "TransformAssociateModel") {
            if (!matrix(c, cluster.transform_associate_model, error)) return false;
            cluster.has_associate_matrix = true;
        } else if (c.name == "Mode") {
            const Text& mode = string_at(c, 0);
            cluster.link_mode = mode == "Total1" ? LinkMode::total_one
                              : mode == "Additive" ? LinkMode::additive : LinkMode::normalize;
        } else if (c.name != "Properties70" && c.name != "Properties60") {
            kept.push_back(c);
        }
    }
    if (cluster.indices.size() != cluster.weights.size()) {
        error.set(error_corrupt, "a cluster has not one weight per control point");
        return false;
    }
    for (int32_t i : cluster.indices)
        if (i < 0) {
            error.set(error_corrupt, "a cluster names a negative control point");
            return false;
        }
    return true;
}

void read_document_info(const Node& scene_info, DocumentInfo& info)
{
    if (const Node* meta = scene_info.child("MetaData")) {
        info.title = child_string(*meta, "Title");
        info.subject = child_string(*meta, "Subject");
        info.author = child_string(*meta, "Author");
        info.keywords = child_string(*meta, "Keywords");
        info.revision = child_string(*meta, "Revision");
        info.comment = child_string(*meta, "Comment");
    }
}

// A property block is read in the form its name says, whatever the file's version: a
// 7.x block kept in a 6.x record would be written again beside the properties.
// The children it keeps are counted first, so that the list is sized once and no kept
// child is copied again as it grows.
void read_object_common(const Node& record, Object& object, std::initializer_list<const char*> read_here)
{
    auto kept = [&](const Node& c) {
        if (c.name == "Properties70" || c.name == "Properties60") return false;
        for (const char* name : read_here)
            if (c.name == name) return false;
        return true;
    };
    object.kept.reserve(object.kept.size() + size_t(std::count_if(record.children.begin(), record.children.end(), kept)));
    for (const Node& c : record.children) {
        if (c.name == "Properties70" || c.name == "Properties60") {
            read_properties(c, c.name == "Properties70", object.properties);
            continue;
        }
        if (kept(c)) object.kept.push_back(c);
    }
}

// Joint chains of real scenes are some tens deep; a deeper tree is a hostile file
// that would exhaust the stack of whoever walks it.
constexpr size_t max_node_depth = 1024;

bool check_node_depth(const Scene& scene, Error& error)
{
    std::vector<std::pair<const SceneNode*, size_t>> pending{{scene.root(), 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (depth > max_node_depth) {
            error.set(error_corrupt, "the FBX file's nodes nest deeper than allowed");
            return false;
        }
        for (const SceneNode* child : node->children) pending.emplace_back(child, depth + 1);
    }
    return true;
}

bool check_meshes_against_clusters(Scene& scene, Error& error)
{
    if (!check_node_depth(scene, error)) return false;
    for (const auto& object : scene.objects()) {
        if (object->kind() != ObjectKind::mesh) continue;
        const Mesh& mesh = static_cast<const Mesh&>(*object);
        for (const Skin* skin : mesh.skins)
            for (const Cluster* cluster : skin->clusters)
                for (int32_t i : cluster->indices)
                    if (size_t(i) >= mesh.control_point_count()) {
                        error.set(error_corrupt, "a cluster names a control point its mesh does not have");
                        return false;
                    }
    }
    return true;
}

// ---------------------------------------------------------------- 7.x

// Text files carry raw bytes in base64; what is no base64 gives nothing.
std::string base64_decoded(std::string_view text)
{
    auto digit = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    out.reserve(text.size() / 4 * 3);
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break;
        const int d = digit(c);
        if (d < 0) return {};
        bits = bits << 6 | uint32_t(d);
        if (++count == 4) {
            out += char(bits >> 16);
            out += char(bits >> 8);
            out += char(bits);
            bits = 0;
            count = 0;
        }
    }
    if (count == 1) return {};
    if (count >= 2) out += char(bits >> (count == 2 ? 4 : 10));
    if (count == 3) out += char(bits >> 2);
    return out;
}


// The picture a clip record embeds: its Content, raw in binary files and base64 in text
// files; empty when it has none.
std::string clip_content(const Node& record)
{
    for (const Node& c : record.children)
        if (c.name == "Content" && !c.values.empty() && c.values[0].is_string())
            return c.values[0].type == 'R' ? std::string(c.values[0].bytes) : base64_decoded(c.values[0].bytes);
    return {};
}

template <typename T> using IdMap = std::pmr::unordered_map<int64_t, T>;

class Reader7 {
public:
    Reader7(const Document& document, Scene& scene, Error& error)
        : doc_(document), scene_(scene), error_(error), raw_(&store_), order_(&store_), objects_(&store_),
          takes_(&store_), links_(&store_), pending_roots_(&store_)
    {
        if (const Node* objects = doc_.child("Objects")) {
            raw_.reserve(objects->children.size());
            objects_.reserve(objects->children.size());
            order_.reserve(objects->children.size());
        }
        if (const Node* connections = doc_.child("Connections")) links_.reserve(connections->children.size());
    }

    bool read()
    {
        if (const Node* header = doc_.child("FBXHeaderExtension"))
            if (const Node* info = header->child("SceneInfo")) read_document_info(*info, scene_.info);
        if (const Node* settings = doc_.child("GlobalSettings")) scene_.global_settings = *settings;
        for (const Node& section : doc_.nodes) {
            static const char* rebuilt[] = {"FBXHeaderExtension", "FileId", "CreationTime", "Creator",
                                            "GlobalSettings", "Documents", "References", "Definitions",
                                            "Objects", "Connections", "Takes"};
            if (std::find_if(std::begin(rebuilt), std::end(rebuilt),
                             [&](const char* n) { return section.name == n; }) == std::end(rebuilt))
                scene_.kept_sections.push_back(section);
        }
        if (const Node* objects = doc_.child("Objects"))
            for (const Node& record : objects->children)
                if (!read_object(record)) return false;
        if (const Node* connections = doc_.child("Connections"))
            for (const Node& c : connections->children) read_connection(c);
        if (!connect()) return false;
        embedded_media();
        if (!resolve_animation()) return false;
        current_take();
        keep_the_rest();
        return check_meshes_against_clusters(scene_, error_);
    }

private:
    // The file's current take names one of its animation stacks; without it, or when it
    // names none, the first stack read stays current.
    void current_take()
    {
        const Node* takes = doc_.child("Takes");
        const Node* current = takes ? takes->child("Current") : nullptr;
        if (!current) return;
        std::string name(string_at(*current, 0));
        cut_at_nul(name);
        scene_.set_current_take(name);
    }

    struct Raw {
        const Node* record;
        bool consumed = false;
    };
    struct Link {
        Connection c;
        bool consumed = false;
    };

    bool read_object(const Node& record)
    {
        if (record.values.size() < 2 || (record.values[0].type != 'L' && record.values[0].type != 'I')) {
            error_.set(error_corrupt, "the FBX file is damaged: an object has no id");
            return false;
        }
        const int64_t id = record.values[0].integer;
        if (raw_.count(id) || id == 0) {
            error_.set(error_corrupt, "the FBX file is damaged: two objects share an id");
            return false;
        }
        raw_[id] = Raw{&record};
        order_.push_back(id);
        scene_.note_id(id);
        std::string class_name, name;
        split_object_name(string_at(record, 1), class_name, name);
        const Text& sub = string_at(record, 2);
        Object* object = nullptr;
        if (record.name == "Model") {
            auto* node = scene_.create_node(name);
            read_object_common(record, *node, {});
            object = node;
        } else if (record.name == "NodeAttribute" && (is_skeleton_word(sub) || sub == "Null")) {
            if (sub == "Null") {
                object = scene_.create_null_attribute(name);
            } else {
                auto* skeleton = scene_.create_skeleton(name);
                skeleton->skeleton_type = skeleton_type_of(sub);
                object = skeleton;
            }
            read_object_common(record, *object, {});
        } else if (record.name == "Geometry" && sub == "Mesh") {
            auto* mesh = scene_.create_mesh(name);
            for (const Node& c : record.children)
                if (c.name == "Properties70") read_properties(c, true, mesh->properties);
            if (!read_mesh_record(record, *mesh, &mesh->kept, error_)) return false;
            object = mesh;
        } else if (record.name == "Deformer" && sub == "Skin") {
            object = scene_.create_skin(name);
            read_object_common(record, *object, {});
        } else if (record.name == "Deformer" && sub == "Cluster") {
            auto* cluster = scene_.create_cluster(name);
            for (const Node& c : record.children)
                if (c.name == "Properties70") read_properties(c, true, cluster->properties);
            if (!read_cluster_record(record, *cluster, cluster->kept, error_)) return false;
            object = cluster;
        } else if (record.name == "Material") {
            auto* material = scene_.create_material(name, false);
            material->shading_model = child_string(record, "ShadingModel");
            read_object_common(record, *material, {"ShadingModel"});
            object = material;
        } else if (record.name == "Texture") {
            auto* texture = scene_.create_texture(name);
            texture->file_name = child_string(record, "FileName");
            texture->relative_file_name = child_string(record, "RelativeFilename");
            read_object_common(record, *texture, {"FileName", "RelativeFilename"});
            object = texture;
        } else if (record.name == "ObjectMetaData") {
            object = scene_.create_meta_data(name);
            read_object_common(record, *object, {});
        } else if (record.name == "AnimationStack") {
            Take* take = scene_.create_take(name);
            take->id = id;
            take->layer_id = 0;
            for (const Node& c : record.children)
                if (c.name == "Properties70") read_properties(c, true, take->properties);
            take_props(*take);
            takes_[id] = take->name;
            raw_[id].consumed = true;
            return true;
        } else if (record.name == "AnimationLayer" || record.name == "AnimationCurveNode" ||
                   record.name == "AnimationCurve") {
            return true;  // taken up when the connections are known
        } else {
            return true;  // kept as it came, unless something takes it up
        }
        object->id = id;
        object->sub_class = sub;
        objects_[id] = object;
        raw_[id].consumed = true;
        return true;
    }

    void take_props(Take& take)
    {
        std::vector<Property> rest;
        for (Property& p : take.properties) {
            if (p.name == "LocalStart" && !p.values.empty()) take.start = p.values[0].as_long();
            else if (p.name == "LocalStop" && !p.values.empty()) take.stop = p.values[0].as_long();
            else if (p.name == "ReferenceStart" && !p.values.empty()) take.reference_start = p.values[0].as_long();
            else if (p.name == "ReferenceStop" && !p.values.empty()) take.reference_stop = p.values[0].as_long();
            else if (p.name == "Description" && !p.values.empty()) take.description = p.values[0].bytes;
            else rest.push_back(std::move(p));
        }
        take.properties = std::move(rest);
    }

    void read_connection(const Node& c)
    {
        if (c.name != "C" || c.values.size() < 3) return;
        Link link;
        link.c.type = string_at(c, 0);
        link.c.child = c.values[1].as_long();
        link.c.parent = c.values[2].as_long();
        link.c.property = string_at(c, 3);
        // A link may name an object the file does not hold, and is then kept as it came:
        // no new object may take that id, or the kept link would be written to it.
        scene_.note_id(link.c.child);
        scene_.note_id(link.c.parent);
        links_.push_back(std::move(link));
    }

    Object* object(int64_t id) const
    {
        if (id == 0) return scene_.root();
        auto at = objects_.find(id);
        return at == objects_.end() ? nullptr : at->second;
    }

    static bool is_attribute(const Object* o)
    {
        return o->kind() == ObjectKind::skeleton || o->kind() == ObjectKind::mesh ||
               o->kind() == ObjectKind::null_attribute;
    }

    bool connect()
    {
        for (Link& link : links_) {
            Object* child = object(link.c.child);
            Object* parent = object(link.c.parent);
            if (!child || !parent) continue;
            const ObjectKind ck = child->kind(), pk = parent->kind();
            if (ck == ObjectKind::node && pk == ObjectKind::node && link.c.type == "OO") {
                auto* node = static_cast<SceneNode*>(child);
                if (node->parent || is_ancestor(node, static_cast<SceneNode*>(parent))) continue;
                static_cast<SceneNode*>(parent)->add_child(node);
            } else if (is_attribute(child) && pk == ObjectKind::node) {
                auto* node = static_cast<SceneNode*>(parent);
                if (node->attribute) continue;
                node->attribute = static_cast<NodeAttribute*>(child);
            } else if (ck == ObjectKind::material && pk == ObjectKind::node) {
                static_cast<SceneNode*>(parent)->materials.push_back(static_cast<Material*>(child));
            } else if (ck == ObjectKind::skin && pk == ObjectKind::mesh) {
                static_cast<Mesh*>(parent)->skins.push_back(static_cast<Skin*>(child));
            } else if (ck == ObjectKind::cluster && pk == ObjectKind::skin) {
                static_cast<Skin*>(parent)->clusters.push_back(static_cast<Cluster*>(child));
            } else if (ck == ObjectKind::node && pk == ObjectKind::cluster) {
                auto* cluster = static_cast<Cluster*>(parent);
                if (cluster->link) continue;
                cluster->link = static_cast<SceneNode*>(child);
            } else if (ck == ObjectKind::texture && pk == ObjectKind::material &&
                       (link.c.type == "OO" || link.c.property == "DiffuseColor")) {
                static_cast<Material*>(parent)->textures.push_back(static_cast<Texture*>(child));
            } else {
                continue;
            }
            link.consumed = true;
        }
        // Models nobody claims hang from the root, as the root's children do.
        for (auto& [id, o] : objects_)
            if (o->kind() == ObjectKind::node && !static_cast<SceneNode*>(o)->parent)
                pending_roots_.push_back(static_cast<SceneNode*>(o));
        IdMap<size_t> position(&store_);
        position.reserve(order_.size());
        for (size_t i = 0; i < order_.size(); ++i) position[order_[i]] = i;
        std::sort(pending_roots_.begin(), pending_roots_.end(),
                  [&](SceneNode* a, SceneNode* b) { return position[a->id] < position[b->id]; });
        for (SceneNode* node : pending_roots_) scene_.root()->add_child(node);
        return true;
    }

    static bool is_ancestor(const SceneNode* candidate, const SceneNode* node)
    {
        for (; node; node = node->parent)
            if (node == candidate) return true;
        return false;
    }

    bool curve_of(const Node& record, Curve& curve)
    {
        for (const Node& c : record.children)
            if (c.name == "Default" && !c.values.empty()) curve.default_value = c.values[0].as_double();
        NumberList times, values, flags, data, refs;
        for (const Node& c : record.children) {
            bool ok = true;
            if (c.name == "KeyTime") ok = times.read(c, error_);
            else if (c.name == "KeyValueFloat") ok = values.read(c, error_);
            else if (c.name == "KeyAttrFlags") ok = flags.read(c, error_);
            else if (c.name == "KeyAttrDataFloat") ok = data.read(c, error_);
            else if (c.name == "KeyAttrRefCount") ok = refs.read(c, error_);
            if (!ok) return false;
        }
        if (times.size() != values.size() || flags.size() != refs.size() || data.size() != 4 * flags.size()) {
            error_.set(error_corrupt, "the FBX file is damaged: a curve's key lists do not match");
            return false;
        }
        curve.keys.clear();
        curve.keys.reserve(times.size());
        size_t group = 0, used = 0;
        for (size_t k = 0; k < times.size(); ++k) {
            Key& key = curve.keys.emplace_back();
            key.time = times.whole(k);
            if (k > 0 && key.time <= curve.keys[k - 1].time) {
                error_.set(error_corrupt, "the FBX file is damaged: a curve's keys are not in time order");
                return false;
            }
            key.value = values[k];
            while (group < refs.size() && used >= size_t(refs.whole(group))) { ++group; used = 0; }
            if (group < refs.size()) {
                const int64_t f = flags.whole(group);
                key.interpolation = (f & 0x2) ? Interpolation::constant
                                  : (f & 0x4) ? Interpolation::linear : Interpolation::cubic;
                key.right_slope = data[4 * group];
                key.next_left_slope = data[4 * group + 1];
                ++used;
            }
        }
        return true;
    }

    bool resolve_animation()
    {
        // layer → stack; curve node → layer, model and channel; curve → curve node and axis.
        IdMap<int64_t> layer_stack(&store_);
        // Layers above a take's first: read for their curves, kept as they came.
        struct ExtraLayer { int64_t stack = 0; size_t index = 0; };
        IdMap<ExtraLayer> extra_layers(&store_);
        IdMap<size_t> extra_count(&store_);
        for (Link& link : links_) {
            auto child = raw_.find(link.c.child);
            if (child == raw_.end() || child->second.record->name != "AnimationLayer") continue;
            auto take = takes_.find(link.c.parent);
            if (take == takes_.end() || link.c.type != "OO") continue;
            Take* t = scene_.find_take(take->second);
            if (t->layer_id != 0 && t->layer_id != link.c.child) {
                if (!extra_layers.count(link.c.child) && !layer_stack.count(link.c.child))
                    extra_layers[link.c.child] = {link.c.parent, extra_count[link.c.parent]++};
                continue;
            }
            t->layer_id = link.c.child;
            layer_stack[link.c.child] = link.c.parent;
            child->second.consumed = true;
            link.consumed = true;
        }
        for (Take& t : scene_.takes())
            if (t.layer_id == 0) t.layer_id = scene_.new_id();
        struct CurveNodeUse { int64_t layer = 0, extra = 0; SceneNode* node = nullptr; std::string channel; Link* to_layer = nullptr; Link* to_node = nullptr; };
        IdMap<CurveNodeUse> uses(&store_);
        // Curve nodes in the order the connections first name them: when two claim the
        // same channel of a model, the first in the file takes it and the other is kept
        // as it came. The scene writes the one it took before what it kept, so the file
        // it writes reads back to the same choice.
        std::pmr::vector<int64_t> use_order(&store_);
        for (Link& link : links_) {
            auto child = raw_.find(link.c.child);
            if (child == raw_.end() || child->second.record->name != "AnimationCurveNode") continue;
            // A curve node linked twice belongs where its first link puts it; the later
            // link is kept as it came, so the file writes back in the same order.
            auto [at, added] = uses.try_emplace(link.c.child);
            if (added) use_order.push_back(link.c.child);
            CurveNodeUse& use = at->second;
            if (layer_stack.count(link.c.parent) && link.c.type == "OO") {
                if (use.layer) continue;
                use.layer = link.c.parent;
                use.to_layer = &link;
            } else if (extra_layers.count(link.c.parent) && link.c.type == "OO") {
                use.extra = link.c.parent;
            } else if (link.c.type == "OP") {
                Object* target = object(link.c.parent);
                if (!use.node && target && target->kind() == ObjectKind::node &&
                    (link.c.property == "Lcl Translation" || link.c.property == "Lcl Rotation" ||
                     link.c.property == "Lcl Scaling")) {
                    use.node = static_cast<SceneNode*>(target);
                    use.channel = link.c.property;
                    use.to_node = &link;
                }
            }
        }
        IdMap<CurveNode*> curve_nodes(&store_), extra_curve_nodes(&store_);
        for (const int64_t id : use_order) {
            CurveNodeUse& use = uses[id];
            if (use.extra && use.node) {
                const ExtraLayer& extra = extra_layers[use.extra];
                TakeCurves* curves = use.node->take_curves(takes_[extra.stack], true);
                // Sized once for all the stack's layers: targets kept below point into it.
                if (curves->layers.empty()) {
                    curves->layers.resize(extra_count[extra.stack]);
                    for (auto& [layer_id, e] : extra_layers)
                        if (e.stack == extra.stack && e.index < curves->layers.size())
                            layer_settings(layer_id, curves->layers[e.index]);
                }
                TakeCurves::LayerCurves& layer = curves->layers[extra.index];
                CurveNode& target = use.channel == "Lcl Translation" ? layer.translation
                                  : use.channel == "Lcl Rotation" ? layer.rotation : layer.scaling;
                if (target.used) continue;
                target.used = true;
                curve_node_defaults(id, target);
                extra_curve_nodes[id] = &target;
                continue;
            }
            if (!use.layer || !use.node) continue;
            Take* take = scene_.find_take(takes_[layer_stack[use.layer]]);
            TakeCurves* curves = use.node->take_curves(take->name, true);
            CurveNode& target = use.channel == "Lcl Translation" ? curves->translation
                              : use.channel == "Lcl Rotation" ? curves->rotation : curves->scaling;
            if (target.used) continue;
            target.used = true;
            target.id = id;
            curve_node_defaults(id, target);
            raw_[id].consumed = true;
            use.to_layer->consumed = true;
            use.to_node->consumed = true;
            curve_nodes[id] = &target;
        }
        for (Link& link : links_) {
            auto child = raw_.find(link.c.child);
            if (child == raw_.end() || child->second.record->name != "AnimationCurve" || link.c.type != "OP") continue;
            const std::string& p = link.c.property;
            std::string axis = p == "d|X" ? "X" : p == "d|Y" ? "Y" : p == "d|Z" ? "Z" : "";
            auto extra = extra_curve_nodes.find(link.c.parent);
            if (extra != extra_curve_nodes.end()) {
                if (axis.empty() || extra->second->curve(axis)) continue;
                if (!curve_of(*child->second.record, *extra->second->curve(axis, true))) return false;
                continue;
            }
            auto target = curve_nodes.find(link.c.parent);
            if (target == curve_nodes.end()) continue;
            if (axis.empty() || child->second.consumed || target->second->curve(axis)) continue;
            Curve* curve = target->second->curve(axis, true);
            curve->id = link.c.child;
            if (!curve_of(*child->second.record, *curve)) return false;
            child->second.consumed = true;
            link.consumed = true;
        }
        return true;
    }

    // A texture's embedded picture: the contents of a clip connected to it. The clip
    // stays as it came, to be written back.
    void embedded_media()
    {
        for (const Link& link : links_) {
            auto child = raw_.find(link.c.child);
            if (link.c.type != "OO" || child == raw_.end() || child->second.record->name != "Video") continue;
            Object* parent = object(link.c.parent);
            if (!parent || parent->kind() != ObjectKind::texture) continue;
            auto* texture = static_cast<Texture*>(parent);
            if (texture->content.empty()) texture->content = clip_content(*child->second.record);
        }
    }

    void curve_node_defaults(int64_t id, CurveNode& target)
    {
        std::vector<Property> props;
        for (const Node& c : raw_[id].record->children)
            if (c.name == "Properties70") read_properties(c, true, props);
        for (const Property& p : props) {
            if (p.values.empty()) continue;
            if (p.name == "d|X") target.defaults[0] = p.values[0].as_double();
            if (p.name == "d|Y") target.defaults[1] = p.values[0].as_double();
            if (p.name == "d|Z") target.defaults[2] = p.values[0].as_double();
        }
    }

    // A layer's weight, blend mode and mute switch (absent ones keep the format's
    // defaults: 100 per cent, additive, not muted).
    void layer_settings(int64_t id, TakeCurves::LayerCurves& layer)
    {
        std::vector<Property> props;
        for (const Node& c : raw_[id].record->children)
            if (c.name == "Properties70") read_properties(c, true, props);
        for (const Property& p : props) {
            if (p.values.empty() || !p.values[0].is_number()) continue;
            const double v = p.values[0].as_double();
            if (p.name == "Weight" && std::isfinite(v)) layer.weight = std::clamp(v, 0.0, 100.0);
            else if (p.name == "BlendMode" && v >= 0 && v <= 2) layer.blend_mode = BlendMode(int32_t(v));
            else if (p.name == "Mute") layer.mute = v != 0;
        }
    }

    void keep_the_rest()
    {
        size_t records = 0, links = 0;
        for (int64_t id : order_) records += !raw_[id].consumed;
        for (const Link& link : links_) links += !link.consumed;
        scene_.kept_objects.reserve(records);
        scene_.kept_connections.reserve(links);
        for (int64_t id : order_)
            if (!raw_[id].consumed) scene_.kept_objects.push_back(*raw_[id].record);
        for (const Link& link : links_)
            if (!link.consumed) scene_.kept_connections.push_back(link.c);
    }

    const Document& doc_;
    Scene& scene_;
    Error& error_;
    // The reader's maps and lists by id take their memory from a store of its own, given
    // back with the reader: an entry each on the heap came to about a hundred blocks for
    // a small scene, read four times over by an import and its checks.
    NodeStore store_;
    IdMap<Raw> raw_;
    std::pmr::vector<int64_t> order_;
    IdMap<Object*> objects_;
    IdMap<std::string> takes_;
    std::pmr::vector<Link> links_;
    std::pmr::vector<SceneNode*> pending_roots_;
};

// ---------------------------------------------------------------- 6.x

// Keys of a 6.x channel: "time, value, interpolation letter, …" repeated, where
// what follows the letter depends on it. A key starts where a number, a number and
// one of the letters C, L or U follow one another.
bool letter_at(const ValueList& v, size_t i, char& letter)
{
    if (i >= v.size()) return false;
    if (v[i].type == 'C') letter = char(v[i].integer);
    else if (v[i].type == 'S' && v[i].bytes.size() == 1) letter = v[i].bytes[0];
    else return false;
    return true;
}

bool key_starts(const ValueList& v, size_t i)
{
    char letter = 0;
    return i + 2 < v.size() && v[i].is_number() && v[i].type != 'C' && v[i + 1].is_number() &&
           v[i + 1].type != 'C' && letter_at(v, i + 2, letter) && (letter == 'C' || letter == 'L' || letter == 'U');
}

bool read_keys6(const Node& channel, Curve& curve, Error& error)
{
    for (const Node& c : channel.children)
        if (c.name == "Default" && !c.values.empty()) curve.default_value = c.values[0].as_double();
    const Node* keys = channel.child("Key");
    if (!keys) return true;
    const ValueList& v = keys->values;
    size_t i = 0;
    while (i < v.size()) {
        if (!key_starts(v, i)) {
            error.set(error_corrupt, "the FBX file is damaged: a channel's keys are malformed");
            return false;
        }
        Key key;
        key.time = v[i].as_long();
        key.value = v[i + 1].as_double();
        char letter = 0;
        letter_at(v, i + 2, letter);
        key.interpolation = letter == 'C' ? Interpolation::constant
                          : letter == 'L' ? Interpolation::linear : Interpolation::cubic;
        if (!curve.keys.empty() && key.time <= curve.keys.back().time) {
            error.set(error_corrupt, "the FBX file is damaged: a channel's keys are not in time order");
            return false;
        }
        i += 3;
        // Cubic keys with a tangent letter carry their two slopes next.
        char tangent = 0;
        if (letter == 'U' && letter_at(v, i, tangent) && i + 2 < v.size() && v[i + 1].is_number() &&
            v[i + 1].type != 'C' && v[i + 2].is_number() && v[i + 2].type != 'C') {
            key.right_slope = v[i + 1].as_double();
            key.next_left_slope = v[i + 2].as_double();
        }
        curve.keys.push_back(key);
        while (i < v.size() && !key_starts(v, i)) ++i;
    }
    return true;
}

class Reader6 {
public:
    Reader6(const Document& document, Scene& scene, Error& error) : doc_(document), scene_(scene), error_(error) {}

    bool read()
    {
        for (const Node& section : doc_.nodes) {
            if (section.name == "Objects") {
                for (const Node& record : section.children)
                    if (!read_object(record)) return false;
            } else if (section.name == "Connections") {
                for (const Node& c : section.children) connect(c);
            } else if (section.name == "Takes") {
                if (!read_takes(section)) return false;
            } else if (section.name == "GlobalSettings") {
                scene_.global_settings = section;
            } else if (section.name != "FBXHeaderExtension" && section.name != "Definitions" &&
                       section.name != "CreationTime" && section.name != "Creator" && section.name != "Document" &&
                       section.name != "References" && section.name != "Version5") {
                scene_.kept_sections.push_back(section);
            }
        }
        if (const Node* header = doc_.child("FBXHeaderExtension"))
            if (const Node* info = header->child("SceneInfo")) read_document_info(*info, scene_.info);
        for (SceneNode* node : model_list_)
            if (!node->parent) orphans_.push_back(node);
        std::sort(orphans_.begin(), orphans_.end(), [](SceneNode* a, SceneNode* b) { return a->id < b->id; });
        for (SceneNode* node : orphans_) scene_.root()->add_child(node);
        return check_meshes_against_clusters(scene_, error_);
    }

private:
    bool read_object(const Node& record)
    {
        std::string class_name, name;
        split_object_name(string_at(record, 0), class_name, name);
        const Text& sub = string_at(record, 1);
        const std::string full = class_name + "::" + name;
        if (record.name == "Model") {
            SceneNode* node = scene_.create_node(name);
            node->sub_class = sub;
            if (sub == "Mesh") {
                Mesh* mesh = scene_.create_mesh(name);
                if (!read_mesh_record(record, *mesh, nullptr, error_)) return false;
                node->attribute = mesh;
                read_object_common(record, *node, {});
                // The geometry's records were taken by the mesh; keep the others.
                NodeList rest;
                for (Node& c : node->kept)
                    if (c.name != "Vertices" && c.name != "PolygonVertexIndex" && c.name != "Layer" &&
                        c.name.rfind("LayerElement", 0) != 0)
                        rest.push_back(std::move(c));
                node->kept = std::move(rest);
            } else {
                if (is_skeleton_word(sub)) {
                    Skeleton* skeleton = scene_.create_skeleton(name);
                    skeleton->skeleton_type = skeleton_type_of(sub);
                    node->attribute = skeleton;
                } else if (sub == "Null") {
                    node->attribute = scene_.create_null_attribute(name);
                }
                read_object_common(record, *node, {});
            }
            models_[full] = node;
            model_list_.push_back(node);
            named_[full] = node;
        } else if (record.name == "Material") {
            Material* material = scene_.create_material(name, false);
            material->shading_model = child_string(record, "ShadingModel");
            read_object_common(record, *material, {"ShadingModel"});
            named_[full] = material;
        } else if (record.name == "Texture") {
            Texture* texture = scene_.create_texture(name);
            texture->file_name = child_string(record, "FileName");
            texture->relative_file_name = child_string(record, "RelativeFilename");
            read_object_common(record, *texture, {"FileName", "RelativeFilename"});
            named_[full] = texture;
        } else if (record.name == "Deformer" && sub == "Skin") {
            Skin* skin = scene_.create_skin(name);
            read_object_common(record, *skin, {});
            named_[full] = skin;
        } else if (record.name == "Deformer" && sub == "Cluster") {
            Cluster* cluster = scene_.create_cluster(name);
            if (!read_cluster_record(record, *cluster, cluster->kept, error_)) return false;
            named_[full] = cluster;
        } else if (record.name == "SceneInfo") {
            read_document_info(record, scene_.info);
        } else {
            // A clip is kept as it came; a texture connected to it takes its picture.
            if (record.name == "Video") videos_[full] = &record;
            scene_.kept_objects.push_back(record);
        }
        return true;
    }

    void connect(const Node& c)
    {
        if (c.name != "Connect" || c.values.size() < 3) return;
        Connection link{std::string(string_at(c, 0)), 0, 0, std::string(string_at(c, 3))};
        auto child = named_.find(object_key(string_at(c, 1)));
        const std::string parent_name = object_key(string_at(c, 2));
        Object* parent = parent_name == "Model::Scene" ? scene_.root() : nullptr;
        if (!parent) {
            auto at = named_.find(parent_name);
            if (at != named_.end()) parent = at->second;
        }
        if (auto video = videos_.find(object_key(string_at(c, 1))); video != videos_.end() && parent &&
            parent->kind() == ObjectKind::texture) {
            auto* texture = static_cast<Texture*>(parent);
            if (texture->content.empty()) texture->content = clip_content(*video->second);
            return;
        }
        if (child == named_.end() || !parent) return;
        Object* o = child->second;
        if (o->kind() == ObjectKind::node && parent->kind() == ObjectKind::node) {
            auto* node = static_cast<SceneNode*>(o);
            auto* p = static_cast<SceneNode*>(parent);
            for (SceneNode* up = p; up; up = up->parent)
                if (up == node) return;
            if (!node->parent) p->add_child(node);
        } else if (o->kind() == ObjectKind::material && parent->kind() == ObjectKind::node) {
            static_cast<SceneNode*>(parent)->materials.push_back(static_cast<Material*>(o));
        } else if (o->kind() == ObjectKind::texture && parent->kind() == ObjectKind::material) {
            static_cast<Material*>(parent)->textures.push_back(static_cast<Texture*>(o));
        } else if (o->kind() == ObjectKind::skin && parent->kind() == ObjectKind::node) {
            auto* node = static_cast<SceneNode*>(parent);
            if (node->attribute && node->attribute->kind() == ObjectKind::mesh)
                static_cast<Mesh*>(node->attribute)->skins.push_back(static_cast<Skin*>(o));
        } else if (o->kind() == ObjectKind::cluster && parent->kind() == ObjectKind::skin) {
            static_cast<Skin*>(parent)->clusters.push_back(static_cast<Cluster*>(o));
        } else if (o->kind() == ObjectKind::node && parent->kind() == ObjectKind::cluster) {
            auto* cluster = static_cast<Cluster*>(parent);
            if (!cluster->link) cluster->link = static_cast<SceneNode*>(o);
        }
    }

    bool read_takes(const Node& section)
    {
        for (const Node& t : section.children) {
            if (t.name != "Take") continue;
            std::string take_name(string_at(t, 0));
            cut_at_nul(take_name);
            Take* take = scene_.create_take(take_name);
            if (const Node* local = t.child("LocalTime"); local && local->values.size() >= 2) {
                take->start = local->values[0].as_long();
                take->stop = local->values[1].as_long();
            }
            if (const Node* ref = t.child("ReferenceTime"); ref && ref->values.size() >= 2) {
                take->reference_start = ref->values[0].as_long();
                take->reference_stop = ref->values[1].as_long();
            }
            take->description = child_string(t, "Comments");
            for (const Node& m : t.children) {
                if (m.name != "Model") continue;
                auto node = models_.find(object_key(string_at(m, 0)));
                if (node == models_.end()) continue;
                const Node* transform = nullptr;
                for (const Node& ch : m.children)
                    if (ch.name == "Channel" && string_at(ch, 0) == "Transform") transform = &ch;
                if (!transform) continue;
                for (const Node& ch : transform->children) {
                    if (ch.name != "Channel") continue;
                    const Text& which = string_at(ch, 0);
                    TakeCurves* curves = node->second->take_curves(take->name, true);
                    CurveNode* target = which == "T" ? &curves->translation
                                      : which == "R" ? &curves->rotation
                                      : which == "S" ? &curves->scaling : nullptr;
                    if (!target) continue;
                    target->used = true;
                    for (const Node& axis : ch.children) {
                        if (axis.name != "Channel") continue;
                        Curve* curve = target->curve(std::string(string_at(axis, 0)), true);
                        if (curve && !read_keys6(axis, *curve, error_)) return false;
                    }
                }
            }
        }
        if (const Node* current = section.child("Current")) {
            std::string current_name(string_at(*current, 0));
            cut_at_nul(current_name);
            scene_.set_current_take(current_name);
        }
        return true;
    }

    const Document& doc_;
    Scene& scene_;
    Error& error_;
    std::map<std::string, SceneNode*> models_;
    // Every model in file order: two models of one name are both kept, though
    // connections by name reach only the last.
    std::vector<SceneNode*> model_list_;
    std::map<std::string, Object*> named_;
    std::map<std::string, const Node*> videos_;
    std::vector<SceneNode*> orphans_;
};

} // namespace

bool scene_from_document(const Document& document, Scene& scene, Error& error)
{
    scene.clear();
    scene.file_version = document.version;
    if (const Node* header = document.child("FBXHeaderExtension"))
        if (const Node* encryption = header->child("EncryptionType"))
            if (!encryption->values.empty() && encryption->values[0].as_long() != 0) {
                error.set(error_password, "password-protected FBX is not supported");
                return false;
            }
    bool ok = false;
    try {
        ok = document.version >= 7000 ? Reader7(document, scene, error).read()
                                      : Reader6(document, scene, error).read();
    } catch (const std::bad_alloc&) {
        scene.clear();
        error.set(error_out_of_memory, "not enough memory to read the FBX file");
        return false;
    }
    if (!ok || error.failed()) {
        error.set(error_corrupt, "the FBX file could not be read");
        scene.clear();
        return false;
    }
    return true;
}

} // namespace fbx
