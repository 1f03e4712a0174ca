// The records each resource kind is read into: what they model, how they
// are shared between pages and forms, and how they are given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "folvex/cos/page/page_load.h"
#include "folvex/cos/save/renumber.h"
#include "folvex/cos/save/save_test_support.h"
#include "folvex/resources/res_colorspace.h"
#include "folvex/resources/res_font.h"
#include "folvex/resources/res_readers.h"
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_test_files.h"
#include "testing/test_folder.h"

namespace folvex {
namespace {

using namespace savetest;

// Loads the first page of a hand-built PDF into a resource store, then reads the typed records
// back through the page's resource tables. Find picks a row by kind and name, and RecordOf turns
// that row's shared record into the class the kind should have. The tests compare plain fields to
// see what was modelled, and compare pointers to see whether two users hold one record. They share
// a fixture that installs the readers before the page load, because the load is what fills the
// store. The last test also loads a second page and gives both pages' uses back from two threads.
const PdfResourceEntry* Find(const PdfResources& res, int32_t kind, std::string_view name) {
  const auto& table = res.tables[static_cast<size_t>(kind)];
  if (!table) return nullptr;
  for (const PdfResourceEntry& row : *table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// Null has three causes: no row of that name, a row whose value stands in place without a shared
// record, or a shared record of another class, which the dynamic_cast refuses. A non-null result
// therefore proves both that the record was read and that its reader built the expected type. The
// pointer is borrowed from the store and is good only while the record stays there.
template <typename Record>
const Record* RecordOf(const PdfResources& res, int32_t kind, std::string_view name) {
  const PdfResourceEntry* row = Find(res, kind, name);
  if (row == nullptr || row->shared == nullptr) return nullptr;
  return dynamic_cast<const Record*>(row->shared->record.get());
}

// Each test gets its own document, store and page. A failed ASSERT in SetUp keeps the test body
// from running, so the bodies may dereference page_.resources without checking it.
class ResourceRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = vd::test::TestFolder();
    path_ = dir_ / "resources.pdf";
    WriteAll(path_, restest::ResourceFile());
    ASSERT_EQ(Open(path_, "", doc_.get()), 0);
    // Must come before PdfPageLoad, which reads the page's resources through the readers installed
    // on the document.
    PdfResInstallReaders(doc_.get());
    ASSERT_EQ(PdfPageLoad(doc_.get(), 0, false, true, &store_, &page_), 0);
    ASSERT_TRUE(page_.resources);
  }

  fs::path dir_, path_;
  // Members are destroyed in reverse order, so page_, whose rows point into the store's records,
  // goes first, then store_, and the document last.
  PdfDocumentOwner doc_;
  PdfResourceStore store_;
  PdfPageContent page_;
};

// Looks each space up by its table name and reads the part of the record that belongs to its
// family. RecordOf checks only the record class, which is the same for all these spaces, so the
// family or its own part has to be checked separately.
TEST_F(ResourceRecords, ColourSpacesCarryEveryFamily) {
  const PdfResources& res = *page_.resources;
  const auto* cal = RecordOf<PdfResColorSpaceRecord>(res, kPdfResColorSpace, "/CS0");
  ASSERT_NE(cal, nullptr);
  EXPECT_EQ(cal->space->family, kPdfCsCalRGB);
  EXPECT_FLOAT_EQ(cal->space->calRgb.whitePoint[0], 0.9505f);
  EXPECT_FLOAT_EQ(cal->space->calRgb.matrix[8], 0.9227f);
  const auto* indexed = RecordOf<PdfResColorSpaceRecord>(res, kPdfResColorSpace, "/CS1");
  ASSERT_NE(indexed, nullptr);
  ASSERT_TRUE(indexed->space->indexed);
  EXPECT_EQ(indexed->space->indexed->hival, 1);
  EXPECT_EQ(indexed->space->indexed->base->family, kPdfCsDeviceRGB);
  // hival is the highest index, so there are hival + 1 = 2 palette entries, each with 3 bytes for
  // the DeviceRGB base: 2 * 3 = 6.
  EXPECT_EQ(indexed->space->indexed->lookup->length, 6);
  const auto* lab = RecordOf<PdfResColorSpaceRecord>(res, kPdfResColorSpace, "/CS2");
  ASSERT_NE(lab, nullptr);
  EXPECT_FLOAT_EQ(lab->space->lab.range[0], -128.0f);
  // When SystemProfile() is empty the /CS3 checks are skipped, and a pass then says nothing about
  // ICC spaces.
  if (!restest::SystemProfile().empty()) {
    const auto* icc = RecordOf<PdfResColorSpaceRecord>(res, kPdfResColorSpace, "/CS3");
    ASSERT_NE(icc, nullptr);
    EXPECT_EQ(icc->space->icc.n, 3);
    EXPECT_EQ(icc->space->icc.alternateFamily, kPdfCsDeviceRGB);
    EXPECT_EQ(icc->space->icc.profile.number, restest::kProfile);
  }
  const auto* deviceN = RecordOf<PdfResColorSpaceRecord>(res, kPdfResColorSpace, "/CS4");
  ASSERT_NE(deviceN, nullptr);
  ASSERT_TRUE(deviceN->space->deviceN);
  // The colorant names are kept as one string, run together with their slashes, five of them here.
  EXPECT_EQ(deviceN->space->deviceN->names, "/Cyan/Magenta/Yellow/Black/Spot1");
  EXPECT_EQ(deviceN->space->deviceN->function.kind, kPdfFuncPostScript);
  ASSERT_EQ(deviceN->space->deviceN->colorantSpaces.size(), 1u);
  EXPECT_EQ(deviceN->space->deviceN->colorantSpaces[0].first, "/Spot1");
  ASSERT_TRUE(deviceN->space->deviceN->colorantSpaces[0].second);
  EXPECT_EQ(deviceN->space->deviceN->colorantSpaces[0].second->family, kPdfCsSeparation);
  const auto* gold = RecordOf<PdfResColorSpaceRecord>(res, kPdfResColorSpace, "/CS6");
  ASSERT_NE(gold, nullptr);
  EXPECT_EQ(gold->space->separation->colorant, "/Gold");
  EXPECT_EQ(gold->space->separation->alternate->family, kPdfCsDeviceRGB);
  EXPECT_EQ(gold->space->separation->function.kind, kPdfFuncPostScript);
  const auto* calGray = RecordOf<PdfResColorSpaceRecord>(res, kPdfResColorSpace, "/CS7");
  ASSERT_NE(calGray, nullptr);
  EXPECT_FLOAT_EQ(calGray->space->calGray.gamma, 2.2f);
  // A device space named in place stays a value.
  const PdfResourceEntry* device = Find(res, kPdfResColorSpace, "/CS5");
  // The row must be seen to exist first: RecordOf gives null for a missing name as well, so it
  // could not tell that case from a value left in place.
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->shared, nullptr);
}

TEST_F(ResourceRecords, ImagesKeepDecodeOfAnyLengthAndTheirSpaces) {
  const PdfResources& res = *page_.resources;
  const auto* image = RecordOf<PdfResImageRecord>(res, kPdfResImage, "/Im1");
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->image.width, 2);
  EXPECT_EQ(image->image.colorSpace->family, kPdfCsDeviceRGB);
  EXPECT_TRUE(image->image.decode.empty());
  ASSERT_TRUE(image->opi);
  EXPECT_TRUE(image->opi->version20);
  EXPECT_EQ(image->opi->fileSpec20, "(hires.tif)");
  EXPECT_EQ(image->image.stream->length, 12);
  const auto* deviceN = RecordOf<PdfResImageRecord>(res, kPdfResImage, "/Im2");
  ASSERT_NE(deviceN, nullptr);
  // One minimum and maximum for each of the five DeviceN components makes ten numbers. The -1 of
  // the first pair shows that values outside 0 to 1 are kept as read.
  EXPECT_EQ(deviceN->image.decode, (std::vector<float>{-1, 1, 0, 1, 0, 1, 0, 1, 0, 1}));
  ASSERT_TRUE(deviceN->image.colorSpace);
  EXPECT_EQ(deviceN->image.colorSpace->family, kPdfCsDeviceN);
  // The image's space is the page's /CS4 record, shared by object number.
  const auto* cs4 = RecordOf<PdfResColorSpaceRecord>(res, kPdfResColorSpace, "/CS4");
  ASSERT_NE(cs4, nullptr);
  // Compares addresses, so an equal copy of the space would fail here.
  EXPECT_EQ(deviceN->image.colorSpace.get(), cs4->space.get());
}

TEST_F(ResourceRecords, FunctionsShadingsAndPatterns) {
  const PdfResources& res = *page_.resources;
  const auto* shading = RecordOf<PdfResShadingRecord>(res, kPdfResShading, "/Sh1");
  ASSERT_NE(shading, nullptr);
  EXPECT_EQ(shading->shading.type, 3);
  EXPECT_EQ(shading->shading.domain, (std::vector<float>{0.25f, 0.75f}));
  // extend holds the characters 'y' and 'n' rather than booleans, and starts out as 'n' on both
  // sides.
  EXPECT_EQ(shading->shading.extend[0], 'y');
  EXPECT_EQ(shading->shading.extend[1], 'n');
  ASSERT_EQ(shading->shading.functions.size(), 1u);
  const PdfFunction& stitching = shading->shading.functions[0];
  EXPECT_EQ(stitching.kind, kPdfFuncStitching);
  ASSERT_EQ(stitching.functions.size(), 2u);
  EXPECT_EQ(stitching.functions[0]->kind, kPdfFuncExponential);
  EXPECT_EQ(stitching.functions[0]->ref.number, restest::kExponential);
  EXPECT_EQ(stitching.functions[1]->c1, (std::vector<float>{0, 0, 1}));
  // Two stitched functions need one bound between them: inputs below 0.5 go to the first function,
  // inputs from 0.5 on to the second.
  EXPECT_EQ(stitching.bounds, (std::vector<float>{0.5f}));

  const auto* tiling = RecordOf<PdfResPatternRecord>(res, kPdfResPattern, "/P1");
  ASSERT_NE(tiling, nullptr);
  EXPECT_EQ(tiling->pattern.type, 1);
  ASSERT_TRUE(tiling->pattern.resources);
  // A cell keeps every resource kind: forms and property lists too.
  EXPECT_NE(Find(*tiling->pattern.resources, kPdfResForm, "/Fm1"), nullptr);
  EXPECT_NE(Find(*tiling->pattern.resources, kPdfResProperties, "/MC0"), nullptr);
  EXPECT_NE(Find(*tiling->pattern.resources, kPdfResFont, "/F1"), nullptr);
  const auto* shadingPattern = RecordOf<PdfResPatternRecord>(res, kPdfResPattern, "/P2");
  ASSERT_NE(shadingPattern, nullptr);
  ASSERT_NE(shadingPattern->pattern.shading, nullptr);
  // The pattern's shading is the page's /Sh1 record.
  EXPECT_EQ(shadingPattern->pattern.shading, Find(res, kPdfResShading, "/Sh1")->shared);
}

TEST_F(ResourceRecords, GraphicsStatesFormsAndPropertyLists) {
  const PdfResources& res = *page_.resources;
  const auto* gs = RecordOf<PdfResExtGStateRecord>(res, kPdfResExtGState, "/GS1");
  ASSERT_NE(gs, nullptr);
  // The alphas are optionals, and an unset optional never equals a number, so these lines check
  // presence as well as value.
  EXPECT_EQ(gs->state.strokeAlpha, 0.5f);
  EXPECT_EQ(gs->state.fillAlpha, 0.75f);
  EXPECT_EQ(gs->state.halftoneName, "/Default");
  // The entries are codes as PdfBlendModeCode gives them, where 0 would mean a name it does not
  // know.
  EXPECT_EQ(gs->state.blendModes, (std::vector<int32_t>{4}));
  // Its font is the page's /F1 record.
  EXPECT_EQ(gs->state.fontUse, Find(res, kPdfResFont, "/F1")->shared);
  EXPECT_FLOAT_EQ(gs->state.fontSize, 9.5f);
  // A PdfFuncSlot holds either functions or a name. This transfer was read as a function, while
  // the soft mask's transfer below fills the name, slash included.
  ASSERT_EQ(gs->state.transfer.functions.size(), 1u);
  EXPECT_EQ(gs->state.transfer.functions[0].kind, kPdfFuncSampled);
  ASSERT_TRUE(gs->state.softMask);
  EXPECT_EQ(gs->state.softMask->subtype, 1);
  EXPECT_EQ(gs->state.softMask->transfer.name, "/Identity");
  // The mask's group (whose resources name this very state again) is kept
  // by reference: nothing draws it, and a save writes it with what the
  // record keeps.
  EXPECT_EQ(gs->state.softMask->group.number, 29);
  EXPECT_TRUE(std::any_of(gs->kept.objects.begin(), gs->kept.objects.end(),
                          [](const PdfPassThroughObject& object) { return object.ref.number == 29; }));

  const auto* form = RecordOf<PdfResFormRecord>(res, kPdfResForm, "/Fm1");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->form.bbox, (std::vector<float>{0, 0, 40, 40}));
  ASSERT_TRUE(form->form.opi);
  EXPECT_TRUE(form->form.opi->version13);
  // A form whose resources name itself holds its own record.
  EXPECT_EQ(Find(*form->form.resources, kPdfResForm, "/Fm1")->shared, Find(res, kPdfResForm, "/Fm1")->shared);

  const auto* ps = RecordOf<PdfResPostScriptRecord>(res, kPdfResPostScript, "/PS1");
  ASSERT_NE(ps, nullptr);
  ASSERT_TRUE(ps->xobject.level1);
  const auto* properties = RecordOf<PdfResPropertiesRecord>(res, kPdfResProperties, "/MC0");
  ASSERT_NE(properties, nullptr);
  EXPECT_EQ(properties->properties.type, "/OCG");
  // Its references stay: the metadata and private value travel with it.
  ASSERT_NE(properties->Kept(), nullptr);
  EXPECT_EQ(properties->Kept()->objects.size(), 2u);
}

TEST_F(ResourceRecords, FontsWithTheirDescendantsDescriptorsAndGlyphs) {
  const PdfResources& res = *page_.resources;
  const auto* type1 = RecordOf<PdfResFontRecord>(res, kPdfResFont, "/F1");
  ASSERT_NE(type1, nullptr);
  EXPECT_EQ(type1->font.subtype, kPdfFontType1);
  EXPECT_EQ(type1->font.baseFont, "/Helvetica");
  const auto* type0 = RecordOf<PdfResFontRecord>(res, kPdfResFont, "/F2");
  ASSERT_NE(type0, nullptr);
  EXPECT_EQ(type0->font.subtype, kPdfFontType0);
  EXPECT_EQ(type0->font.encoding.name, "/UniJIS-UCS2-H");
  ASSERT_TRUE(type0->font.toUnicode);
  ASSERT_TRUE(type0->font.descendant);
  const PdfCIDFont& cid = *type0->font.descendant;
  EXPECT_EQ(cid.ordering, "(Japan1)");
  EXPECT_EQ(cid.supplement, 2);
  EXPECT_EQ(cid.w, "[1 [278 299.5] 231 632 500]");
  // The /W text above is kept as it stands and also parsed into runs. "1 [278 299.5]" gives one
  // width per CID from 1 on, so the run ends at 1 + 2 - 1 = 2; "231 632 500" gives the single
  // width 500 to the whole range.
  ASSERT_EQ(cid.widthRuns.size(), 2u);
  EXPECT_EQ(cid.widthRuns[0].last, 2);
  EXPECT_EQ(cid.widthRuns[0].widths, (std::vector<float>{278, 299.5f}));
  EXPECT_EQ(cid.widthRuns[1].first, 231);
  EXPECT_EQ(cid.widthRuns[1].last, 632);
  EXPECT_EQ(cid.w2, "[1 [-1000 500 880]]");
  ASSERT_EQ(cid.metricRuns.size(), 1u);
  EXPECT_EQ(cid.metricRuns[0].last, 1);
  // The vertical advance is stored with its sign turned, -1000 becoming 1000, while the two
  // position numbers 500 and 880 stay as written.
  EXPECT_EQ(cid.metricRuns[0].metrics[0], (std::array<float, 3>{1000, 500, 880}));
  ASSERT_TRUE(cid.descriptor);
  EXPECT_EQ(cid.descriptor->fontName, "/HeiseiMin-W3");
  // Its /FD descriptors, naming each other, travel as kept values.
  const auto* trueType = RecordOf<PdfResFontRecord>(res, kPdfResFont, "/F3");
  ASSERT_NE(trueType, nullptr);
  EXPECT_EQ(trueType->font.widths, (std::vector<float>{278, 277.5f, 355}));
  EXPECT_EQ(trueType->font.encoding.name, "/WinAnsiEncoding");
  EXPECT_EQ(trueType->font.encoding.differences, "[32 /space /exclam]");
  ASSERT_TRUE(trueType->font.descriptor);
  EXPECT_FLOAT_EQ(trueType->font.descriptor->descent, -212);
  EXPECT_FLOAT_EQ(trueType->font.descriptor->avgWidth, 441);
  EXPECT_FLOAT_EQ(trueType->font.descriptor->maxWidth, 2000);
  EXPECT_EQ(trueType->font.descriptor->charSet, "(/space/exclam)");
  EXPECT_EQ(trueType->font.descriptor->lang, "/en");
  const auto* type3 = RecordOf<PdfResFontRecord>(res, kPdfResFont, "/T3");
  ASSERT_NE(type3, nullptr);
  ASSERT_EQ(type3->font.charProcs.size(), 1u);
  EXPECT_EQ(type3->font.charProcs[0].first, "/square");
  ASSERT_TRUE(type3->font.resources);
  // A glyph's resources naming its own font hold the font's record.
  const PdfResourceEntry* inner = Find(*type3->font.resources, kPdfResFont, "/T3");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->shared, Find(res, kPdfResFont, "/T3")->shared);
  std::vector<PdfCIDWidthRun> runs;
  // Refused because 1 and 2 could only begin a range, and the width that should follow is absent.
  EXPECT_FALSE(PdfCIDWidthsParse("[1 2]", &runs));
  // Refused because the range runs backwards, from 5 to 3.
  EXPECT_FALSE(PdfCIDWidthsParse("[5 3 100]", &runs));
  // /W2 in both forms; a triple cut short or a range running backwards is refused.
  std::vector<PdfCIDMetricRun> metrics;
  ASSERT_TRUE(PdfCIDMetricsParse("[120 [-1000 500 880 -900 400 870] 7887 7900 -1000 500 880]", &metrics));
  // The six numbers in the inner array are two triples, for CIDs 120 and 121. The range 7887 to
  // 7900 makes the second run.
  ASSERT_EQ(metrics.size(), 2u);
  EXPECT_EQ(metrics[0].first, 120);
  EXPECT_EQ(metrics[0].last, 121);
  EXPECT_EQ(metrics[0].metrics[1], (std::array<float, 3>{900, 400, 870}));
  EXPECT_EQ(metrics[1].last, 7900);
  // A range keeps one triple for all of its 14 CIDs instead of a copy for each.
  EXPECT_EQ(metrics[1].metrics.size(), 1u);
  EXPECT_FALSE(PdfCIDMetricsParse("[1 [-1000 500]]", &metrics));
  EXPECT_FALSE(PdfCIDMetricsParse("[9 3 -1000 500 880]", &metrics));
  EXPECT_FALSE(PdfCIDMetricsParse("[9 12 -1000 500]", &metrics));
}

// A save numbers a font's parts in a fixed order, whatever order its
// dictionaries name them in: font, CIDFont, its descriptor, the /FD
// descriptors, then the ToUnicode stream; a Type 3 font's glyphs last.
TEST_F(ResourceRecords, FontPartsAreNumberedInTheirOrder) {
  const PdfResources& res = *page_.resources;
  // order lists object numbers of the source file; the position of each is the number it should
  // get in the save, counted from 1.
  struct Case {
    const char* name;
    std::vector<int32_t> order;
  };
  const Case cases[] = {
      {"/F2", {restest::kType0, restest::kCIDFont, restest::kCIDDescriptor, restest::kDefaultDescriptor,
               restest::kToUnicode}},
      {"/F3", {restest::kTrueType, restest::kTrueTypeDescriptor}},
      {"/T3", {restest::kType3, restest::kGlyph}},
  };
  for (const Case& c : cases) {
    const auto* font = RecordOf<PdfResFontRecord>(res, kPdfResFont, c.name);
    ASSERT_NE(font, nullptr) << c.name;
    // A fresh map for each font makes its numbering start at 1 again.
    PdfRenumberMap map;
    // Number is not const, but RecordOf returns a pointer to const; the record itself is not a
    // const object, so it may be changed through the cast.
    const_cast<PdfResFontRecord*>(font)->Number(&map);
    // The loop below looks only for the listed objects, so this count is what catches an extra one
    // being numbered.
    EXPECT_EQ(map.Count(), static_cast<int32_t>(c.order.size())) << c.name;
    for (size_t i = 0; i < c.order.size(); ++i) {
      const PdfObjRef* to = map.Find(c.order[i]);
      ASSERT_NE(to, nullptr) << c.name << " " << c.order[i];
      // For /F2 the CIDFont is at index 1 and so must become object 2, right after the font
      // itself.
      EXPECT_EQ(to->number, static_cast<int32_t>(i + 1)) << c.name << " " << c.order[i];
    }
  }
}

TEST_F(ResourceRecords, SharedBetweenPagesAndFreedAtTheLastRelease) {
  PdfPageContent second;
  ASSERT_EQ(PdfPageLoad(doc_.get(), 1, false, true, &store_, &second), 0);
  const PdfResourceEntry* a = Find(*page_.resources, kPdfResImage, "/Im1");
  const PdfResourceEntry* b = Find(*second.resources, kPdfResImage, "/Im1");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->shared, b->shared);
  // Taken while both pages still hold their uses, as the size to compare with after the release.
  const size_t loaded = store_.size();
  // Both pages released on their own threads: every record goes at its last use.
  std::thread first([&] { store_.Release(PdfResourcesSharedRecords(*page_.resources)); });
  std::thread other([&] { store_.Release(PdfResourcesSharedRecords(*second.resources)); });
  // Both threads have to end before the store's size is read.
  first.join();
  other.join();
  // Shows that the store held clearly more than the five records allowed to remain, so the last
  // check cannot pass merely because little was loaded.
  EXPECT_GT(loaded, 10u);
  // What is left are the records holding a use of themselves (the form
  // naming itself, the state and its mask group with the state's font, the
  // Type 3 font): freed with the store.
  EXPECT_LE(store_.size(), 5u);
}

}  // namespace
}  // namespace folvex
