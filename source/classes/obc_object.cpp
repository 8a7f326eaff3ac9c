/*
 * Implements the root object's allocation and disposal, the data object that owns one record, and
 * the array whose elements lie in that record. Operations ending in `_e` return true on failure,
 * taken from the error state. The `init_*` calls create the record, the size, id and count getters
 * give 0 without one, and `dispose` frees the record before the object.
 */
#include "obc_object.h"

#include <cstring>

#include "em_error_mgr.h"
#include "mm_memory_mgr.h"

// ---- obc_object_class ----

void* obc_object_class::operator new(std::size_t size) noexcept
{
    // The memory manager takes a 32-bit size, so a larger request is refused before the cast could
    // turn it negative.
    if (size > size_t(INT32_MAX)) {
        mm_out_of_memory();
        return nullptr;
    }
    // Members without initialisers, such as `data_hndl_` and `parent_`, rely on this cleared
    // memory to start out null. As the operator is noexcept, a null result makes `new` yield null
    // without running a constructor.
    return mm_pointer_create_clear_f(int32_t(size));
}

void obc_object_class::operator delete(void* object) noexcept
{
    mm_pointer_dispose(static_cast<char*>(object));
}

void obc_object_class::dispose()
{
    // The virtual destructor runs from the most derived class. Overrides must therefore call this
    // last and touch no member afterwards.
    delete this;
}

void obc_object_dispose(obc_object_class* object)
{
    if (object) object->dispose();
}

bool obc_object_verify_class_f(obc_object_class*, void*)
{
    return true;
}

// ---- dtc_data_class ----

bool dtc_data_class::init_data_e(int32_t kind, int32_t extra_size)
{
    data_hndl_ = dt_data_create_without_template_f(kind, DT_DATA_HEADER_SIZE + extra_size, 0,
                                                   DT_ELEMENT_KIND_GENERIC);
    return em_error_occurred_f();
}

int32_t dtc_data_class::size_get_f() const
{
    return data_hndl_ ? (*data_hndl_)->size : 0;
}

int32_t dtc_data_class::id_get_f() const
{
    return data_hndl_ ? dt_data_id_get_f(data_hndl_) : 0;
}

void dtc_data_class::id_set(int32_t id)
{
    if (data_hndl_) dt_data_id_set(data_hndl_, id);
}

void dtc_data_class::dispose()
{
    dt_data_dispose(data_hndl_);
    data_hndl_ = nullptr;
    obc_object_class::dispose();
}

void dtc_data_class::lock()
{
    if (data_hndl_) dt_data_lock(data_hndl_);
}

void dtc_data_class::unlock()
{
    if (data_hndl_) dt_data_unlock(data_hndl_);
}

// ---- arc_array_class ----

bool arc_array_class::init_array_e(int32_t kind, int32_t id, int32_t element_size)
{
    // The fixed part is the bare header, so the elements start right after it.
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_create_without_template_f(
        kind, DT_DATA_HEADER_SIZE, element_size, DT_ELEMENT_KIND_GENERIC);
    if (record) {
        data_hndl_ = record;
        dt_data_id_set(record, id);
    }
    return em_error_occurred_f();
}

arc_array_class* arc_array_class::new_array_f(int32_t kind, int32_t id, int32_t element_size,
                                              int32_t count)
{
    auto* array = new arc_array_class;
    if (!array) return nullptr;
    // The count is set only if the record was created. Either failure disposes the array, which
    // frees the record along with the object.
    if (array->init_array_e(kind, id, element_size) || array->element_count_set_e(count)) {
        array->dispose();
        return nullptr;
    }
    return array;
}

bool arc_array_class::index_valid_f(int32_t index)
{
    return index >= 0 && index < element_count_get_f();
}

char* arc_array_class::element_ptr_get_f(int32_t index)
{
    if (!index_valid_f(index)) return nullptr;
    // With a fixed size of 84 and 8-byte elements, index 2 lies at 84 + 2 * 8 = 100. The product
    // is widened to 64 bits so that it cannot overflow.
    return reinterpret_cast<char*>(*data_hndl_) + (*data_hndl_)->fixed_size +
           int64_t(index) * (*data_hndl_)->element_size;
}

int32_t arc_array_class::element_size_get_f() const
{
    return data_hndl_ ? dt_data_element_size_get_f(data_hndl_) : 0;
}

int32_t arc_array_class::element_count_get_f() const
{
    return data_hndl_ ? dt_data_element_count_get_f(data_hndl_) : 0;
}

bool arc_array_class::element_count_set_e(int32_t count)
{
    return dt_data_element_count_set_e(data_hndl_, count);
}

void arc_array_class::element_set(const void* element, int32_t index)
{
    dt_data_element_set(data_hndl_, static_cast<const char*>(element), index);
}

void arc_array_class::element_add(const void* element, int32_t index)
{
    dt_data_element_insert_e(data_hndl_, static_cast<const char*>(element), index);
}

void arc_array_class::element_append(const void* element)
{
    element_add(element, -1);
}

void arc_array_class::element_delete(int32_t index)
{
    dt_data_element_delete_e(data_hndl_, index);
}
