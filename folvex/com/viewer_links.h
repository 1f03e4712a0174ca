// What the viewer knows of a document's links and bookmarks: the
// annotations it lists for a page (those it shows a cross over and
// follows) and the bookmark tree, each with the page it leads to.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/structure/dest.h"

namespace folvex {
struct PdfAction;
struct PdfCatalogStructure;
}  // namespace folvex

namespace folvex::com {

// An annotation the viewer lists: a text note, link, free text, line,
// square or circle.
struct ViewerAnnot {
  int32_t subtype = 0;          // 1 Text, 2 Link, 5 FreeText, 7 Line, 8 Square, 9 Circle
  std::array<float, 4> rect{};  // /Rect as stored
  int32_t targetPage = -1;      // a link to a page of the document: its index
  std::string file;             // a link to another file: the name it gives (UTF-8)
  std::string contents, title;  // /Contents and /T (UTF-8)
  // Where the user last left its edit window (left, top, right, bottom in
  // display pixels); empty until then.
  std::array<int32_t, 4> placement{};
};

struct ViewerBookmark {
  std::string title;       // UTF-8
  int32_t depth = 0;       // 0 for a top-level item
  int32_t targetPage = -1; // -1 when it leads to no page of the document
};

class ViewerLinks {
 public:
  // Reads the document's outline and destination names.
  explicit ViewerLinks(PdfDocument* doc);
  ~ViewerLinks();
  ViewerLinks(const ViewerLinks&) = delete;
  ViewerLinks& operator=(const ViewerLinks&) = delete;

  // Depth first, as the tree shows them; items below the deepest level
  // shown are given that level.
  const std::vector<ViewerBookmark>& bookmarks() const { return bookmarks_; }
  // The listed annotations of a page in its order.
  std::vector<ViewerAnnot> PageAnnots(const PdfPageContent& content) const;

 private:
  // The page an action (go-to only) or else a destination leads to; -1.
  // Called under the document's lock.
  int32_t Target(const PdfAction* action, const PdfDestValue* dest) const;
  int32_t NamedTarget(const std::string& name) const;

  PdfDocument* doc_;
  PdfStructRead read_;
  std::unique_ptr<PdfCatalogStructure> records_;
  std::vector<ViewerBookmark> bookmarks_;
};

}  // namespace folvex::com
