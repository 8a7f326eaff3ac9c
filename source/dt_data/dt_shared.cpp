// Shared records on disk: the store ('DTRD') and the stubs ('DTRS') that stand for its
// records while a tree is written, and the walk that puts the records back.
//
// A stub names its record by slot and by the kind, size and element count the record's
// image has, so a shared directory with memory-only children (left out of the image)
// still finds itself again after reading. A store read from outside is not trusted: a
// stub that would put a record inside itself, or nest the tree deeper than a tree may
// be, fails the read instead.
#include <cstring>
#include <vector>

#include "dt_data_internal.h"
#include "dt_image.h"
#include "dt_shared.h"
#include "em_error_mgr.h"
#include "rsc_resource_ids.h"

namespace {

constexpr int32_t kStubSize = int32_t(sizeof(DTR_DATA_REFERENCE_STORAGE_TYPE_STRUCT));
constexpr int32_t kImageOffset = 12;

bool dtr_directory(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return (*record)->element_kind == DT_ELEMENT_KIND_DATA_HNDL &&
           (*record)->element_size == DT_DATA_SLOT_SIZE;
}

void dtr_too_deep()
{
    em_error_report_with_string_resource(RSC_TEXT_RECORD_IMAGE_TOO_DEEP,
                                         long(DT_DATA_IMAGE_MAX_DEPTH));
}

// A stub for the child: its slot in the store and the header its image has.
DT_DATA_HEADER_TYPE_STRUCT** dtr_stub_make(DT_DATA_HEADER_TYPE_STRUCT** child, int32_t index)
{
    DT_DATA_HEADER_TYPE_STRUCT** stub =
        dt_data_create_without_template_f(DT_DATA_KIND_REFERENCE_STUB, kStubSize, 0, 0);
    if (!stub) return nullptr;
    DT_DATA_SMALL_HEADER_TYPE_STRUCT original;
    std::memcpy(&original, *child, sizeof original);
    // The memory-only part means nothing on disk; the size and count are those of the
    // image, which leaves out memory-only children.
    std::memset(&original, 0, kImageOffset);
    original.size = dt_data_image_record_size_get_f(child) + kImageOffset;
    original.element_count = dt_data_image_element_count_get_f(child);
    char* bytes = dt_bytes(stub);
    std::memcpy(bytes + offsetof(DTR_DATA_REFERENCE_STORAGE_TYPE_STRUCT, index), &index,
                sizeof index);
    std::memcpy(bytes + offsetof(DTR_DATA_REFERENCE_STORAGE_TYPE_STRUCT, original_header),
                &original, sizeof original);
    return stub;
}

bool dtr_setup_walk(DT_DATA_HEADER_TYPE_STRUCT** record, DT_DATA_DIRECTORY_TYPE_STRUCT** store,
                    int32_t depth)
{
    if (depth > DT_DATA_IMAGE_MAX_DEPTH) {
        dtr_too_deep();
        return false;
    }
    if ((*record)->kind == DT_DATA_KIND_REFERENCE_STORE || !dtr_directory(record)) return true;
    for (int32_t i = 0; i < (*record)->element_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_slot_get(record, i);
        if (!child || (*child)->memory_only) continue;
        if (!dtr_setup_walk(child, store, depth + 1)) return false;
        if ((*child)->reference_count <= 1 ||
            (*child)->store_references_on_disk != DT_REF_KIND_STORE_REFERENCES_ON_DISK)
            continue;
        int32_t index = dt_data_element_data_hndl_index_get_f(store, child);
        if (index < 0) {
            int16_t errors_before = em_error_count_get_f();
            dt_data_reference_add_f(child, DT_REF_KIND_STORE_REFERENCES_ON_DISK);
            dt_data_element_hndl_insert_e(store, child, -1);
            if (em_error_count_get_f() != errors_before) {
                dt_data_dispose(child);
                return false;
            }
            index = (*store)->element_count - 1;
        }
        DT_DATA_HEADER_TYPE_STRUCT** stub = dtr_stub_make(child, index);
        if (!stub) return false;
        // The slot's hold on the child stays with this place until it is put back.
        dt_slot_put(record, dt_element_offset(*record, i), stub);
    }
    return true;
}

// The stub's slot and original header, when the record is a whole stub.
bool dtr_stub_read(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t* index,
                   DT_DATA_SMALL_HEADER_TYPE_STRUCT* original)
{
    if ((*record)->kind != DT_DATA_KIND_REFERENCE_STUB || (*record)->fixed_size < kStubSize ||
        (*record)->size < kStubSize)
        return false;
    const char* bytes = dt_bytes(record);
    std::memcpy(index, bytes + offsetof(DTR_DATA_REFERENCE_STORAGE_TYPE_STRUCT, index),
                sizeof *index);
    std::memcpy(original, bytes + offsetof(DTR_DATA_REFERENCE_STORAGE_TYPE_STRUCT, original_header),
                sizeof *original);
    return true;
}

// Whether the stored record is the one the stub was made for. Images of this program
// give the size and count of the record's image; older ones gave those the record had
// in memory, which for a directory counts the memory-only slots left out of the image.
bool dtr_stub_matches(const DT_DATA_SMALL_HEADER_TYPE_STRUCT& original,
                      DT_DATA_HEADER_TYPE_STRUCT** stored)
{
    if (original.kind != (*stored)->kind) return false;
    int64_t size = int64_t(dt_data_image_record_size_get_f(stored)) + kImageOffset;
    int64_t count = dt_data_image_element_count_get_f(stored);
    if (original.size == size && original.element_count == count) return true;
    int64_t left_out = int64_t(original.element_count) - count;
    return dtr_directory(stored) && left_out > 0 &&
           int64_t(original.size) - size == left_out * DT_DATA_SLOT_SIZE;
}

// The put-back walk. Each stored record is walked once, where it is first put back; its
// height is kept so that a later place that would nest the tree too deep is refused.
struct dtr_restore {
    DT_DATA_DIRECTORY_TYPE_STRUCT** store;
    bool add_holds;
    enum : uint8_t { kNew, kWalking, kDone };
    std::vector<uint8_t> state;
    std::vector<int32_t> height;

    // The height of the record's subtree after the put-back, -1 (error posted) when the
    // store would make the tree contain itself or nest too deep.
    int32_t walk(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t depth)
    {
        if (depth > DT_DATA_IMAGE_MAX_DEPTH) {
            dtr_too_deep();
            return -1;
        }
        if ((*record)->kind == DT_DATA_KIND_REFERENCE_STORE || !dtr_directory(record)) return 0;
        int32_t tallest = 0;
        for (int32_t i = 0; i < (*record)->element_count; ++i) {
            DT_DATA_HEADER_TYPE_STRUCT** child = dt_slot_get(record, i);
            if (!child) continue;
            int32_t below = walk(child, depth + 1);
            if (below < 0) return -1;
            int32_t put_back = put_back_height(record, i, child, depth + 1);
            if (put_back == -2) return -1;
            if (put_back >= 0) below = put_back;
            if (below + 1 > tallest) tallest = below + 1;
        }
        return tallest;
    }

    // Puts the stored record in place of the stub in slot `slot`: its height, -1 when
    // the child is no stub that can be put back, -2 (error posted) when it must not be.
    int32_t put_back_height(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t slot,
                            DT_DATA_HEADER_TYPE_STRUCT** child, int32_t depth)
    {
        int32_t index;
        DT_DATA_SMALL_HEADER_TYPE_STRUCT original;
        if (!dtr_stub_read(child, &index, &original)) return -1;
        if (index < 0 || index >= (*store)->element_count) return -1;
        DT_DATA_HEADER_TYPE_STRUCT** stored = dt_slot_get(store, index);
        if (!stored || !dtr_stub_matches(original, stored)) return -1;
        if (state[size_t(index)] == kWalking) {
            em_error_report_with_string_resource(RSC_TEXT_RECORD_IMAGE_SHARED_CYCLE);
            return -2;
        }
        if (state[size_t(index)] == kDone && depth + height[size_t(index)] > DT_DATA_IMAGE_MAX_DEPTH) {
            dtr_too_deep();
            return -2;
        }
        if (add_holds) dt_data_reference_add_f(stored, DT_REF_KIND_STORE_REFERENCES_ON_DISK);
        dt_slot_put(record, dt_element_offset(*record, slot), stored);
        dt_data_dispose(child);
        if (state[size_t(index)] == kNew) {
            state[size_t(index)] = kWalking;
            int32_t below = walk(stored, depth);
            if (below < 0) return -2;
            height[size_t(index)] = below;
            state[size_t(index)] = kDone;
        }
        return height[size_t(index)];
    }
};

// The store of a root: the last child of the store's kind that is a directory. Writing
// appends it last, so this is the one writing added even when the tree held another
// record of that kind, and the one a file holds.
DT_DATA_DIRECTORY_TYPE_STRUCT** dtr_store_of(DT_DATA_HEADER_TYPE_STRUCT** root)
{
    for (int32_t i = (*root)->element_count - 1; i >= 0; --i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_slot_get(root, i);
        if (child && (*child)->kind == DT_DATA_KIND_REFERENCE_STORE && dtr_directory(child))
            return child;
    }
    return nullptr;
}

bool dtr_restore_run(DT_DATA_HEADER_TYPE_STRUCT** record, DT_DATA_DIRECTORY_TYPE_STRUCT** store,
                     bool add_holds)
{
    dtr_restore restore{store, add_holds, {}, {}};
    size_t count = size_t((*store)->element_count);
    restore.state.assign(count, dtr_restore::kNew);
    restore.height.assign(count, 0);
    return restore.walk(record, 0) >= 0;
}

} // namespace

unsigned char dtr_data_reference_f(DT_DATA_HEADER_TYPE_STRUCT**)
{
    return 0;
}

DT_DATA_HEADER_TYPE_STRUCT** dtr_data_reference_resolve_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return record;
}

DT_DATA_HEADER_TYPE_STRUCT** dtr_data_reference_duplicate_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record) return nullptr;
    return dt_data_reference_add_f(record, DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
}

DT_DATA_HEADER_TYPE_STRUCT** dtr_data_reference_element_insert_f(
    DT_DATA_DIRECTORY_TYPE_STRUCT** directory, DT_DATA_HEADER_TYPE_STRUCT** record, int32_t at)
{
    return dt_data_element_reference_insert_f(directory, record, at,
                                              DT_REF_KIND_STORE_ORIGINAL_DATA_ON_DISK);
}

unsigned char dtr_data_reference_storage_setup_recursive_f(DT_DATA_HEADER_TYPE_STRUCT** record,
                                                           DT_DATA_DIRECTORY_TYPE_STRUCT** store)
{
    return dtr_setup_walk(record, store, 0);
}

unsigned char dtr_data_reference_storage_setup_f(DT_DATA_HEADER_TYPE_STRUCT** root)
{
    // Only a directory can hold shared records, and only a directory can hold the store.
    if (!root || !dtr_directory(root)) return 1;
    DT_DATA_DIRECTORY_TYPE_STRUCT** store = dt_data_directory_create_f(DT_DATA_KIND_REFERENCE_STORE);
    if (!store) return 0;
    bool done = dtr_setup_walk(root, store, 0);
    if (done) {
        int16_t errors_before = em_error_count_get_f();
        dt_data_element_hndl_insert_e(root, store, -1);
        done = em_error_count_get_f() == errors_before;
    }
    if (!done) {
        dtr_restore_run(root, store, false);
        dt_data_dispose(store);
    }
    return done;
}

unsigned char dtr_data_reference_restore_from_storage_recursive_f(
    DT_DATA_HEADER_TYPE_STRUCT** record, DT_DATA_DIRECTORY_TYPE_STRUCT** store,
    unsigned char add_holds)
{
    if (!record || !store) return 1;
    return dtr_restore_run(record, store, add_holds != 0);
}

unsigned char dtr_data_reference_restore_from_storage_f(DT_DATA_HEADER_TYPE_STRUCT** root,
                                                        unsigned char add_holds)
{
    if (!root || !dtr_directory(root)) return 1;
    DT_DATA_DIRECTORY_TYPE_STRUCT** store = dtr_store_of(root);
    if (!store) return 1;
    bool done = dtr_restore_run(root, store, add_holds != 0);
    dt_data_element_data_hndl_delete(root, store);
    return done;
}
