// Path texts: identifiers to and from file-system paths, colon path texts
// (volume:folder:name, the exchange form of the plug-in table) and the old
// platform's file record (FSSpec).
#include <cstring>

#include "em_error_mgr.h"
#include "fm_internal.h"
#include "mm_memory_mgr.h"
#include "fp_file_path.h"
#include "st_strings.h"

namespace {

// Translates between the file identifier and the other ways of naming an item: absolute paths,
// colon texts, FSSpec and FSRef records, and file URLs. Text coming in is checked and resolved to
// a volume number, a parent folder id and a name; going out, the identifier is first turned into a
// path or colon text, then checked for length and copied to the caller. The URL and FSRef readers
// both end in fm_file_identifier_path_set_f, so they share its fallback for text that names no
// existing item. Some functions report their failures, while others only answer false or null.
constexpr int kFSSpecNameMax = 63;

// Joins the folder items first..last of a colon text onto a folder path; every item
// must be a single name, so that a text never leads outside the folders it names.
pl::file_status folder_walk(const char* text, int16_t first, int16_t last, std::string& path)
{
    // When last is below first the loop does not run and the path stays as given, which is the
    // case of a text with no folders between volume and name.
    for (int16_t index = first; index <= last; ++index) {
        char item[ST_STRING_SIZE];
        str_str_item_get(text, index, item, ':');
        if (!pl::file_name_is_single(item))
            return {pl::FILE_ERROR_BAD_NAME, std::string("\"") + item + "\" is not a single folder name"};
        // The root already ends in a slash, so "/" and "home" give "/home", and "ana" after that
        // gives "/home/ana".
        path = path == "/" ? "/" + std::string(item) : path + "/" + item;
    }
    return {};
}

} // namespace

void fsm_file_identifier_to_FSSpec(const FM_FILE_IDENTIFIER_TYPE* identifier, FSSpec* record)
{
    record->vRefNum = identifier->volume_ref_num;
    record->parID = identifier->directory_id;
    // The name is cut to what the record can hold, so a longer one does not survive the way there
    // and back.
    int32_t length = st_utf8_prefix_length(identifier->file_name, kFSSpecNameMax);
    record->name[0] = (unsigned char)length;
    std::memcpy(record->name + 1, identifier->file_name, size_t(length));
}

void fsm_FSSpec_to_file_identifier(const FSSpec* record, FM_FILE_IDENTIFIER_TYPE* identifier)
{
    identifier->volume_ref_num = record->vRefNum;
    identifier->directory_id = record->parID;
    // The length byte can claim up to 255 while only 63 name bytes follow it; a claim of 200 is
    // read as 63.
    size_t length = record->name[0] > kFSSpecNameMax ? kFSSpecNameMax : record->name[0];
    std::memcpy(identifier->file_name, record->name + 1, length);
    identifier->file_name[length] = 0;
}

bool fm_file_identifier_from_path_f(FM_FILE_IDENTIFIER_TYPE* identifier, const char* path)
{
    if (path[0] != '/') {
        fm_status_report({pl::FILE_ERROR_BAD_NAME, std::string("\"") + path + "\" is not an absolute path"});
        return false;
    }
    // fm_status_report answers true for a failure, hence the negation.
    return !fm_status_report(fm_identifier_place(path, identifier));
}

// True only when the path leads to an existing item. Nothing is reported here, so callers have to
// look at the answer or at volume 0.
bool fm_file_identifier_path_set_f(FM_FILE_IDENTIFIER_TYPE* identifier, const char* path)
{
    pl::catalog_info info;
    std::string text = path;
    if (!text.empty() && text[0] != '/') text = pl::default_folder_get() + "/" + text;
    // Placing alone does not require the item to exist, so the catalogue lookup comes first. An
    // empty path skips both and takes the fallback.
    if (path[0] && pl::catalog_info_get(text, info).ok() && fm_identifier_place(text, identifier).ok())
        return true;
    // Not an item of the file system: the identifier keeps the whole text, which
    // volume 0 marks as not being a place.
    st_str_copy_f(identifier->file_name, path, int16_t(sizeof identifier->file_name));
    identifier->volume_ref_num = 0;
    identifier->directory_id = 0;
    return false;
}

bool fm_file_identifier_path_get_f(const FM_FILE_IDENTIFIER_TYPE* identifier, char* out, int32_t size)
{
    // Emptied first, so that each failure leaves an empty text wherever there is room for one.
    if (size > 0) out[0] = 0;
    std::string path;
    if (fm_status_report(fm_identifier_path(identifier, path))) return false;
    // A cut path would name another item.
    if (size <= 0 || int64_t(path.size()) >= size) {
        fm_status_report({pl::FILE_ERROR_BAD_NAME, "the path is longer than the space given for it"});
        return false;
    }
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

// Answers 0 or the code of the reported failure. The name is emptied at once, but volume and
// folder are written only after every check has passed, so after a failure they still hold their
// earlier values.
int16_t fm_file_path_to_identifier_f(const char* path, FM_FILE_IDENTIFIER_TYPE* identifier)
{
    identifier->file_name[0] = 0;
    if (!path[0]) {
        fm_status_report({pl::FILE_ERROR_BAD_NAME, "the path is empty"});
        return FM_ERROR_BAD_NAME;
    }
    bool colon = std::strchr(path, ':') != nullptr;
    int16_t last = colon ? str_str_item_count_get_f(path, ':') : 0;
    char volume_name[ST_STRING_SIZE], name[ST_STRING_SIZE];
    str_str_item_get(path, 0, volume_name, ':');
    str_str_item_get(path, last, name, ':');
    if (!colon) st_str_copy_f(name, path, int16_t(sizeof name));
    // Without a colon the length is measured on the path itself, because the copy in name is
    // bounded by its buffer and could hide an overlong text.
    if (!pl::file_name_is_single(name) || (!colon && std::strlen(path) >= sizeof identifier->file_name)) {
        fm_status_report({pl::FILE_ERROR_BAD_NAME, std::string("\"") + name + "\" is not a single file name"});
        return FM_ERROR_BAD_NAME;
    }
    // A text with a volume starts from the volume's root, any other from the default folder.
    int16_t volume = 0;
    int32_t folder_id = 0;
    std::string folder;
    pl::file_status status;
    // A text with an empty first item, such as ":folder:name", has a colon but no volume and so
    // also starts from the default folder.
    if (colon && volume_name[0]) {
        status = pl::volume_find_by_name(volume_name, volume);
        if (status.ok()) status = pl::folder_path_get(volume, FM_ROOT_DIRECTORY, folder);
    } else {
        folder = pl::default_folder_get();
    }
    // Item 0 is the volume and item last the file's name, so only the items between them are
    // walked as folders.
    if (status.ok() && colon) status = folder_walk(path, 1, int16_t(last - 1), folder);
    if (status.ok()) status = pl::folder_id_get(folder, volume, folder_id);
    if (fm_status_report(status)) return status.code;
    identifier->volume_ref_num = volume;
    identifier->directory_id = folder_id;
    st_str_copy_f(identifier->file_name, name, int16_t(sizeof identifier->file_name));
    return 0;
}

bool fm_file_id_to_path_name_f(const FM_FILE_IDENTIFIER_TYPE* identifier, char* out)
{
    out[0] = 0;
    em_error_stack_aside aside;
    fp_file_path_hndl path = fp_file_path_create_f();
    if (!path) return false;
    std::string text;
    // A true answer here means failure; text then stays empty, and that is what the test after the
    // disposal recognises.
    if (!fp_file_path_set_e(path, identifier)) {
        char volume[ST_STRING_SIZE];
        fp_file_path_volume_name_get(path, volume, int16_t(sizeof volume));
        // Without its volume's name the text would read as a place in the default folder.
        if (volume[0]) text = fp_path_colon_text(path);
    }
    // Disposed before either return, so the handle is released on failure too; text is a separate
    // copy by then.
    dt_data_dispose(reinterpret_cast<DT_DATA_HEADER_TYPE_STRUCT**>(path));
    // A cut text would name another item.
    if (text.empty() || text.size() >= size_t(ST_STRING_SIZE)) return false;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

bool fm_path_name_to_file_id_f(const char* path_name, FM_FILE_IDENTIFIER_TYPE* identifier)
{
    return fm_file_path_to_identifier_f(path_name, identifier) == 0;
}

char* fm_file_path_native_make(char* path)
{
    return st_str_sub_f(path, '\\', '/');
}

// The item must exist. The reference is written only on success, and takes paths of at most 999
// bytes plus the terminator.
bool frf_file_identifier_to_FSRef_f(const FM_FILE_IDENTIFIER_TYPE* identifier, FSRef* reference)
{
    std::string path;
    pl::catalog_info info;
    if (!fm_identifier_path(identifier, path).ok() || !pl::catalog_info_get(path, info).ok()) return false;
    if (path.size() >= sizeof reference->path) return false;
    std::memcpy(reference->path, path.c_str(), path.size() + 1);
    return true;
}

bool frf_FSRef_to_file_identifier_f(const FSRef* reference, FM_FILE_IDENTIFIER_TYPE* identifier)
{
    // A terminator must lie within the array before the path may be read as a C string.
    if (!reference || !memchr(reference->path, 0, sizeof reference->path) || !reference->path[0]) return false;
    // The answer is ignored: for an item that no longer exists the identifier keeps the path text
    // with volume 0, and the result is still true.
    fm_file_identifier_path_set_f(identifier, reference->path);
    return true;
}

namespace {

constexpr size_t kUrlPathMax = 4999;

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}   // namespace

bool fiu_url_to_file_identifier_f(const char* url, FM_FILE_IDENTIFIER_TYPE* identifier)
{
    identifier->volume_ref_num = 0;
    identifier->directory_id = 0;
    // Only local file URLs name files: "file:///path" or "file://localhost/path".
    std::string text = url ? url : "";
    std::string rest;
    // The text is cut just before the path's own slash, 16 bytes in with "localhost" and 7
    // without, so rest is always absolute.
    if (text.rfind("file://localhost/", 0) == 0)
        rest = text.substr(16);
    else if (text.rfind("file:///", 0) == 0)
        rest = text.substr(7);
    else
        return false;
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        char c = rest[i];
        // Tested before decoding, so a literal '?' or '#' ends the path while "%3F" or "%23"
        // remains part of a name.
        if (c == '?' || c == '#') break;
        if (c == '%') {
            // Both digits must be present: a text ending in "%4" is refused. "%41" gives 4 * 16 +
            // 1 = 65, the letter A.
            int high = i + 2 < rest.size() ? hex_value(rest[i + 1]) : -1;
            int low = i + 2 < rest.size() ? hex_value(rest[i + 2]) : -1;
            if (high < 0 || low < 0) return false;
            c = char(high * 16 + low);
            // A zero byte would end the C string passed on below and silently shorten the path.
            if (c == 0) return false;
            i += 2;
        }
        path += c;
    }
    // Counted after decoding, so "%20" is one byte.
    if (path.size() > kUrlPathMax) return false;
    fm_file_identifier_path_set_f(identifier, path.c_str());
    return true;
}

char* fiu_file_identifier_url_create_f(const FM_FILE_IDENTIFIER_TYPE* identifier)
{
    std::string path;
    pl::catalog_info info;
    if (!fm_identifier_path(identifier, path).ok() || !pl::catalog_info_get(path, info).ok()) return nullptr;
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Taken as unsigned so that bytes above 127 give table indexes 0 to 15; the UTF-8 bytes C3 A9
    // become "%C3%A9".
    for (unsigned char c : path) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     std::strchr("/-._~!$&'()*+,;=:@", c) != nullptr;
        // strchr also finds the terminator of its list, so a zero byte has to be excluded
        // separately. '%', '?' and '#' are not in the list and get escaped, which lets
        // fiu_url_to_file_identifier_f read them back as name characters.
        if (plain && c != 0) {
            url += char(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    char* out = mm_pointer_create(int32_t(url.size() + 1));
    if (out) std::memcpy(out, url.c_str(), url.size() + 1);
    return out;
}
