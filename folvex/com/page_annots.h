// A page's annotations as the support check and the colour test read them:
// the records of its /Annots array, their entries by key, and the
// appearance streams they name, all read under the document's lock.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/document/document.h"
#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/structure/annot.h"

namespace folvex::com {

struct PageAnnots {
  PdfStructRead read;
  PdfAnnotList list;
  std::vector<PdfAnnotSlot> slots;  // the /Annots elements in order
  // Elements of /Annots that name no annotation that could be read.
  size_t unread = 0;
};

// Reads the annotations the page's /Annots names (none without one). 0, or
// 1 when the array does not load.
int ReadPageAnnots(PdfDocument* doc, const PdfPageContent& content, PageAnnots* out);

// The value of an entry the record keeps as read ("/C", "/AP" ...); empty
// when absent.
std::string_view AnnotEntry(const PdfAnnot& annot, std::string_view key);

// An entry's value with a reference followed (empty when it names
// nothing), and the numbers of an array value (its elements' references
// followed), at most limit. Read under the document's lock.
std::string AnnotValueText(const PdfStructRead& read, std::string_view value);
std::vector<float> AnnotValueNumbers(const PdfStructRead& read, std::string_view value, size_t limit);

// The annotations an annotation names as its /Kids, read into the list
// (those it reads again give their records); at most the structure's bound.
std::vector<PdfAnnot*> AnnotKids(PageAnnots* annots, const PdfAnnot& annot);

// One appearance form of an annotation: its stream, its dictionary, and its
// resources when they were asked for.
struct AppearanceForm {
  std::unique_ptr<PdfStream> stream;
  std::string dict;
  std::unique_ptr<PdfResources> resources;
};

// Every appearance form of an annotation's /AP (/N, /R, /D, each a stream
// or a dictionary of streams by state), read from the file; with a store,
// their resources are read through it and given back when this goes.
class Appearances {
 public:
  Appearances(PdfDocument* doc, const PdfAnnot& annot, PdfResourceStore* store = nullptr);
  ~Appearances();
  Appearances(const Appearances&) = delete;
  Appearances& operator=(const Appearances&) = delete;
  const std::vector<AppearanceForm>& forms() const { return forms_; }

 private:
  PdfResourceStore* store_;
  std::vector<AppearanceForm> forms_;
};

// A value's numbers: the elements of an array of numbers, or the one number.
std::vector<float> NumbersOf(std::string_view value);

}  // namespace folvex::com
