// Files: reading a whole file into the tree, detecting its format, and saving through
// a temporary file renamed over the destination.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "fbx.h"

namespace fbx {

namespace {

// Larger files are refused before they are read: the tree needs several times a
// file's size in memory.
constexpr off_t max_file_bytes = off_t(1) << 31;

bool read_whole(const std::string& path, std::string& bytes, Error& error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error.set(errno == ENOENT ? error_file_not_found : error_corrupt,
                  "cannot open \"" + path + "\": " + std::strerror(errno));
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > max_file_bytes) {
        ::close(fd);
        error.set(error_corrupt, "\"" + path + "\" is not a readable file of a sensible size");
        return false;
    }
    try {
        bytes.resize(size_t(info.st_size));
    } catch (const std::bad_alloc&) {
        ::close(fd);
        error.set(error_out_of_memory, "not enough memory to read the FBX file");
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    if (done != bytes.size()) {
        error.set(error_corrupt, "cannot read \"" + path + "\" whole");
        return false;
    }
    return true;
}

} // namespace

bool read_document_file(const std::string& path, Document& document, Error& error)
{
    std::string bytes;
    if (!read_whole(path, bytes, error)) return false;
    return read_document(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), document, error);
}

FileFormat detect_file_format(const std::string& path)
{
    // Read without a stream: an import asks this twice before it reads the file, and a
    // stream allocates its buffer each time.
    uint8_t head[64];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return FileFormat::unknown;
    size_t done = 0;
    while (done < sizeof head) {
        const ssize_t n = ::read(fd, head + done, sizeof head - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
    return detect_format(head, done);
}

bool write_file_replacing(const std::string& path, const std::string& bytes, Error& error)
{
    if (path.empty()) {
        error.set(error_bad_argument, "no file name was given to save to");
        return false;
    }
    std::string temporary = path + ".XXXXXX";
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error.set(error_write_failed, "cannot write beside \"" + path + "\": " + std::strerror(errno));
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    bool written = done == bytes.size() && fsync(fd) == 0;
    int saved_errno = errno;
    // mkstemp makes the file private; a saved scene is as readable as any new file.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    if (::close(fd) != 0) written = false;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        if (written) saved_errno = errno;
        ::unlink(temporary.c_str());
        error.set(error_write_failed, "cannot save \"" + path + "\": " + std::strerror(saved_errno));
        return false;
    }
    return true;
}

} // namespace fbx
