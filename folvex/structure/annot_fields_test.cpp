// The fields an annotation shows, read from records of a file the test
// builds: the shared keys, each subtype's fields with their defaults,
// movie, sound and widget data.
#include <gtest/gtest.h>

#include "folvex/structure/annot_fields.h"
#include "folvex/structure/doc_structure.h"
#include "folvex/structure/structure_test_files.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;

// Builds a one-page PDF file around a list of annotation dictionaries, loads it and checks what
// the field readers make of its records. The constructor writes the file, opens it, loads the page
// and then reads the structure; the order matters because each step works on what the one before
// produced. Annotations are objects 4 onwards, in list order, so At(i) is object 4 + i. Two sound
// streams and an activation dictionary follow them, for annotations to refer to.
struct Annots {
  // Members are destroyed in reverse order, so the records and page contents go before the store
  // and the document.
  PdfDocumentOwner doc;
  PdfResourceStore store;
  std::vector<std::unique_ptr<PdfPageContent>> contents;
  PdfDocStructure records;

  explicit Annots(const std::vector<std::string>& annots) {
    std::string list;
    // An object's number is its index plus one. The third text, the page, is filled in once the
    // list of annotation references is complete.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", ""};
    for (size_t i = 0; i < annots.size(); ++i) {
      list += std::to_string(4 + i) + " 0 R ";
      objects.push_back(annots[i]);
    }
    objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + list + "] >>";
    // These numbers depend on how many annotations come before: with the 15 of the test below they
    // are 19, 20 and 21, which its dictionaries write out. Adding an annotation there means
    // changing those references.
    objects.push_back(Stream("/R 8000 /C 2 /B 16 /E /Signed", "\x01\x02"));  // 4 + n
    objects.push_back(Stream("/F (outside.wav)", ""));                     // 5 + n
    objects.push_back("<< /Mode /Repeat /Rate 2 /Start 10 >>");            // 6 + n
    const fs::path path = vd::test::TestFolder() / "annots.pdf";
    WriteAll(path, vd::test::MakePdfFile(objects, ""));
    // The checks here are EXPECT because ASSERT returns from the function and cannot be used in a
    // constructor; later steps therefore run even after a failure.
    EXPECT_EQ(Open(path, "", doc.get()), 0);
    contents.push_back(std::make_unique<PdfPageContent>());
    EXPECT_EQ(PdfPageLoad(doc.get(), 0, false, true, &store, contents.back().get()), 0);
    EXPECT_EQ(PdfDocStructureRead(doc.get(), {contents.back().get()}, &records), 0);
  }
  // at() throws on a wrong index instead of reading past the end, but the slot's annot must be a
  // record, as it is dereferenced unchecked.
  const PdfAnnot& At(size_t i) { return *records.pages.at(0).annots.at(i).annot; }
};

TEST(AnnotFields, EachSubtypeShowsItsFieldsAndDefaults) {
  // Objects 4.. in order; the sound streams and the activation follow at 4 + n.
  const std::vector<std::string> list = {
      "<< /Subtype /Text /Rect [1 2 3 4.5] /Contents (hi) /NM (n1) /F 4 /C [1 0 0] /StructParent 7 /T (me) >>",  // 0
      "<< /Subtype /Stamp /Rect [0 0 1 1] >>",                                                                  // 1
      "<< /Subtype /Line /Rect [0 0 1 1] /L [1 2 3 4] /LE [/OpenArrow /Nope] >>",                               // 2
      "<< /Subtype /Line /Rect [0 0 1 1] /L [1 2 3 4] >>",                                                      // 3
      "<< /Subtype /Square /Rect [0 0 1 1] /BG [0 1 0] /BE << /S /C /I 2 >> /RD [1 2 3 4] >>",                  // 4
      "<< /Subtype /Ink /Rect [0 0 1 1] /InkList [[1 2 3 4] [] [5 6]] >>",                                      // 5
      "<< /Subtype /Caret /Rect [0 0 1 1] /Sy /None >>",                                                        // 6
      "<< /Subtype /FreeText /Rect [0 0 1 1] /DA (/Helv 9 Tf) /Q 2 /DS (font: 9pt) /DA (/Cour 1 Tf) >>",        // 7
      "<< /Subtype /Sound /Rect [0 0 1 1] /Sound 19 0 R >>",                                                    // 8
      "<< /Subtype /Sound /Rect [0 0 1 1] /Sound 20 0 R /Name /Mic >>",                                         // 9
      "<< /Subtype /Movie /Rect [0 0 1 1] /Movie << /F (m.mov) /Aspect [320 240] /Poster true >> /A false >>",   // 10
      "<< /Subtype /Movie /Rect [0 0 1 1] /Movie << /F (m.mov) >> /A 21 0 R >>",                                // 11
      "<< /Subtype /Widget /Rect [0 0 1 1] /FT /Ch /Ff 131072 /Opt [[(e) (Shown)] (plain)] /TopIndex 2"
      " /MK << /R 90 /BC [1 0 0] /BG [1] /CA (cap) /TP 7 >> >>",                                                // 12
      "<< /Subtype /Widget /Rect [0 0 1 1] /FT /Btn /Ff 49152 /Opt [(only)] /MK << /TP 0 >> >>",               // 13
      "<< /Subtype /Widget /Rect [0 0 1 1] /FT /Tx /MaxLen 10 /Opt (lonely) >>",                               // 14
  };
  Annots a(list);

  PdfAnnotCommon common;
  PdfAnnotReadCommon(a.At(0), &common);
  // The fourth number has a fraction, so a reader that cut values to integers would fail.
  EXPECT_EQ(common.rect, (std::vector<double>{1, 2, 3, 4.5}));
  EXPECT_EQ(common.contents, "(hi)");
  EXPECT_EQ(common.flags, 4);
  EXPECT_EQ(common.color, (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(common.structParent, 7);
  EXPECT_EQ(common.title, "(me)");

  // One struct serves all the subtype reads, so values left over from an earlier annotation would
  // show up in later checks.
  PdfAnnotSubtypeFields f;
  PdfAnnotReadSubtype(a.At(0), &f);
  EXPECT_EQ(f.iconName, "/Note");
  PdfAnnotReadSubtype(a.At(1), &f);
  EXPECT_EQ(f.iconName, "/Draft");
  PdfAnnotReadSubtype(a.At(2), &f);
  EXPECT_EQ(f.lineEndings[0], 4);
  // /Nope is a name outside the table and gives 0, not the 6 of an ending that is absent.
  EXPECT_EQ(f.lineEndings[1], 0);
  PdfAnnotReadSubtype(a.At(3), &f);
  EXPECT_EQ(f.lineEndings[0], 6);  // no /LE: None and None
  EXPECT_EQ(f.lineEndings[1], 6);
  PdfAnnotReadSubtype(a.At(4), &f);
  // This square has no /IC, so the colour comes from /BG.
  EXPECT_EQ(f.background, (std::vector<double>{0, 1, 0}));
  // /C is the second style name, hence 2.
  EXPECT_EQ(f.borderEffect.style, 2);
  EXPECT_EQ(f.borderEffect.intensity, 2);
  EXPECT_EQ(f.rectDiff, (std::vector<double>{1, 2, 3, 4}));
  PdfAnnotReadSubtype(a.At(5), &f);
  ASSERT_EQ(f.ink.size(), 3u);
  EXPECT_TRUE(f.ink[1].empty());  // an empty path keeps its place
  PdfAnnotReadSubtype(a.At(6), &f);
  // /None written out is 1; 0 is kept for a caret without /Sy.
  EXPECT_EQ(f.caretSymbol, 1);
  PdfAnnotReadSubtype(a.At(7), &f);
  EXPECT_EQ(f.defaultAppearance, "(/Helv 9 Tf)");  // the second /DA is not read
  EXPECT_EQ(f.quadding, 2);
  EXPECT_EQ(f.defaultStyle, "(font: 9pt)");

  PdfSoundFields sound;
  PdfAnnotReadSound(a.At(8), &sound);
  EXPECT_EQ(sound.rate, 8000);
  EXPECT_EQ(sound.channels, 2);
  EXPECT_EQ(sound.bitsPerSample, 16);
  EXPECT_EQ(sound.encoding, 1);
  PdfAnnotReadSound(a.At(9), &sound);
  EXPECT_TRUE(sound.external);
  // The sound before had 2 channels, so 1 shows that the reader resets its output and stops at an
  // external file.
  EXPECT_EQ(sound.channels, 1);
  PdfAnnotReadSubtype(a.At(9), &f);
  // A /Name of its own takes precedence over the sound default /Speaker.
  EXPECT_EQ(f.iconName, "/Mic");

  PdfMovieFields movie;
  PdfAnnotReadMovie(a.At(10), &movie);
  EXPECT_FALSE(movie.activate);
  // Poster and aspect are read from the movie in place, even though /A is false.
  EXPECT_TRUE(movie.poster);
  EXPECT_EQ(movie.aspect, (std::vector<double>{320, 240}));
  PdfAnnotReadMovie(a.At(11), &movie);
  // Back to true after the previous movie's false; here /A names object 21, so the values below
  // pass through the activation record.
  EXPECT_TRUE(movie.activate);
  EXPECT_TRUE(movie.hasActivation);
  // /Repeat is third among the modes.
  EXPECT_EQ(movie.mode, 3);
  EXPECT_EQ(movie.rate, 2);
  // The activation has no /Volume, so this is the default.
  EXPECT_EQ(movie.volume, 1);
  EXPECT_EQ(movie.start, "10");

  PdfWidgetFields w;
  PdfAnnotReadWidget(a.At(12), &w);
  EXPECT_EQ(w.kind, 2);
  EXPECT_EQ(w.topIndex, 2);
  ASSERT_EQ(w.options.size(), 2u);
  // The first option is a pair and fills both texts; the second is a lone string and sets only the
  // display.
  EXPECT_EQ(w.options[0].exportValue, "(e)");
  EXPECT_EQ(w.options[0].display, "(Shown)");
  EXPECT_EQ(w.options[1].display, "(plain)");
  EXPECT_EQ(w.mkRotation, 90);
  EXPECT_EQ(w.borderColor, (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(w.caption, "(cap)");
  EXPECT_EQ(w.textPosition, 0);  // /TP 7 is out of range
  PdfAnnotReadWidget(a.At(13), &w);
  EXPECT_EQ(w.flags, 49152);
  // A one-element array gives one option, as does the bare string of the next widget, which takes
  // the path for a value that is no array.
  ASSERT_EQ(w.options.size(), 1u);
  // /TP 0 is a position that was set, so it gives 1 and not 0.
  EXPECT_EQ(w.textPosition, 1);
  PdfAnnotReadWidget(a.At(14), &w);
  EXPECT_EQ(w.maxLen, 10);
  ASSERT_EQ(w.options.size(), 1u);
  EXPECT_EQ(w.options[0].display, "(lonely)");
}

}  // namespace
}  // namespace folvex
