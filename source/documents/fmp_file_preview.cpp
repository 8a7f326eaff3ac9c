// File previews in the desktop's shared thumbnail cache. The old platform kept a
// preview in the file's resource fork; files here have no forks, and the cache is
// where Linux file browsers find a file's preview.
#include "fmp_file_preview.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "em_error_mgr.h"
#include "dch_document_hooks.h"
#include "mm_memory_mgr.h"

namespace {

// ---- MD5 (RFC 1321), for the cache's file names ----

uint32_t md5_rotate(uint32_t x, int c)
{
    return (x << c) | (x >> (32 - c));
}

void md5_block(uint32_t state[4], const uint8_t* block)
{
    static const uint32_t k[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
        0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
        0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
        0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
        0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
        0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
        0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
    static const int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
               uint32_t(block[4 * i + 3]) << 24;
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        switch (i / 16) {
        case 0: f = (b & c) | (~b & d); g = i; break;
        case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
        case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
        default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        uint32_t next = d;
        d = c;
        c = b;
        b = b + md5_rotate(a + f + k[i] + m[g], shifts[i / 16][i % 4]);
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

std::string md5_hex(const std::string& text)
{
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::string padded = text;
    padded.push_back(char(0x80));
    while (padded.size() % 64 != 56) padded.push_back(0);
    uint64_t bits = uint64_t(text.size()) * 8;
    for (int i = 0; i < 8; ++i) padded.push_back(char(bits >> (8 * i)));
    for (size_t at = 0; at < padded.size(); at += 64)
        md5_block(state, reinterpret_cast<const uint8_t*>(padded.data() + at));
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (uint32_t word : state)
        for (int i = 0; i < 4; ++i) {
            auto byte = uint8_t(word >> (8 * i));
            hex.push_back(digits[byte >> 4]);
            hex.push_back(digits[byte & 15]);
        }
    return hex;
}

// ---- PNG text chunks ----

uint32_t crc32_of(const std::string& bytes)
{
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

void big_endian_append(std::string* out, uint32_t value)
{
    for (int i = 3; i >= 0; --i) out->push_back(char(value >> (8 * i)));
}

std::string text_chunk(const std::string& key, const std::string& value)
{
    std::string body = "tEXt" + key + std::string(1, '\0') + value;
    std::string chunk;
    big_endian_append(&chunk, uint32_t(body.size() - 4));
    chunk += body;
    big_endian_append(&chunk, crc32_of(body));
    return chunk;
}

// The PNG with the cache's tags put after its header chunk; empty when the bytes are
// not a PNG that starts as every PNG must.
std::string tagged_png(const char* png, int32_t size, const std::string& url, int64_t modified)
{
    static const char signature[] = "\x89PNG\r\n\x1a\n";
    constexpr int32_t kHeaderEnd = 8 + 4 + 4 + 13 + 4;   // signature, then IHDR: length, type, body, CRC
    if (size < kHeaderEnd || std::memcmp(png, signature, 8) != 0 || std::memcmp(png + 12, "IHDR", 4) != 0)
        return {};
    std::string out(png, size_t(kHeaderEnd));
    out += text_chunk("Thumb::URI", url);
    out += text_chunk("Thumb::MTime", std::to_string(modified));
    out.append(png + kHeaderEnd, size_t(size - kHeaderEnd));
    return out;
}

// ---- the cache ----

// $XDG_CACHE_HOME/thumbnails/normal, made private to the user when missing; empty when
// there is no such place.
std::string cache_folder()
{
    std::string base;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (cache && cache[0] == '/') base = cache;
    else if (home && home[0] == '/') base = std::string(home) + "/.cache";
    else return {};
    std::string folder = base;
    for (const char* part : {"", "/thumbnails", "/thumbnails/normal"}) {
        folder = base + part;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    }
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    return folder;
}

// Writes the bytes beside the target and renames them over it, so that a reader never
// sees half a thumbnail.
bool file_write_whole(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::string temporary = folder + "/." + name + ".XXXXXX";
    int descriptor = ::mkstemp(temporary.data());
    if (descriptor < 0) return false;
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += size_t(n);
    }
    bool ok = written == bytes.size() && ::fchmod(descriptor, 0600) == 0;
    ok = ::close(descriptor) == 0 && ok;
    if (ok) ok = ::rename(temporary.c_str(), (folder + "/" + name).c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

// Seconds between 1904 and 1970, the file manager's dates and the cache's.
constexpr int64_t kSeconds1904To1970 = 2082844800;

// The thumbnail (PNG bytes) into the cache under the file's URL and modification time.
void thumbnail_write(const FM_FILE_IDENTIFIER_TYPE* file, const char* thumbnail, int32_t size)
{
    CInfoPBRec info;
    if (fm_file_info_get_f(file, &info) != 0) return;
    char* url = fiu_file_identifier_url_create_f(file);
    if (!url) return;
    std::string address = url;
    mm_pointer_dispose(url);
    std::string folder = cache_folder();
    if (folder.empty()) return;
    std::string png = tagged_png(thumbnail, size, address, int64_t(info.modified) - kSeconds1904To1970);
    if (png.empty()) {
        em_log_printf("A file preview was not kept: the thumbnail is not a PNG");
        return;
    }
    file_write_whole(folder, md5_hex(address) + ".png", png);
}

void preview_write(const FM_FILE_IDENTIFIER_TYPE* file, void* view_item)
{
    char** thumbnail = dch_hooks.view_item_thumbnail_get(view_item, FMP_THUMBNAIL_SIZE);
    if (!thumbnail) return;
    thumbnail_write(file, *thumbnail, mm_handle_size_get_f(thumbnail));
    mm_handle_dispose(thumbnail);
}

// Whether a preview may be made now: the media framework runs, memory is not short and
// no error is pending.
bool preview_possible()
{
    if (!dch_hooks.media_available || !dch_hooks.media_available()) return false;
    if (!mm_memory_check_f() || mm_out_of_memory_f() || em_error_occurred_f()) return false;
    char** room = mm_handle_create_f(FMP_MEMORY_TEST_SIZE);
    if (!room) return false;
    mm_handle_dispose(room);
    return true;
}

struct waiting_preview {
    FM_FILE_IDENTIFIER_TYPE file{};
    void* view_item = nullptr;
};
waiting_preview g_waiting;

} // namespace

void fmp_file_preview_add(const FM_FILE_IDENTIFIER_TYPE* file, void* view_item)
{
    if (!file || !view_item || !dch_hooks.view_item_thumbnail_get) return;
    // Nothing from here on may leave an error behind: the file is saved either way.
    em_error_count_guard keep;
    if (!preview_possible()) return;
    if (!fm_file_exists_f(file)) {
        g_waiting = {*file, view_item};
        return;
    }
    preview_write(file, view_item);
}

void fmp_file_preview_picture_add(const FM_FILE_IDENTIFIER_TYPE* file, const char* png, int32_t size)
{
    if (!file || !png || size <= 0) return;
    em_error_count_guard keep;
    if (!preview_possible() || !fm_file_exists_f(file)) return;
    thumbnail_write(file, png, size);
}

void fmp_file_preview_waiting_write()
{
    if (!g_waiting.view_item) return;
    const waiting_preview waiting = g_waiting;
    g_waiting = {};
    em_error_count_guard keep;
    preview_write(&waiting.file, waiting.view_item);
}

void fmp_file_preview_waiting_drop()
{
    g_waiting = {};
}
