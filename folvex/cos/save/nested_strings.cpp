// Encrypting the strings inside a kept value.
#include "folvex/cos/save/nested_strings.h"

#include "folvex/cos/status.h"
#include "folvex/cos/syntax/value_strings.h"
#include "folvex/cos/file/xref.h"

namespace folvex {

int PdfEncryptNestedStrings(PdfFile* output, const PdfObjRef& owner, std::string* value) {
  if (output == nullptr || value == nullptr) return kPdfBadArgument;
  if (output->encryptOutput == 0 || output->encryptString == nullptr || value->empty()) return kPdfOk;
  const char first = (*value)[0];
  if (first == '(' || (first == '<' && value->compare(0, 2, "<<") != 0)) return kPdfOk;
  const PdfObjRef saved = output->current;
  output->current = owner;  // the hook encrypts with the current object's key
  std::string encrypted;
  const int s = PdfMapValueStrings(*value, &encrypted, output, output->encryptString);
  output->current = saved;
  if (s == kPdfOk) *value = std::move(encrypted);
  return s;
}

}  // namespace folvex
