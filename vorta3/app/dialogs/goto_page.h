// The go-to-page question: a page number, shown with the current one and
// read back when the user accepts; text that is no number keeps the dialog
// open with a prompt for one.
#pragma once

#include <string_view>

namespace vorta3 {

class CGotoPageDialog {
 public:
  static constexpr int kPageEdit = 1052, kPageLabel = 1053;
  static constexpr int kCaptionText = 117, kPageLabelText = 116;
  // Shown when the entry is not a whole number.
  static constexpr int kNotANumberText = 851;

  void SetPage(int page) { page_ = page; }
  int GetPage() const { return page_; }
  // The typed text as the page number: blanks around it and a sign allowed,
  // nothing else. False (the number unchanged) for anything that is not a
  // whole number in the int range.
  bool OnOK(std::string_view typed);

 private:
  int page_ = 0;
};

}  // namespace vorta3
