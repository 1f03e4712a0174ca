// Taking pages from another file: which of its pages (all, the previewed
// one, a typed list) and, when inserting, where they go in the open
// document. The preview walks the file's pages; the choices reach the
// command through General's "InsertFileAddPage" and "InsertFileAll" (or
// "ReplaceFileAll"), the previewed page and the typed list through the
// dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "imagingkit/pixm.h"

namespace vorta3 {

class CPageFileDialog {
 public:
  static constexpr int kAll = 0, kPreviewed = 1, kList = 2;
  static constexpr int kPreview = 1349, kPrevious = 1345, kPageEdit = 1318, kPageCount = 1382, kNext = 1346,
                       kRangeGroup = 1383, kRadioAll = 1339, kRadioPreviewed = 1340, kRadioList = 1341,
                       kListEdit = 1342, kExplanation = 1381;
  static constexpr int kRadioTexts[] = {538, 539, 540};
  static constexpr int kPreviousText = 24, kNextText = 23, kRangeGroupText = 541, kExplanationText = 542;
  static constexpr int kNoPreviewText = 356;

  // Renders the loaded page into the preview; false when it cannot.
  using PreviewRender = std::function<bool(PIXM_PAGE page)>;

  int PageCount() const { return static_cast<int>(references_.size()); }
  int PageIndex() const { return index_; }
  const std::string& PageText() const { return pageText_; }
  // "/n" beside the page edit.
  std::string PageCountText() const { return "/" + std::to_string(PageCount()); }
  bool PreviousEnabled() const;
  bool NextEnabled() const;
  bool ListEditEnabled() const { return m_nAll == kList; }
  const std::vector<std::uint16_t>& Pages() const { return pages_; }

  // The page buttons; each moves the index by one and shows it in the page
  // edit (the caller draws the preview next). True when the focus is to go
  // to the page edit (previous) or to the all-pages radio (next).
  bool OnPrevious();
  bool OnNext();
  // Typed into the page edit: a number makes the index its number - 1.
  void OnPageTyped(const std::string& text);
  void OnPageChoice(int choice);

  // The preview of the page at the index: 0, -1 for an index outside the
  // file's pages, the load's error; a page that loads but does not render
  // still gives 0 (the view shows text 356).
  int DrawImage(const PreviewRender& render);

  enum class OkResult { kStay, kRedraw, kClose };
  // OK or Enter. A bad list shows text 508 and stays; with the focus in the
  // page edit the index is held to the pages and the preview is to be drawn
  // again; otherwise the values are stored (a refused store stays) and it
  // closes.
  OkResult OnOK(bool focusInPageEdit);

  int m_nAll = kAll;  // starts at all pages whatever is stored
  std::string m_szList;

 protected:
  CPageFileDialog(std::vector<std::string> references, const char* logName, const char* choiceValue);
  virtual bool StoreChoices() const = 0;

 private:
  std::vector<std::string> references_;
  const char* logName_;
  const char* choiceValue_;
  int index_ = 0;
  std::string pageText_ = "1";
  std::vector<std::uint16_t> pages_;
};

class CInsertFileDialog final : public CPageFileDialog {
 public:
  static constexpr int kBefore = 0, kAfter = 1, kAtEnd = 2;
  static constexpr int kPositionRadios[] = {1386, 1384, 1385};
  static constexpr int kPositionTexts[] = {535, 536, 537};
  static constexpr int kCaptionText = 534;

  // The file's page references; reads "InsertFileAddPage".
  explicit CInsertFileDialog(std::vector<std::string> references);
  int m_nAddPage = kBefore;

 private:
  bool StoreChoices() const override;
};

class CReplaceFileDialog final : public CPageFileDialog {
 public:
  static constexpr int kCaptionText = 699;
  explicit CReplaceFileDialog(std::vector<std::string> references);

 private:
  bool StoreChoices() const override;
};

}  // namespace vorta3
