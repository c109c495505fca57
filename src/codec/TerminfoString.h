#pragma once

#include <string>
#include <string_view>

namespace qm {

// A terminfo string with its padding specifications ("$<5>", "$<2*/>") taken out, for writing
// straight to the terminal where tputs cannot be used (in a signal handler).
std::string withoutPadding(std::string_view capability);

}  // namespace qm
