// The FBX layer: our own reader and writer of FBX files and the scene model the FBX
// plug-ins work on. No Qt and no program module: zlib is its one dependency, so the
// plug-ins can link it as it stands.
//
// Two levels:
// - the node tree (Document, Node, Value): every FBX file, binary or ASCII, of either
//   generation, reads into it; the writers write binary 7.4 and ASCII 7.4 from it;
// - the scene (Scene, SceneNode, Mesh, Curve …) built over the tree, for 6.x and 7.x
//   files alike, with what the model does not know kept and written back.
// Nothing here throws: a failing call answers false and leaves an Error.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace fbx {

// ---------------------------------------------------------------- errors and log

// Error ids. 1 and 2 are the file-version errors, 9 a file that needs a password.
enum ErrorId : int32_t {
    error_none = 0,
    error_version_too_new = 1,
    error_version_too_old = 2,
    error_corrupt = 3,
    error_file_not_found = 4,
    error_unknown_format = 5,
    error_write_failed = 6,
    error_bad_argument = 7,
    error_wrong_type = 8,
    error_password = 9,
    error_out_of_memory = 10,
};

struct Error {
    int32_t id = error_none;
    std::string text;
    bool failed() const { return id != error_none; }
    void set(int32_t new_id, std::string new_text);
    void clear() { id = error_none; text.clear(); }
};

// The layer's console lines go here; with no callback set nothing is printed.
using LogFunction = void (*)(const char* line);
void log_function_set(LogFunction function);
void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------- the node tree

// A text or an array of the tree, kept in the memory of the tree it belongs to: a
// document's nodes keep theirs in the document's store, so that reading a file does not
// take one block of the heap for every string and array in it. One made on its own uses
// the ordinary heap. Each compares with, and converts to, the ordinary string or vector,
// which is what the scene and its callers hold.
class Text : public std::pmr::string {
public:
    using std::pmr::string::basic_string;
    using std::pmr::string::operator=;

    operator std::string() const { return std::string(data(), size()); }
    std::string substr(size_type pos = 0, size_type n = npos) const
    {
        return std::string(std::string_view(*this).substr(pos, n));
    }
    friend bool operator==(const Text& a, const Text& b) noexcept { return std::string_view(a) == std::string_view(b); }
    friend bool operator==(const Text& a, const char* b) noexcept { return std::string_view(a) == b; }
    friend bool operator==(const Text& a, std::string_view b) noexcept { return std::string_view(a) == b; }
};

template <typename T> class Array : public std::pmr::vector<T> {
    using List = std::pmr::vector<T>;

public:
    using List::List;
    using List::operator=;
    Array& operator=(const std::vector<T>& v)
    {
        this->assign(v.begin(), v.end());
        return *this;
    }

    operator std::vector<T>() const { return std::vector<T>(this->begin(), this->end()); }
    friend bool operator==(const Array& a, const Array& b) { return static_cast<const List&>(a) == static_cast<const List&>(b); }
    friend bool operator==(const Array& a, const std::vector<T>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
};

// One typed value of a node: the scalar kinds Y C I F D L, the strings S and raw
// bytes R, and the arrays f d l i b. Integers of every width live in `integer` /
// `integers`, reals in `real` / `reals`, so that a value is kept exactly as read.
// A value in a node's list keeps its text and arrays in the list's memory.
struct Value {
    using allocator_type = std::pmr::polymorphic_allocator<>;

    char type = 'I';
    int64_t integer = 0;
    double real = 0.0;
    Text bytes;              // S and R
    Array<int64_t> integers;  // l i b
    Array<double> reals;      // f d

    Value() = default;
    explicit Value(const allocator_type& store) : bytes(store), integers(store), reals(store) {}
    // Only the parts a value holds are copied or moved: most values are numbers or short
    // texts, and copying the empty text and arrays beside them cost more than the value.
    // What results is what copying or moving every part gives.
    Value(const Value& other)
        : type(other.type), integer(other.integer), real(other.real),
          bytes(other.bytes.empty() ? Text() : Text(other.bytes)),
          integers(other.integers.empty() ? Array<int64_t>() : Array<int64_t>(other.integers)),
          reals(other.reals.empty() ? Array<double>() : Array<double>(other.reals))
    {
    }
    // A part left empty still takes its source's memory: a value moved keeps its place.
    Value(Value&& other) noexcept
        : type(other.type), integer(other.integer), real(other.real),
          bytes(other.bytes.empty() ? Text(other.bytes.get_allocator()) : Text(std::move(other.bytes))),
          integers(other.integers.empty() ? Array<int64_t>(other.integers.get_allocator())
                                          : Array<int64_t>(std::move(other.integers))),
          reals(other.reals.empty() ? Array<double>(other.reals.get_allocator()) : Array<double>(std::move(other.reals)))
    {
    }
    Value(const Value& other, const allocator_type& store)
        : type(other.type), integer(other.integer), real(other.real),
          bytes(other.bytes.empty() ? Text(store) : Text(other.bytes, store)),
          integers(other.integers.empty() ? Array<int64_t>(store) : Array<int64_t>(other.integers, store)),
          reals(other.reals.empty() ? Array<double>(store) : Array<double>(other.reals, store))
    {
    }
    Value(Value&& other, const allocator_type& store)
        : type(other.type), integer(other.integer), real(other.real),
          bytes(other.bytes.empty() ? Text(store) : Text(std::move(other.bytes), store)),
          integers(other.integers.empty() ? Array<int64_t>(store) : Array<int64_t>(std::move(other.integers), store)),
          reals(other.reals.empty() ? Array<double>(store) : Array<double>(std::move(other.reals), store))
    {
    }
    Value& operator=(const Value& other)
    {
        if (this == &other) return *this;
        type = other.type;
        integer = other.integer;
        real = other.real;
        if (!bytes.empty() || !other.bytes.empty()) bytes = other.bytes;
        if (!integers.empty() || !other.integers.empty()) integers = other.integers;
        if (!reals.empty() || !other.reals.empty()) reals = other.reals;
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        if (this == &other) return *this;
        type = other.type;
        integer = other.integer;
        real = other.real;
        if (!bytes.empty() || !other.bytes.empty()) bytes = std::move(other.bytes);
        if (!integers.empty() || !other.integers.empty()) integers = std::move(other.integers);
        if (!reals.empty() || !other.reals.empty()) reals = std::move(other.reals);
        return *this;
    }
    ~Value() = default;

    static Value of_int(int32_t v);
    static Value of_long(int64_t v);
    static Value of_double(double v);
    static Value of_float(float v);
    static Value of_char(char c);
    static Value of_bool(bool b);
    static Value of_string(std::string s);
    static Value of_raw(std::string s);
    static Value of_doubles(std::vector<double> v);
    static Value of_floats(std::vector<double> v);
    static Value of_ints(std::vector<int64_t> v);
    static Value of_longs(std::vector<int64_t> v);

    bool is_array() const;
    bool is_number() const;
    bool is_string() const { return type == 'S' || type == 'R'; }
    // The value as a number (integers and reals alike); 0 for a string or an array.
    double as_double() const;
    int64_t as_long() const;
    // Element count of an array (0 for a scalar).
    size_t array_size() const;
    bool operator==(const Value& other) const;
};

// A real read from a file as a whole number: one beyond the 64-bit range saturates
// (converting it is undefined), and NaN gives the lowest value, which every count, index
// and layer check refuses.
int64_t whole_of_real(double real);

// A node's values and children are kept in the memory of the tree they belong to: a
// document's nodes take theirs from the document's own store (see Document), so that
// reading or building a file allocates a few large blocks instead of a list per node.
// A node made on its own, or copied out of a document, uses the ordinary heap.
struct Node;
using ValueList = std::pmr::vector<Value>;
using NodeList = std::pmr::vector<Node>;

struct Node {
    using allocator_type = std::pmr::polymorphic_allocator<Node>;

    Text name;
    ValueList values;
    NodeList children;

    Node() = default;
    explicit Node(const allocator_type& store) : name(store), values(store), children(store) {}
    explicit Node(std::string_view n, const allocator_type& store = {})
        : name(n, store), values(store), children(store) {}
    Node(const Node&) = default;
    Node(Node&&) noexcept = default;
    Node(const Node& other, const allocator_type& store)
        : name(other.name, store), values(other.values, store), children(other.children, store) {}
    Node(Node&& other, const allocator_type& store)
        : name(std::move(other.name), store), values(std::move(other.values), store),
          children(std::move(other.children), store) {}
    Node& operator=(const Node&) = default;
    Node& operator=(Node&&) = default;

    const Node* child(std::string_view child_name) const;
    Node* child(std::string_view child_name);
    Node& add(std::string_view child_name);
    bool operator==(const Node& other) const;
};

// Where a document's nodes keep their lists: blocks taken from the heap as the tree
// grows and given back together with the document. Lists let go inside it are not
// reused (a tree is built once and read), and the tree's own budget check counts what
// it holds. Under AddressSanitizer every list is fenced and a list let go is poisoned,
// so that the checker sees a stray access as it would on the heap.
class NodeStore final : public std::pmr::memory_resource {
public:
    NodeStore() = default;
    NodeStore(const NodeStore&) = delete;
    NodeStore& operator=(const NodeStore&) = delete;
    ~NodeStore() override;
    // Gives back every block; what was made in them must be gone.
    void release();

private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* p, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    struct Block;
    Block* blocks_ = nullptr;
    unsigned char* next_ = nullptr;
    unsigned char* end_ = nullptr;
    size_t next_block_bytes_ = 0;
};

// A whole file. `version` is the file's version number (7400 for 7.4, 6100 for 6.1).
// Its nodes live in its store: a node moved out of `nodes` into a list elsewhere is
// copied there, one copied or moved in is copied into the store. A node or a value of
// its own made by moving one of the document's keeps the document's memory and must not
// outlive it: copy such a node or value instead.
struct Document {
    Document();
    Document(const Document& other);
    Document(Document&& other) noexcept;
    Document& operator=(const Document& other);
    Document& operator=(Document&& other) noexcept;
    ~Document();

    int32_t version = 7400;
    bool binary = true;

private:
    std::unique_ptr<NodeStore> store_;

public:
    NodeList nodes;
    // Back to a new document's state, the nodes' memory given back at once.
    void clear();
    // The store's allocator, for lists of nodes made to join this document.
    Node::allocator_type store() const { return nodes.get_allocator(); }
    const Node* child(std::string_view name) const;
    Node* child(std::string_view name);
};

// Deepest nesting a file may have; real files stay below ten.
constexpr int32_t max_depth = 64;

// Readers of bytes in memory; every length, offset, count and depth is checked
// against the bytes before it is used.
bool read_binary(const uint8_t* data, size_t size, Document& document, Error& error);
bool read_ascii(const uint8_t* data, size_t size, Document& document, Error& error);
// Either reader, chosen by the first bytes.
bool read_document(const uint8_t* data, size_t size, Document& document, Error& error);
bool read_document_file(const std::string& path, Document& document, Error& error);

// Writers: the binary writer writes 32-bit record offsets below version 7500 and 64-bit
// ones from 7500; arrays of more than a few elements are compressed unless `compress`
// is off. The ASCII writer writes the 7.x form.
std::string write_binary(const Document& document, bool compress = true);
std::string write_ascii(const Document& document);

// Writes bytes to a file through a temporary file in the same folder renamed over
// the destination, so that a failed save leaves the old file whole.
bool write_file_replacing(const std::string& path, const std::string& bytes, Error& error);

// ---------------------------------------------------------------- formats

enum class FileFormat : int32_t { unknown = -1, binary = 0, ascii = 1 };

// Which format the first bytes of a file are in (unknown when neither).
FileFormat detect_format(const uint8_t* data, size_t size);
FileFormat detect_file_format(const std::string& path);

// ---------------------------------------------------------------- the scene

// Time in the format's ticks.
constexpr int64_t ticks_per_second = 46186158000;
inline double ticks_to_seconds(int64_t t) { return double(t) / double(ticks_per_second); }
inline int64_t seconds_to_ticks(double s) { return int64_t(s * double(ticks_per_second) + (s < 0 ? -0.5 : 0.5)); }

enum class AttributeType : int32_t { unknown = 0, null = 1, skeleton = 3, mesh = 4 };
enum class SkeletonType : int32_t { root = 0, limb = 1, limb_node = 2, effector = 3 };
enum class MappingMode : int32_t {
    none = 0, by_control_point = 1, by_polygon_vertex = 2, by_polygon = 3, by_edge = 4, all_same = 5
};
enum class ReferenceMode : int32_t { direct = 0, index = 1, index_to_direct = 2 };
enum class Interpolation : int32_t { constant = 2, linear = 4, cubic = 8 };
enum class LinkMode : int32_t { normalize = 0, additive = 1, total_one = 2 };
enum class ObjectKind : int32_t {
    node, skeleton, null_attribute, mesh, skin, cluster, material, texture, meta_data
};

// A typed property: its name, type name ("KString", "int", "double", "bool", "Vector3D",
// "ColorRGB", "Lcl Translation" …), label, flags ("A", "U" for a user property …)
// and values.
struct Property {
    std::string name;
    std::string type;
    std::string label;
    std::string flags;
    std::vector<Value> values;

    bool user() const { return flags.find('U') != std::string::npos; }
    void set_user(bool user);
    // Typed reads: a value of another kind is an error_wrong_type.
    bool get_string(std::string& out, Error& error) const;
    bool get_integer(int64_t& out, Error& error) const;
    bool get_double(double& out, Error& error) const;
    bool get_vector(double out[3], Error& error) const;
    void set_string(std::string text);
    void set_integer(int64_t v);
    void set_double(double v);
    void set_vector(double x, double y, double z);
};

// Where new ids count on from: past the largest of the ids seen so far. A file may number
// its objects up to the last value an id can hold, and counting on from there would run
// past it, so ids from kNewIdsBelow up are passed over: ids counted on from below it one
// new object at a time never reach them.
constexpr int64_t kNewIdsBelow = int64_t(1) << 62;
constexpr int64_t new_ids_from(int64_t from, int64_t id)
{
    return id >= from && id < kNewIdsBelow ? id + 1 : from;
}

class Scene;

// What every scene object has: its id (kept from the file, so that what we do not
// understand stays connected), name, sub-class word, properties and the children of
// its record that the model does not read, written back as they came.
class Object {
public:
    explicit Object(ObjectKind kind) : kind_(kind) {}
    virtual ~Object() = default;
    ObjectKind kind() const { return kind_; }

    int64_t id = 0;
    std::string name;
    std::string sub_class;
    std::vector<Property> properties;
    NodeList kept;

    Property* find_property(std::string_view property_name);
    const Property* find_property(std::string_view property_name) const;
    // Finds the property or makes it with the given type name; a made property of
    // a user is flagged so.
    Property& create_property(const std::string& property_name, const std::string& type_name, bool user);
    // A property's first value as a number, or `fallback` when it is missing.
    double number(std::string_view property_name, double fallback) const;
    void vector(std::string_view property_name, double out[3], double fallback) const;

private:
    ObjectKind kind_;
};

class Material;
class NodeAttribute;

// One key of a curve. Slopes are in value units per second and serve cubic keys.
struct Key {
    int64_t time = 0;
    double value = 0.0;
    Interpolation interpolation = Interpolation::cubic;
    double right_slope = 0.0;
    double next_left_slope = 0.0;
};

class Curve {
public:
    int64_t id = 0;
    double default_value = 0.0;
    std::vector<Key> keys;

    void clear() { keys.clear(); }
    // Adds a key in time order; a key at the same time is replaced. Answers its index.
    size_t add_key(int64_t time, double value, Interpolation interpolation = Interpolation::cubic);
    // The value at a time: before the first key the first value, after the last the
    // last; between keys by the left key's interpolation.
    double evaluate(int64_t time) const;
};

// The three curves of one transform channel (translation, rotation or scaling).
struct CurveNode {
    int64_t id = 0;
    bool used = false;
    double defaults[3] = {0, 0, 0};
    std::unique_ptr<Curve> curves[3];
    // The curve of "X", "Y" or "Z"; nullptr when it has none (and `create` is off).
    Curve* curve(const std::string& axis, bool create);
    const Curve* curve(const std::string& axis) const;
};

enum class Channel : int32_t { translation = 0, rotation = 1, scaling = 2 };
// How a layer above the first meets the layers below it: its values added (scalings
// multiplied), or taking their place by its weight.
enum class BlendMode : int32_t { additive = 0, override = 1, override_passthrough = 2 };

struct TakeCurves {
    CurveNode translation, rotation, scaling;
    // The take's layers above its first, in the stack's order. They are read to be
    // blended; a file keeps them as records of their own and writes them back so.
    struct LayerCurves {
        double weight = 100.0;  // per cent
        BlendMode blend_mode = BlendMode::additive;
        bool mute = false;
        CurveNode translation, rotation, scaling;
    };
    std::vector<LayerCurves> layers;
};

class SceneNode : public Object {
public:
    SceneNode() : Object(ObjectKind::node) {}
    SceneNode* parent = nullptr;
    std::vector<SceneNode*> children;
    NodeAttribute* attribute = nullptr;
    std::vector<Material*> materials;
    // Curves per take name.
    std::map<std::string, TakeCurves> takes;

    size_t child_count() const { return children.size(); }
    SceneNode* child(size_t i) const { return i < children.size() ? children[i] : nullptr; }
    // Moves the node under this one (out of its former parent).
    void add_child(SceneNode* node);
    void default_translation(double out[3]) const;
    void set_default_translation(double x, double y, double z);
    void default_rotation(double out[3]) const;
    void set_default_rotation(double x, double y, double z);
    void default_scaling(double out[3]) const;
    void set_default_scaling(double x, double y, double z);
    // The curves of a take; nullptr when the node has none and `create` is off.
    TakeCurves* take_curves(const std::string& take, bool create);
    // One channel of a take with all its layers applied: the first layer's curves
    // themselves when no other layer animates the channel, else curves made in `room`
    // keyed at every key time of every layer. nullptr when the node has no such take.
    const CurveNode* blended_curves(const std::string& take, Channel channel, CurveNode& room) const;
    // The node's local transform as the format composes it: translation, rotation
    // offset and pivot, pre-rotation, rotation (in the node's rotation order),
    // post-rotation, scaling offset and pivot, and scaling. The 16 numbers are in the
    // file's order (the translation at 12, 13 and 14). The second form takes the
    // rotation from the caller (degrees) instead of the node's own.
    void local_transform(double out[16]) const;
    void local_transform(double out[16], const double rotation[3]) const;
};

// out = a × b, all three in the file's order; `out` may be `a` or `b`.
void matrix_multiply(const double a[16], const double b[16], double out[16]);

class NodeAttribute : public Object {
public:
    explicit NodeAttribute(ObjectKind kind) : Object(kind) {}
    AttributeType type() const;
};

class Skeleton : public NodeAttribute {
public:
    Skeleton() : NodeAttribute(ObjectKind::skeleton) {}
    SkeletonType skeleton_type = SkeletonType::limb_node;
};

class NullAttribute : public NodeAttribute {
public:
    NullAttribute() : NodeAttribute(ObjectKind::null_attribute) {}
};

// One element of a layer: values (`tuple` numbers each) and, for the index modes,
// indices into them.
struct LayerElement {
    std::string name;
    MappingMode mapping = MappingMode::by_control_point;
    ReferenceMode reference = ReferenceMode::direct;
    int32_t tuple = 3;
    std::vector<double> direct;
    std::vector<int32_t> index;
    NodeList kept;
};

struct Layer {
    std::unique_ptr<LayerElement> materials, normals, uvs, textures;
};

class Skin;

class Mesh : public NodeAttribute {
public:
    Mesh() : NodeAttribute(ObjectKind::mesh) {}
    std::vector<double> control_points;          // x, y, z per point
    std::vector<int32_t> polygon_vertices;       // control-point indices
    std::vector<int32_t> polygon_starts;         // where each polygon begins
    std::vector<Layer> layers;
    std::vector<Skin*> skins;

    size_t control_point_count() const { return control_points.size() / 3; }
    void init_control_points(size_t count) { control_points.assign(count * 3, 0.0); }
    size_t polygon_count() const { return polygon_starts.size(); }
    int32_t polygon_size(size_t polygon) const;
    // A polygon's corner: its control-point index, or -1 out of range.
    int32_t polygon_vertex(size_t polygon, size_t corner) const;
    void begin_polygon() { polygon_starts.push_back(int32_t(polygon_vertices.size())); }
    void add_polygon_vertex(int32_t point) { polygon_vertices.push_back(point); }
    Layer* layer(size_t i) { return i < layers.size() ? &layers[i] : nullptr; }
    Layer& create_layer() { layers.emplace_back(); return layers.back(); }
};

class Cluster : public Object {
public:
    Cluster() : Object(ObjectKind::cluster) {}
    SceneNode* link = nullptr;
    SceneNode* associate_model = nullptr;
    LinkMode link_mode = LinkMode::normalize;
    std::vector<int32_t> indices;
    std::vector<double> weights;
    double transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double transform_link[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    double transform_associate_model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    bool has_associate_matrix = false;
    void add_control_point(int32_t index, double weight);
};

class Skin : public Object {
public:
    Skin() : Object(ObjectKind::skin) {}
    std::vector<Cluster*> clusters;
};

class Texture : public Object {
public:
    Texture() : Object(ObjectKind::texture) {}
    std::string file_name;
    std::string relative_file_name;
    // The picture's file contents when the file embeds them (read only: the clip that
    // holds them is written back as it came).
    std::string content;
};

// Lambert or Phong ("lambert"/"phong" in `shading_model`); the factors are
// properties: AmbientColor, DiffuseColor, EmissiveColor, SpecularColor, Shininess,
// TransparencyFactor.
class Material : public Object {
public:
    Material() : Object(ObjectKind::material) {}
    std::string shading_model = "lambert";
    bool is_phong() const;
    std::vector<Texture*> textures;  // diffuse textures
};

class MetaData : public Object {
public:
    MetaData() : Object(ObjectKind::meta_data) {}
};

// One take, stored in 7.x files as an animation stack with one layer.
struct Take {
    std::string name;
    std::string description;
    int64_t start = 0, stop = 0;
    int64_t reference_start = 0, reference_stop = 0;
    int64_t id = 0, layer_id = 0;
    std::vector<Property> properties;
};

struct Connection {
    std::string type;     // "OO" or "OP"
    int64_t child = 0;
    int64_t parent = 0;
    std::string property;
};

struct DocumentInfo {
    std::string title, subject, author, revision, keywords, comment;
};

class Scene {
    // Where the nodes the scene keeps from its file live (its kept records and sections,
    // its settings and its objects' kept children), given back when the scene is
    // cleared: first, so that it outlives every list in it.
    NodeStore store_;

public:
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    SceneNode* root() { return root_; }
    const SceneNode* root() const { return root_; }
    SceneNode* create_node(const std::string& node_name);
    Skeleton* create_skeleton(const std::string& attribute_name);
    NullAttribute* create_null_attribute(const std::string& attribute_name);
    Mesh* create_mesh(const std::string& attribute_name);
    Skin* create_skin(const std::string& skin_name);
    Cluster* create_cluster(const std::string& cluster_name);
    Material* create_material(const std::string& material_name, bool phong);
    Texture* create_texture(const std::string& texture_name);
    MetaData* create_meta_data(const std::string& meta_name);
    Take* create_take(const std::string& take_name);
    Take* find_take(const std::string& take_name);
    void take_names(std::vector<std::string>& names) const;
    bool set_current_take(const std::string& take_name);
    const std::string& current_take() const { return current_take_; }

    const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
    std::vector<SceneNode*> nodes() const;
    std::vector<Take>& takes() { return takes_; }
    const std::vector<Take>& takes() const { return takes_; }
    std::vector<MetaData*> meta_data() const;
    // A fresh id for a new object, above every id the scene was told of below
    // kNewIdsBelow (new_ids_from).
    int64_t new_id() { return next_id_++; }
    void note_id(int64_t id) { next_id_ = new_ids_from(next_id_, id); }
    Object* find(int64_t object_id) const;
    void clear();

    // The file's length unit in centimetres (GlobalSettings' UnitScaleFactor): 1 for a
    // file in centimetres and for one that does not say, 100 for one in metres. A
    // value that is no number or lies outside 1e-6 … 1e6 counts as 1.
    double unit_scale_factor() const;

    DocumentInfo info;
    int32_t file_version = 7400;
    // What the model does not know, kept to be written back: object records,
    // connections and whole sections of the file.
    NodeList kept_objects{&store_};
    std::vector<Connection> kept_connections;
    NodeList kept_sections{&store_};
    Node global_settings{Node::allocator_type(&store_)};

private:
    template <typename T> T* make(const std::string& object_name);
    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<Take> takes_;
    SceneNode* root_ = nullptr;
    std::string current_take_;
    int64_t next_id_ = 1000000;
};

// The scene of a file's tree (6.x or 7.x), and the 7.4 tree of a scene.
bool scene_from_document(const Document& document, Scene& scene, Error& error);
void scene_to_document(const Scene& scene, Document& document);

// ---------------------------------------------------------------- reading and writing

// Options of a read or a write by name: "MATERIAL", "TEXTURE", "LINK", "SHAPE",
// "GOBO", "ANIMATION", "GLOBAL SETTINGS", "EMBEDDED" (all on unless set), and the
// password, which we never use: protected files are refused.
struct StreamOptions {
    std::map<std::string, bool> flags;
    std::string password;
    bool password_enabled = false;
    void set(const std::string& option, bool on) { flags[option] = on; }
    bool get(const std::string& option) const;
};

// The formats: reader i and writer i are the same format, so that one number names
// one format for reading and writing.
class Registry {
public:
    int32_t reader_count() const { return 2; }
    int32_t writer_count() const { return 2; }
    const char* reader_description(int32_t i) const;
    const char* writer_description(int32_t i) const;
    const char* reader_extension(int32_t i) const;
    const char* writer_extension(int32_t i) const;
    bool writer_is_fbx(int32_t i) const { return i >= 0 && i < writer_count(); }
    int32_t native_reader() const { return 0; }
    int32_t native_writer() const { return 0; }
    // The reader of a file by its first bytes; false when neither reads it.
    bool detect_file_format(const std::string& path, int32_t& format) const;
};

struct TakeInfo {
    std::string name, description, import_name;
    bool import_state = true;
};

class Importer {
public:
    void set_file_format(int32_t format) { format_ = format; }
    // Reads the file's tree and its header; false with the error when it cannot.
    bool initialize(const std::string& path);
    const Error& last_error() const { return error_; }
    void file_version(int32_t& major, int32_t& minor, int32_t& revision) const;
    bool is_fbx() const { return initialized_; }
    const std::vector<TakeInfo>& takes() const { return take_info_; }
    const std::string& current_take_name() const { return current_take_; }
    // Builds the scene from the file read by `initialize`.
    bool import_scene(Scene& scene, const StreamOptions* options);

private:
    bool takes_read(const std::string& path);

    Error error_;
    Document document_;
    int32_t format_ = -1;
    bool initialized_ = false;
    std::vector<TakeInfo> take_info_;
    std::string current_take_;
};

class Exporter {
public:
    void set_file_format(int32_t format) { format_ = format; }
    bool initialize(const std::string& path);
    const Error& last_error() const { return error_; }
    // Writes the scene as 7.4 in the chosen format, through a temporary file.
    bool export_scene(const Scene& scene, const StreamOptions* options);

private:
    Error error_;
    std::string path_;
    int32_t format_ = 0;
};

// Owns what it creates: destroying the manager destroys its scenes, importers and
// exporters.
class Manager {
public:
    static std::unique_ptr<Manager> create(Error& error);
    Registry& registry() { return registry_; }
    Scene* create_scene();
    Importer* create_importer();
    Exporter* create_exporter();
    void destroy(Scene* scene);
    void destroy(Importer* importer);
    void destroy(Exporter* exporter);
    static const char* version_text();

private:
    Registry registry_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::vector<std::unique_ptr<Importer>> importers_;
    std::vector<std::unique_ptr<Exporter>> exporters_;
};

} // namespace fbx
