// Reading and writing page separation info.
#include <algorithm>

#include "folvex/cos/document/document.h"
#include "folvex/cos/file/object_access.h"
#include "folvex/cos/page/page_limits.h"
#include "folvex/cos/page/page_piece_info.h"
#include "folvex/cos/file/writer.h"

namespace folvex {
namespace {

// Limit on the decrypted colorant text, its leading slash or bracket included: "/Cyan" counts as
// 5.
constexpr size_t kMaxColorant = 255;

// Finds a page by object number alone, ignoring the generation. Gives -1 for a null list or a
// number that is no page in it; each call scans the list.
int32_t PageIndexOf(const PdfPageList* pages, int32_t number) {
  if (pages == nullptr) return -1;
  for (const auto& page : pages->items) {
    if (page && page->ref.number == number) return page->index;
  }
  return -1;
}

int WriteText(PdfWriter* writer, std::string_view text) {
  return PdfWriteToken(writer, text.data(), static_cast<int64_t>(text.size()), kPdfSepBlank);
}

}  // namespace

// Leaves out null when value is no dictionary, but returns an info even if none of the three keys
// is there. Pages are held as indexes, so the writer can name them by the object numbers the page
// list has at that time.
void PdfSeparationInfoRead(std::unique_ptr<PdfSeparationInfo>* out, std::string_view value, const PdfObjRef& owner,
                           PdfFile* file, const PdfPageList* pageList) {
  if (out == nullptr) return;
  out->reset();
  if (file == nullptr) return;
  PdfDictValue top = PdfValueFromText(value);
  if (value.rfind("<<", 0) == 0) top.isRef = false;
  std::string dict;
  PdfObjRef from = owner;
  if (PdfResolveValue(file, top, PdfStrings::kAsStored, &dict, nullptr, &from) != kPdfOk ||
      dict.rfind("<<", 0) != 0) return;
  auto info = std::make_unique<PdfSeparationInfo>();
  if (top.isRef) info->ref = top.ref;
  PdfForEachDictEntry(dict, [&](std::string_view key, const PdfDictValue& v) {
    // The emptiness tests here and below make the first usable entry win when a key is repeated.
    if (key == "/DeviceColorant" && info->colorant.empty()) {
      info->colorant = PdfDecryptValueStrings(file, v.text, from).substr(0, kMaxColorant);
    } else if (key == "/ColorSpace" && !info->colorSpace) {
      info->colorSpace.emplace();
      PdfPassThroughRead(file, v.text, from, &*info->colorSpace);
    } else if (key == "/Pages" && info->pages.empty()) {
      std::string array;
      PdfObjRef arrayFrom;
      if (PdfResolveValue(file, v, PdfStrings::kAsStored, &array, nullptr, &arrayFrom) == kPdfOk) {
        // With unique false, a page listed twice is entered twice.
        for (const PdfObjRef& r : PdfFindReferences(array, false)) {
          if (info->pages.size() >= limits::kMaxResourceEntries) break;
          info->pages.push_back(PageIndexOf(pageList, r.number));
        }
        // Unknown pages sort to the front: indexes 2, -1, 0 become -1, 0, 2. The writer skips the
        // -1.
        std::sort(info->pages.begin(), info->pages.end());
      }
    }
    return true;
  });
  *out = std::move(info);
}

// Writes one object, stopping at the first failure. info->ref has to be numbered beforehand, and
// without a page list /Pages is left out.
int PdfWriteSeparationInfo(PdfSeparationInfo* info, const PdfPageList* pageList, PdfFile* file, PdfWriter* writer) {
  if (info == nullptr || file == nullptr || writer == nullptr) return kPdfBadArgument;
  int s = PdfWriteBeginObject(&info->ref, writer, file);
  if (s == kPdfOk) s = PdfWriteObjectHeader(writer, info->ref);
  if (s == kPdfOk) s = WriteText(writer, "<<");
  if (s == kPdfOk && !info->colorant.empty()) s = PdfWriteKeyValue(file, writer, "/DeviceColorant", info->colorant);
  if (s == kPdfOk && !info->pages.empty() && pageList != nullptr) {
    std::string refs = "[";
    for (const int32_t index : info->pages) {
      // Drops unknown pages, indexes past the end of this list and empty slots; pages with objects
      // 3 and 7 give "[ 3 0 R 7 0 R ]", and if none is left the array is written empty.
      if (index < 0 || static_cast<size_t>(index) >= pageList->items.size() || !pageList->items[index]) continue;
      const PdfObjRef& ref = pageList->items[static_cast<size_t>(index)]->ref;
      refs += " " + std::to_string(ref.number) + " " + std::to_string(static_cast<uint16_t>(ref.generation)) + " R";
    }
    s = PdfWriteKeyText(writer, "/Pages", refs + " ]");
  }
  // Only the value itself goes out here; the objects it refers to, held in colorSpace->objects,
  // are not written by this function.
  if (s == kPdfOk && info->colorSpace) s = PdfWriteKeyValue(file, writer, "/ColorSpace", info->colorSpace->value);
  if (s == kPdfOk) s = WriteText(writer, ">>");
  return s == kPdfOk ? PdfWriteToken(writer, "endobj", 6, kPdfSepLine) : s;
}

}  // namespace folvex
