// The 7.4 tree of a scene: header, settings, definitions, objects by id, OO/OP
// connections and takes as animation stacks, with what the model kept from the file
// it was read from written back beside it.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory_resource>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "fbx.h"
#include "fbx_write_curves.h"

namespace fbx {

namespace {

constexpr int32_t written_version = 7400;

// The file id and creation time that go with the footer the binary writer writes.
constexpr uint8_t file_id[16] = {0x28, 0xb3, 0x2a, 0xeb, 0xb6, 0x24, 0xcc, 0xc2,
                                 0xbf, 0xc8, 0xb0, 0x2a, 0xa9, 0x2b, 0xfc, 0xf1};
constexpr const char* creation_time = "1970-01-01 10:00:00:000";
constexpr const char* creator = "Tervaly FBX 7.4";

// Key flags of a curve: interpolation, and for cubic keys that the slopes are given.
constexpr int64_t flag_constant = 0x2, flag_linear = 0x4, flag_cubic = 0x8, flag_user_tangent = 0x400;

std::string object_name(const std::string& name, const char* class_name)
{
    return name + std::string("\0\1", 2) + class_name;
}

Node& leaf(Node& parent, const char* name, Value v)
{
    Node& n = parent.add(name);
    n.values.push_back(std::move(v));
    return n;
}

void leaf(NodeList& lists, const char* name, Value v)
{
    lists.emplace_back(name).values.push_back(std::move(v));
}

bool has_kept(const Object& object, const char* name)
{
    for (const Node& n : object.kept)
        if (n.name == name) return true;
    return false;
}

struct Default {
    const char* name;
    Value value;
};

// Closes an object's record: the default children it lacks, then what it kept from
// its file. Defaults go last so that a record read back, where they come back as
// kept children, writes in the same order.
void finish(Node& record, const Object& object, std::initializer_list<Default> defaults)
{
    record.children.reserve(record.children.size() + defaults.size() + object.kept.size());
    for (const Default& d : defaults)
        if (!has_kept(object, d.name)) leaf(record, d.name, d.value);
    for (const Node& n : object.kept) record.children.push_back(n);
}

// A string value made in its place, its text in the memory of the list, not first on
// the heap and copied there.
Value& add_string(ValueList& values, std::string_view text)
{
    Value& v = values.emplace_back();
    v.type = 'S';
    v.bytes.assign(text.data(), text.size());
    return v;
}

void write_property(Node& block, const Property& p)
{
    Node& n = block.add("P");
    n.values.reserve(4 + p.values.size());
    add_string(n.values, p.name);
    add_string(n.values, p.type);
    add_string(n.values, p.label);
    add_string(n.values, p.flags);
    for (const Value& v : p.values) n.values.push_back(v);
}

void write_properties(Node& record, const std::vector<Property>& properties)
{
    Node& block = record.add("Properties70");
    block.children.reserve(properties.size());
    for (const Property& p : properties) write_property(block, p);
}

Property time_property(const char* name, int64_t ticks)
{
    Property p;
    p.name = name;
    p.type = "KTime";
    p.label = "Time";
    p.values = {Value::of_long(ticks)};
    return p;
}

const char* mapping_text(MappingMode mode)
{
    switch (mode) {
    case MappingMode::by_control_point: return "ByControlPoint";
    case MappingMode::by_polygon_vertex: return "ByPolygonVertex";
    case MappingMode::by_polygon: return "ByPolygon";
    case MappingMode::by_edge: return "ByEdge";
    case MappingMode::all_same: return "AllSame";
    default: return "NoMappingInformation";
    }
}

const char* reference_text(ReferenceMode mode)
{
    switch (mode) {
    case ReferenceMode::index: return "Index";
    case ReferenceMode::index_to_direct: return "IndexToDirect";
    default: return "Direct";
    }
}

const char* skeleton_word(SkeletonType type)
{
    switch (type) {
    case SkeletonType::root: return "Root";
    case SkeletonType::limb: return "Limb";
    case SkeletonType::effector: return "Effector";
    default: return "LimbNode";
    }
}

std::vector<int64_t> to_longs(const std::vector<int32_t>& v) { return {v.begin(), v.end()}; }

class Writer {
public:
    Writer(const Scene& scene, Document& document, DeferredCurves* deferred, bool embed_media = false)
        : scene_(scene), doc_(document), deferred_(deferred), embed_media_(embed_media), nodes_(scene.nodes()),
          written_(&store_)
    {
        // New ids count on past every id the scene holds (new_ids_from).
        int64_t next = 1;
        for (const auto& o : scene.objects()) next = new_ids_from(next, o->id);
        for (const Take& t : scene.takes()) next = new_ids_from(new_ids_from(next, t.id), t.layer_id);
        for (const SceneNode* node : nodes_)
            for (const auto& [name, curves] : node->takes)
                for (const CurveNode* cn : {&curves.translation, &curves.rotation, &curves.scaling}) {
                    next = new_ids_from(next, cn->id);
                    for (const auto& c : cn->curves)
                        if (c) next = new_ids_from(next, c->id);
                }
        // Only the kept records that are written count, so that a scene read back from
        // the file numbers its new objects and its document the same way.
        for (const Node& kept : scene.kept_objects)
            if (kept_object_written(kept)) next = new_ids_from(next, kept.values[0].as_long());
        next_id_ = next;
    }

    void write()
    {
        doc_.clear();
        doc_.version = written_version;
        // Made in the document's store, so that they join it without a copy.
        Node objects("Objects", doc_.store());
        Node connections("Connections", doc_.store());
        objects_ = &objects;
        connections_ = &connections;
        // Both lists are sized once for about what they will hold, so that their records
        // are not moved as they grow.
        objects.children.reserve(records_hint());
        connections.children.reserve(records_hint() + scene_.kept_connections.size() + nodes_.size());
        write_objects();
        write_animation();
        for (const Node& kept : scene_.kept_objects) {
            if (!kept_object_written(kept) || written_.count(kept.values[0].as_long())) continue;
            objects.children.push_back(kept);
            written_.insert(kept.values[0].as_long());
            count(kept.name);
        }
        write_connections();
        header();
        doc_.nodes.emplace_back("FileId").values.push_back(
            Value::of_raw(std::string(reinterpret_cast<const char*>(file_id), 16)));
        doc_.nodes.emplace_back("CreationTime").values.push_back(Value::of_string(creation_time));
        doc_.nodes.emplace_back("Creator").values.push_back(Value::of_string(creator));
        global_settings();
        // The document's id comes after every object's, so that a scene read back
        // from this file writes the same id again.
        documents();
        doc_.nodes.emplace_back("References");
        definitions();
        doc_.nodes.push_back(std::move(objects));
        doc_.nodes.push_back(std::move(connections));
        takes();
        // A kept section of a name written above (a 6.x file's own FileId or Documents)
        // would be written twice, and read back it would not be kept again.
        const size_t own = doc_.nodes.size();
        for (const Node& kept : scene_.kept_sections)
            if (std::none_of(doc_.nodes.begin(), doc_.nodes.begin() + long(own),
                             [&](const Node& n) { return n.name == kept.name; }))
                doc_.nodes.push_back(kept);
        // The records stay where they are from here on.
        if (deferred_) {
            const Node* records = doc_.child("Objects");
            deferred_->records.clear();
            for (const auto& [index, curve] : deferred_records_) deferred_->records.emplace(&records->children[index], curve);
        }
    }

    // A kept record is written only where a reader takes it for an object: an id that is
    // not 0 and a name after it. Records of a 6.x file have no ids, and stray records
    // (a layer element outside its geometry) have no name, so neither can stand among
    // 7.x objects. Nor is a record written that the reader would make one of the
    // model's own objects of (a 7.x record found in a 6.x file): it would come back as
    // that object and be written anew, not as it came.
    static bool kept_object_written(const Node& kept)
    {
        return kept.values.size() >= 2 && (kept.values[0].type == 'L' || kept.values[0].type == 'I') &&
               kept.values[0].as_long() != 0 && !read_as_model_object(kept);
    }

    // The records the 7.x reader takes up whatever they are connected to.
    static bool read_as_model_object(const Node& record)
    {
        const std::string_view sub = record.values.size() > 2 && record.values[2].is_string()
                                         ? std::string_view(record.values[2].bytes)
                                         : std::string_view();
        const std::string_view kind = record.name;
        return kind == "Model" || kind == "Material" || kind == "Texture" || kind == "ObjectMetaData" ||
               kind == "AnimationStack" || (kind == "Geometry" && sub == "Mesh") ||
               (kind == "Deformer" && (sub == "Skin" || sub == "Cluster")) ||
               (kind == "NodeAttribute" && (sub == "Root" || sub == "Limb" || sub == "LimbNode" ||
                                            sub == "Effector" || sub == "Null"));
    }

    void header()
    {
        Node& h = doc_.nodes.emplace_back("FBXHeaderExtension");
        leaf(h, "FBXHeaderVersion", Value::of_int(1003));
        leaf(h, "FBXVersion", Value::of_int(written_version));
        leaf(h, "EncryptionType", Value::of_int(0));
        Node& stamp = h.add("CreationTimeStamp");
        const int32_t parts[] = {1000, 1970, 1, 1, 10, 0, 0, 0};
        const char* names[] = {"Version", "Year", "Month", "Day", "Hour", "Minute", "Second", "Millisecond"};
        for (int i = 0; i < 8; ++i) leaf(stamp, names[i], Value::of_int(parts[i]));
        leaf(h, "Creator", Value::of_string(creator));
        Node& info = h.add("SceneInfo");
        info.values = {Value::of_string(object_name("GlobalInfo", "SceneInfo")), Value::of_string("UserData")};
        leaf(info, "Type", Value::of_string("UserData"));
        leaf(info, "Version", Value::of_int(100));
        Node& meta = info.add("MetaData");
        leaf(meta, "Version", Value::of_int(100));
        leaf(meta, "Title", Value::of_string(scene_.info.title));
        leaf(meta, "Subject", Value::of_string(scene_.info.subject));
        leaf(meta, "Author", Value::of_string(scene_.info.author));
        leaf(meta, "Keywords", Value::of_string(scene_.info.keywords));
        leaf(meta, "Revision", Value::of_string(scene_.info.revision));
        leaf(meta, "Comment", Value::of_string(scene_.info.comment));
    }

    void global_settings()
    {
        if (!scene_.global_settings.name.empty()) {
            doc_.nodes.push_back(scene_.global_settings);
            doc_.nodes.back().name = "GlobalSettings";
            return;
        }
        Node& g = doc_.nodes.emplace_back("GlobalSettings");
        leaf(g, "Version", Value::of_int(1000));
        Node& block = g.add("Properties70");
        auto integer = [&](const char* name, int32_t v) {
            Property p{name, "int", "Integer", "", {Value::of_int(v)}};
            write_property(block, p);
        };
        integer("UpAxis", 1);
        integer("UpAxisSign", 1);
        integer("FrontAxis", 2);
        integer("FrontAxisSign", 1);
        integer("CoordAxis", 0);
        integer("CoordAxisSign", 1);
        write_property(block, Property{"UnitScaleFactor", "double", "Number", "", {Value::of_double(1.0)}});
    }

    void documents()
    {
        Node& d = doc_.nodes.emplace_back("Documents");
        leaf(d, "Count", Value::of_int(1));
        Node& doc = d.add("Document");
        // The document's id is past every id written.
        int64_t document_id = next_id_;
        if (auto below = written_.lower_bound(kNewIdsBelow); below != written_.begin())
            document_id = new_ids_from(document_id, *std::prev(below));
        doc.values = {Value::of_long(document_id), Value::of_string(""), Value::of_string("Scene")};
        Node& block = doc.add("Properties70");
        write_property(block, Property{"SourceObject", "object", "", "", {}});
        write_property(block, Property{"ActiveAnimStackName", "KString", "", "", {Value::of_string(scene_.current_take())}});
        leaf(doc, "RootNode", Value::of_long(0));
    }

    Node& record(const char* kind, int64_t id, const std::string& name, const char* class_name, const std::string& sub)
    {
        Node& r = objects_->add(kind);
        // Room for its property block and a few children: most records have no more.
        r.children.reserve(4);
        r.values.reserve(3);
        r.values.push_back(Value::of_long(id));
        Value& full = r.values.emplace_back();
        full.type = 'S';
        full.bytes.reserve(name.size() + 2 + std::strlen(class_name));
        full.bytes.append(name).append("\0\1", 2).append(class_name);
        add_string(r.values, sub);
        written_.insert(id);
        count(kind);
        return r;
    }

    // Counts a record of a kind; the kinds are listed in the order they first come.
    void count(std::string_view kind)
    {
        for (auto& [known, n] : counts_)
            if (known == kind) {
                ++n;
                return;
            }
        counts_.emplace_back(std::string(kind), 1);
    }

    void write_objects()
    {
        for (const auto& owned : scene_.objects()) {
            const Object& o = *owned;
            if (&o == scene_.root()) continue;
            switch (o.kind()) {
            case ObjectKind::node: model(static_cast<const SceneNode&>(o)); break;
            case ObjectKind::skeleton: {
                const auto& s = static_cast<const Skeleton&>(o);
                Node& r = record("NodeAttribute", o.id, o.name, "NodeAttribute", skeleton_word(s.skeleton_type));
                write_properties(r, o.properties);
                finish(r, o, {{"TypeFlags", Value::of_string("Skeleton")}});
                break;
            }
            case ObjectKind::null_attribute: {
                Node& r = record("NodeAttribute", o.id, o.name, "NodeAttribute", "Null");
                write_properties(r, o.properties);
                finish(r, o, {{"TypeFlags", Value::of_string("Null")}});
                break;
            }
            case ObjectKind::mesh: mesh(static_cast<const Mesh&>(o)); break;
            case ObjectKind::skin: {
                Node& r = record("Deformer", o.id, o.name, "Deformer", "Skin");
                if (!o.properties.empty()) write_properties(r, o.properties);
                finish(r, o, {{"Version", Value::of_int(101)}, {"Link_DeformAcuracy", Value::of_double(50.0)}});
                break;
            }
            case ObjectKind::cluster: cluster(static_cast<const Cluster&>(o)); break;
            case ObjectKind::material: {
                const auto& m = static_cast<const Material&>(o);
                Node& r = record("Material", o.id, o.name, "Material", "");
                leaf(r, "ShadingModel", Value::of_string(m.shading_model));
                write_properties(r, o.properties);
                finish(r, o, {{"Version", Value::of_int(102)}, {"MultiLayer", Value::of_int(0)}});
                break;
            }
            case ObjectKind::texture: texture(static_cast<const Texture&>(o)); break;
            case ObjectKind::meta_data: {
                Node& r = record("ObjectMetaData", o.id, o.name, "ObjectMetaData", "");
                write_properties(r, o.properties);
                finish(r, o, {});
                break;
            }
            }
        }
    }

    void model(const SceneNode& n)
    {
        std::string sub = n.sub_class;
        if (sub.empty()) {
            if (!n.attribute) sub = "Null";
            else if (n.attribute->kind() == ObjectKind::mesh) sub = "Mesh";
            else if (n.attribute->kind() == ObjectKind::skeleton)
                sub = skeleton_word(static_cast<const Skeleton*>(n.attribute)->skeleton_type);
            else sub = "Null";
        }
        Node& r = record("Model", n.id, n.name, "Model", sub);
        Node& block = r.add("Properties70");
        for (const Property& p : n.properties) write_property(block, p);
        // Readers take a node's attribute by this index; without it a mesh is not
        // seen as the node's.
        if (n.attribute && !n.find_property("DefaultAttributeIndex"))
            write_property(block, Property{"DefaultAttributeIndex", "int", "Integer", "", {Value::of_int(0)}});
        finish(r, n, {{"Version", Value::of_int(232)}, {"Shading", Value::of_char('T')},
                      {"Culling", Value::of_string("CullingOff")}});
    }

    void mesh(const Mesh& m)
    {
        Node& r = record("Geometry", m.id, m.name, "Geometry", "Mesh");
        if (!m.properties.empty()) write_properties(r, m.properties);
        leaf(r, "Vertices", Value::of_doubles(m.control_points));
        std::vector<int64_t> corners;
        corners.reserve(m.polygon_vertices.size());
        for (size_t p = 0; p < m.polygon_count(); ++p) {
            const int32_t size = m.polygon_size(p);
            for (int32_t k = 0; k < size; ++k) {
                int64_t v = m.polygon_vertex(p, size_t(k));
                corners.push_back(k + 1 == size ? -v - 1 : v);
            }
        }
        leaf(r, "PolygonVertexIndex", Value::of_ints(std::move(corners)));
        std::vector<std::vector<std::pair<std::string, int64_t>>> layers(m.layers.size());
        for (size_t i = 0; i < m.layers.size(); ++i) {
            const Layer& layer = m.layers[i];
            if (layer.normals) element(r, "LayerElementNormal", i, *layer.normals, "Normals", "NormalsIndex", layers[i]);
            if (layer.materials) element(r, "LayerElementMaterial", i, *layer.materials, nullptr, "Materials", layers[i]);
            if (layer.uvs) element(r, "LayerElementUV", i, *layer.uvs, "UV", "UVIndex", layers[i]);
            if (layer.textures) element(r, "LayerElementTexture", i, *layer.textures, nullptr, "TextureId", layers[i]);
        }
        // Elements of kinds the model does not read are listed in their layers too.
        for (const Node& kept : m.kept) {
            if (kept.name.rfind("LayerElement", 0) != 0) continue;
            size_t i = kept.values.empty() ? 0 : size_t(std::max<int64_t>(0, kept.values[0].as_long()));
            if (i >= layers.size()) layers.resize(i + 1);
            layers[i].emplace_back(kept.name, int64_t(i));
        }
        finish(r, m, {{"GeometryVersion", Value::of_int(124)}});
        for (size_t i = 0; i < layers.size(); ++i) {
            Node& layer = leaf(r, "Layer", Value::of_int(int32_t(i)));
            leaf(layer, "Version", Value::of_int(100));
            for (const auto& [type, index] : layers[i]) {
                Node& e = layer.add("LayerElement");
                leaf(e, "Type", Value::of_string(type));
                leaf(e, "TypedIndex", Value::of_int(int32_t(index)));
            }
        }
    }

    void element(Node& r, const char* type, size_t index, const LayerElement& e, const char* values_name,
                 const char* index_name, std::vector<std::pair<std::string, int64_t>>& listed)
    {
        Node& n = leaf(r, type, Value::of_int(int32_t(index)));
        leaf(n, "Version", Value::of_int(101));
        leaf(n, "Name", Value::of_string(e.name));
        leaf(n, "MappingInformationType", Value::of_string(mapping_text(e.mapping)));
        leaf(n, "ReferenceInformationType", Value::of_string(reference_text(e.reference)));
        if (values_name) leaf(n, values_name, Value::of_doubles(e.direct));
        if (!values_name || e.reference != ReferenceMode::direct) leaf(n, index_name, Value::of_ints(to_longs(e.index)));
        for (const Node& k : e.kept) n.children.push_back(k);
        listed.emplace_back(type, int64_t(index));
    }

    void cluster(const Cluster& c)
    {
        Node& r = record("Deformer", c.id, c.name, "SubDeformer", "Cluster");
        if (!c.properties.empty()) write_properties(r, c.properties);
        if (c.link_mode != LinkMode::normalize)
            leaf(r, "Mode", Value::of_string(c.link_mode == LinkMode::total_one ? "Total1" : "Additive"));
        leaf(r, "Indexes", Value::of_ints(to_longs(c.indices)));
        leaf(r, "Weights", Value::of_doubles(c.weights));
        leaf(r, "Transform", Value::of_doubles({c.transform, c.transform + 16}));
        leaf(r, "TransformLink", Value::of_doubles({c.transform_link, c.transform_link + 16}));
        if (c.has_associate_matrix)
            leaf(r, "TransformAssociateModel",
                 Value::of_doubles({c.transform_associate_model, c.transform_associate_model + 16}));
        finish(r, c, {{"Version", Value::of_int(100)}});
    }

    void texture(const Texture& t)
    {
        Node& r = record("Texture", t.id, t.name, "Texture", "");
        write_properties(r, t.properties);
        leaf(r, "FileName", Value::of_string(t.file_name));
        leaf(r, "RelativeFilename", Value::of_string(t.relative_file_name));
        finish(r, t, {{"Type", Value::of_string("TextureVideoClip")}, {"Version", Value::of_int(202)},
                      {"TextureName", Value::of_string(object_name(t.name, "Texture"))}});
        if (embed_media_ && !kept_clip(t.id)) video(t);
    }

    // A clip of the file the texture was read from, written back as it came.
    bool kept_clip(int64_t texture) const
    {
        for (const Connection& c : scene_.kept_connections) {
            if (c.type != "OO" || c.parent != texture) continue;
            for (const Node& kept : scene_.kept_objects)
                if (kept.name == "Video" && kept_object_written(kept) && kept.values[0].as_long() == c.child) return true;
        }
        return false;
    }

    // The picture embedded in a clip the texture is connected to: what the texture was
    // read with (from a file whose clips are not written back as they came), else its
    // picture file's contents. A file that cannot be read embeds nothing.
    void video(const Texture& t)
    {
        std::string content = t.content;
        if (content.empty() && !t.file_name.empty()) {
            std::ifstream in(t.file_name, std::ios::binary);
            if (!in) return;
            std::ostringstream bytes;
            bytes << in.rdbuf();
            if (!in.good() && !in.eof()) return;
            content = bytes.str();
        }
        if (content.empty()) return;
        const int64_t id = next_id_++;
        Node& r = record("Video", id, t.name, "Video", "Clip");
        leaf(r, "Type", Value::of_string("Clip"));
        write_properties(r, {Property{"Path", "KString", "XRefUrl", "", {Value::of_string(t.file_name)}}});
        leaf(r, "UseMipMap", Value::of_int(0));
        leaf(r, "Filename", Value::of_string(t.file_name));
        leaf(r, "RelativeFilename", Value::of_string(t.relative_file_name));
        leaf(r, "Content", Value::of_raw(std::move(content)));
        link("OO", id, t.id);
    }

    void write_animation()
    {
        for (const Take& take : scene_.takes()) {
            Node& stack = record("AnimationStack", take.id, take.name, "AnimStack", "");
            std::vector<Property> props = {time_property("LocalStart", take.start), time_property("LocalStop", take.stop),
                                           time_property("ReferenceStart", take.reference_start),
                                           time_property("ReferenceStop", take.reference_stop)};
            if (!take.description.empty())
                props.push_back(Property{"Description", "KString", "", "", {Value::of_string(take.description)}});
            props.insert(props.end(), take.properties.begin(), take.properties.end());
            write_properties(stack, props);
            // Readers expect every object record to open a block, even an empty one.
            record("AnimationLayer", take.layer_id, "BaseLayer", "AnimLayer", "").add("Properties70");
            link("OO", take.layer_id, take.id);
        }
        for (const SceneNode* node : nodes_) {
            for (const Take& take : scene_.takes()) {
                auto at = node->takes.find(take.name);
                if (at == node->takes.end()) continue;
                curve_node(*node, take, at->second.translation, "T", "Lcl Translation");
                curve_node(*node, take, at->second.rotation, "R", "Lcl Rotation");
                curve_node(*node, take, at->second.scaling, "S", "Lcl Scaling");
            }
        }
    }

    int64_t id_or_new(int64_t id) { return id != 0 ? id : next_id_++; }

    // About how many object records the scene writes: its objects, kept records, takes
    // with their layers, and the curve nodes and curves of its animation.
    size_t records_hint() const
    {
        size_t records = scene_.objects().size() + scene_.kept_objects.size() + 2 * scene_.takes().size();
        for (const SceneNode* node : nodes_)
            for (const auto& [name, curves] : node->takes)
                for (const CurveNode* cn : {&curves.translation, &curves.rotation, &curves.scaling})
                    if (cn->used) records += 1 + size_t(bool(cn->curves[0])) + bool(cn->curves[1]) + bool(cn->curves[2]);
        return records;
    }

    void curve_node(const SceneNode& node, const Take& take, const CurveNode& cn, const char* short_name,
                    const char* property)
    {
        if (!cn.used) return;
        const int64_t id = id_or_new(cn.id);
        Node& r = record("AnimationCurveNode", id, short_name, "AnimCurveNode", "");
        Node& block = r.add("Properties70");
        const char* axes[] = {"d|X", "d|Y", "d|Z"};
        for (int i = 0; i < 3; ++i)
            write_property(block, Property{axes[i], "Number", "", "A", {Value::of_double(cn.defaults[i])}});
        link("OO", id, take.layer_id);
        link("OP", id, node.id, property);
        for (int i = 0; i < 3; ++i) {
            const Curve* c = cn.curves[i].get();
            if (!c) continue;
            const int64_t curve_id = id_or_new(c->id);
            curve(*c, curve_id);
            link("OP", curve_id, id, axes[i]);
        }
    }

    void curve(const Curve& c, int64_t id)
    {
        Node& r = record("AnimationCurve", id, "", "AnimCurve", "");
        r.children.reserve(7);  // the default, the version and five key lists
        leaf(r, "Default", Value::of_double(c.default_value));
        leaf(r, "KeyVer", Value::of_int(4008));
        if (deferred_) {
            deferred_records_.emplace_back(objects_->children.size() - 1, &c);
            return;
        }
        NodeList lists(r.children.get_allocator());
        curve_key_lists(c, lists);
        for (Node& n : lists) r.children.push_back(std::move(n));
    }

    // A kept connection's type is written byte for byte, a NUL inside it too: cut short
    // it would read back as a link the scene takes up, not one it keeps.
    void link(const std::string& type, int64_t child, int64_t parent, const std::string& property = std::string())
    {
        Node& c = connections_->add("C");
        c.values = {Value::of_string(type), Value::of_long(child), Value::of_long(parent)};
        if (!property.empty()) c.values.push_back(Value::of_string(property));
    }

    void node_links(const SceneNode& n)
    {
        for (const SceneNode* child : n.children) {
            link("OO", child->id, n.id);
            node_links(*child);
        }
    }

    void write_connections()
    {
        // The animation's links were made with its records; the rest follow the tree.
        NodeList animation = std::move(connections_->children);
        connections_->children.clear();
        connections_->children.reserve(records_hint() + scene_.kept_connections.size() + nodes_.size());
        node_links(*scene_.root());
        for (const SceneNode* n : nodes_) {
            if (n->attribute) link("OO", n->attribute->id, n->id);
            for (const Material* m : n->materials) link("OO", m->id, n->id);
        }
        for (const auto& o : scene_.objects()) {
            if (o->kind() == ObjectKind::mesh)
                for (const Skin* s : static_cast<const Mesh&>(*o).skins) link("OO", s->id, o->id);
            if (o->kind() == ObjectKind::skin)
                for (const Cluster* c : static_cast<const Skin&>(*o).clusters) link("OO", c->id, o->id);
            if (o->kind() == ObjectKind::cluster)
                if (const SceneNode* l = static_cast<const Cluster&>(*o).link) link("OO", l->id, o->id);
            if (o->kind() == ObjectKind::material)
                for (const Texture* t : static_cast<const Material&>(*o).textures) link("OP", t->id, o->id, "DiffuseColor");
        }
        for (Node& n : animation) connections_->children.push_back(std::move(n));
        for (const Connection& c : scene_.kept_connections) {
            bool child_known = c.child == 0 || written_.count(c.child);
            bool parent_known = c.parent == 0 || written_.count(c.parent);
            if (child_known && parent_known) link(c.type, c.child, c.parent, c.property);
        }
    }

    void definitions()
    {
        Node d("Definitions", doc_.store());
        leaf(d, "Version", Value::of_int(100));
        int32_t total = 1;
        for (const auto& [kind, n] : counts_) total += n;
        leaf(d, "Count", Value::of_int(total));
        Node& g = leaf(d, "ObjectType", Value::of_string("GlobalSettings"));
        leaf(g, "Count", Value::of_int(1));
        for (const auto& [kind, n] : counts_) {
            Node& t = leaf(d, "ObjectType", Value::of_string(kind));
            leaf(t, "Count", Value::of_int(n));
        }
        doc_.nodes.push_back(std::move(d));
    }

    void takes()
    {
        Node& t = doc_.nodes.emplace_back("Takes");
        leaf(t, "Current", Value::of_string(scene_.current_take()));
        for (const Take& take : scene_.takes()) {
            Node& n = leaf(t, "Take", Value::of_string(take.name));
            leaf(n, "FileName", Value::of_string(take.name + ".tak"));
            Node& local = n.add("LocalTime");
            local.values = {Value::of_long(take.start), Value::of_long(take.stop)};
            Node& ref = n.add("ReferenceTime");
            ref.values = {Value::of_long(take.reference_start), Value::of_long(take.reference_stop)};
        }
    }

    const Scene& scene_;
    Document& doc_;
    DeferredCurves* deferred_;
    bool embed_media_ = false;
    std::vector<std::pair<size_t, const Curve*>> deferred_records_;
    Node* objects_ = nullptr;
    Node* connections_ = nullptr;
    int64_t next_id_ = 1;
    // The scene's nodes, listed once for the whole write.
    const std::vector<SceneNode*> nodes_;
    // The ids written, in a store of the writer's own: an entry each on the heap was
    // most of the allocations of a small scene's write.
    NodeStore store_;
    std::pmr::set<int64_t> written_;
    std::vector<std::pair<std::string, int32_t>> counts_;
};

} // namespace

void curve_key_lists(const Curve& c, NodeList& lists)
{
    lists.clear();
    // A take keyed at every frame has tens of thousands of keys a curve: the key
    // lists are sized once, and keys alike in interpolation and slopes share one
    // attribute, counted in KeyAttrRefCount, as readers expect.
    const size_t n = c.keys.size();
    std::vector<int64_t> times(n), flags, refs;
    std::vector<double> values(n), data;
    for (size_t i = 0; i < n; ++i) {
        const Key& k = c.keys[i];
        times[i] = k.time;
        values[i] = double(float(k.value));
        const int64_t flag = k.interpolation == Interpolation::constant ? flag_constant
                           : k.interpolation == Interpolation::linear ? flag_linear
                                                                      : flag_cubic | flag_user_tangent;
        // The slopes are written as floats: keys are alike when those are.
        const double right = double(float(k.right_slope)), next_left = double(float(k.next_left_slope));
        if (!flags.empty() && flags.back() == flag && data[data.size() - 4] == right &&
            data[data.size() - 3] == next_left) {
            ++refs.back();
            continue;
        }
        flags.push_back(flag);
        data.insert(data.end(), {right, next_left, 0.0, 0.0});
        refs.push_back(1);
    }
    leaf(lists, "KeyTime", Value::of_longs(std::move(times)));
    leaf(lists, "KeyValueFloat", Value::of_floats(std::move(values)));
    leaf(lists, "KeyAttrFlags", Value::of_ints(std::move(flags)));
    leaf(lists, "KeyAttrDataFloat", Value::of_floats(std::move(data)));
    leaf(lists, "KeyAttrRefCount", Value::of_ints(std::move(refs)));
}

void scene_to_document(const Scene& scene, Document& document)
{
    Writer(scene, document, nullptr).write();
}

void scene_to_document(const Scene& scene, Document& document, DeferredCurves* deferred)
{
    Writer(scene, document, deferred).write();
}

void scene_to_document(const Scene& scene, Document& document, DeferredCurves* deferred, bool embed_media)
{
    Writer(scene, document, deferred, embed_media).write();
}

} // namespace fbx
