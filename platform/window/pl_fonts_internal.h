// The window layer's own font, shared by its controls and text fields (Qt inside the
// layer only).
#pragma once

#include <QFont>

namespace pl::detail {

QFont control_font();

} // namespace pl::detail
