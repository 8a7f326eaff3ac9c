// Shared objects over dlopen, dlsym and dlclose, kept to the plug-ins and renderers folders.
#include "pl_libraries.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <gnu/lib-names.h>
#include <stdlib.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "pl_user_folders.h"

namespace pl {

struct library {
    void* handle;
};

namespace {

std::string& plugins_dir_for_tests()
{
    static std::string path;
    return path;
}

std::string& renderers_dir_for_tests()
{
    static std::string path;
    return path;
}

// The real path of an existing item, every link followed; empty when there is none.
std::string real_path(const std::string& path, int* error_number)
{
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        if (error_number) *error_number = errno;
        return {};
    }
    std::string real(resolved);
    ::free(resolved);
    return real;
}

// The first bytes of an ELF file that say what it is and for which machine.
struct elf_identity {
    bool elf = false;
    unsigned char word_size = 0;   // ELFCLASS32 or ELFCLASS64
    unsigned char byte_order = 0;  // ELFDATA2LSB or ELFDATA2MSB
    uint16_t type = 0;             // ET_DYN for a shared object
    uint16_t machine = 0;
};

bool elf_identity_read(int file, elf_identity& identity)
{
    unsigned char bytes[EI_NIDENT + 4] = {};
    ssize_t count = ::pread(file, bytes, sizeof bytes, 0);
    if (count < 0) return false;
    if (count < ssize_t(sizeof bytes) || std::memcmp(bytes, ELFMAG, SELFMAG) != 0) return true;
    identity.elf = true;
    identity.word_size = bytes[EI_CLASS];
    identity.byte_order = bytes[EI_DATA];
    // e_type and e_machine follow the identification, in the file's own byte order.
    auto half = [&](int at) {
        return identity.byte_order == ELFDATA2MSB ? uint16_t(bytes[at] << 8 | bytes[at + 1])
                                                  : uint16_t(bytes[at] | bytes[at + 1] << 8);
    };
    identity.type = half(EI_NIDENT);
    identity.machine = half(EI_NIDENT + 2);
    return true;
}

// What this program itself was built for: a shared object must match it.
const elf_identity& own_identity()
{
    static const elf_identity identity = [] {
        elf_identity own;
        int file = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (file >= 0) {
            elf_identity_read(file, own);
            ::close(file);
        }
        return own;
    }();
    return identity;
}

// A file that dlopen would refuse as a stranger, told apart before it is handed over,
// so that the caller learns why in the program's own terms.
library_status shared_object_check(int file)
{
    elf_identity identity;
    if (!elf_identity_read(file, identity))
        return {LIBRARY_NOT_FOUND, std::strerror(errno)};
    if (!identity.elf || identity.type != ET_DYN)
        return {LIBRARY_UNKNOWN_FORMAT, "not a shared object"};
    const elf_identity& own = own_identity();
    if (own.elf && (identity.word_size != own.word_size || identity.byte_order != own.byte_order ||
                    identity.machine != own.machine))
        return {LIBRARY_OTHER_PROCESSOR, "built for another processor"};
    return {};
}

// Whether a real path lies inside the folder (itself resolved), not the folder itself.
bool inside_folder(const std::string& real, const std::string& folder_path)
{
    std::string folder = real_path(folder_path, nullptr);
    return !folder.empty() && real.size() > folder.size() + 1 && real.compare(0, folder.size(), folder) == 0 &&
           real[folder.size()] == '/';
}

// The real path of an item and whether it lies inside the plug-ins or renderers folder.
library_status place_resolve(const std::string& path, std::string& real)
{
    int error_number = 0;
    real = real_path(path, &error_number);
    if (real.empty()) return {LIBRARY_NOT_FOUND, std::strerror(error_number)};
    if (!inside_folder(real, plugins_dir()) && !inside_folder(real, renderers_dir()))
        return {LIBRARY_OUTSIDE_FOLDER, "not in the plug-ins folder"};
    return {};
}

std::string descriptor_name(int file)
{
    return "/proc/self/fd/" + std::to_string(file);
}

// The path the system has for an open descriptor; empty when it cannot say.
std::string descriptor_path(int file)
{
    char buffer[PATH_MAX + 1];
    ssize_t length = ::readlink(descriptor_name(file).c_str(), buffer, PATH_MAX);
    if (length <= 0) return {};
    return std::string(buffer, size_t(length));
}

// The code is handed to dlopen by its descriptor, so that what runs is the file that
// was checked, whatever happens to the path afterwards. The system names loaded code by
// that descriptor's path; so that the name never comes to mean another file, each
// file's descriptor stays open for the rest of the run (one per file loaded) and a file
// loaded again is opened through the same one.
struct opened_file {
    dev_t device;
    ino_t inode;
    int file;
};

std::vector<opened_file>& opened_files()
{
    static std::vector<opened_file> files;
    return files;
}

// The descriptor that names this file's code: an earlier one for the same file, else
// this one (kept from now on); -1 when the file cannot be told.
int naming_descriptor(int file)
{
    struct stat status {};
    if (::fstat(file, &status) != 0) return -1;
    for (const opened_file& opened : opened_files())
        if (opened.device == status.st_dev && opened.inode == status.st_ino) return opened.file;
    opened_files().push_back({status.st_dev, status.st_ino, file});
    return file;
}

void (*g_checked_hook)(const std::string& real) = nullptr;

} // namespace

std::string plugins_dir()
{
    if (!plugins_dir_for_tests().empty()) return plugins_dir_for_tests();
    return program_dir() + "/plug-ins";
}

void plugins_dir_set_for_tests(const std::string& path)
{
    plugins_dir_for_tests() = path;
}

std::string renderers_dir()
{
    if (!renderers_dir_for_tests().empty()) return renderers_dir_for_tests();
    return program_dir() + "/renderers";
}

void renderers_dir_set_for_tests(const std::string& path)
{
    renderers_dir_for_tests() = path;
}

library_status library_place_check(const std::string& path)
{
    std::string real;
    return place_resolve(path, real);
}

void library_checked_hook_set_for_tests(void (*hook)(const std::string& real_path))
{
    g_checked_hook = hook;
}

library* library_open(const std::string& path, library_status& status)
{
    // The path is resolved once; from here on only the file opened from that resolution
    // is used.
    std::string real;
    status = place_resolve(path, real);
    if (!status.ok()) return nullptr;
    if (g_checked_hook) g_checked_hook(real);
    // The real path has no link in it: a link found there now was put in after the check.
    int file = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file < 0) {
        status = errno == ELOOP ? library_status{LIBRARY_OUTSIDE_FOLDER, "not in the plug-ins folder"}
                                : library_status{LIBRARY_NOT_FOUND, std::strerror(errno)};
        return nullptr;
    }
    // A folder on the way that became a link after the check leads elsewhere.
    if (descriptor_path(file) != real) {
        ::close(file);
        status = {LIBRARY_OUTSIDE_FOLDER, "not in the plug-ins folder"};
        return nullptr;
    }
    status = shared_object_check(file);
    if (!status.ok()) {
        ::close(file);
        return nullptr;
    }
    int naming = naming_descriptor(file);
    if (naming != file) ::close(file);
    if (naming < 0) {
        status = {LIBRARY_NOT_FOUND, std::strerror(errno)};
        return nullptr;
    }
    dlerror();
    void* handle = ::dlopen(descriptor_name(naming).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        status.text = text ? text : "the library could not be opened";
        status.code = status.text.find("undefined symbol") != std::string::npos ? LIBRARY_MISSING_FUNCTIONS
                                                                               : LIBRARY_NEEDS_MISSING;
        return nullptr;
    }
    auto* opened = new (std::nothrow) library{handle};
    if (!opened) {
        ::dlclose(handle);
        status = {LIBRARY_NO_MEMORY, "no memory for the library's handle"};
    }
    return opened;
}

void* library_symbol(library* handle, const char* name)
{
    if (!handle || !name) return nullptr;
    return ::dlsym(handle->handle, name);
}

void library_close(library* handle)
{
    if (!handle) return;
    ::dlclose(handle->handle);
    delete handle;
}

void* system_function_get(const char* name)
{
    // The C library is always mapped; RTLD_NOLOAD only hands back a reference to it.
    static void* c_library = ::dlopen(LIBC_SO, RTLD_LAZY | RTLD_NOLOAD);
    if (!c_library || !name) return nullptr;
    return ::dlsym(c_library, name);
}

} // namespace pl
