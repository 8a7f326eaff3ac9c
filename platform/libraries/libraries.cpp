// Shared objects over dlopen, dlsym and dlclose, kept to the plug-ins folder.
#include "pl_libraries.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <gnu/lib-names.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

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

bool elf_identity_read(const std::string& path, elf_identity& identity)
{
    int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    unsigned char bytes[EI_NIDENT + 4] = {};
    ssize_t count = ::read(file, bytes, sizeof bytes);
    ::close(file);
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
        elf_identity_read("/proc/self/exe", own);
        return own;
    }();
    return identity;
}

// A file that dlopen would refuse as a stranger, told apart before it is handed over,
// so that the caller learns why in the program's own terms.
library_status shared_object_check(const std::string& path)
{
    elf_identity identity;
    if (!elf_identity_read(path, identity))
        return {LIBRARY_NOT_FOUND, std::strerror(errno)};
    if (!identity.elf || identity.type != ET_DYN)
        return {LIBRARY_UNKNOWN_FORMAT, "not a shared object"};
    const elf_identity& own = own_identity();
    if (own.elf && (identity.word_size != own.word_size || identity.byte_order != own.byte_order ||
                    identity.machine != own.machine))
        return {LIBRARY_OTHER_PROCESSOR, "built for another processor"};
    return {};
}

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

library_status library_place_check(const std::string& path)
{
    int error_number = 0;
    std::string real = real_path(path, &error_number);
    if (real.empty()) return {LIBRARY_NOT_FOUND, std::strerror(error_number)};
    std::string folder = real_path(plugins_dir(), nullptr);
    if (folder.empty() || real.size() <= folder.size() + 1 ||
        real.compare(0, folder.size(), folder) != 0 || real[folder.size()] != '/')
        return {LIBRARY_OUTSIDE_FOLDER, "not in the plug-ins folder"};
    return {};
}

library* library_open(const std::string& path, library_status& status)
{
    status = library_place_check(path);
    if (!status.ok()) return nullptr;
    // The real path holds a "/", so dlopen takes it as it stands and searches nowhere.
    std::string real = real_path(path, nullptr);
    status = shared_object_check(real);
    if (!status.ok()) return nullptr;
    dlerror();
    void* handle = ::dlopen(real.c_str(), RTLD_NOW | RTLD_LOCAL);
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
