#include "host/LocaleEncoding.h"

#include <langinfo.h>

#include <cstring>

namespace qm {

TextEncoding localeEncoding() {
  const char* codeset = nl_langinfo(CODESET);
  const bool utf8 = std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0;
  return utf8 ? TextEncoding::utf8 : TextEncoding::singleByte;
}

std::string escapedForLocale(std::string_view text) {
  return escapeControls(text, localeEncoding());
}

}  // namespace qm
