#include "ky_fast_interp.h"

#include <cstring>
#include <vector>

#include "dt_data.h"
#include "uq_interp.h"

namespace {

struct kyf_segment {
    DT_DATA_HEADER_TYPE_STRUCT** work = nullptr;
    std::vector<UQ_QUATERNION> start;
    std::vector<UQ_QUATERNION> end;
};

kyf_segment kyf_kept;

bool kyf_same(const std::vector<UQ_QUATERNION>& kept, const UQ_QUATERNION* keys, int32_t n)
{
    return kept.size() == size_t(n) && std::memcmp(kept.data(), keys, size_t(n) * sizeof(UQ_QUATERNION)) == 0;
}

} // namespace

bool kyf_linear_pose_interp_f(const UQ_QUATERNION* start, const UQ_QUATERNION* end, int32_t n,
                              int16_t fraction, UQ_QUATERNION* out)
{
    if (n <= 0) return true;
    kyf_segment& s = kyf_kept;
    if (!s.work || dt_data_element_count_get_f(s.work) != n) {
        kyf_linear_interp_cache_reset();
        s.work = uq_linear_interp_data_create_f(n);
        if (!s.work) return false;
    }
    if (!kyf_same(s.start, start, n) || !kyf_same(s.end, end, n)) {
        s.start.assign(start, start + n);
        s.end.assign(end, end + n);
        uq_linear_interp_initialize(s.work, s.start.data(), s.end.data());
    }
    uq_linear_interp(s.work, out, fraction);
    return true;
}

void kyf_linear_interp_cache_reset()
{
    dt_data_dispose(kyf_kept.work);
    kyf_kept = kyf_segment{};
}

void kyf_test_reset()
{
    kyf_kept = kyf_segment{};
}
