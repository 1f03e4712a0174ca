// One pass over a value text: strings are cut out with the same rules the
// lexer uses (escapes and balanced parentheses in literals).
#include "folvex/cos/syntax/value_strings.h"

#include "folvex/cos/syntax/value_tokens.h"
#include "folvex/cos/status.h"

namespace folvex {

int PdfMapValueStrings(std::string_view text, std::string* out, PdfFile* file, PdfStringHook hook) {
  if (out == nullptr) return kPdfBadArgument;
  out->clear();
  if (hook == nullptr) {
    out->assign(text);
    return kPdfOk;
  }
  std::string mapped;
  int status = kPdfOk;
  PdfWalkValueTokens(text, [&](const PdfValueToken& t) {
    if (status != kPdfOk) return;
    if (t.kind != PdfTokenKind::kString) {
      mapped.append(text.substr(t.begin, t.end - t.begin));
      return;
    }
    std::string token(text.substr(t.begin, t.end - t.begin));
    status = hook(file, &token);
    mapped.append(token);
  });
  if (status != kPdfOk) {
    out->clear();
    return status;
  }
  *out = std::move(mapped);
  return kPdfOk;
}

}  // namespace folvex
