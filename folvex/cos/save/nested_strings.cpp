// Encrypting the strings inside a kept value.
#include "folvex/cos/save/nested_strings.h"

#include "folvex/cos/page/page_resources.h"
#include "folvex/cos/status.h"
#include "folvex/cos/syntax/value_strings.h"
#include "folvex/cos/file/xref.h"

namespace folvex {

int PdfEncryptNestedStrings(PdfFile* output, const PdfObjRef& owner, std::string* value) {
  if (output == nullptr || value == nullptr) return kPdfBadArgument;
  if (output->encryptOutput == 0 || output->encryptString == nullptr || value->empty()) return kPdfOk;
  const char first = (*value)[0];
  // The first characters tell a string from a container: "(a)" and "<6162>" return untouched,
  // while "<< /T (a) >>" and "[(a)]" go on to be mapped.
  if (first == '(' || (first == '<' && value->compare(0, 2, "<<") != 0)) return kPdfOk;
  const PdfObjRef saved = output->current;
  output->current = owner;  // the hook encrypts with the current object's key
  std::string encrypted;
  const int s = PdfMapValueStrings(*value, &encrypted, output, output->encryptString);
  // Restored before the status is looked at, so a failing hook also leaves the output's current
  // object as it was found.
  output->current = saved;
  if (s == kPdfOk) *value = std::move(encrypted);
  return s;
}

// Changes the values held in resources themselves, so an encrypted output allows one call per
// resources: a second would encrypt the same strings again.
int PdfWriteResourcesEncrypted(PdfResources* resources, PdfFile* output, PdfWriter* writer) {
  if (resources == nullptr) return kPdfBadArgument;
  int s = kPdfOk;
  for (auto& table : resources->tables) {
    if (!table) continue;
    for (PdfResourceEntry& row : *table) {
      // After a failure the loops run on without encrypting more, and the first status is kept.
      if (s == kPdfOk && row.inlineValue) s = PdfEncryptNestedStrings(output, resources->ref, &row.inlineValue->value);
    }
  }
  for (auto& [key, kept] : resources->otherKeys) {
    if (s == kPdfOk) s = PdfEncryptNestedStrings(output, resources->ref, &kept.value);
  }
  return s == kPdfOk ? PdfWriteResources(resources, output, writer) : s;
}

}  // namespace folvex
