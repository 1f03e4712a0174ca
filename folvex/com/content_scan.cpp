/*
 * Joins a page's content streams into one text and walks it operator by operator, with two lookups
 * beside it: a run of pages and a named resource. A caller fills a string with PageContentText,
 * builds a ContentScan on it and calls Next until it returns false, reading the operands between
 * calls. The string must stay unchanged meanwhile, since operands are views into it.
 */
#include "folvex/com/content_scan.h"

#include "folvex/com/com_limits.h"
#include "folvex/cos/document/document.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/render/render_text_decode.h"

namespace folvex::com {
namespace {

// Operands a walk keeps before an operator: more than any operator takes
// (a DeviceN colour of the most colorants converted).
constexpr size_t kKeptOperands = 64;

}  // namespace

int PageContentText(const PdfPageContent& content, std::string* out) {
  out->clear();
  std::string part;
  for (const PdfContentsNode& node : content.contents) {
    if (!node.stream) continue;
    const uint64_t room = limits::kMaxPageContentBytes - out->size();
    const int status = PdfFilterDecodeText(node.stream.get(), &part, room);
    if (status != 0) return status;
    // The line end counts too, so room cannot wrap below zero on the next stream: with 10 bytes
    // left, 9 bytes fit and 10 give -108.
    if (part.size() + 1 > room) return -108;
    out->append(part);
    out->push_back('\n');
  }
  return 0;
}

int PageRange(const PdfDocument& doc, int32_t* first, int32_t* count) {
  if (!doc.catalog || doc.catalog->pages.root.number <= 0) return -113;
  const auto pageCount = static_cast<int64_t>(doc.catalog->pages.items.size());
  // first is checked even when count is -1: with 10 pages, a first of 10 is refused, not reset to
  // 0.
  if (*count < -1 || *first < 0 || int64_t{*first} + 1 > pageCount) return -406;
  if (*count == -1) {
    *first = 0;
    *count = static_cast<int32_t>(pageCount);
  }
  if (*count <= 0 || int64_t{*first} + *count > pageCount) return -406;
  return 0;
}

const PdfResourceEntry* FindResource(const PdfResources* resources, int32_t kind, std::string_view name) {
  if (resources == nullptr || kind < 0 || kind >= kPdfResKindCount || !resources->tables[kind]) return nullptr;
  for (const PdfResourceEntry& entry : *resources->tables[kind]) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

bool ContentScan::Next(PdfOp* op) {
  // Operands are dropped here, not on return, so the caller can still read them after Next.
  if (clearNext_) {
    operands_.clear();
    clearNext_ = false;
  }
  const char* const end = text_.data() + text_.size();
  while (pos_ < text_.size()) {
    const char* cursor = text_.data() + pos_;
    const char* start = nullptr;
    size_t length = 0;
    PdfLexNextToken(&cursor, end, &start, &length);
    const auto after = static_cast<size_t>(cursor - text_.data());
    // An empty token or no progress ends the walk; this keeps the loop finite and makes token[0]
    // below valid.
    if (length == 0 || after <= pos_) {
      pos_ = text_.size();
      break;
    }
    pos_ = after;
    const std::string_view token(start, length);
    if (token[0] == '\0') continue;
    const int code = PdfLexOperatorCodeHash(start, length);
    if (code == kPdfOpOther) {
      // A word no operator knows is taken as an operand, like a number.
      if (operands_.size() == kKeptOperands) operands_.erase(operands_.begin());
      operands_.push_back(token);
      continue;
    }
    *op = static_cast<PdfOp>(code);
    clearNext_ = true;
    return true;
  }
  operands_.clear();
  return false;
}

// After "1 0 0 RG", Operand(2) reads index 3 - 1 - 2 = 0, the leading 1.
std::string_view ContentScan::Operand(size_t fromLast) const {
  return fromLast < operands_.size() ? operands_[operands_.size() - 1 - fromLast] : std::string_view();
}

double ContentScan::Number(size_t fromLast) const {
  const std::string_view t = Operand(fromLast);
  return t.empty() ? 0.0 : PdfLexStrReal(t);
}

}  // namespace folvex::com
