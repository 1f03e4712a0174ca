// Colour spaces given in place in a page's /ColorSpace table: read into the
// same record a referenced one is, reached by name, their uses given back
// with the page, and saved as they stood (hostile ones: res_hostile_test).
#include <gtest/gtest.h>

#include <functional>

#include "folvex/cos/image/color_convert.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/save/save_test_support.h"
#include "folvex/resources/res_colorspace.h"
#include "folvex/resources/res_compare.h"
#include "folvex/resources/res_inline_image.h"
#include "folvex/resources/res_readers.h"
#include "folvex/resources/res_test_files.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"

namespace folvex {
namespace {

using namespace savetest;

// Object numbers of the in-place file.
enum InPlaceObj { kPageOne = 3, kPageTwo = 4, kTable = 5, kContent = 6, kProfile = 7, kTint = 8, kCmyk = 9,
                  kDeviceNTint = 10, kRgb = 11 };

// Two pages naming the one ICC stream in place; the first has every family
// given in place, the second only the ICC space.
std::string InPlaceFile() {
  // With no system profile the stream holds plain placeholder text. The tests look at the stream's
  // family, component count and length, not at its colours, so they hold in either case.
  std::string profile = restest::SystemProfile();
  if (profile.empty()) profile = "not a real profile";
  // The position in this list is the object number, and the InPlaceObj values and the references
  // inside the texts depend on it. An object inserted in the middle shifts every later one, so new
  // objects belong at the end. /CS0 and /CS7 of page one and /CS0 of page two all name stream 7,
  // whose /Alternate is object 11; the use counts checked below come from that.
  return vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",                                                          // 1
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>",                    // 2
      "<< /Type /Page /Parent 2 0 R /Resources 5 0 R /Contents 6 0 R >>",                           // 3
      "<< /Type /Page /Parent 2 0 R /Resources << /ColorSpace << /CS0 [/ICCBased 7 0 R] >> >>"
      " /Contents 6 0 R >>",                                                                        // 4
      "<< /ColorSpace << /Gray /DeviceGray /CS0 [/ICCBased 7 0 R]"
      " /CS1 [/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] >>]"
      " /CS2 [/Separation /Spot /DeviceCMYK 8 0 R]"
      " /CS3 [/DeviceN [/Cyan /Orange] 9 0 R 10 0 R]"
      " /CS4 [/Pattern /DeviceRGB]"
      " /CS5 [/Lab << /WhitePoint [0.9505 1 1.089] /Range [-128 127 -128 127] >>]"
      " /CS6 [/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]"
      " /CS7 [/Indexed [/ICCBased 7 0 R] 1 <FF000000FF00>] >> >>",                                  // 5
      vd::test::PdfStream("", "/CS0 cs 0.2 0.4 0.6 sc 10 10 50 50 re f\n"),                        // 6
      vd::test::PdfStream("/N 3 /Alternate 11 0 R", profile),                                     // 7
      "<< /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] /N 1 >>",                       // 8
      "/DeviceCMYK",                                                                                // 9
      vd::test::PdfStream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]",
                          "{ 0 0 }"),                                                               // 10
      "/DeviceRGB",                                                                                 // 11
  });
}

// Null stands both for a missing /ColorSpace table and for a name not in it. The pointer goes into
// the table held by res, so it is good only while those resources live.
const PdfResourceEntry* Row(const PdfResources& res, std::string_view name) {
  const auto& table = res.tables[kPdfResColorSpace];
  if (!table) return nullptr;
  for (const PdfResourceEntry& row : *table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// The space a name stands for, the way the drawing code asks for it.
const PdfColorSpace* SpaceOf(const PdfResources& res, std::string_view name) {
  const PdfResourceEntry* row = Row(res, name);
  // Goes through record(), so it does not matter whether the record came from the row itself or
  // from a shared resource. A missing row, a row without a record and a record of another kind all
  // end as null.
  const auto* record = row != nullptr ? dynamic_cast<const PdfResColorSpaceRecord*>(row->record()) : nullptr;
  return record != nullptr ? record->space.get() : nullptr;
}

// Each test gets its own file, an open document with the readers installed, and one store that all
// pages loaded through Load share. Tests end by giving back the uses of their pages and checking
// that the store is empty.
class InPlaceColorSpaces : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = vd::test::TestFolder();
    path_ = dir_ / "inplace.pdf";
    WriteAll(path_, InPlaceFile());
    ASSERT_EQ(Open(path_, "", doc_.get()), 0);
    // The readers have to be in place before a page is loaded. Without them an in-place value gets
    // no record, as WithoutReadersTheValueStaysAPassThrough shows.
    PdfResInstallReaders(doc_.get());
  }

  void Load(int32_t index, PdfPageContent* page) {
    ASSERT_EQ(PdfPageLoad(doc_.get(), index, false, true, &store_, page), 0);
    ASSERT_TRUE(page->resources);
  }

  fs::path dir_, path_;
  PdfDocumentOwner doc_;
  PdfResourceStore store_;
};

TEST_F(InPlaceColorSpaces, EveryFamilyIsReachedByNameWithItsComponents) {
  struct Case {
    std::string_view name;
    int32_t family;
    size_t components;
    // Checks that only fit one family; left null where family and component count say enough, and
    // tested before the call.
    std::function<void(const PdfColorSpace&)> more;
  };
  const Case cases[] = {
      {"/Gray", kPdfCsDeviceGray, 1, nullptr},
      {"/CS0", kPdfCsICCBased, 3,
       [](const PdfColorSpace& cs) {
         // The component count comes from /N 3 of the stream dictionary, not from the profile
         // bytes, which may be the placeholder.
         EXPECT_EQ(cs.icc.n, 3);
         EXPECT_EQ(cs.icc.profile.number, kProfile);
         ASSERT_TRUE(cs.icc.stream);
         EXPECT_GT(cs.icc.stream->length, 0);
       }},
      {"/CS1", kPdfCsCalRGB, 3,
       [](const PdfColorSpace& cs) {
         EXPECT_FLOAT_EQ(cs.calRgb.whitePoint[2], 1.089f);
         EXPECT_FLOAT_EQ(cs.calRgb.gamma[1], 2.2f);
       }},
      {"/CS2", kPdfCsSeparation, 1,
       [](const PdfColorSpace& cs) {
         // A Separation has one component, its tint, whatever its alternate space has. Here the
         // alternate is written as a direct name, while the DeviceN case below gives it by
         // reference.
         ASSERT_TRUE(cs.separation);
         EXPECT_EQ(cs.separation->colorant, "/Spot");
         ASSERT_TRUE(cs.separation->alternate);
         EXPECT_EQ(cs.separation->alternate->family, kPdfCsDeviceCMYK);
       }},
      {"/CS3", kPdfCsDeviceN, 2,
       [](const PdfColorSpace& cs) {
         // The two colorants /Cyan and /Orange make two components. Object 9 is just the name
         // /DeviceCMYK, so the alternate can be known only by following the reference.
         ASSERT_TRUE(cs.deviceN);
         ASSERT_TRUE(cs.deviceN->alternate);
         EXPECT_EQ(cs.deviceN->alternate->family, kPdfCsDeviceCMYK);  // by reference, through the store
       }},
      {"/CS4", kPdfCsPattern, 0, [](const PdfColorSpace& cs) { EXPECT_EQ(cs.patternFamily, kPdfCsDeviceRGB); }},
      {"/CS5", kPdfCsLab, 3, [](const PdfColorSpace& cs) { EXPECT_FLOAT_EQ(cs.lab.range[0], -128.0f); }},
      {"/CS6", kPdfCsCalGray, 1, [](const PdfColorSpace& cs) { EXPECT_FLOAT_EQ(cs.calGray.gamma, 2.2f); }},
      {"/CS7", kPdfCsIndexed, 1,
       [](const PdfColorSpace& cs) {
         ASSERT_TRUE(cs.indexed);
         // The highest index is 1, so the table has two entries of three components each: (1 + 1)
         // * 3 = 6 bytes, which is what the twelve hex digits of the lookup string decode to.
         EXPECT_EQ(cs.indexed->hival, 1);
         ASSERT_TRUE(cs.indexed->base);
         EXPECT_EQ(cs.indexed->base->family, kPdfCsICCBased);
         ASSERT_TRUE(cs.indexed->lookup);
         EXPECT_EQ(cs.indexed->lookup->length, 6);
       }},
  };
  PdfPageContent page;
  Load(0, &page);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    const PdfResourceEntry* row = Row(*page.resources, c.name);
    ASSERT_NE(row, nullptr);
    // A row has its value either from a shared resource or in place. Null here shows that the
    // space was not turned into a shared entry of the store.
    EXPECT_EQ(row->shared, nullptr);
    ASSERT_TRUE(row->inlineValue);  // still what a save writes
    const PdfColorSpace* cs = SpaceOf(*page.resources, c.name);
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(cs->family, c.family);
    EXPECT_EQ(PdfColorSpaceComponents(*cs), c.components);
    if (c.more) c.more(*cs);
    // An inline image naming the space gets the same record.
    EXPECT_EQ(PdfResInlineColorSpace(c.name, page.resources.get()).get(), cs);
  }
  // PdfResourcesUses reads the list of uses from the page's resources, so the page must still be
  // alive here. The empty store then shows that objects reached from inside the in-place arrays,
  // such as the alternate spaces, were given back as well.
  store_.Release(PdfResourcesUses(*page.resources));
  EXPECT_EQ(store_.size(), 0u);
}

// Both pages go through one store, so an object they both reach is one entry with a use for each
// record that names it. Releasing one page must take away only that page's uses.
TEST_F(InPlaceColorSpaces, ReleasingBothPagesLeavesNoUseBehind) {
  PdfPageContent one, two;
  Load(0, &one);
  Load(1, &two);
  // The ICC stream's alternate space is shared by both pages' in-place records.
  const PdfSharedResource* rgb = store_.FindIf([](const PdfSharedResource& r) { return r.ref.number == kRgb; });
  ASSERT_NE(rgb, nullptr);
  EXPECT_EQ(rgb->useCount, 3);  // /CS0 and /CS7 of page one, /CS0 of page two
  // Object 9 is reached only as the alternate of /CS3 on page one, so it is expected to leave the
  // store together with that page.
  ASSERT_NE(store_.FindIf([](const PdfSharedResource& r) { return r.ref.number == kCmyk; }), nullptr);
  store_.Release(PdfResourcesUses(*one.resources));
  // Page one gives back two of the three uses of object 11 and the only use of object 9. That
  // leaves one entry with the count 3 - 2 = 1, and rgb still points at it, which is why its count
  // can be read on the next line.
  EXPECT_EQ(store_.size(), 1u);
  EXPECT_EQ(rgb->useCount, 1);
  // Page two's record must still be whole after page one is gone, including what it learned from
  // the shared alternate space.
  const PdfColorSpace* icc = SpaceOf(*two.resources, "/CS0");
  ASSERT_NE(icc, nullptr);
  EXPECT_EQ(icc->icc.alternateFamily, kPdfCsDeviceRGB);
  store_.Release(PdfResourcesUses(*two.resources));
  EXPECT_EQ(store_.size(), 0u);
}

TEST_F(InPlaceColorSpaces, WithoutReadersTheValueStaysAPassThrough) {
  // A second document on the same file, this time without PdfResInstallReaders. The row is still
  // found by name, but it has no record and nothing was put into the store, so there is nothing to
  // release at the end.
  PdfDocumentOwner plain;
  ASSERT_EQ(Open(path_, "", plain.get()), 0);
  PdfPageContent page;
  ASSERT_EQ(PdfPageLoad(plain.get(), 0, false, true, &store_, &page), 0);
  const PdfResourceEntry* row = Row(*page.resources, "/CS0");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->record(), nullptr);
  EXPECT_EQ(store_.size(), 0u);
}

// The Ghostscript file's /ColorSpace table with every space moved in place
// (it writes each as an object of its own): its ICC profile, DeviceN and
// Separation with their functions, as that program makes them.
fs::path GhostscriptInPlace(const fs::path& dir) {
  const fs::path ps = dir / "spaces.ps", made = dir / "gs.pdf", qdf = dir / "gs-qdf.pdf", edited = dir / "gs-edit.pdf",
                 out = dir / "gs-inplace.pdf";
  WriteAll(ps,
           "%!PS\n<< /PageSize [200 200] >> setpagedevice\n"
           "gsave [/Separation /Spot /DeviceCMYK { dup 0.5 mul exch dup 0 exch 0 }] setcolorspace 0.7 setcolor"
           " 10 10 40 40 rectfill grestore\n"
           "gsave [/DeviceN [/Cyan /Magenta /Orange] /DeviceCMYK { pop pop pop 0 0 0 0 }] setcolorspace"
           " 0.2 0.3 0.4 setcolor 60 10 40 40 rectfill grestore\n"
           "gsave [/CIEBasedABC << /WhitePoint [0.9505 1 1.089] >>] setcolorspace 0.2 0.3 0.4 setcolor"
           " 110 10 40 40 rectfill grestore\nshowpage\n");
  // The QDF form without object streams puts every object into the file as plain text under its
  // own "N 0 obj" line. The text search and replacement below depend on that.
  if (!vd::test::RunToolChecked({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
                                 "-sOutputFile=" + made.string(), ps.string()}) ||
      !vd::test::RunToolChecked({"qpdf", "--qdf", "--object-streams=disable", made.string(), qdf.string()})) {
    // An empty path tells the caller that a tool failed or that no table was found; the test
    // asserts on it.
    return {};
  }
  std::string text = ReadAll(qdf);
  const auto body = [&](int number) {
    // The leading newline keeps a search for object 5 from stopping at "15 0 obj". The body is
    // returned as a copy, so it stays good when text is changed later.
    const std::string head = "\n" + std::to_string(number) + " 0 obj\n";
    const size_t at = text.find(head);
    if (at == std::string::npos) return std::string();
    const size_t from = at + head.size();
    return text.substr(from, text.find("\nendobj", from) - from);
  };
  const size_t key = text.find("/ColorSpace ");
  if (key == std::string::npos) return {};
  // The key with its trailing space is 12 characters long, so atoi starts at the object number of
  // the reference and stops at the blank after it.
  const int table = std::atoi(text.c_str() + key + 12);
  const std::string old = body(table);
  std::string inPlace = "<<";
  PdfForEachDictEntry(old, [&](std::string_view name, const PdfDictValue& v) {
    // A referenced space is replaced by the whole text of its object. References inside that text,
    // to the profile or to tint functions, stay as they are, so only the space itself moves into
    // the table.
    inPlace += " " + std::string(name) + " " + (v.isRef ? body(v.ref.number) : std::string(v.text));
    return true;
  });
  inPlace += " >>";
  // The header is a newline, the digits and the 7 characters of " 0 obj" with its newline, hence
  // digits + 8. For table 12 that is 2 + 8 = 10, the first character of the body.
  const size_t at = text.find("\n" + std::to_string(table) + " 0 obj\n") + std::to_string(table).size() + 8;
  text.replace(at, old.size(), inPlace);
  WriteAll(edited, text);
  vd::test::ToolOptions toFile;
  // The replacement changes the length of the file, so the offsets in its cross-reference table no
  // longer fit. fix-qdf works them out again and writes the result to standard output, which is
  // therefore sent to the file.
  toFile.stdout_file = out;
  if (!vd::test::RunToolChecked({"fix-qdf", edited.string()}, toFile)) return {};
  return out;
}

TEST_F(InPlaceColorSpaces, FullSaveWritesTheTablesAsTheyStood) {
  const fs::path gs = GhostscriptInPlace(dir_);
  ASSERT_FALSE(gs.empty());
  // Strings given in place are decrypted with the key of the table's object.
  const fs::path rc4 = dir_ / "inplace-rc4.pdf";
  ASSERT_TRUE(vd::test::RunToolChecked({"qpdf", "--allow-weak-crypto", path_.string(), "--encrypt", "user", "owner",
                                        "128", "--use-aes=n", "--", rc4.string()}));
  // The hand-made file, one with spaces as Ghostscript writes them, and an RC4-encrypted copy of
  // the first. The password serves for opening the source and for both sides of the comparison.
  const std::pair<fs::path, std::string> sources[] = {{path_, ""}, {gs, ""}, {rc4, "user"}};
  for (const auto& [in, password] : sources) {
    SCOPED_TRACE(in.filename().string());
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(in, password, doc.get()), 0);
    PdfResInstallReaders(doc.get());
    {
      // The store and the page live only in this block, so the save below runs after the page's
      // uses have been given back.
      PdfResourceStore store;
      PdfPageContent page;
      ASSERT_EQ(PdfPageLoad(doc.get(), 0, false, true, &store, &page), 0);
      ASSERT_TRUE(page.resources);
      const auto& table = page.resources->tables[kPdfResColorSpace];
      ASSERT_TRUE(table);
      // Three is the number of spaces the PostScript program paints with; the hand-made table has
      // nine rows.
      EXPECT_GE(table->size(), 3u);
      for (const PdfResourceEntry& row : *table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.shared, nullptr);  // every space is in place
        EXPECT_NE(SpaceOf(*page.resources, row.name), nullptr);
      }
      // Only files whose table has a /CS7 take this branch. For the encrypted copy it shows that
      // the lookup string was decrypted: the six bytes must be the two entries FF0000 and 00FF00.
      if (const PdfColorSpace* indexed = SpaceOf(*page.resources, "/CS7"); indexed != nullptr) {
        ASSERT_TRUE(indexed->indexed && indexed->indexed->lookup);
        const PdfStream& lookup = *indexed->indexed->lookup;
        ASSERT_EQ(lookup.length, 6);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(lookup.data.get()), 6),
                  std::string("\xff\x00\x00\x00\xff\x00", 6));
      }
      store.Release(PdfResourcesUses(*page.resources));
      EXPECT_EQ(store.size(), 0u);
    }
    const fs::path out = dir_ / ("saved-" + in.filename().string());
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(out, password);
    // A new comparison for each source, because it remembers which object number of one file
    // stands for which of the other, and those pairs mean nothing for another file.
    restest::ObjectCompare compare({in, password}, {out, password});
    compare.PageResources();
  }
}

}  // namespace
}  // namespace folvex
