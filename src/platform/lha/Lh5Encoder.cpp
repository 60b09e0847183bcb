#include "lha/Lh5.h"

namespace lha::detail {

// Not written yet: every member is stored.
std::string compressLh5(std::string_view) { return {}; }

}  // namespace lha::detail
