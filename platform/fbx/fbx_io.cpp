// The manager, the format registry, the importer and the exporter: how the plug-ins
// open, read and save FBX files.
#include <new>

#include "fbx.h"
#include "fbx_write_curves.h"

namespace fbx {

namespace {

const char* const descriptions[] = {"FBX binary (*.fbx)", "FBX ascii (*.fbx)"};

// Cuts what the options turn off out of a read scene: the objects stay, unattached.
void apply_import_options(Scene& scene, const StreamOptions& options)
{
    const bool animation = options.get("ANIMATION"), materials = options.get("MATERIAL");
    const bool textures = options.get("TEXTURE"), links = options.get("LINK");
    for (const auto& object : scene.objects()) {
        switch (object->kind()) {
        case ObjectKind::node: {
            auto* node = static_cast<SceneNode*>(object.get());
            if (!animation) node->takes.clear();
            if (!materials) node->materials.clear();
            break;
        }
        case ObjectKind::material:
            if (!textures) static_cast<Material*>(object.get())->textures.clear();
            break;
        case ObjectKind::mesh:
            if (!links) static_cast<Mesh*>(object.get())->skins.clear();
            break;
        default:
            break;
        }
    }
    if (!animation) scene.takes().clear();
}

} // namespace

bool StreamOptions::get(const std::string& option) const
{
    auto at = flags.find(option);
    return at == flags.end() ? true : at->second;
}

const char* Registry::reader_description(int32_t i) const
{
    return i >= 0 && i < reader_count() ? descriptions[i] : "";
}

const char* Registry::writer_description(int32_t i) const
{
    return i >= 0 && i < writer_count() ? descriptions[i] : "";
}

const char* Registry::reader_extension(int32_t i) const { return i >= 0 && i < reader_count() ? "FBX" : ""; }

const char* Registry::writer_extension(int32_t i) const { return i >= 0 && i < writer_count() ? "FBX" : ""; }

bool Registry::detect_file_format(const std::string& path, int32_t& format) const
{
    FileFormat found = fbx::detect_file_format(path);
    if (found == FileFormat::unknown) return false;
    format = int32_t(found);
    return true;
}

bool Importer::initialize(const std::string& path)
{
    error_.clear();
    initialized_ = false;
    take_info_.clear();
    current_take_.clear();
    document_ = Document{};
    FileFormat found = fbx::detect_file_format(path);
    if (format_ >= 0 && found != FileFormat::unknown && int32_t(found) != format_) {
        error_.set(error_unknown_format, std::string("the file is not in the chosen format, ") + descriptions[format_ & 1]);
        return false;
    }
    if (format_ >= 2) {
        error_.set(error_bad_argument, "no such FBX reader");
        return false;
    }
    if (!read_document_file(path, document_, error_)) return false;
    try {
        return takes_read(path);
    } catch (const std::bad_alloc&) {
        document_ = Document{};
        take_info_.clear();
        current_take_.clear();
        error_.set(error_out_of_memory, "not enough memory to read the FBX file");
        return false;
    }
}

// The takes, for the console and the plug-ins' choice, without building the scene; a
// file that needs a password is refused here.
bool Importer::takes_read(const std::string& path)
{
    if (const Node* header = document_.child("FBXHeaderExtension"))
        if (const Node* encryption = header->child("EncryptionType"))
            if (!encryption->values.empty() && encryption->values[0].as_long() != 0) {
                error_.set(error_password, "password-protected FBX is not supported");
                document_ = Document{};
                return false;
            }
    if (document_.version >= 7000) {
        if (const Node* objects = document_.child("Objects"))
            for (const Node& record : objects->children)
                if (record.name == "AnimationStack" && record.values.size() >= 2) {
                    std::string name(record.values[1].bytes);
                    size_t mark = name.find(std::string("\0\1", 2));
                    if (mark != std::string::npos) name.resize(mark);
                    else if ((mark = name.find("::")) != std::string::npos) name = name.substr(mark + 2);
                    take_info_.push_back(TakeInfo{name, "", name, true});
                }
    } else if (const Node* takes = document_.child("Takes")) {
        for (const Node& take : takes->children)
            if (take.name == "Take" && !take.values.empty())
                take_info_.push_back(TakeInfo{std::string(take.values[0].bytes), "", std::string(take.values[0].bytes), true});
    }
    if (const Node* takes = document_.child("Takes"))
        if (const Node* current = takes->child("Current"); current && !current->values.empty())
            current_take_ = current->values[0].bytes;
    if (current_take_.empty() && !take_info_.empty()) current_take_ = take_info_[0].name;
    initialized_ = true;
    log_line("FBX file %s, version %d", path.c_str(), int(document_.version));
    return true;
}

void Importer::file_version(int32_t& major, int32_t& minor, int32_t& revision) const
{
    major = document_.version / 1000;
    minor = document_.version / 100 % 10;
    revision = document_.version % 100;
}

bool Importer::import_scene(Scene& scene, const StreamOptions* options)
{
    error_.clear();
    if (!initialized_) {
        error_.set(error_bad_argument, "the importer has no file");
        return false;
    }
    if (!scene_from_document(document_, scene, error_)) return false;
    if (!options) return true;
    try {
        apply_import_options(scene, *options);
    } catch (const std::bad_alloc&) {
        scene.clear();
        error_.set(error_out_of_memory, "not enough memory to read the FBX file");
        return false;
    }
    return true;
}

bool Exporter::initialize(const std::string& path)
{
    error_.clear();
    if (path.empty()) {
        error_.set(error_bad_argument, "no file name was given to save to");
        return false;
    }
    path_ = path;
    return true;
}

bool Exporter::export_scene(const Scene& scene, const StreamOptions* options)
{
    error_.clear();
    if (path_.empty()) {
        error_.set(error_bad_argument, "the exporter has no file");
        return false;
    }
    if (format_ != 0 && format_ != 1) {
        error_.set(error_bad_argument, "no such FBX writer");
        return false;
    }
    std::string bytes;
    try {
        Document document;
        // Pictures are embedded when the options ask for it; a write without options
        // embeds nothing.
        const bool embed = options && options->get("EMBEDDED");
        if (format_ == 0) {
            // The curves' key lists are made as they are written, not held all at once.
            DeferredCurves deferred;
            scene_to_document(scene, document, &deferred, embed);
            bytes = write_binary(document, true, &deferred);
        } else {
            scene_to_document(scene, document, nullptr, embed);
            bytes = write_ascii(document);
        }
    } catch (const std::bad_alloc&) {
        // Nothing was written: the file on disk is as it was.
        error_.set(error_out_of_memory, "not enough memory to write the FBX file");
        return false;
    }
    if (!write_file_replacing(path_, bytes, error_)) return false;
    log_line("FBX file %s written, %zu bytes", path_.c_str(), bytes.size());
    return true;
}

std::unique_ptr<Manager> Manager::create(Error& error)
{
    std::unique_ptr<Manager> manager(new (std::nothrow) Manager);
    if (!manager) error.set(error_write_failed, "not enough memory for the FBX layer");
    return manager;
}

template <typename T> static T* own(std::vector<std::unique_ptr<T>>& list)
{
    std::unique_ptr<T> item(new (std::nothrow) T);
    if (!item) return nullptr;
    list.push_back(std::move(item));
    return list.back().get();
}

template <typename T> static void disown(std::vector<std::unique_ptr<T>>& list, T* item)
{
    for (auto at = list.begin(); at != list.end(); ++at)
        if (at->get() == item) {
            list.erase(at);
            return;
        }
}

Scene* Manager::create_scene() { return own(scenes_); }
Importer* Manager::create_importer() { return own(importers_); }
Exporter* Manager::create_exporter() { return own(exporters_); }
void Manager::destroy(Scene* scene) { disown(scenes_, scene); }
void Manager::destroy(Importer* importer) { disown(importers_, importer); }
void Manager::destroy(Exporter* exporter) { disown(exporters_, exporter); }

const char* Manager::version_text() { return "FBX 7.4 (Tervaly)"; }

} // namespace fbx
