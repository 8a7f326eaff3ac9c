// The scratch pool of temporary matrices: one fixed block of floats handed out from the
// top, given back in the reverse order. A matrix given back out of order would leave
// another temporary's values to be overwritten, so it stops the program.
#include <cstring>

#include "difman.h"
#include "em_error_mgr.h"
#include "tv_assert.h"

namespace {

float m_pool[DFM_SCRATCH_FLOATS];
int32_t m_pool_top = 0;

}  // namespace

bool dfm_matrix_get(smx* m, int16_t rows, int16_t cols)
{
    const int32_t count = int32_t(rows) * int32_t(cols);
    if (rows < 0 || cols < 0 || count > DFM_SCRATCH_FLOATS - m_pool_top) {
        em_error_report_with_string("The solver's temporary matrices hold %d floats; %d x %d more do not fit",
                                    int(DFM_SCRATCH_FLOATS), int(rows), int(cols));
        return false;
    }
    std::memset(m, 0, sizeof *m);
    m->rows = rows;
    m->cols = cols;
    m->values = m_pool + m_pool_top;
    m_pool_top += count;
    return true;
}

void dfm_matrix_unget(smx* m)
{
    const int32_t count = int32_t(m->rows) * int32_t(m->cols);
    TV_ASSERT(m->values == m_pool + m_pool_top - count,
              "a temporary solver matrix was given back out of order");
    m_pool_top -= count;
    m->values = nullptr;
}

bool dfm_matrix_allocate()
{
    m_pool_top = 0;
    return true;
}

void dfm_matrix_init()
{
    m_pool_top = 0;
}

int32_t dfm_matrix_in_use()
{
    return m_pool_top;
}
