// The FBX functions both FBX plug-ins share. The layer's console lines and ours go to the
// host's log: a plug-in has no terminal, and the user reads what went wrong there.
#include "fbx_common.h"

#include <cstring>

#include "ecb_external_callback.h"

namespace {

// The host's memory error (its code and class), posted when the manager cannot be made.
constexpr int32_t kMemoryFullCode = -108;
// Goes with the code above as the second argument of em_error_report, so the two must be changed
// as a pair.
constexpr int32_t kMemoryErrorClass = 0;

// The string and integer property types as files write them.
const char* const kStringType = "KString";
const char* const kIntegerType = "int";
const char* const kIntegerLabel = "Integer";

// The line travels as an argument of "%s", so a percent sign in a file or take name is printed
// instead of being read as a conversion. When the host has not bound em_debug_printf, the line is
// dropped silently.
void console_line(const char* line)
{
    if (ect_external_callback_function_implemented_f(reinterpret_cast<const void*>(em_debug_printf)))
        em_debug_printf(reinterpret_cast<intptr_t>("%s"), line);
}

// Every entry sends the layer's lines to the host before it does anything.
void console_attach() { fbx::log_function_set(console_line); }

// The version the layer writes, as major, minor and revision.
void layer_version(int32_t& major, int32_t& minor, int32_t& revision)
{
    // A default-constructed document carries the layer's version, so no manager or file is needed
    // to learn it.
    const int32_t version = fbx::Document{}.version;
    // The number packs major in the thousands, minor in the hundreds digit and revision in the
    // last two digits: 7531 would give 7, 5 and 31.
    major = version / 1000;
    minor = version / 100 % 10;
    revision = version % 100;
}

// The format must hold exactly three %d conversions, in the order major, minor, revision.
void log_layer_version(const char* format)
{
    int32_t major = 0, minor = 0, revision = 0;
    layer_version(major, minor, revision);
    fbx::log_line(format, int(major), int(minor), int(revision));
}

// LoadScene also calls this after a failed initialize, when the error concerned the file's
// version.
void log_file_version(const fbx::Importer& importer, const char* path)
{
    int32_t major = 0, minor = 0, revision = 0;
    importer.file_version(major, minor, revision);
    fbx::log_line("FBX version number for file %s is %d.%d.%d", path, int(major), int(minor), int(revision));
}

void log_takes(const fbx::Importer& importer)
{
    const std::vector<fbx::TakeInfo>& takes = importer.takes();
    fbx::log_line("Take Information");
    fbx::log_line("    Number of takes: %d", int(takes.size()));
    fbx::log_line("    Current take: \"%s\"", importer.current_take_name().c_str());
    fbx::log_line("%s", "");
    for (size_t i = 0; i < takes.size(); ++i) {
        fbx::log_line("    Take %d", int(i));
        fbx::log_line("         Name: \"%s\"", takes[i].name.c_str());
        fbx::log_line("         Description: \"%s\"", takes[i].description.c_str());
        fbx::log_line("         Import Name: \"%s\"", takes[i].import_name.c_str());
        fbx::log_line("         Import State: %s", takes[i].import_state ? "true" : "false");
        fbx::log_line("%s", "");
    }
}

// The options of every load and of every save to an FBX writer.
void content_options_set(fbx::StreamOptions& options)
{
    // "EMBEDDED" is absent here because only SaveScene sets it, from its own argument.
    for (const char* option : {"MATERIAL", "TEXTURE", "LINK", "SHAPE", "GOBO", "ANIMATION", "GLOBAL SETTINGS"})
        options.set(option, true);
}

// The writer of a save: the one asked for when it exists; otherwise the native one, or,
// without embedded media, the first FBX writer that writes text.
int32_t writer_choose(const fbx::Registry& registry, int32_t writer_format, bool embed_media)
{
    // With five writers, 0 to 4 are taken as given, while -1 and 5 fall through to the choice
    // below.
    if (writer_format >= 0 && writer_format < registry.writer_count()) return writer_format;
    // The search runs upward and is case-sensitive, so the lowest-numbered FBX writer with "ascii"
    // in its description wins. When none matches, the native writer is still returned.
    if (!embed_media)
        for (int32_t i = 0; i < registry.writer_count(); ++i)
            if (registry.writer_is_fbx(i) && std::strstr(registry.writer_description(i), "ascii")) return i;
    return registry.native_writer();
}

// The node's property of that name made or found, holding values of the given type.
fbx::Property& user_property(fbx::SceneNode* node, const char* name, const char* type, const char* label)
{
    fbx::Property& property = node->create_property(name, type, true);
    property.set_user(true);
    // A property of that name with another type now holds this type's value.
    if (property.type != type) {
        // Type and label change together, before the caller sets the value: a "KString" property
        // reused for an integer becomes "int" with the label "Integer". A property already of the
        // right type keeps its label.
        property.type = type;
        property.label = label;
    }
    return property;
}

} // namespace

bool InitializeSdkObjects(fbx::Manager*& manager, fbx::Scene*& scene)
{
    console_attach();
    manager = nullptr;
    scene = nullptr;
    fbx::Error error;
    // The unique_ptr owns the manager until the scene exists too, so a failed scene ends the
    // manager on return and the caller never gets one without the other.
    std::unique_ptr<fbx::Manager> made = fbx::Manager::create(error);
    fbx::Scene* made_scene = made ? made->create_scene() : nullptr;
    if (!made_scene) {
        // An error that was never filled in, as when only the scene could not be made, is reported
        // as lack of memory.
        fbx::log_line("Unable to create the FBX manager: %s", error.failed() ? error.text.c_str() : "not enough memory");
        MemoryFullReport();
        return false;
    }
    // From here the caller owns the manager and must end it with DestroySdkObjects. The scene goes
    // with it and is not deleted separately.
    manager = made.release();
    scene = made_scene;
    return true;
}

// The pointer comes by value, so the caller's copies of the manager and scene are not cleared and
// must not be used afterwards.
void DestroySdkObjects(fbx::Manager* manager)
{
    delete manager;
}

void MemoryFullReport()
{
    if (ect_external_callback_function_implemented_f(reinterpret_cast<const void*>(em_error_report)))
        em_error_report(kMemoryFullCode, kMemoryErrorClass);
}

// The importer lives for this call only, and each return after its creation destroys it first. The
// reader must be chosen before initialize opens the path with it.
bool LoadScene(fbx::Manager* manager, fbx::Scene* scene, const char* path)
{
    console_attach();
    if (!manager || !scene || !path) {
        fbx::log_line("An FBX load was asked for without a manager, a scene or a file.");
        return false;
    }
    fbx::StreamOptions options;
    fbx::Importer* importer = manager->create_importer();
    if (!importer) {
        fbx::log_line("Unable to create the FBX importer: not enough memory");
        return false;
    }
    fbx::Registry& registry = manager->registry();
    int32_t format = registry.native_reader();
    // The native reader is assigned again after a failed detection, so nothing the call may have
    // left in format is used.
    if (!registry.detect_file_format(path, format)) format = registry.native_reader();
    importer->set_file_format(format);

    if (!importer->initialize(path)) {
        const fbx::Error& error = importer->last_error();
        fbx::log_line("Call to the FBX importer's Initialize() failed.");
        fbx::log_line("Error returned: %s", error.text.c_str());
        // Only a version mismatch logs both numbers here, letting the user compare the layer with
        // the file.
        if (error.id == fbx::error_version_too_new || error.id == fbx::error_version_too_old) {
            log_layer_version("FBX version number for this FBX layer is %d.%d.%d");
            log_file_version(*importer, path);
        }
        manager->destroy(importer);
        return false;
    }
    log_layer_version("FBX version number for this FBX layer is %d.%d.%d");
    // For other formats the options go to the reader as constructed, and no file version or takes
    // are logged.
    if (importer->is_fbx()) {
        log_file_version(*importer, path);
        log_takes(*importer);
        content_options_set(options);
    }

    // A protected file is refused by the reader; no password is ever asked for.
    const bool imported = importer->import_scene(*scene, &options);
    if (!imported) {
        const fbx::Error& error = importer->last_error();
        if (error.id == fbx::error_password)
            fbx::log_line("The file is protected by a password, which this program cannot open: import aborted.");
        else
            fbx::log_line("Import failed: %s", error.text.c_str());
    }
    // Destroyed only after the error has been read, since the error may live inside the importer.
    // The result is already held in a local.
    manager->destroy(importer);
    return imported;
}

bool SaveScene(fbx::Manager* manager, const fbx::Scene* scene, const char* path, int32_t writer_format,
               bool embed_media)
{
    console_attach();
    if (!manager || !scene || !path) {
        fbx::log_line("An FBX save was asked for without a manager, a scene or a file.");
        return false;
    }
    fbx::Exporter* exporter = manager->create_exporter();
    if (!exporter) {
        fbx::log_line("Unable to create the FBX exporter: not enough memory");
        return false;
    }
    if (!exporter->initialize(path)) {
        fbx::log_line("Call to the FBX exporter's Initialize() failed.");
        fbx::log_line("Error returned: %s", exporter->last_error().text.c_str());
        manager->destroy(exporter);
        return false;
    }
    log_layer_version("FBX version number for this version of the FBX layer is %d.%d.%d");

    const fbx::Registry& registry = manager->registry();
    // An out-of-range number such as -1 gives the text writer when media are not embedded and the
    // native writer when they are.
    const int32_t format = writer_choose(registry, writer_format, embed_media);
    exporter->set_file_format(format);
    fbx::StreamOptions options;
    // A writer that is not FBX gets neither the content options nor "EMBEDDED", so embed_media has
    // no effect on its options.
    if (registry.writer_is_fbx(format)) {
        content_options_set(options);
        options.set("EMBEDDED", embed_media);
    }
    const bool exported = exporter->export_scene(*scene, &options);
    if (!exported) fbx::log_line("Export failed: %s", exporter->last_error().text.c_str());
    manager->destroy(exporter);
    return exported;
}

// A null value is stored as empty text, so the property is still made and any earlier text
// replaced.
void fbc_fbx_node_property_string_set(fbx::SceneNode* node, const char* name, const char* value)
{
    if (!node || !name) return;
    user_property(node, name, kStringType, "").set_string(value ? value : "");
}

void fbc_fbx_node_property_long_set(fbx::SceneNode* node, const char* name, int32_t value)
{
    if (!node || !name) return;
    user_property(node, name, kIntegerType, kIntegerLabel).set_integer(value);
}

bool fbc_fbx_node_property_string_get(const fbx::SceneNode* node, const char* name, char* buffer)
{
    if (!node || !name || !buffer) return false;
    const fbx::Property* property = node->find_property(name);
    if (!property) return false;
    // The text is fetched into a local first, which keeps the caller's buffer unchanged if the
    // property cannot give a string.
    std::string text;
    fbx::Error error;
    if (!property->get_string(text, error)) return false;
    // One place is kept for the terminator: 300 characters are cut to 255 with the zero at index
    // 255, while 10 are copied whole with the zero at index 10.
    const size_t length = std::min(text.size(), size_t(FBC_FBX_PROPERTY_STRING_SIZE - 1));
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return true;
}

bool fbc_fbx_node_property_long_get_f(const fbx::SceneNode* node, const char* name, int32_t* value)
{
    if (!node || !name || !value) return false;
    const fbx::Property* property = node->find_property(name);
    if (!property) return false;
    int64_t number = 0;
    fbx::Error error;
    if (!property->get_integer(number, error)) return false;
    // The range is tested on the 64-bit number before narrowing: 2147483647 passes, but 2147483648
    // answers false instead of wrapping to a negative value.
    if (number < INT32_MIN || number > INT32_MAX) return false;
    *value = int32_t(number);
    return true;
}
