#include "setup/from_dos_texts.h"

#include "base/cp437.h"

namespace karvent {

TextKind kind_of_text(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return TextKind::kNotText;
  if (is_valid_utf8(bytes)) return TextKind::kUtf8;
  return TextKind::kCodePage;
}

std::string utf8_of_code_page_text(std::string_view bytes) { return cp437_to_utf8(bytes); }

}  // namespace karvent
