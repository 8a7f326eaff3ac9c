// Writing and reading record trees as big-endian images, through write and read
// functions or straight to and from memory. The writer never changes the records it
// writes: each image is built in a buffer (the caller's, or a scratch block handed to
// the write function) and converted there. The reader checks each image's sizes,
// counts, element kind and nesting before it allocates or converts anything.
#include <climits>
#include <cstring>

#include "dt_data_internal.h"
#include "dt_image.h"
#include "dts_internal.h"
#include "dts_swap.h"
#include "em_error_mgr.h"
#include "rsc_resource_ids.h"

namespace {

// An offset in the image is the offset in the record less 12: the size field opens the image at 0,
// the kind lies at 12, the element size at 24 and the element count at 28.
constexpr int32_t kImageOffset = 12;        // the memory-only part is never stored
constexpr int32_t kEndOfFile = -39;         // the file manager's end-of-file code
constexpr int32_t kDeadKind = DT_DATA_KIND_DEAD;

// ---- errors ----

void dt_image_error_end()
{
    // Serves both a memory source that runs out and a read function that fails without reporting
    // an error of its own.
    em_error_report(kEndOfFile, EM_CLASS_PLATFORM);
}

void dt_image_error_damaged(int32_t kind)
{
    em_error_report_with_string_resource(RSC_TEXT_RECORD_IMAGE_DAMAGED, long(kind));
}

// ---- what a record's image holds ----

bool dt_image_is_directory(const DT_DATA_HEADER_TYPE_STRUCT* header)
{
    // The slot size is part of the test, so a record of the child-handle kind with other slots is
    // no directory here; dt_image_record_writable refuses such a record.
    return header->element_kind == DT_ELEMENT_KIND_DATA_HNDL &&
           header->element_size == DT_DATA_SLOT_SIZE;
}

// A child that goes into the image: there, and not memory-only.
DT_DATA_HEADER_TYPE_STRUCT** dt_image_child(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t index)
{
    // Counting, measuring and writing all choose children through here, which keeps the stored
    // count equal to the number of child images that follow.
    DT_DATA_HEADER_TYPE_STRUCT** child = dt_slot_get(record, index);
    if (!child || (*child)->memory_only) return nullptr;
    return child;
}

int32_t dt_image_stored_count(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // A directory of five slots, one of them empty and one with a memory-only child, stores a
    // count of 3.
    if (!dt_image_is_directory(*record)) return (*record)->element_count;
    int32_t stored = 0;
    for (int32_t i = 0; i < (*record)->element_count; ++i)
        if (dt_image_child(record, i)) ++stored;
    return stored;
}

void dt_put32(char* at, int32_t value)
{
    // Copied byte by byte because an image may start at any address in the caller's buffer. The
    // value goes in native order; dt_image_build converts the whole image afterwards.
    std::memcpy(at, &value, sizeof value);
}

void dt_put16(char* at, int16_t value)
{
    std::memcpy(at, &value, sizeof value);
}

int32_t dt_get32_big(const char* at)
{
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return dtb_swap_bytes(value);
}

int16_t dt_get16_big(const char* at)
{
    int16_t value;
    std::memcpy(&value, at, sizeof value);
    return dtb_swap_bytes(value);
}

// The size of a record's image, given the count its image stores.
int32_t dt_image_stored_size(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t stored_count)
{
    const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    if (!dt_image_is_directory(header)) return header->size - kImageOffset;
    // The record's own size cannot be used, as it includes slots that are left out. A fixed size
    // of 60 with 2 stored children gives 60 - 12 + 2 * 4 = 56 bytes.
    return header->fixed_size - kImageOffset + stored_count * DT_DATA_SLOT_SIZE;
}

// Whether the writer can store the record: a whole, live record of a live element kind.
bool dt_image_record_writable(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!dt_data_hndl_validate_f(record, nullptr)) return false;
    // The reader refuses element kinds outside this range, so they are stopped before anything of
    // the record is written.
    int16_t element_kind = (*record)->element_kind;
    if (element_kind < DT_ELEMENT_KIND_NULL || element_kind > DT_ELEMENT_KIND_ORDERED_UNDOABLE)
        return false;
    // A directory's slots must be the 4-byte slots the reader rebuilds.
    return element_kind != DT_ELEMENT_KIND_DATA_HNDL || dt_image_is_directory(*record);
}

// ---- writing ----

struct dt_image_writer {
    dt_data_write_function_type write = nullptr;  // null: straight into the buffer below
    intptr_t user = 0;
    // The next free byte of the caller's buffer; room() moves it forward by each image's length.
    char* direct = nullptr;
    char* direct_end = nullptr;
    // One block owned by the writer and reused for each record; it grows to the largest image so
    // far and is freed with the writer.
    char* scratch = nullptr;
    int32_t scratch_size = 0;

    ~dt_image_writer()
    {
        if (scratch) mm_pointer_dispose(scratch);
    }

    // Answers the place for one image. With a write function this is the same block each time, so
    // an image must be handed on before room is asked for again.
    char* room(int32_t length)
    {
        if (!write) {
            // When the buffer is too short the position does not move, and nothing is written past
            // the end.
            if (direct_end - direct < length) {
                dt_parameter_error();
                return nullptr;
            }
            char* at = direct;
            direct += length;
            return at;
        }
        if (scratch_size < length) {
            // The new block is made before the old one goes, so on failure the writer still owns a
            // valid block. The old contents are not carried over, because the image in it has
            // already been written.
            char* bigger = mm_pointer_create(length);
            if (!bigger) return nullptr;
            if (scratch) mm_pointer_dispose(scratch);
            scratch = bigger;
            scratch_size = length;
        }
        return scratch;
    }
};

// Builds one record's image at `image`: its bytes from offset 12, slots as zeros, the
// stored header values, then the conversion to big-endian.
void dt_image_build(DT_DATA_HEADER_TYPE_STRUCT** record, char* image, int32_t length,
                    int32_t stored_count)
{
    const DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    const char* bytes = dt_bytes(record);
    bool directory = dt_image_is_directory(header);
    if (directory) {
        std::memcpy(image, bytes + kImageOffset, size_t(header->fixed_size - kImageOffset));
        // Readers never look at the slots; handle numbers mean nothing in a file.
        std::memset(image + header->fixed_size - kImageOffset, 0,
                    size_t(stored_count) * DT_DATA_SLOT_SIZE);
    } else {
        // For such a record the length is its size less 12, so this copies the fixed part and all
        // elements at once.
        std::memcpy(image, bytes + kImageOffset, size_t(length));
    }
    // The header values are replaced in the copy, which leaves the record itself as it was. This
    // has to come before the conversion, since the values are put in native order.
    dt_put32(image + 0, length);
    dt_put16(image + 6, int16_t(header->data_header_size - kImageOffset));
    // The lock the writer would hold while writing: at least 1.
    dt_put16(image + 8, int16_t(header->locked_count + 1));
    // Element kinds are stored negated, so kind 1 goes out as -1; the reader settles the sign
    // again.
    dt_put16(image + 10, int16_t(-header->element_kind));
    dt_put32(image + 20, header->fixed_size - kImageOffset);
    dt_put32(image + 28, stored_count);
    // The layout is passed from the record with its in-memory fixed size, but with the stored
    // count, because the image holds only that many slots.
    dts_image_to_big_endian(record, image, length, header->fixed_size, header->element_kind,
                            header->element_size, stored_count);
}

bool dt_image_write_tree(dt_image_writer& writer, DT_DATA_HEADER_TYPE_STRUCT** record,
                         int32_t depth)
{
    // The root is at depth 0, so a record at exactly the limit is still written. The reader has
    // the same limit, and a directory that contains itself ends here instead of recursing without
    // end.
    if (depth > DT_DATA_IMAGE_MAX_DEPTH) {
        em_error_report_with_string_resource(RSC_TEXT_RECORD_IMAGE_TOO_DEEP,
                                             long(DT_DATA_IMAGE_MAX_DEPTH));
        return false;
    }
    if (!dt_image_record_writable(record)) {
        dt_parameter_error();
        return false;
    }
    int32_t stored_count = dt_image_stored_count(record);
    int32_t length = dt_image_stored_size(record, stored_count);
    char* image = writer.room(length);
    if (!image) return false;
    dt_image_build(record, image, length, stored_count);
    if (writer.write) {
        // A write function may fail without reporting anything. Comparing the error count gives
        // such a failure an error of its own, which dt_data_write_e needs because it answers from
        // the pending error.
        int16_t errors_before = em_error_count_get_f();
        if (writer.write(image, length, writer.user)) {
            if (em_error_count_get_f() == errors_before) dt_parameter_error();
            return false;
        }
    }
    if (!dt_image_is_directory(*record)) return true;
    // Children follow their parent depth first, in slot order, without any marker for skipped
    // slots. The parent's image is finished by now, so the children may reuse the scratch block.
    for (int32_t i = 0; i < (*record)->element_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_image_child(record, i);
        if (child && !dt_image_write_tree(writer, child, depth + 1)) return false;
    }
    return true;
}

// The size of the tree's image, or -1 (error posted) when it cannot be written.
int64_t dt_image_measure(DT_DATA_HEADER_TYPE_STRUCT** record, int32_t depth)
{
    if (depth > DT_DATA_IMAGE_MAX_DEPTH) {
        em_error_report_with_string_resource(RSC_TEXT_RECORD_IMAGE_TOO_DEEP,
                                             long(DT_DATA_IMAGE_MAX_DEPTH));
        return -1;
    }
    if (!dt_image_record_writable(record)) {
        dt_parameter_error();
        return -1;
    }
    // This is the record alone; the same skipping of children as in the writer makes the total
    // match what dt_image_write_tree produces.
    int64_t total = dt_data_image_record_size_get_f(record);
    if (!dt_image_is_directory(*record)) return total;
    for (int32_t i = 0; i < (*record)->element_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_image_child(record, i);
        if (!child) continue;
        int64_t part = dt_image_measure(child, depth + 1);
        if (part < 0) return -1;
        total += part;
        // Checked after each child, so the sum stays within 64 bits and the final total fits the
        // 32-bit result of dt_data_file_size_needed_get_f.
        if (total > INT32_MAX) {
            em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
            return -1;
        }
    }
    return total;
}

// ---- reading ----

struct dt_image_reader {
    dt_data_read_function_type read = nullptr;  // null: straight from the bytes below
    intptr_t user = 0;
    const char* direct = nullptr;
    const char* direct_end = nullptr;
    // Lets sizes and child counts be refused before memory is taken for them. A known amount goes
    // down with each take; -1 stays -1 and switches those checks off.
    int64_t available = -1;  // bytes left in the source, -1 when not known

    bool take(void* out, int32_t length)
    {
        if (!read) {
            // A request that does not fit is refused whole, leaving the position and the output as
            // they were.
            if (direct_end - direct < length) {
                dt_image_error_end();
                return false;
            }
            std::memcpy(out, direct, size_t(length));
            direct += length;
        } else {
            // A read function that reports its own error keeps it; one that fails silently is
            // given the end-of-file error.
            int16_t errors_before = em_error_count_get_f();
            if (read(out, length, user)) {
                if (em_error_count_get_f() == errors_before) dt_image_error_end();
                return false;
            }
        }
        if (available >= 0) available -= length;
        return true;
    }
};

// The checked layout of one record image, read from its big-endian header.
struct dt_image_layout {
    int32_t kind;
    // The size in memory, which is the image size plus 12.
    int64_t size;
    int16_t header_size;
    int16_t element_kind;  // settled
    // Held in 64 bits so that adding 12 to a large stored value cannot overflow before the range
    // check.
    int64_t fixed_size;
    int32_t element_size;
    int32_t element_count;
};

// Checks an image's header before anything is converted; posts the error and answers
// false when the image is outside the format.
bool dt_image_layout_check(const char* image, int64_t size, int64_t available,
                           dt_image_layout* layout)
{
    // `image` points at the record's offset 12 and its values are still big-endian. The stored
    // header and fixed sizes leave out the first 12 bytes, so 12 is added back to compare them
    // with the full size.
    layout->kind = dt_get32_big(image + 12);
    layout->size = size;
    layout->header_size = int16_t(dt_get16_big(image + 6) + kImageOffset);
    int16_t stored_kind = dt_get16_big(image + 10);
    layout->fixed_size = int64_t(dt_get32_big(image + 20)) + kImageOffset;
    layout->element_size = dt_get32_big(image + 24);
    layout->element_count = dt_get32_big(image + 28);

    // A record of the disposed kind would read as freed memory to every accessor.
    if (layout->kind == kDeadKind) {
        em_error_report_with_string_resource(RSC_TEXT_RECORD_IMAGE_DEAD_KIND);
        return false;
    }
    // Both signs are let through: the writer stores negated kinds, and the settling below also
    // takes positive ones.
    if (stored_kind < -DT_ELEMENT_KIND_ORDERED_UNDOABLE ||
        stored_kind > DT_ELEMENT_KIND_ORDERED_UNDOABLE) {
        em_error_report_with_string_resource(RSC_TEXT_RECORD_IMAGE_ELEMENT_KIND,
                                             long(stored_kind), long(layout->kind));
        return false;
    }
    // The parts must fill the record exactly. A fixed size of 60 with 3 elements of 4 bytes needs
    // a size of 72; 71 or 73 is refused. The product is taken in 64 bits, so large counts cannot
    // wrap around to a matching size.
    bool sizes_fit = (layout->header_size == DT_DATA_HEADER_SIZE ||
                      layout->header_size == DT_DATA_SMALL_HEADER_SIZE) &&
                     layout->fixed_size >= DT_DATA_SMALL_HEADER_SIZE &&
                     layout->fixed_size <= size && layout->element_size >= 0 &&
                     layout->element_count >= 0 &&
                     layout->fixed_size + int64_t(layout->element_size) * layout->element_count ==
                         size;
    if (!sizes_fit) {
        dt_image_error_damaged(layout->kind);
        return false;
    }
    layout->element_kind =
        dtb_stored_element_kind_settle(stored_kind, layout->kind, layout->element_size);
    if (layout->element_kind == DT_ELEMENT_KIND_DATA_HNDL) {
        // Slots of any other size would be taken for child handles.
        if (layout->element_size != DT_DATA_SLOT_SIZE) {
            dt_image_error_damaged(layout->kind);
            return false;
        }
        // This record's own bytes are already taken off `available`, so what is left must hold the
        // children, each at least the smallest image long. A count too large for that is refused
        // before the first child is read.
        if (available >= 0 && int64_t(layout->element_count) * DT_DATA_IMAGE_MIN_SIZE > available) {
            em_error_report_with_string_resource(RSC_TEXT_RECORD_IMAGE_CHILDREN,
                                                 long(layout->element_count));
            return false;
        }
    }
    return true;
}

// Whether the converted header says what the checked image said.
bool dt_image_header_matches(const DT_DATA_HEADER_TYPE_STRUCT* header,
                             const dt_image_layout& layout)
{
    // The element kind is not compared, because dt_image_read_tree sets it from the settled layout
    // afterwards.
    return header->kind == layout.kind && header->size == layout.size &&
           header->data_header_size == layout.header_size &&
           header->fixed_size == layout.fixed_size &&
           header->element_size == layout.element_size &&
           header->element_count == layout.element_count;
}

DT_DATA_HEADER_TYPE_STRUCT** dt_image_read_tree(dt_image_reader& reader, int32_t depth)
{
    // Limits the recursion on nested images; the check comes before any byte of the deeper record
    // is read.
    if (depth > DT_DATA_IMAGE_MAX_DEPTH) {
        em_error_report_with_string_resource(RSC_TEXT_RECORD_IMAGE_TOO_DEEP,
                                             long(DT_DATA_IMAGE_MAX_DEPTH));
        return nullptr;
    }
    char size_bytes[4];
    if (!reader.take(size_bytes, 4)) return nullptr;
    // Read as unsigned, so a size of FF FF FF FF becomes 4294967295 and fails the upper bound
    // instead of turning negative. That bound also leaves room for the 12 bytes added below.
    int64_t image_size = uint32_t(dt_get32_big(size_bytes));
    if (image_size < DT_DATA_IMAGE_MIN_SIZE || image_size > INT32_MAX - kImageOffset) {
        // The kind has not been read yet, so 0 is reported in its place.
        dt_image_error_damaged(0);
        return nullptr;
    }
    // The four size bytes are already taken. An image size of 100 with 90 bytes left needs 96 more
    // and is refused, and the message names 100 and 90 + 4 = 94.
    if (reader.available >= 0 && image_size - 4 > reader.available) {
        em_error_report_with_string_resource(RSC_TEXT_RECORD_IMAGE_BEYOND_END, long(image_size),
                                             long(reader.available + 4));
        return nullptr;
    }
    int64_t size = image_size + kImageOffset;
    char** block = mm_handle_create_f(int32_t(size));
    if (!block) return nullptr;
    // The first 12 bytes do not come from the source, so they are cleared here; the size bytes and
    // the read below fill the rest.
    std::memset(*block, 0, kImageOffset);
    std::memcpy(*block + kImageOffset, size_bytes, 4);
    // The source gets a raw pointer into the block, so the block must not move until the read is
    // done.
    mm_handle_lock(block);
    bool complete = reader.take(*block + kImageOffset + 4, int32_t(image_size - 4));
    mm_handle_unlock(block);
    dt_image_layout layout;
    if (!complete || !dt_image_layout_check(*block + kImageOffset, size, reader.available, &layout)) {
        // The block goes back as plain memory: dt_data_dispose would act on header fields that
        // have not passed the check.
        mm_handle_dispose(block);
        return nullptr;
    }
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_data_hndl(block);
    DT_DATA_HEADER_TYPE_STRUCT* header = *record;
    // The stored sizes count from the end of the memory-only part; in memory they count
    // from the record's start.
    header->size = dtb_swap_bytes(int32_t(size));
    // These fields are put back in big-endian order because the conversion below swaps the whole
    // header; native values would come out reversed.
    header->data_header_size = dtb_swap_bytes(layout.header_size);
    header->fixed_size = dtb_swap_bytes(int32_t(layout.fixed_size));
    dtb_data_byte_swap_read(record);
    header = *record;
    if (!dt_image_header_matches(header, layout)) {
        // The element kind and slots are not settled yet, so again only the block is released, not
        // a record with children.
        mm_handle_dispose(block);
        dt_image_error_damaged(layout.kind);
        return nullptr;
    }
    dt_data_memory_only_header_initialize(record);
    // The image carries the writer's lock count of at least 1, but nobody has locked the new
    // record.
    header->locked_count = 0;
    header->element_kind = layout.element_kind;
    if (layout.element_kind != DT_ELEMENT_KIND_DATA_HNDL) return record;

    // The slots are rebuilt from the children that follow; what the file holds in them
    // is never taken for a handle.
    std::memset(dt_bytes(record) + layout.fixed_size, 0,
                size_t(layout.element_count) * DT_DATA_SLOT_SIZE);
    // The cleared slots matter when a child fails: after two of five children, disposing the
    // record frees those two and skips the three null slots.
    for (int32_t i = 0; i < layout.element_count; ++i) {
        DT_DATA_HEADER_TYPE_STRUCT** child = dt_image_read_tree(reader, depth + 1);
        if (!child) {
            dt_data_dispose(record);
            return nullptr;
        }
        // The child's initial hold passes to the slot, so disposing the parent later releases it.
        dt_slot_put(record, dt_element_offset(*record, i), child);
    }
    return record;
}

} // namespace

// ---- what the store of shared records needs ----

int32_t dt_data_image_element_count_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    return dt_image_stored_count(record);
}

int32_t dt_data_image_record_size_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    // The size without the children's images; dt_image_measure adds those.
    return dt_image_stored_size(record, dt_image_stored_count(record));
}

// ---- write and read functions ----

int32_t dt_data_write_function_size_e(const void*, int32_t length, intptr_t user)
{
    // `user` is the address of an int32_t total that the caller sets to its starting value.
    // Nothing is stored, so this serves to measure what a writer would produce.
    auto* counter = reinterpret_cast<int32_t*>(user);
    if (length < 0 || int64_t(*counter) + length > INT32_MAX) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return 1;
    }
    *counter += length;
    return 0;
}

int32_t dt_data_write_function_ptr_write_e(const void* data, int32_t length, intptr_t user)
{
    auto* cursor = reinterpret_cast<DT_DATA_CURSOR_TYPE*>(user);
    // A piece that does not fit is refused whole and the cursor stays, so it always marks the end
    // of complete pieces.
    if (length < 0 || cursor->end - cursor->cursor < length) {
        dt_parameter_error();
        return 1;
    }
    std::memcpy(cursor->cursor, data, size_t(length));
    cursor->cursor += length;
    return 0;
}

int32_t dt_data_write_function_handle_write_e(const void* data, int32_t length, intptr_t user)
{
    auto handle = reinterpret_cast<char**>(user);
    // `user` is the handle itself. Failure is judged by new errors only, so an error that was
    // already pending does not make a good append look failed.
    int16_t errors_before = em_error_count_get_f();
    mm_handle_ptr_concat_e(handle, static_cast<const char*>(data), length);
    return em_error_count_get_f() != errors_before;
}

int32_t dt_data_read_function_ptr_read_e(void* data, int32_t length, intptr_t user)
{
    auto* cursor = reinterpret_cast<DT_DATA_CURSOR_TYPE*>(user);
    // A short source counts as end of file here, whereas a short target in the write function
    // counts as a parameter error.
    if (length < 0 || cursor->end - cursor->cursor < length) {
        dt_image_error_end();
        return 1;
    }
    std::memcpy(data, cursor->cursor, size_t(length));
    cursor->cursor += length;
    return 0;
}

// ---- trees ----

bool dt_data_write_e(DT_DATA_HEADER_TYPE_STRUCT** record, dt_data_write_function_type write,
                     intptr_t user)
{
    if (!record) return em_error_occurred_f();
    if (!write) {
        dt_parameter_error();
        return true;
    }
    dt_image_writer writer;
    writer.write = write;
    writer.user = user;
    // The result is not needed, as the answer is the pending error state. An error from before the
    // call therefore gives true even when the tree was written.
    dt_image_write_tree(writer, record, 0);
    return em_error_occurred_f();
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_read_bounded_f(dt_data_read_function_type read,
                                                    intptr_t user, int64_t available)
{
    if (!read) {
        dt_parameter_error();
        return nullptr;
    }
    dt_image_reader reader;
    reader.read = read;
    reader.user = user;
    // The caller passes -1 when it does not know how much is left; a known amount has to count
    // from the current read position.
    reader.available = available;
    return dt_image_read_tree(reader, 0);
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_read_f(dt_data_read_function_type read, intptr_t user)
{
    // The pointer reader's own cursor says how much is left.
    int64_t available = -1;
    // Recognized by its address, because only for this function is `user` known to be a cursor.
    // Other functions read with an unknown amount.
    if (read == dt_data_read_function_ptr_read_e && user) {
        auto* cursor = reinterpret_cast<DT_DATA_CURSOR_TYPE*>(user);
        available = cursor->end - cursor->cursor;
    }
    return dt_data_read_bounded_f(read, user, available);
}

int32_t dt_data_file_size_needed_get_f(DT_DATA_HEADER_TYPE_STRUCT** record)
{
    if (!record) return 0;
    // Answers -1 with an error posted for a tree that cannot be written, so callers must test for
    // a negative size before using it.
    return int32_t(dt_image_measure(record, 0));
}

// Writes the whole tree into `buffer`, which holds exactly its measured size.
bool dt_data_buffer_write_e(DT_DATA_HEADER_TYPE_STRUCT** record, char* buffer, int32_t length)
{
    // The write function stays null, which makes room() hand out consecutive places in the buffer,
    // so each image is built where it belongs.
    dt_image_writer writer;
    writer.direct = buffer;
    writer.direct_end = buffer + length;
    // The sense is turned around: the tree writer answers true for success, this function true for
    // failure.
    return !dt_image_write_tree(writer, record, 0);
}

bool dt_data_handle_write_e(DT_DATA_HEADER_TYPE_STRUCT** record, char** handle)
{
    if (!record) return em_error_occurred_f();
    if (!handle) {
        em_error_report(MM_ERROR_NIL_HANDLE, EM_CLASS_PLATFORM);
        return true;
    }
    // Measuring first lets the handle grow once, and an unwritable tree is refused before the
    // handle changes.
    int32_t length = dt_data_file_size_needed_get_f(record);
    if (length < 0) return true;
    // The tree is appended. A handle of 100 bytes and a tree of 56 give 156, with the image
    // starting at offset 100.
    int32_t old_size = mm_handle_size_get_f(handle);
    if (int64_t(old_size) + length > INT32_MAX) {
        em_error_report(MM_ERROR_MEM_FULL, EM_CLASS_PLATFORM);
        return true;
    }
    int16_t errors_before = em_error_count_get_f();
    mm_handle_size_set_e(handle, old_size + length);
    if (em_error_count_get_f() != errors_before) return true;
    // Locked only after the resize, which may move the block; the writer then works through a raw
    // pointer into it.
    mm_handle_lock(handle);
    bool failed = dt_data_buffer_write_e(record, *handle + old_size, length);
    mm_handle_unlock(handle);
    // Cuts off a partly written tree, so the handle keeps just its old contents. The lock is
    // released before this resize.
    if (failed) mm_handle_size_set_e(handle, old_size);
    return em_error_occurred_f();
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_memory_read_f(const char* bytes, int32_t available,
                                                   int32_t* used)
{
    if (!bytes || available < 0) {
        dt_parameter_error();
        return nullptr;
    }
    dt_image_reader reader;
    reader.direct = bytes;
    reader.direct_end = bytes + available;
    reader.available = available;
    DT_DATA_HEADER_TYPE_STRUCT** record = dt_image_read_tree(reader, 0);
    // Bytes after the tree are allowed and not counted. On failure `used` keeps its old value.
    if (record && used) *used = int32_t(reader.direct - bytes);
    return record;
}

DT_DATA_HEADER_TYPE_STRUCT** dt_data_handle_read_f(char** handle, int32_t* offset)
{
    if (!handle || !offset) {
        em_error_report(MM_ERROR_NIL_HANDLE, EM_CLASS_PLATFORM);
        return nullptr;
    }
    int32_t size = mm_handle_size_get_f(handle);
    // An offset equal to the size passes here and then fails in the reader as end of file.
    if (*offset < 0 || *offset > size) {
        dt_parameter_error();
        return nullptr;
    }
    // Reading creates new blocks while a raw pointer into this one is in use, so it has to stay in
    // place.
    mm_handle_lock(handle);
    int32_t used = 0;
    DT_DATA_HEADER_TYPE_STRUCT** record =
        dt_data_memory_read_f(*handle + *offset, size - *offset, &used);
    mm_handle_unlock(handle);
    // The offset moves only past a tree that was read, so repeated calls read trees stored one
    // after another, and a failed call leaves it at the start of the bad one.
    if (record) *offset += used;
    return record;
}
