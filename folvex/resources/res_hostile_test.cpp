// Hostile resource objects: cycles, deep nesting, tables shorter or longer
// than they say. Each ends in bounded time, is read into a record only when
// it is sound (else kept whole as a pass-through value), and is saved back
// with nothing lost.
#include <gtest/gtest.h>


#include "folvex/cos/page/page_limits.h"
#include "folvex/cos/page/page_load.h"
#include "folvex/cos/save/doc_save.h"
#include "folvex/cos/save/save_test_support.h"
#include "folvex/resources/res_colorspace.h"
#include "folvex/resources/res_compare.h"
#include "folvex/resources/res_readers.h"
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_test_files.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;
using restest::Stream;

// A page whose resources (object 4) name the case's objects, numbered from 6.
std::string PageWith(const std::string& resources, const std::string& content,
                     const std::vector<std::string>& objects) {
  // Position gives the object number: catalog 1, page tree 2, page 3, resources 4, content 5. The
  // references written here and in the cases depend on this order, so a new fixed object would
  // shift all of them.
  std::vector<std::string> all = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
      "<< /Type /Page /Parent 2 0 R /Resources 4 0 R /Contents 5 0 R >>",
      resources,
      Stream("", content),
  };
  // The first of the case's own objects becomes number 6, the next 7, and so on.
  all.insert(all.end(), objects.begin(), objects.end());
  return vd::test::MakePdfFile(all, "");
}

// A count of zero gives an empty string.
std::string Repeat(const std::string& item, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += item;
  return out;
}

// One file with the single resource row to look up in it and the outcome expected. The last two
// flags are independent: a value given in place may or may not become a record.
struct HostileCase {
  const char* name;
  std::string file;
  // Used directly as the index into the page's resource tables.
  int32_t kind;           // the table the resource is named in
  const char* resource;   // its name
  bool record;            // read into a record (else kept as a pass-through)
  bool inPlace = false;   // given in place in its table (else by reference)
};

// Each case is sound apart from the one thing its name tells, so that an unexpected result points
// at that thing. Cases expecting a record show that damage further down does not cost the resource
// itself its record.
std::vector<HostileCase> Cases() {
  std::vector<HostileCase> cases;
  // Plain painting, used as content where the case does not depend on what is drawn.
  const std::string square = "0 0 1 rg 10 10 20 20 re f";
  // Object 6 lists itself in its own resources. The form is still expected as a record; only the
  // way back into it must end.
  cases.push_back({"form naming itself",
                   PageWith("<< /XObject << /F 6 0 R >> >>", "/F Do",
                            {Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /XObject << /F 6 0 R >> >>",
                                    square)}),
                   kPdfResForm, "/F", true});
  // The cycle runs through two objects: state 6 names group 7, whose resources name state 6 again.
  cases.push_back({"soft mask naming its own state",
                   PageWith("<< /ExtGState << /G 6 0 R >> >>", "/G gs " + square,
                            {"<< /Type /ExtGState /SMask << /S /Alpha /G 7 0 R >> >>",
                             Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency >>"
                                    " /Resources << /ExtGState << /G 6 0 R >> >>",
                                    "/G gs 0 g 0 0 100 100 re f")}),
                   kPdfResExtGState, "/G", true});
  // Stitching functions listing themselves: the function cannot be read,
  // the shading stays a value.
  cases.push_back({"stitching function nested in itself",
                   PageWith("<< /Shading << /S 6 0 R >> >>", "q 0 0 50 50 re W n /S sh Q",
                            {"<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 50 0] /Function 7 0 R >>",
                             "<< /FunctionType 3 /Domain [0 1] /Functions [7 0 R 7 0 R] /Bounds [0.5]"
                             " /Encode [0 1 0 1] >>"}),
                   kPdfResShading, "/S", false});
  // Twenty levels of functions each listing the next eight times: far more
  // parts than any record reads.
  {
    // This shading is object 6, so the function made for level 0 is object 7, the one it names.
    std::vector<std::string> objects = {
        "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 50 0] /Function 7 0 R >>"};
    for (int level = 0; level < 20; ++level) {
      // Level n is object 7 + n and lists object 8 + n eight times: level 0 is 7 and lists 8,
      // level 19 is 26 and lists 27. Followed blindly, that is 8 to the 20th power, about 10 to
      // the 18th, reads of the last function.
      const std::string list = Repeat(std::to_string(8 + level) + " 0 R ", 8);
      // Eight parts take seven bounds and sixteen /Encode values, so each function is well formed
      // and only the sharing is hostile.
      objects.push_back("<< /FunctionType 3 /Domain [0 1] /Functions [" + list +
                        "] /Bounds [0.1 0.2 0.3 0.4 0.5 0.6 0.7] /Encode [0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1] >>");
    }
    // Object 27, a sound function that ends the chain; there is no cycle here for the cycle check
    // to find.
    objects.push_back("<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>");
    cases.push_back({"stitching functions shared many times over",
                     PageWith("<< /Shading << /S 6 0 R >> >>", "q 0 0 50 50 re W n /S sh Q", objects),
                     kPdfResShading, "/S", false});
  }
  // A highest index of 255 over RGB calls for 256 * 3 = 768 bytes, and the table has 3. The
  // content picks entry 200, far past them, yet the space is expected as a record.
  cases.push_back({"indexed lookup shorter than hival",
                   PageWith("<< /ColorSpace << /C 6 0 R >> >>", "/C cs 200 sc " + std::string("10 10 20 20 re f"),
                            {"[/Indexed /DeviceRGB 255 <FF0000>]"}),
                   kPdfResColorSpace, "/C", true});
  // Here the index limit itself is out of range, and unlike a short table that is expected to
  // refuse the record.
  cases.push_back({"indexed hival past 255",
                   PageWith("<< /ColorSpace << /C 6 0 R >> >>", "10 10 20 20 re f",
                            {"[/Indexed /DeviceRGB 100000 <FF0000>]"}),
                   kPdfResColorSpace, "/C", false});
  // The base is the very array it stands in. The record is still expected, so the reader has to
  // stop at the base without giving up the space.
  cases.push_back({"indexed space based on itself",
                   PageWith("<< /ColorSpace << /C 6 0 R >> >>", "10 10 20 20 re f", {"[/Indexed 6 0 R 1 <00FF>]"}),
                   kPdfResColorSpace, "/C", true});
  {
    std::string names;
    // Names /C0 to /C999, all different, so the count alone is what is wrong; the tint function is
    // a proper stream.
    for (int i = 0; i < 1000; ++i) names += "/C" + std::to_string(i) + " ";
    cases.push_back({"DeviceN of a thousand colorants",
                     PageWith("<< /ColorSpace << /C 6 0 R >> >>", "10 10 20 20 re f",
                              {"[/DeviceN [" + names + "] /DeviceGray 7 0 R]",
                               Stream("/FunctionType 4 /Domain [0 1] /Range [0 1]", "{ }")}),
                     kPdfResColorSpace, "/C", false});
  }
  {
    // Forms each naming the next, far deeper than records are read.
    std::vector<std::string> objects;
    // Form i is object 6 + i and names object 7 + i, so the last one made here, object 205, names
    // 206.
    for (int i = 0; i < 200; ++i) {
      objects.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /XObject << /F " +
                                   std::to_string(7 + i) + " 0 R >> >>",
                               "0 g 0 0 1 1 re f"));
    }
    // Object 206 has no resources and closes the chain. All the forms are different objects, so
    // only a depth limit can stop the reading, and the outermost must still become a record.
    objects.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50]", "0 g 0 0 1 1 re f"));
    cases.push_back({"forms nested two hundred deep",
                     PageWith("<< /XObject << /F 6 0 R >> >>", "/F Do", objects), kPdfResForm, "/F", true});
  }
  // One gray component needs two values. A hundred is an even count, so the refusal expected here
  // comes from the length limit in PdfResReadImage, not from its check for pairs.
  cases.push_back({"image with a /Decode of a hundred values",
                   PageWith("<< /XObject << /I 6 0 R >> >>", "q 20 0 0 20 10 10 cm /I Do Q",
                            {Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8"
                                    " /ColorSpace /DeviceGray /Decode [" + Repeat("0 ", 100) + "]",
                                    "\x80")}),
                   kPdfResImage, "/I", false});
  // /I names object 60, which the file does not have. The row checked is its sound neighbour /G,
  // which must be read all the same.
  cases.push_back({"resource object missing",
                   PageWith("<< /XObject << /I 60 0 R >> /ExtGState << /G 6 0 R >> >>", "/G gs",
                            {"<< /Type /ExtGState /CA 0.5 >>"}),
                   kPdfResExtGState, "/G", true});
  // The inner type 5 is entered at depth 1 and its /Default refused at depth 2, so the halftone as
  // a whole is not read. The state holding it is still expected as a record.
  cases.push_back({"halftone of type 5 nesting type 5",
                   PageWith("<< /ExtGState << /G 6 0 R >> >>", "/G gs 0.5 g 0 0 50 50 re f",
                            {"<< /Type /ExtGState /HT << /HalftoneType 5 /Default << /HalftoneType 5 /Default 7 0 R >> >> >>",
                             "<< /HalftoneType 1 /Frequency 60 /Angle 45 /SpotFunction /Round >>"}),
                   kPdfResExtGState, "/G", true});
  // Font parts naming each other: an embedded CMap using itself, /FD
  // descriptors naming the descriptor and the font, a CIDSet that is no
  // stream; each part is owned once and written once.
  cases.push_back({"font parts naming each other",
                   PageWith("<< /Font << /F 6 0 R >> >>", "BT /F 12 Tf 10 10 Td <0041> Tj ET",
                            {"<< /Type /Font /Subtype /Type0 /BaseFont /Loop /Encoding 7 0 R /DescendantFonts [8 0 R]"
                             " /ToUnicode 7 0 R >>",
                             Stream("/Type /CMap /CMapName /Loop /UseCMap 7 0 R", "begincmap endcmap"),
                             "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Loop /FontDescriptor 9 0 R"
                             " /CIDToGIDMap 6 0 R /W 10 0 R >>",
                             "<< /Type /FontDescriptor /FontName /Loop /Flags 4 /FD << /A 9 0 R /B 6 0 R /C 11 0 R >>"
                             " /CIDSet 8 0 R /FontFile2 9 0 R >>",
                             "[1 [500 500] 3 5 400]",
                             "<< /Type /FontDescriptor /FontName /Loop-C /Flags 4 /FD << /Back 9 0 R >> >>"}),
                   kPdfResFont, "/F", true});
  // Colour spaces given in place, naming hostile objects.
  const std::string paint = "/CS0 cs 0.5 sc 10 10 20 20 re f";
  // With /N 1 this runs straight from 0 to 1, so an input of 0.5 gives 0.5. It is a sound tint
  // function, which leaves the base as the only trouble in the next case.
  const std::string tint = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";
  // The page's own array is in place and has no number; the cycle begins only at object 6, whose
  // base is object 6.
  cases.push_back({"separation in place whose base names itself through an array object",
                   PageWith("<< /ColorSpace << /CS0 [/Separation /Spot 6 0 R 7 0 R] >> >>", paint,
                            {"[/Separation /Spot 6 0 R 7 0 R]", tint}),
                   kPdfResColorSpace, "/CS0", true, true});
  // The array in place leads to 6, 6 to 7 and 7 back to 6, so looking only for a space naming
  // itself directly would miss it.
  cases.push_back({"indexed space in place over array objects naming each other",
                   PageWith("<< /ColorSpace << /CS0 [/Indexed 6 0 R 0 <00>] >> >>", paint,
                            {"[/Indexed 7 0 R 0 <00>]", "[/Indexed 6 0 R 0 <00>]"}),
                   kPdfResColorSpace, "/CS0", true, true});
  // There are no references at all here, so a check by object number sees nothing and the nesting
  // itself has to be limited.
  cases.push_back({"indexed spaces nested in place 200 deep",
                   PageWith("<< /ColorSpace << /CS0 " + Repeat("[/Indexed ", 200) + "/DeviceRGB" +
                                Repeat(" 0 <000000>]", 200) + " >> >>",
                            paint, {}),
                   kPdfResColorSpace, "/CS0", true, true});
  // The array is well formed, but its first name is no colour space family, so it has to stay a
  // plain value.
  cases.push_back({"in-place array of no family",
                   PageWith("<< /ColorSpace << /CS0 [/NoSuchSpace 1 2] >> >>", paint, {}), kPdfResColorSpace,
                   "/CS0", false, true});
  // Object 6 exists and has a valid /N, but there is no profile data behind it.
  cases.push_back({"in-place ICC space naming a dictionary, not a stream",
                   PageWith("<< /ColorSpace << /CS0 [/ICCBased 6 0 R] >> >>", paint, {"<< /N 3 >>"}),
                   kPdfResColorSpace, "/CS0", false, true});
  // Colorant name, base and tint function are all left out, so a reader that indexes the array
  // without counting its items would run past the end.
  cases.push_back({"in-place separation cut short",
                   PageWith("<< /ColorSpace << /CS0 [/Separation] >> >>", paint, {}), kPdfResColorSpace, "/CS0",
                   false, true});
  return cases;
}

// Each case is written, opened and loaded, its one row checked, and the document then saved in
// full and compared with the input. The save runs for the refused resources too, since those must
// come through as the values they were.
TEST(ResourceHostile, EveryCaseReadsItsRecordAndSavesWhole) {
  const fs::path dir = vd::test::TestFolder();
  for (const HostileCase& c : Cases()) {
    // Puts the case's name into any failure message below.
    SCOPED_TRACE(c.name);
    // The same two names serve each case, one after another, so the files left behind belong to
    // the last one.
    const fs::path in = dir / "in.pdf", out = dir / "out.pdf";
    WriteAll(in, c.file);
    PdfDocumentOwner doc;
    ASSERT_EQ(Open(in, "", doc.get()), 0);
    // Installed before the page is loaded, so that the load can make records of its resources.
    PdfResInstallReaders(doc.get());
    {
      // The block ends the page and the store before the save. The store is declared first and so
      // outlives the page.
      PdfResourceStore store;
      PdfPageContent page;
      ASSERT_EQ(PdfPageLoad(doc.get(), 0, true, true, &store, &page), 0);
      ASSERT_TRUE(page.resources);
      const auto& table = page.resources->tables[static_cast<size_t>(c.kind)];
      ASSERT_TRUE(table.has_value());
      const PdfResourceEntry* row = nullptr;
      // The row is found by name, slash included. The pointer reaches into the table, so it is
      // used only while the page lives.
      for (const PdfResourceEntry& r : *table) {
        if (r.name == c.resource) row = &r;
      }
      ASSERT_NE(row, nullptr);
      // First make sure the file gave the resource in the way the case means, or the record check
      // would be testing something else.
      if (c.inPlace) {
        ASSERT_TRUE(row->inlineValue);
      } else {
        ASSERT_NE(row->shared, nullptr);
      }
      // Checks both ways: a refused resource must have no record, and an accepted one must have
      // one.
      EXPECT_EQ(row->record() != nullptr, c.record);
      // The page's uses are given back while both the page and the store still exist.
      store.Release(PdfResourcesUses(*page.resources));
    }
    ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
    ExpectQpdfClean(out);
    // Compares input and output from the page's resources, so a part dropped while reading shows
    // up here.
    restest::ObjectCompare compare({in, ""}, {out, ""});
    compare.PageResources();
  }
}

// Soft masks whose group forms are damaged, named from a state given in
// place or as an object of its own. The drawing does not use a mask's
// group, so a page read for drawing leaves it unread however it is made;
// a save still writes it as it was.
TEST(ResourceHostile, SoftMaskGroupsAreLeftUnreadForDrawingAndWrittenBySaves) {
  // One kind of damaged group. The number is kept apart from the objects because some cases name
  // an object that is absent or is part of the page itself.
  struct Group {
    const char* name;
    int32_t number;                    // the object /G names
    std::vector<std::string> objects;  // numbered from 7
  };
  std::vector<Group> groups;
  // No object 60 is written, so the reference leads nowhere.
  groups.push_back({"group missing", 60, {}});
  groups.push_back({"group a dictionary, no stream", 7, {"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>"}});
  // Object 3 is the page in PageWith's numbering.
  groups.push_back({"group naming the page", 3, {}});
  // Object 4 is the page's resources, which hold the state /GS, whose mask names this group again.
  groups.push_back({"group naming the page's resources, and so its own state",
                    7,
                    {Stream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency >>"
                            " /Resources 4 0 R",
                            "/GS gs 0 g 0 0 100 100 re f")}});
  {
    std::vector<std::string> nested;
    // Form i is object 7 + i and names 8 + i. Each also names the resources as its state table, so
    // there is a cycle beside the depth.
    for (int i = 0; i < limits::kMaxResourceNesting + 8; ++i) {
      nested.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50] /Resources << /XObject << /F " +
                                  std::to_string(8 + i) + " 0 R >> /ExtGState 4 0 R >>",
                              "/F Do"));
    }
    // The last form named by the loop; it has no resources, so the chain itself ends.
    nested.push_back(Stream("/Type /XObject /Subtype /Form /BBox [0 0 50 50]", "1 g 0 0 50 50 re f"));
    groups.push_back({"group of forms nested deeper than records are read", 7, nested});
  }
  const fs::path dir = vd::test::TestFolder();
  for (const Group& group : groups) {
    // Both ways are needed because a state in place keeps its objects in the table row, while one
    // by reference goes through the store.
    for (const bool inPlace : {true, false}) {
      SCOPED_TRACE(std::string(group.name) + (inPlace ? ", state in place" : ", state by reference"));
      const std::string mask = "<< /Type /ExtGState /CA 0.5 /SMask << /S /Luminosity /G " +
                               std::to_string(group.number) + " 0 R >> >>";
      // Object 6 is filled either way, by the state or by an unused dictionary, so that the
      // group's objects start at 7 in both runs.
      std::vector<std::string> objects = {inPlace ? "<< /Unused true >>" : mask};
      objects.insert(objects.end(), group.objects.begin(), group.objects.end());
      const std::string file =
          PageWith("<< /ExtGState << /GS " + (inPlace ? mask : std::string("6 0 R")) + " >> >>",
                   "/GS gs 0 0 1 rg 10 10 50 50 re f", objects);
      const fs::path in = dir / "mask.pdf", out = dir / "mask-saved.pdf";
      WriteAll(in, file);
      PdfDocumentOwner doc;
      ASSERT_EQ(Open(in, "", doc.get()), 0);
      PdfResInstallReaders(doc.get());
      {
        // Unlike the test above, the store is made with kReferences, the way a page is read for
        // drawing.
        PdfResourceStore store(PdfResourceStore::Keeps::kReferences);
        PdfPageContent page;
        ASSERT_EQ(PdfPageLoad(doc.get(), 0, true, true, &store, &page), 0);
        ASSERT_TRUE(page.resources);
        const auto& table = page.resources->tables[kPdfResExtGState];
        ASSERT_TRUE(table.has_value());
        ASSERT_EQ(table->size(), 1u);
        const PdfResourceEntry& row = table->front();
        // The row gives a general record; the cast gives null if it is of another kind, which the
        // next line catches.
        const auto* state = dynamic_cast<const PdfResExtGStateRecord*>(row.record());
        ASSERT_NE(state, nullptr);
        // The file sets /CA, the stroke alpha, and no /ca, so the fill alpha must stay unset. 0.5
        // is exact in a float, so plain equality will do.
        EXPECT_FALSE(state->state.fillAlpha.has_value());
        EXPECT_EQ(state->state.strokeAlpha, 0.5f);
        ASSERT_TRUE(state->state.softMask);
        EXPECT_EQ(state->state.softMask->subtype, 1);
        // The mask keeps the group as a bare reference, with its number unchanged even when that
        // object is missing.
        EXPECT_EQ(state->state.softMask->group.number, group.number);
        // Neither the group nor anything it names was read.
        EXPECT_EQ(store.FindIf([&](const PdfSharedResource& r) { return r.ref.number >= 7; }), nullptr);
        if (inPlace) {
          EXPECT_TRUE(row.inlineValue->objects.empty());
        }
        // The record may not have taken the group along either; looking in the store alone would
        // miss that.
        EXPECT_TRUE(state->kept.objects.empty());
        store.Release(PdfResourcesUses(*page.resources));
      }
      // The save has to fetch the group from the document itself, since the loaded page did not
      // hold it.
      ASSERT_EQ(PdfDocSave(doc.get(), out.string(), kPdfSaveFull), 0);
      ExpectQpdfClean(out);
      restest::ObjectCompare compare({in, ""}, {out, ""});
      compare.PageResources();
    }
  }
}

}  // namespace
}  // namespace folvex
