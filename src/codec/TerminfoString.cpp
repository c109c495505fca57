/*
 * Copies a terminfo string byte by byte, leaving out each "$<...>" whose inside is one or more
 * digits, '.', '*' or '/'.
 */
#include "codec/TerminfoString.h"

namespace qm {
namespace {

bool isPaddingSpec(std::string_view inside) {
  if (inside.empty()) return false;
  for (const char c : inside) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '*' || c == '/')) return false;
  }
  return true;
}

}  // namespace

std::string withoutPadding(std::string_view capability) {
  std::string result;
  result.reserve(capability.size());
  std::size_t at = 0;
  while (at < capability.size()) {
    if (capability.compare(at, 2, "$<") == 0) {
      const std::size_t close = capability.find('>', at + 2);
      // A "$<" that is unclosed or holds anything else stays as text: "a$<5>b" gives "ab", but
      // "a$<x>b" comes out whole.
      if (close != std::string_view::npos &&
          isPaddingSpec(capability.substr(at + 2, close - at - 2))) {
        at = close + 1;
        continue;
      }
    }
    result.push_back(capability[at++]);
  }
  return result;
}

}  // namespace qm
