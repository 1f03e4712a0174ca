// The content scans of the document operations (image export, colour
// test): a page's content streams decoded and joined, and a walk over
// content text that hands out each operator with the operands before it.
// Unlike drawing, these scans keep no graphics state beyond what each needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/page/page_load.h"
#include "folvex/cos/syntax/operators.h"

namespace folvex::com {

// The page's content streams decoded and joined in order, with a line end
// between two so that no token runs across a stream's end. 0, the status
// of a stream that fails to decode, or -108 past the joined bound.
int PageContentText(const PdfPageContent& content, std::string* out);

// The run of pages first .. first + count - 1 of doc, count -1 standing for
// every page (first then 0). 0; -113 without a page list; -406 for a
// negative first, a count below -1 or 0, or a run past the last page.
int PageRange(const PdfDocument& doc, int32_t* first, int32_t* count);

// One use of a page of the document's page cache, given back when it goes.
class HeldPage {
 public:
  HeldPage(PdfPageCache* pages, int32_t index) : pages_(pages), index_(index) {
    status_ = pages_->Acquire(index, &content_);
  }
  ~HeldPage() {
    if (status_ == 0) pages_->Release(index_);
  }
  HeldPage(const HeldPage&) = delete;
  HeldPage& operator=(const HeldPage&) = delete;
  int status() const { return status_; }
  const PdfPageContent* content() const { return status_ == 0 ? content_ : nullptr; }

 private:
  PdfPageCache* pages_;
  int32_t index_;
  const PdfPageContent* content_ = nullptr;
  int status_ = 0;
};

// The entry of name in the table of kind of resources; null when absent.
const PdfResourceEntry* FindResource(const PdfResources* resources, int32_t kind, std::string_view name);

// A walk over content text. Operands are views into the text, which must
// outlive the walk; an operator's operands are dropped after it.
class ContentScan {
 public:
  explicit ContentScan(std::string_view text) : text_(text) {}

  // Moves to the next operator; false at the end of the text.
  bool Next(PdfOp* op);
  // The operands of the current operator, first operand first (the newest
  // ones when there were more than the walk keeps).
  std::span<const std::string_view> operands() const { return operands_; }
  // Operand i counted from the last one (0 the last); 0 or empty when absent.
  double Number(size_t fromLast) const;
  std::string_view Operand(size_t fromLast) const;
  // The text after the current operator, and stepping over n bytes of it
  // (an inline image read from there).
  std::string_view Rest() const { return text_.substr(pos_); }
  void Skip(size_t n) { pos_ = n > text_.size() - pos_ ? text_.size() : pos_ + n; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  std::vector<std::string_view> operands_;
  bool clearNext_ = false;
};

}  // namespace folvex::com
