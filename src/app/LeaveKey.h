#pragma once

#include "console/KeyValue.h"

namespace qm {

// Esc, Q or q: the keys that leave the search at a stop and the browser for the menu, and that
// quit at the menu.
inline bool isLeaveKey(const KeyValue& key) {
  return key == KeyValue(1, key::kEscape) || key == "Q" || key == "q";
}

}  // namespace qm
