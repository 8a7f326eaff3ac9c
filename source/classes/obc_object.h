// The base classes of the program's object model: the root object, allocated
// zero-filled through the memory manager and ended by `dispose`; the data object, which
// owns one record; the array object, whose record is an array of equal-size elements;
// and the containers built on them (object arrays, tree nodes, control lists,
// rectangle arrays, linked-list nodes).
//
// Every object is made with `new` (zero-filled, null when memory ran out, the error on
// the stack), set up by its `init_*` operation, and ended by `dispose`, never by delete:
// `dispose` releases what the object owns, then runs the destructors and frees it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dt_data.h"
#include "gm_2d_types.h"

class obc_object_class {
public:
    // Zero-filled memory from the memory manager; null (error posted) when it ran out.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;

    obc_object_class() = default;
    obc_object_class(const obc_object_class&) = delete;
    obc_object_class& operator=(const obc_object_class&) = delete;

    virtual void dispose();
    virtual void lock() {}
    virtual void unlock() {}

protected:
    virtual ~obc_object_class() = default;
};

// Disposes an object; a null object is ignored.
void obc_object_dispose(obc_object_class* object);
// The class check hook: every object passes.
bool obc_object_verify_class_f(obc_object_class* object, void* class_identity);

class dtc_data_class : public obc_object_class {
public:
    // Creates the record: the 84-byte header and `extra_size` bytes, no elements.
    bool init_data_e(int32_t kind, int32_t extra_size);
    DT_DATA_HEADER_TYPE_STRUCT** data_hndl_get_f() const { return data_hndl_; }
    void data_hndl_set(DT_DATA_HEADER_TYPE_STRUCT** record) { data_hndl_ = record; }
    int32_t size_get_f() const;
    int32_t id_get_f() const;
    void id_set(int32_t id);

    void dispose() override;
    void lock() override;
    void unlock() override;

protected:
    DT_DATA_HEADER_TYPE_STRUCT** data_hndl_;
};

class arc_array_class : public dtc_data_class {
public:
    bool init_array_e(int32_t kind, int32_t id, int32_t element_size);
    // A new, initialised array of `count` elements; null (error on the stack) on failure.
    static arc_array_class* new_array_f(int32_t kind, int32_t id, int32_t element_size,
                                        int32_t count);

    virtual bool index_valid_f(int32_t index);
    // The element's address in the record; valid while the record does not move.
    char* element_ptr_get_f(int32_t index);
    int32_t element_size_get_f() const;
    int32_t element_count_get_f() const;
    bool element_count_set_e(int32_t count);
    void element_set(const void* element, int32_t index);
    void element_add(const void* element, int32_t index);  // before index; -1 at the end
    void element_append(const void* element);
    void element_delete(int32_t index);
};

class oac_object_array_class : public arc_array_class {
public:
    bool init_object_array_e();
    obc_object_class* element_get_f(int32_t index);
    int32_t element_index_get_f(const obc_object_class* object);
    void element_append(obc_object_class* object);
    void element_add(obc_object_class* object, int32_t index);
    void element_detach(obc_object_class* object);
    // Removes the entry and disposes its object.
    virtual void element_dispose(int32_t index);
    void dispose() override;
};

class clc_control_list_class : public oac_object_array_class {
public:
    static clc_control_list_class* control_list_create_f();
    bool init_control_list_e();
    // Removes the entry only: a control list does not own its members.
    void element_dispose(int32_t index) override;
};

class trc_tree_class : public oac_object_array_class {
public:
    bool init_tree_e();
    trc_tree_class* parent_get_f() const { return parent_; }
    void parent_set(trc_tree_class* parent) { parent_ = parent; }
    trc_tree_class* root_get_f();
    // Appends the child; its parent is set only when no error is pending afterwards.
    virtual bool child_add_e(trc_tree_class* child);
    int32_t child_count_get_f() const;
    trc_tree_class* child_get_f(int32_t index);
    trc_tree_class* child_find_by_id_f(int32_t id);
    int32_t index_get_f();
    bool descendent_check_f(trc_tree_class* node);
    void detach();
    void child_detach(trc_tree_class* child);
    void dispose() override;

protected:
    trc_tree_class* parent_;
};

class rac_rect_array_class {
public:
    // An array of `count` rectangles (kind 0, id 0, 8-byte elements), or null.
    static arc_array_class* rect_array_create_f(int32_t count);
};

class llc_linked_list_class : public obc_object_class {
public:
    void list_init();
    llc_linked_list_class* next_get_f() const { return next_; }
    llc_linked_list_class* previous_get_f() const { return previous_; }
    llc_linked_list_class* head_get_f();
    llc_linked_list_class* end_get_f();
    llc_linked_list_class* indexed_element_get_f(int16_t count);
    llc_linked_list_class* insert_after_element_f(llc_linked_list_class* head,
                                                  llc_linked_list_class* after);
    llc_linked_list_class* insert_at_position_f(llc_linked_list_class* head, int16_t position);
    llc_linked_list_class* remove_f();

protected:
    llc_linked_list_class* next_;
    llc_linked_list_class* previous_;
};
