// What the copy of an annotation or field keeps, drops and changes, and
// which of its links hold only when their other end comes along.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folvex/structure/annot_copy.h"

namespace folvex {
namespace {

// Checks PdfAnnotCopy, PdfFieldCopy and PdfIsAnnotation on dictionaries written out as text, with
// no document opened. Results are compared as whole strings, so the order of the keys and the
// single spaces between them count as much as which keys survive. One test runs a table whose rows
// give a source, the place it is copied from, the expected text and the expected weak keys; the
// other takes form fields and dictionaries that are no annotations.
struct CopyCase {
  const char* what;
  const char* source;
  PdfAnnotCopyPlace place;
  const char* copy;
  std::vector<std::string> weak;
};

TEST(AnnotCopy, CopiesKeepEveryKeyButThoseTyingThemToTheSource) {
  // Page 7 differs from the 3 the sources name in /P, so a copy that left /P as read would show.
  const PdfAnnotCopyPlace listed{7, true};
  // Page 0 turns the rewriting of /P off, since PdfAnnotCopy replaces it only for a page above 0.
  const PdfAnnotCopyPlace reached{0, true};
  // Differs from listed in the form flag alone, which touches nothing but a widget's /A; its /AA
  // and a link's /A stay.
  const PdfAnnotCopyPlace formless{7, false};
  const CopyCase cases[] = {
      {"structure place, layer and turn go; /P names the page it is listed on",
       "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /P 3 0 R /StructParent 4 /OC 5 0 R /Rotate 90 "
       "/CreationDate (D:2001) /NM (a) /Foo [1 2] >>",
       listed, "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /P 7 0 R /CreationDate (D:2001) /NM (a) /Foo [1 2] >>",
       {}},
      {"reached through another object: /P as read", "<< /Subtype /Text /Rect [0 0 9 9] /P 3 0 R >>", reached,
       "<< /Subtype /Text /Rect [0 0 9 9] /P 3 0 R >>", {}},
      {"no /P is given none", "<< /Subtype /Text /Rect [0 0 9 9] >>", listed, "<< /Subtype /Text /Rect [0 0 9 9] >>", {}},
      {"a markup's pop-up is a weak link", "<< /Subtype /Highlight /Rect [0 0 9 9] /Popup 8 0 R /IRT 9 0 R >>", listed,
       "<< /Subtype /Highlight /Rect [0 0 9 9] /Popup 8 0 R /IRT 9 0 R >>", {"/Popup"}},
      {"so is a pop-up's parent", "<< /Subtype /Popup /Rect [0 0 9 9] /Parent 8 0 R >>", listed,
       "<< /Subtype /Popup /Rect [0 0 9 9] /Parent 8 0 R >>", {"/Parent"}},
      {"a widget's parent is its field", "<< /Subtype /Widget /Rect [0 0 9 9] /Parent 8 0 R >>", listed,
       "<< /Subtype /Widget /Rect [0 0 9 9] /Parent 8 0 R >>", {}},
      {"a widget's action needs a form", "<< /Subtype /Widget /Rect [0 0 9 9] /A 8 0 R /AA << /E 9 0 R >> >>",
       formless, "<< /Subtype /Widget /Rect [0 0 9 9] /AA << /E 9 0 R >> >>", {}},
      {"a link's action does not", "<< /Subtype /Link /Rect [0 0 9 9] /A 8 0 R >>", formless,
       "<< /Subtype /Link /Rect [0 0 9 9] /A 8 0 R >>", {}},
      {"a signature loses its value", "<< /Subtype /Widget /FT /Sig /Rect [0 0 9 9] /V 8 0 R /DV 9 0 R >>", listed,
       "<< /Subtype /Widget /FT /Sig /Rect [0 0 9 9] /DV 9 0 R >>", {}},
      {"a push button its value and options",
       "<< /Subtype /Widget /FT /Btn /Ff 65536 /V /On /DV /On /Opt [(a)] /Rect [0 0 9 9] >>", listed,
       "<< /Subtype /Widget /FT /Btn /Ff 65536 /Rect [0 0 9 9] >>", {}},
      {"a check box keeps them", "<< /Subtype /Widget /FT /Btn /V /On /Opt [(a)] /Rect [0 0 9 9] >>", listed,
       "<< /Subtype /Widget /FT /Btn /V /On /Opt [(a)] /Rect [0 0 9 9] >>", {}},
      {"a text field keeps its length only",
       "<< /Subtype /Widget /FT /Tx /V (x) /MaxLen 4 /Opt [(a)] /TI 1 /Rect [0 0 9 9] >>", listed,
       "<< /Subtype /Widget /FT /Tx /V (x) /MaxLen 4 /Rect [0 0 9 9] >>", {}},
      {"a list its options and first shown item",
       "<< /Subtype /Widget /FT /Ch /V (a) /MaxLen 4 /Opt [(a)] /TI 1 /Rect [0 0 9 9] >>", listed,
       "<< /Subtype /Widget /FT /Ch /V (a) /Opt [(a)] /TI 1 /Rect [0 0 9 9] >>", {}},
      {"a kid takes its kind from its parent and keeps all",
       "<< /Subtype /Widget /V (x) /Opt [(a)] /TI 1 /Rect [0 0 9 9] >>", listed,
       "<< /Subtype /Widget /V (x) /Opt [(a)] /TI 1 /Rect [0 0 9 9] >>", {}},
      {"a subtype outside the table is copied the same way",
       "<< /Type /Annot /Subtype /Redact /Rect [0 0 9 9] /StructParent 1 /OverlayText (x) >>", listed,
       "<< /Type /Annot /Subtype /Redact /Rect [0 0 9 9] /OverlayText (x) >>", {}},
  };
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Most sources have no /Type, so they pass through the second rule: a /Rect together with a
    // /Subtype that is a name.
    EXPECT_TRUE(PdfIsAnnotation(c.source));
    const PdfRecordCopy copy = PdfAnnotCopy(c.source, c.place);
    EXPECT_EQ(copy.text, c.copy);
    // A weak key is still in the copied text; the list only marks it, so both comparisons are
    // needed.
    EXPECT_EQ(copy.weakKeys, c.weak);
  }
}

TEST(AnnotCopy, FieldsAndOtherDictionaries) {
  // The field's own /FT /Sig makes /V go, while /T and /Kids, which FieldDrops does not know,
  // stay.
  EXPECT_EQ(PdfFieldCopy("<< /FT /Sig /T (s) /V 8 0 R /Kids [9 0 R] >>"), "<< /FT /Sig /T (s) /Kids [9 0 R] >>");
  // Without /FT the kind is unknown, so the text comes back unchanged, /V included.
  EXPECT_EQ(PdfFieldCopy("<< /T (p) /V (x) /Kids [9 0 R] >>"), "<< /T (p) /V (x) /Kids [9 0 R] >>");
  // Each entry fails in its own way: a /Subtype without /Rect on a typed object, neither key, a
  // text that does not start with "<<", and a bare /Subtype.
  for (const char* other : {"<< /Type /XObject /Subtype /Form /BBox [0 0 9 9] >>", "<< /S /URI /URI (x) >>",
                            "[0 0 9 9]", "<< /Subtype /Text >>"}) {
    EXPECT_FALSE(PdfIsAnnotation(other)) << other;
  }
}

}  // namespace
}  // namespace folvex
