/*
 * Collects error reports on a fixed-size stack and turns them into messages for display or
 * logging. A report names a code and an error class; the class selects a directory entry, whose
 * item table supplies the severity level, the show flag and the number of the message text, unless
 * the caller overrides them. Queries then read the oldest record (the text to show, the cancel
 * test) or the newest one (its level and show flag). The records, their count and the current
 * action are globals shared by these functions, so a caller that has dealt with its errors must
 * call em_error_reset. Log lines go to an append-only file opened at the first write.
 */
#include "em_error_mgr.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "hk_hooks.h"
#include "mm_memory_mgr.h"
#include "st_strings.h"
#include "pl_user_folders.h"

// Slot 0 holds the oldest report and slot em_number_of_errors - 1 the newest. Slots from the count
// upward may still hold old records, so check the count before reading one.
EM_ERROR_STACK_TYPE em_error_stack[EM_STACK_SIZE];
int16_t em_number_of_errors = 0;
int16_t em_error_action_number = 0;
char em_error_action_object_str[256];
char em_log_file_name[100];
char em_log_port_name[100];
uint8_t em_call_debug_string = 0;

// The value 1 selects the expert texts; every other value, including the starting 2, selects the
// user texts.
int16_t en_user_level = 2;
int16_t en_debug = 0;
uint8_t en_log_file_flag = 0;

uint8_t scaf_traceflag = 0;
int32_t g_scaf_print_action = 0;

namespace {

// These two values belong in an item's text index columns. kIndexCode makes the text index equal
// to the item's own code, and kIndexNone leaves the message empty.
constexpr int16_t kIndexCode = -3;
constexpr int16_t kIndexNone = -2;
// Marks the last row of an item table in its level column. It has the same value as kIndexNone,
// but the two are tested in different columns. An ordinary row must not use this level, or the
// search would stop there.
constexpr int16_t kLevelEnd = -2;
constexpr int16_t kListErrorMgr = 150;
constexpr int16_t kMissingTextEntry = 1;
constexpr int32_t kFallbackFormatText = 15035;

// Operating-system error codes: level 1 and shown, except the user's cancel.
const ET_ERROR_ITEM_TYPE tm_table_mac[] = {
    {-128, 0, 1, 1, 0},
    {-199, 1, 1, 1, 1},
    {-198, 2, 1, 1, 1},
    {-197, 3, 1, 1, 1},
    {-196, 4, 1, 1, 1},
    {-195, 5, 1, 1, 1},
    {-194, 6, 1, 1, 1},
    {-193, 7, 9, 1, 1},
    {-33, 9, 4, 1, 1},
    {-34, 10, 5, 1, 1},
    {-35, 11, 6, 1, 1},
    {-36, 12, 2, 1, 1},
    {-37, 13, 2, 1, 1},
    {-38, 14, 12, 1, 1},
    {-39, 15, 2, 1, 1},
    {-40, 16, 2, 1, 1},
    {-41, 17, 8, 1, 1},
    {-42, 18, 7, 1, 1},
    {-43, 19, 9, 1, 1},
    {-44, 20, 10, 1, 1},
    {-46, 22, 16, 1, 1},
    {-45, 21, 11, 1, 1},
    {-47, 23, 12, 1, 1},
    {-48, 24, 13, 1, 1},
    {-49, 25, 12, 1, 1},
    {-50, 26, 2, 1, 1},
    {-51, 27, 2, 1, 1},
    {-52, 28, 2, 1, 1},
    {-53, 29, 2, 1, 1},
    {-54, 30, 18, 1, 1},
    {-55, 31, 2, 1, 1},
    {-56, 32, 2, 1, 1},
    {-57, 33, 2, 1, 1},
    {-58, 34, 2, 1, 1},
    {-59, 35, 2, 1, 1},
    {-60, 36, 14, 1, 1},
    {-61, 37, 19, 1, 1},
    {-120, 38, 2, 1, 1},
    {-121, 39, 2, 1, 1},
    {-122, 40, 2, 1, 1},
    {-123, 41, 2, 1, 1},
    {-124, 42, 1, 1, 1},
    {-117, 44, 1, 1, 1},
    {-116, 45, 1, 1, 1},
    {-115, 46, 1, 1, 1},
    {-114, 47, 1, 1, 1},
    {-113, 48, 1, 1, 1},
    {-112, 49, 1, 1, 1},
    {-111, 50, 1, 1, 1},
    {-110, 51, 1, 1, 1},
    {-109, 52, 1, 1, 1},
    {-108, 53, 3, 1, 1},
    {-99, 54, 1, 1, 1},
    {-156, 55, 1, 1, 1},
    {-155, 56, 1, 1, 1},
    {-154, 57, 1, 1, 1},
    {-153, 58, 1, 1, 1},
    {-152, 59, 1, 1, 1},
    {-151, 60, 1, 1, 1},
    {-150, 61, 1, 1, 1},
    {-125, 62, 1, 1, 1},
    {-27, 77, 1, 1, 1},
    {-17, 78, 1, 1, 1},
    {-4101, 79, 17, 1, 1},
    {-100, 80, 20, 1, 1},
    {-102, 81, 21, 1, 1},
    {-244, 82, 22, 1, 1},
    {-245, 83, 23, 1, 1},
    {-5000, 84, 18, 1, 1},
    {-5008, 92, 5, 1, 1},
    {-5012, 96, 9, 1, 1},
    {-1070, 100, 24, 1, 1},
    {-1072, 101, 24, 1, 1},
    {-2048, 102, 25, 1, 1},
    {-2800, 103, 26, 1, 1},
    {-2801, 104, 26, 1, 1},
    {-2802, 105, 27, 1, 1},
    {-2803, 106, 26, 1, 1},
    {-2804, 107, 28, 1, 1},
    {-2805, 108, 26, 1, 1},
    {-2806, 109, 26, 1, 1},
    {-2807, 110, 29, 1, 1},
    {-2809, 112, 3, 1, 1},
    {-2810, 113, 3, 1, 1},
    {-2811, 114, 26, 1, 1},
    {-2812, 115, 26, 1, 1},
    {-2813, 116, 26, 1, 1},
    {-2814, 117, 26, 1, 1},
    {-2815, 118, 26, 1, 1},
    {-2816, 119, 26, 1, 1},
    {-2817, 120, 26, 1, 1},
    {-2818, 121, 26, 1, 1},
    {-2819, 122, 26, 1, 1},
    {-2820, 123, 30, 1, 1},
    {-2821, 124, 26, 1, 1},
    {-2822, 125, 26, 1, 1},
    {-2823, 126, 26, 1, 1},
    {-2824, 127, 26, 1, 1},
    {-9400, 128, 31, 1, 1},
    {-9401, 129, 32, 1, 1},
    {-9402, 130, 33, 1, 1},
    {0, 0, 0, kLevelEnd, 1},
};

// For classes without items of their own: the end row matches at once, so every code gets text
// index 0 and is shown.
const ET_ERROR_ITEM_TYPE et_table_default_only[] = {
    {0, 0, 0, kLevelEnd, 1},
};

// Error manager and file manager.
const ET_ERROR_ITEM_TYPE et_table_error_mgr[] = {
    {1, kIndexCode, 1, 100, 1},
    {2, kIndexCode, 2, -1, 1},
    {3, kIndexCode, kIndexNone, -1, 0},
    {4, kIndexCode, 4, -1, 0},
    {0, 0, 0, kLevelEnd, 1},
};

// Resource manager and dialog manager.
const ET_ERROR_ITEM_TYPE et_table_resource_mgr[] = {
    {1, kIndexCode, kIndexNone, 1, 0},
    {0, 0, 0, kLevelEnd, 1},
};

// The end row's kIndexCode resolves to that row's own code, 0, so an unknown code gets text 0
// there, just as with a plain 0 in that column.
const ET_ERROR_ITEM_TYPE et_table_document[] = {
    {1, kIndexCode, 1, 1, 1},
    {2, kIndexCode, 2, 1, 1},
    {3, kIndexCode, kIndexNone, 1, 1},
    {4, kIndexCode, kIndexNone, 1, 1},
    {5, kIndexCode, 5, 1, 1},
    {6, kIndexCode, 6, 1, 1},
    {0, kIndexCode, 0, kLevelEnd, 1},
};

const ET_ERROR_ITEM_TYPE et_table_window_mgr[] = {
    {1, kIndexCode, kIndexNone, 0, 1},
    {2, kIndexCode, 1, 1, 1},
    {3, kIndexCode, kIndexNone, 1, 1},
    {4, kIndexCode, kIndexNone, 1, 1},
    {0, 0, 0, kLevelEnd, 1},
};

const ET_ERROR_ITEM_TYPE et_table_view_window[] = {
    {1, kIndexCode, 1, 1, 1},
    {2, kIndexCode, kIndexNone, 1, 1},
    {0, 0, 0, kLevelEnd, 1},
};

const ET_ERROR_ITEM_TYPE et_table_view_item[] = {
    {1, kIndexCode, kIndexNone, 1, 1},
    {2, kIndexCode, kIndexNone, 1, 1},
    {3, kIndexCode, kIndexNone, 1, 1},
    {4, kIndexCode, kIndexNone, 1, 1},
    {0, 0, 0, kLevelEnd, 1},
};

// Both index columns hold kIndexCode, so code 1 reads text 1 at either user level; only the string
// list differs.
const ET_ERROR_ITEM_TYPE sk_error_table_skeleton[] = {
    {1, kIndexCode, kIndexCode, 1, 1},
    {0, kIndexCode, kIndexCode, kLevelEnd, 1},
};

} // namespace

// The position in this array is the error class number, so entries must not be reordered. The
// number in each entry is the string list of the expert texts, and the next number up is the list
// of the user texts: 300 means 300 for experts and 301 for users. Where the last member is set,
// that function builds the message instead of the item table.
const ET_ERROR_CLASS_ENTRY_TYPE et_error_table_directory[EM_CLASS_COUNT] = {
    {tm_table_mac, 300, nullptr},
    {et_table_default_only, 450, nullptr},
    {et_table_default_only, 500, nullptr},
    {et_table_error_mgr, 150, nullptr},
    {et_table_default_only, 350, nullptr},
    {et_table_error_mgr, 400, nullptr},
    {et_table_resource_mgr, 550, nullptr},
    {et_table_resource_mgr, 250, nullptr},
    {et_table_default_only, 950, nullptr},
    {et_table_document, 700, nullptr},
    {et_table_window_mgr, 850, nullptr},
    {et_table_view_window, 750, nullptr},
    {et_table_view_item, 800, nullptr},
    {sk_error_table_skeleton, 2700, nullptr},
};

namespace {

// Never returns null: an unknown code gets the end row, whose values serve as the defaults. Each
// table must therefore finish with a kLevelEnd row, since nothing else stops the loop.
const ET_ERROR_ITEM_TYPE* em_item_find(const ET_ERROR_ITEM_TYPE* items, int32_t code)
{
    for (;; ++items) {
        if (items->level == kLevelEnd || items->code == code) return items;
    }
}

// The slot a new report goes to: the eleventh and later reports overwrite the tenth.
EM_ERROR_STACK_TYPE* em_push_slot()
{
    // With ten records the count drops from 10 to 9, the tenth slot is handed out again, and the
    // caller's increment brings the count back to 10. The first nine records survive, so the
    // original error stays in slot 0. The caller must raise the count itself after filling the
    // slot.
    if (em_number_of_errors > EM_STACK_SIZE - 1) em_number_of_errors = EM_STACK_SIZE - 1;
    if (em_number_of_errors < 0) em_number_of_errors = 0;
    return &em_error_stack[em_number_of_errors];
}

void em_push_filled(int32_t code, int16_t error_class, int16_t expert_index, int16_t user_index,
                    int16_t level, uint8_t show, va_list arguments)
{
    EM_ERROR_STACK_TYPE* record = em_push_slot();
    em_error_record_fill(record, code, error_class, expert_index, user_index, level, show, arguments);
    em_number_of_errors++;
}

// Pushes a record whose message is given (class 1 and the indexed-string forms).
void em_push_message(int32_t code, int16_t error_class, const char* format, va_list arguments)
{
    // Nothing is looked up in the class directory here, so error_class may be a number outside it,
    // such as a string list. Such records are given level 1 and are shown to the user.
    EM_ERROR_STACK_TYPE* record = em_push_slot();
    record->code = code;
    record->error_class = error_class;
    record->level = 1;
    record->show_user = 1;
    record->seen = 0;
    // A null format still counts as an error; only its message is empty.
    if (format)
        st_vnprintf_f(record->message, sizeof record->message, format, arguments);
    else
        st_string_empty(record->message);
    em_number_of_errors++;
}

// Pushes a record whose message is a text shown as it stands, never read as a format.
void em_push_text(int32_t code, int16_t error_class, ...)
{
    va_list arguments;
    va_start(arguments, error_class);
    em_push_message(code, error_class, "%s", arguments);
    va_end(arguments);
}

// A missing text never loses the error: the message names the list and the entry.
void em_missing_text_message(char* message, int16_t size, int16_t list, int16_t index)
{
    char format[256];
    // The "int,int" describes the two values the print below passes, so change both together. If
    // this text is missing as well, the message is left empty rather than asking for yet another
    // text.
    if (!st_format_indexed_str_get_f(kListErrorMgr, kMissingTextEntry, format, "int,int")) {
        st_string_empty(message);
        return;
    }
    st_nprintf_f(message, size, format, int(list), int(index));
}

// The start-up log, opened once for appending and kept open.
FILE* em_log_file = nullptr;

// This is 1,048,576 bytes. A log of exactly this size is left alone; one more byte gets it
// trimmed.
constexpr long kLogTrimSize = 1L << 20;

// A log grown past its limit keeps its newest half, from the first whole line on. The
// shorter copy replaces the log only once it is completely written.
void em_log_trim(const std::string& path)
{
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return;
    // Stays -1 when the seek fails, and ftell also gives -1 on failure. Either way the size is
    // below the limit, so a log that cannot be measured is left untouched.
    long size = -1;
    if (std::fseek(in, 0, SEEK_END) == 0) size = std::ftell(in);
    if (size <= kLogTrimSize) {
        std::fclose(in);
        return;
    }
    // Reading begins one byte before the newest half, to see whether that half starts on a line
    // boundary. For 2,000,001 bytes, start is 1,000,001, and the 1,000,001 bytes from offset
    // 1,000,000 to the end are read.
    long start = size - size / 2;
    std::string kept;
    if (std::fseek(in, start - 1, SEEK_SET) == 0) {
        kept.resize(size_t(size - start + 1));
        // Shrinks the buffer to what was really read. A failed read leaves it empty, and the log
        // is then kept as it is.
        kept.resize(std::fread(kept.data(), 1, kept.size(), in));
    }
    std::fclose(in);
    if (kept.empty()) return;
    // Index 1 is the start of the half itself. If the byte before it is a newline, the half
    // already begins with a whole line; otherwise the cut line is skipped up to its newline.
    // Without any newline nothing is kept and the log becomes empty.
    size_t from = 1;
    if (kept[0] != '\n') {
        size_t newline = kept.find('\n', 1);
        from = newline == std::string::npos ? kept.size() : newline + 1;
    }
    const std::string temporary = path + ".trimming";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return;
    const size_t length = kept.size() - from;
    bool written = std::fwrite(kept.data() + from, 1, length, out) == length;
    // The close comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered data may fail to reach the disk only at this point.
    written = std::fclose(out) == 0 && written;
    // Rename puts the finished copy in place of the log. If the write or the rename failed, the
    // temporary file is removed and the full log stays.
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) std::remove(temporary.c_str());
}

void em_log_write_line(const char* text)
{
    // Trimming has to precede the open: a handle opened earlier would go on writing to the
    // replaced file. It happens only when the log is opened, so the log can pass the limit while
    // it stays open. After a failed open the pointer is still null, and the next line tries again.
    if (!em_log_file) {
        std::string path = std::string(em_log_folder_get()) + "/OV log 2";
        em_log_trim(path);
        em_log_file = std::fopen(path.c_str(), "a");
        if (!em_log_file) return;
    }
    std::fputs(text, em_log_file);
    std::fputc('\n', em_log_file);
    // Flushing after each line means the lines already written are not lost in the buffer if the
    // program crashes.
    std::fflush(em_log_file);
}

int16_t em_debug_alert_call(const char* text)
{
    // The hook's answer goes back to the caller. Without a hook the text is logged and the answer
    // is 1.
    if (hk_hooks.debug_alert) return hk_hooks.debug_alert(text);
    em_log_write_line(text);
    return 1;
}

} // namespace

// Fills a record without touching the stack or its count, so it also serves records that are never
// pushed. A value other than EM_KEEP in the index, level or show parameters takes precedence over
// the item's own.
void em_error_record_fill(EM_ERROR_STACK_TYPE* record, int32_t code, int16_t error_class,
                          int16_t expert_index, int16_t user_index, int16_t level, uint8_t show,
                          va_list arguments)
{
    // An out-of-range class must not index the directory, so the report becomes a bad-class error.
    // The caller's text indexes are dropped because they referred to another class's lists; its
    // level and show values still apply.
    if (error_class < 0 || error_class >= EM_CLASS_COUNT) {
        error_class = EM_CLASS_ERROR_MGR;
        code = EM_ERROR_BAD_CLASS;
        expert_index = EM_KEEP;
        user_index = EM_KEEP;
    }
    const ET_ERROR_CLASS_ENTRY_TYPE& entry = et_error_table_directory[error_class];
    // Slots are reused, so the old text is cleared before the path that returns without writing a
    // message.
    record->message[0] = 0;
    if (entry.message_function) {
        int16_t fn_level = level;
        uint8_t fn_show = show;
        va_list copy;
        // Formatting uses up a va_list, so a copy is passed on and the caller's list stays usable.
        va_copy(copy, arguments);
        entry.message_function(code, error_class, record->message, sizeof record->message,
                               &fn_level, &fn_show, copy);
        va_end(copy);
        record->code = code;
        record->error_class = error_class;
        if (fn_level != EM_KEEP) record->level = fn_level;
        record->show_user = fn_show == EM_KEEP ? 1 : fn_show;
        record->seen = 0;
        return;
    }

    const ET_ERROR_ITEM_TYPE* item = em_item_find(entry.items, code);
    record->code = code;
    record->error_class = error_class;
    record->level = level != EM_KEEP ? level : item->level;
    record->show_user = show != EM_KEEP ? show : item->show_user;
    record->seen = 0;

    int16_t list;
    int16_t index;
    // Picks the list and the index together, since each user level has its own list and its own
    // numbering. With the directory's 700, level 1 reads list 700 and any other level reads list
    // 701.
    if (en_user_level == 1) {
        list = entry.string_list;
        index = expert_index != EM_KEEP ? expert_index : item->expert_index;
    } else {
        list = int16_t(entry.string_list + 1);
        index = user_index != EM_KEEP ? user_index : item->user_index;
    }
    // Uses the code of the row found, not the reported one. A known code 5 gives text 5, while an
    // unknown code 42 lands on the end row and gives text 0.
    if (index == kIndexCode) index = int16_t(item->code);
    if (index == kIndexNone) return;

    char format[256];
    if (st_format_indexed_str_get_f(list, index, format, nullptr)) {
        va_list copy;
        va_copy(copy, arguments);
        st_vnprintf_f(record->message, sizeof record->message, format, copy);
        va_end(copy);
    } else {
        em_missing_text_message(record->message, sizeof record->message, list, index);
    }
}

// error_class is a full int because it is the last named parameter: va_start needs one whose type
// is not changed by argument promotion, as int16_t would be. The same holds for show in
// em_error_report_override.
void em_error_report(int32_t code, int error_class, ...)
{
    va_list arguments;
    va_start(arguments, error_class);
    em_push_filled(code, int16_t(error_class), EM_KEEP, EM_KEEP, EM_KEEP, EM_KEEP, arguments);
    va_end(arguments);
}

void em_error_report_array(int32_t code, int16_t error_class, va_list arguments)
{
    em_push_filled(code, error_class, EM_KEEP, EM_KEEP, EM_KEEP, EM_KEEP, arguments);
}

void em_error_report_override(int32_t code, int16_t error_class, int16_t expert_index,
                              int16_t user_index, int16_t level, int show, ...)
{
    va_list arguments;
    va_start(arguments, show);
    em_push_filled(code, error_class, expert_index, user_index, level, uint8_t(show), arguments);
    va_end(arguments);
}

void em_error_report_override_array(int32_t code, int16_t error_class, int16_t expert_index,
                                    int16_t user_index, int16_t level, uint8_t show,
                                    va_list arguments)
{
    em_push_filled(code, error_class, expert_index, user_index, level, show, arguments);
}

// Records code 1 under EM_CLASS_UNIX, so such errors can be told apart only by their message. The
// text is read as a format; put variable text in an argument, not in the format itself.
void em_error_report_with_string(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    em_push_message(1, EM_CLASS_UNIX, format, arguments);
    va_end(arguments);
}

void em_error_report_with_indexed_string(int32_t index, int list, ...)
{
    char format[256];
    va_list arguments;
    va_start(arguments, list);
    // The index is stored as the error code and the list as the error class, so em_error_get
    // returns those two numbers for this report.
    const char* text = st_format_indexed_str_get_f(int16_t(list), int16_t(index), format, nullptr);
    // A text that is not the program's own (a plug-in's list) is shown as it stands.
    if (!text && st_indexed_str_get_f(int16_t(list), int16_t(index), format)) {
        va_end(arguments);
        em_push_text(index, int16_t(list), format);
        return;
    }
    // When neither lookup found a text, text is null here, and the error is recorded with an empty
    // message.
    em_push_message(index, int16_t(list), text, arguments);
    va_end(arguments);
}

void em_error_report_with_string_resource(int32_t id, ...)
{
    char format[256];
    const char* text = st_format_string_get_f(format, id, nullptr);
    // Falls back in steps: the text with this id, then the general fallback text, then a built-in
    // sentence that names the id. Some error is thus recorded even if no string can be loaded.
    if (!text) text = st_format_string_get_f(format, kFallbackFormatText, "");
    if (!text) {
        em_error_report_with_string("Unknown error %ld has occurred", long(id));
        return;
    }
    va_list arguments;
    va_start(arguments, id);
    em_push_message(1, EM_CLASS_UNIX, text, arguments);
    va_end(arguments);
}

void em_error_str_set(int16_t list, int16_t index, va_list arguments)
{
    // Replaces the message of the newest record and leaves its code, class and level alone; with
    // no errors it does nothing. em_error_message_get reads the oldest record, so the new text
    // appears there only when the stack holds a single error.
    if (em_number_of_errors <= 0) return;
    EM_ERROR_STACK_TYPE* record = &em_error_stack[em_number_of_errors - 1];
    char format[256];
    if (st_format_indexed_str_get_f(list, index, format, nullptr)) {
        va_list copy;
        va_copy(copy, arguments);
        st_vnprintf_f(record->message, sizeof record->message, format, copy);
        va_end(copy);
    } else {
        em_missing_text_message(record->message, sizeof record->message, list, index);
    }
}

void em_error_str_set_array(int16_t list, int16_t index, va_list arguments)
{
    em_error_str_set(list, index, arguments);
}

bool em_error_occurred_f()
{
    return em_number_of_errors > 0;
}

int16_t em_error_count_get_f()
{
    return em_number_of_errors;
}

void em_error_count_set(int16_t count)
{
    // Lowering the count drops the newest reports. Raising it makes whatever the slots hold count
    // as errors, so do that only after restoring their contents, as the em_error_stack_aside
    // destructor does.
    if (count < 0) count = 0;
    if (count > EM_STACK_SIZE) count = EM_STACK_SIZE;
    em_number_of_errors = count;
}

// Count and action are saved in the initializer list, before em_error_reset in the body clears
// them. The records need copying as well: the reset leaves them in place, but new reports would
// overwrite them from slot 0.
em_error_stack_aside::em_error_stack_aside() : count_(em_error_count_get_f()), action_(em_error_action_number)
{
    static_assert(sizeof object_ == sizeof em_error_action_object_str);
    std::memcpy(saved_, em_error_stack, sizeof saved_);
    std::memcpy(object_, em_error_action_object_str, sizeof object_);
    em_error_reset();
}

// Errors reported during this object's lifetime are discarded, and the earlier stack, action and
// object name come back. Read any new error before the object goes out of scope.
em_error_stack_aside::~em_error_stack_aside()
{
    std::memcpy(em_error_stack, saved_, sizeof saved_);
    std::memcpy(em_error_action_object_str, object_, sizeof object_);
    em_error_action_number = action_;
    em_error_count_set(count_);
}

bool em_error_first_get(int32_t* code, int16_t* error_class, int16_t* level)
{
    // With no errors the three outputs are left unset, so use them only after a true result.
    if (em_number_of_errors <= 0) return false;
    *code = em_error_stack[0].code;
    *error_class = em_error_stack[0].error_class;
    *level = em_error_stack[0].level;
    return true;
}

bool em_error_get(int32_t* code, int16_t* error_class, int16_t* level)
{
    if (em_number_of_errors <= 0) return false;
    const EM_ERROR_STACK_TYPE& top = em_error_stack[em_number_of_errors - 1];
    *code = top.code;
    *error_class = top.error_class;
    *level = top.level;
    return true;
}

int16_t em_error_level_get_f()
{
    // An empty stack answers 9, which is not proof of an error; ask em_error_occurred_f for that.
    if (em_number_of_errors <= 0) return 9;
    return em_error_stack[em_number_of_errors - 1].level;
}

void em_error_level_set(int16_t level)
{
    if (em_number_of_errors <= 0) return;
    em_error_stack[em_number_of_errors - 1].level = level;
}

bool em_error_show_user_get()
{
    if (em_number_of_errors <= 0) return false;
    return em_error_stack[em_number_of_errors - 1].show_user != 0;
}

void em_error_show_user_set(uint8_t show)
{
    if (em_number_of_errors <= 0) return;
    em_error_stack[em_number_of_errors - 1].show_user = show;
}

bool em_user_cancelled_f()
{
    // Both code and class must match, because classes reuse the same small codes. Only the oldest
    // record counts: a cancel reported after another error is not taken as a cancel.
    return em_number_of_errors > 0 && em_error_stack[0].code == EM_ERROR_USER_CANCELLED &&
           em_error_stack[0].error_class == EM_CLASS_ERROR_MGR;
}

char* em_error_message_get(char* destination, int16_t length)
{
    // An empty stack gives an empty text rather than a stale message.
    if (em_number_of_errors <= 0) {
        if (length > 0) st_str_copy_f(destination, "", length);
        return destination;
    }
    return st_str_copy_f(destination, em_error_stack[0].message, length);
}

void em_error_action_set(int16_t action)
{
    em_error_action_number = action;
}

void em_error_action_object_set(const char* name)
{
    // A null name clears the object name.
    st_str_copy_f(em_error_action_object_str, name ? name : "", sizeof em_error_action_object_str);
}

void em_error_reset()
{
    // Only the count is cleared, not the records, which is enough because the query functions test
    // the count first.
    em_number_of_errors = 0;
    em_error_action_number = 0;
    em_error_action_object_str[0] = 0;
}

int16_t em_error_display()
{
    // A hook takes over the display completely. Without one, just the oldest error is logged, and
    // only if it is marked to be shown. This fallback leaves the errors on the stack, so clearing
    // them is up to the caller.
    if (hk_hooks.error_display) return hk_hooks.error_display();
    if (em_number_of_errors > 0 && em_error_stack[0].show_user) {
        char line[256];
        st_nprintf_f(line, sizeof line, "Error %ld (class %d): %s", long(em_error_stack[0].code),
                     int(em_error_stack[0].error_class), em_error_stack[0].message);
        em_log_write_line(line);
    }
    return 1;
}

int32_t em_stack_space_check()
{
    return mm_stack_space_get_f();
}

bool em_error_mgr_initialize_e()
{
    em_error_reset();
    em_number_of_errors = 0;
    st_str_copy_f(em_log_file_name, "Orvanta log", sizeof em_log_file_name);
    if (en_log_file_flag) {
        std::string path = std::string(em_log_folder_get()) + "/" + em_log_file_name;
        // Opening with "w" creates the file or empties the old one, and also proves that it can be
        // written. A failure is put on the stack, which makes this function return true: here true
        // means an error.
        FILE* file = std::fopen(path.c_str(), "w");
        if (file)
            std::fclose(file);
        else
            em_error_report(EM_ERROR_LOG_FILE, EM_CLASS_ERROR_MGR, em_log_file_name);
    }
    st_str_copy_f(em_log_port_name, ".AOut", sizeof em_log_port_name);
    return em_error_occurred_f();
}

void em_log_printf(const char* format, ...)
{
    char text[1024];
    va_list arguments;
    va_start(arguments, format);
    st_vnprintf_f(text, sizeof text, format, arguments);
    va_end(arguments);
    em_log_write_line(text);
}

void em_debug_printf(const char* format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    st_vnprintf_f(text, sizeof text, format, arguments);
    va_end(arguments);
    // The outputs have separate switches: the debugger message needs both em_call_debug_string and
    // en_debug, the log line needs en_log_file_flag, and the alert needs en_debug alone.
    if (em_call_debug_string && en_debug) {
        if (hk_hooks.debugger_message)
            hk_hooks.debugger_message(text);
        else
            std::fprintf(stderr, "%s\n", text);
    }
    if (en_log_file_flag) em_log_write_line(text);
    if (en_debug) em_debug_alert_call(text);
}

int16_t em_debug_error_display(const char* text, int32_t code, int error_class, ...)
{
    // A local record borrows the normal message lookup, so showing a debug error neither adds to
    // the error stack nor changes what the queries return.
    EM_ERROR_STACK_TYPE record{};
    va_list arguments;
    va_start(arguments, error_class);
    em_error_record_fill(&record, code, int16_t(error_class), EM_KEEP, EM_KEEP, EM_KEEP, EM_KEEP,
                         arguments);
    va_end(arguments);
    char line[256];
    st_nprintf_f(line, sizeof line, "%s \r %s", text ? text : "", record.message);
    return em_debug_alert_call(line);
}

const char* em_log_folder_get()
{
    // Static storage keeps the returned pointer valid after the call, but the next call assigns
    // the string again and may invalidate it. Copy the text at once, as the callers here do by
    // building a std::string.
    static std::string folder;
    folder = pl::user_state_dir();
    return folder.c_str();
}

void scaf_debug_alert(char*) {}
void scaf_debug_print(const char*, ...) {}
void scaf_print_assert_string(char*, int32_t, char*, char*) {}
void scaf_print_trace_string(const char*, const char*) {}
bool scaf_assert_action_f(char*, int32_t) { return true; }
void scaf_set_print_action(int32_t action) { g_scaf_print_action = action; }

scaf_trace_class::scaf_trace_class(const char* name) : name_(name)
{
    // The flag is read again in the destructor, so switching it within a scope lets through only
    // one of the two calls.
    if (scaf_traceflag) scaf_debug_print("Enter %s\n", name_);
}

scaf_trace_class::~scaf_trace_class()
{
    if (scaf_traceflag) scaf_debug_print("Leave %s\n", name_);
}

void em_test_reset()
{
    // Goes further than em_error_reset: it also blanks the records and puts the switches back to
    // their starting values, so one test cannot affect the next.
    em_error_reset();
    for (auto& record : em_error_stack) record = EM_ERROR_STACK_TYPE{};
    em_call_debug_string = 0;
    en_user_level = 2;
    en_debug = 0;
    en_log_file_flag = 0;
    scaf_traceflag = 0;
    g_scaf_print_action = 0;
    em_log_file_name[0] = 0;
    em_log_port_name[0] = 0;
    // With the pointer null again, the next log line asks for the folder anew and reopens the file
    // there. Closing without clearing the pointer would leave later writes using a closed file.
    if (em_log_file) {
        std::fclose(em_log_file);
        em_log_file = nullptr;
    }
}
