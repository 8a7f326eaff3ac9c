// A component container built as containers are: two renderers, an export filter and
// an import filter. It links nothing of the host. What the host does with it is
// appended, one line per event, to the file named by TV_TEST_CONTAINER_LOG.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kca_component.h"
#include "kca_filter_intf.h"
#include "tv_test_container.h"

namespace {

// The attribute makes the compiler check each call's arguments against its format: the format is
// parameter 1 and the values start at 2. It stands on a separate declaration because GCC does not
// take it on a definition.
void note(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The file is opened and closed again for every line, so an event can be read as soon as the call
// returns and no handle stays open when the library goes. Without the variable, or if the file
// cannot be opened, the event is dropped silently.
void note(const char* format, ...)
{
    const char* path = std::getenv("TV_TEST_CONTAINER_LOG");
    if (!path) return;
    FILE* log = std::fopen(path, "a");
    if (!log) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(log, format, arguments);
    va_end(arguments);
    std::fputc('\n', log);
    std::fclose(log);
}

// Written when the library's code goes away.
struct unload_note {
    // A static object's destructor runs when the library is closed, or at the end of the process
    // if it is still loaded then.
    ~unload_note() { note("unloaded"); }
} g_unload_note;

const kca_version_class k_version(1, 2, 0, 0, "test container");

// A renderer: the ready-made component with no error.
class test_renderer final : public kca_component_class {
public:
    using kca_component_class::kca_component_class;
    // Its own type as well as 'base' and 'cmpt'.
    bool interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out) override
    {
        if (type == INTF_ID_RENDERER) return interface_answer(this, out);
        return kca_component_class::interface_ptr_get_f(type, out);
    }
    bool is_error_f() override { return false; }
    int32_t error_get_f() override { return 0; }
    char* error_string_get_f(char* buffer) override { return buffer; }
};

// The base and component operations of a filter component over its interface.
template <class Interface>
class test_filter : public Interface {
public:
    // Only the pointer to the name is kept, so the text has to live as long as the component; the
    // string literals passed in container_initialize_f do.
    test_filter(kca_component_container_intf* container, int32_t id, const char* name, kca_intf_type_type type,
                int32_t format, int32_t kind)
        : container_(container), id_(id), name_(name), type_(type), format_(format), kind_(kind)
    {
    }
    // The release deletes the object as a test_filter, so the destructor has to be virtual for the
    // derived class to be destroyed correctly.
    virtual ~test_filter() = default;

    bool interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out) override
    {
        // Success takes two references, one on the container and one on the component, and
        // reference_release_f gives both back. A refusal sets the result to null and counts
        // nothing.
        if (type == INTF_ID_BASE || type == INTF_ID_COMPONENT || type == type_) {
            container_->reference_add_f();
            reference_add_f();
            *out = this;
            return true;
        }
        *out = nullptr;
        return false;
    }
    // An add counts the component alone, while a release also takes one from the container.
    // components_free makes up the difference for the hold taken at initialization.
    int32_t reference_add_f() override { return ++references_; }
    int32_t reference_release_f() override
    {
        // The container goes first, while this object still exists. With one interface out, the
        // container drops from 1 to 0 and frees its list, which takes this component from 2 to 1;
        // the decrement below then reaches 0 and deletes it.
        container_->reference_release_f();
        // The count is copied because references_ is gone once the object has been deleted.
        const int32_t count = --references_;
        if (count <= 0) delete this;
        return count;
    }
    const kca_intf_type_type* type_get_f() override { return &type_; }
    int32_t id_get_f() override { return id_; }
    bool name_get(char* buffer) override
    {
        // No size is passed, so the caller's buffer needs room for the whole name and its final
        // zero.
        std::strcpy(buffer, name_);
        return true;
    }
    int32_t icon_id_get_f() override { return -1; }
    const kca_version_class* version_get_f() override { return &k_version; }
    bool is_error_f() override { return false; }
    int32_t error_get_f() override { return 0; }
    char* error_string_get_f(char* buffer) override { return buffer; }

    int32_t format_get_f() override { return format_; }
    char* extension_get_f(char* buffer) override
    {
        // The import filter answers "tci" and a filter of any other type "tco".
        std::strcpy(buffer, type_ == INTF_ID_INPUT_FILTER ? "tci" : "tco");
        return buffer;
    }
    int32_t unused_3_f() override { return 0; }
    char* format_name_get_f(char* buffer) override
    {
        std::strcpy(buffer, name_);
        return buffer;
    }
    int32_t dialog_initialize_f(void* options, void*, int16_t first_item) override
    {
        // The dialog calls each return a number of their own (21, 22 and 24, with 25 for
        // dimensions_visable_f), so a caller can tell from the result which one ran.
        note("%s dialog_initialize %ld %d", name_, long(reinterpret_cast<intptr_t>(options)), int(first_item));
        return 21;
    }
    int32_t dialog_cleanup_f(void*, void*, int16_t first_item) override
    {
        note("%s dialog_cleanup %d", name_, int(first_item));
        return 22;
    }
    int32_t dialog_item_hit_f(void*, void*, int16_t first_item, int16_t* item) override
    {
        // A null item is logged as -1. For "Test Import" with first item 3 and an item holding 5,
        // the line is "Test Import dialog_item_hit 3 5".
        note("%s dialog_item_hit %d %d", name_, int(first_item), item ? int(*item) : -1);
        return 24;
    }

protected:
    // The words of a call, as numbers.
    void words_note(const char* operation, void* w1, void* w2, void* w3)
    {
        // The pointers are logged by value and never followed, so a caller may pass plain numbers:
        // 1, 2 and 3 to the export give "Test Export export_do 1 2 3".
        note("%s %s %ld %ld %ld", name_, operation, long(reinterpret_cast<intptr_t>(w1)),
             long(reinterpret_cast<intptr_t>(w2)), long(reinterpret_cast<intptr_t>(w3)));
    }
    int32_t kind_get() const { return kind_; }

private:
    kca_component_container_intf* container_;
    int32_t id_;
    const char* name_;
    kca_intf_type_type type_;
    int32_t format_;
    int32_t kind_;
    // It starts at 0 and becomes 1 through the container's own hold.
    int32_t references_ = 0;
};

class test_input_filter final : public test_filter<ifi_input_filter_intf> {
public:
    using test_filter::test_filter;
    int32_t import_kind_get_f() override { return kind_get(); }
    int32_t unused_6_f() override { return 0; }
    int32_t dimensions_visable_f() override
    {
        // The name is spelled out here and does not follow the one given to the constructor.
        note("Test Import dimensions_visable");
        return 25;
    }
    int32_t import_do_f(void* w1, void* w2, void* w3) override
    {
        words_note("import_do", w1, w2, w3);
        return 0;
    }
    int32_t image_import_do_f(void* w1, void* w2, void* w3) override
    {
        words_note("image_import_do", w1, w2, w3);
        return 0;
    }
};

class test_output_filter final : public test_filter<ofi_output_filter_intf> {
public:
    using test_filter::test_filter;
    int32_t unused_5_f() override { return 0; }
    int32_t export_kind_get_f() override { return kind_get(); }
    int32_t unused_10_f() override { return 0; }
    int32_t export_do_f(void* w1, void* w2, void* w3) override
    {
        words_note("export_do", w1, w2, w3);
        return 0;
    }
    int32_t unused_12_f() override { return 0; }
};

// A single static object that is never deleted. Its count follows the interfaces in use; its
// components are made by container_initialize_f and let go when the count falls to 0, after which
// it can be initialized again.
class test_container final : public kca_component_container_intf {
public:
    bool interface_ptr_get_f(const kca_intf_type_type& type, kca_base_intf** out) override
    {
        *out = type == INTF_ID_BASE || type == INTF_ID_CONTAINER ? this : nullptr;
        if (*out) reference_add_f();
        return *out != nullptr;
    }
    int32_t reference_add_f() override { return ++references_; }
    // At 0 the container lets its components go; the host then closes the library.
    int32_t reference_release_f() override
    {
        // components_free moves references_ up and down again through nested calls of this method,
        // so both the test and the result use a saved value.
        const int32_t count = --references_;
        if (count == 0) components_free();
        return count;
    }
    const kca_container_id_type* container_id_get_f() override { return nullptr; }
    bool container_initialize_f() override
    {
        note("initialize");
        // The order here is the index order of component_get_f, and the ids follow it from 5100 to
        // 5103.
        components_ = {
            new test_renderer(TV_TEST_CONTAINER_FIRST_ID, "Ray Tracer", INTF_ID_RENDERER, k_version, 700, this),
            new test_renderer(TV_TEST_CONTAINER_FIRST_ID + 1, "Cartoon", INTF_ID_RENDERER, k_version, 701, this),
            new test_output_filter(this, TV_TEST_CONTAINER_FIRST_ID + 2, "Test Export", INTF_ID_OUTPUT_FILTER,
                                   TV_TEST_CONTAINER_EXPORT_FORMAT, TV_TEST_CONTAINER_EXPORT_KIND),
            new test_input_filter(this, TV_TEST_CONTAINER_FIRST_ID + 3, "Test Import", INTF_ID_INPUT_FILTER,
                                  TV_TEST_CONTAINER_IMPORT_FORMAT, TV_TEST_CONTAINER_IMPORT_KIND),
        };
        // The container's own hold on each component.
        for (kca_component_intf* component : components_) component->reference_add_f();
        return true;
    }
    bool container_terminate_f() override
    {
        note("terminate");
        return true;
    }
    int32_t container_unload_f() override { return 0; }
    bool container_load_f() override { return true; }
    bool container_loaded_get_f() override { return true; }
    int32_t container_resource_module_get_f() override { return module_; }
    void container_resource_module_set_f(int32_t module) override
    {
        module_ = module;
        // Only the presence of a module is logged, not its number: 0 or less gives "resources 0".
        note("resources %d", module > 0 ? 1 : 0);
    }
    // The list is empty before initialization and again after the components are freed, so the
    // count is 0 then.
    uint32_t num_components_get_f() override { return uint32_t(components_.size()); }
    kca_component_intf* component_get_f(uint32_t index) override
    {
        // The pointer is lent without a reference being added; an index past the end gives null.
        return index < components_.size() ? components_[index] : nullptr;
    }

private:
    void components_free()
    {
        // The member list is emptied before the first release. Each release takes the container
        // back to 0 and so enters components_free again, which then finds nothing left to free.
        std::vector<kca_component_intf*> components;
        components.swap(components_);
        // A component's release gives back a container reference with its own.
        for (kca_component_intf* component : components) {
            // The hold was taken on the component alone, so a container reference is added for the
            // release to give back: 0 to 1 and back to 0 for each component.
            ++references_;
            component->reference_release_f();
        }
    }

    std::vector<kca_component_intf*> components_;
    int32_t references_ = 0;
    int32_t module_ = 0;
};

// Statics are destroyed in reverse order, so this object goes before g_unload_note writes its
// line.
test_container g_container;

} // namespace

// C linkage keeps the name unmangled so that the host can look it up, and default visibility
// exports it even when other symbols are hidden. The same object is returned on every call, with
// no reference added.
extern "C" __attribute__((visibility("default"))) kca_component_container_intf* kca_container_ptr_get_f()
{
    return &g_container;
}
