// The version record of components and of the host.
#include "kca_component_intf.h"

#include <cstring>

namespace {

// Fills the whole buffer with zeros and copies at most one character less than its size, so the
// text is always terminated and a longer one is cut. Null gives an empty text.
void info_copy(char* to, const char* from)
{
    std::memset(to, 0, KCA_VERSION_INFO_SIZE);
    if (from) std::strncpy(to, from, KCA_VERSION_INFO_SIZE - 1);
}

} // namespace

const char* const k_null_version_info = " ";
const kca_version_class k_null_version(0, 0, " ");

kca_version_class::kca_version_class(uint16_t major_, uint16_t minor_, uint16_t revision_, uint16_t build_,
                                     const char* text)
    : major(major_), minor(minor_), revision(revision_), build(build_)
{
    info_copy(info, text);
}

kca_version_class::kca_version_class(const kca_version_class& other)
    : major(other.major), minor(other.minor), revision(other.revision), build(other.build)
{
    // The source buffer is already terminated, so copying it whole keeps the terminator.
    std::memcpy(info, other.info, sizeof info);
}

kca_version_class::kca_version_class(uint16_t major_, uint16_t minor_, const char* text)
    : kca_version_class(major_, minor_, 0, 0, text)
{
}

// Leaves revision and build at 0 and takes the shared blank info, so it equals a version made from
// the same two numbers and that text.
kca_version_class::kca_version_class(uint16_t major_, uint16_t minor_)
    : kca_version_class(major_, minor_, 0, 0, k_null_version_info)
{
}

kca_version_class& kca_version_class::operator=(const kca_version_class& other)
{
    major = other.major;
    minor = other.minor;
    revision = other.revision;
    build = other.build;
    std::memcpy(info, other.info, sizeof info);
    return *this;
}

bool kca_version_class::is_info_equal_f(const kca_version_class& other) const
{
    return std::strncmp(info, other.info, KCA_VERSION_INFO_SIZE) == 0;
}

bool kca_version_class::operator==(const kca_version_class& other) const
{
    // Equal numbers are not enough: two versions whose info texts differ, even in case, are
    // unequal.
    return version() == other.version() && is_info_equal_f(other);
}
