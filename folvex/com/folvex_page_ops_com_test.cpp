// The page operations through Invoke: the source document handed in as an
// object, the results and last errors, and page objects a client still
// holds while their pages are deleted, replaced or moved.
#include "folvex/com/folvex_com_test_support.h"

namespace folvex::com::testing {
namespace {

VARIANT VariantObject(IDispatch* object) {
  VARIANT v{};
  v.vt = VT_DISPATCH;
  v.pdispVal = object;
  return v;
}

// Calls member with the source object after the first argument, as the
// page operations take it; the result and last error as RunRows gives them.
std::pair<std::string, int> CallWithSource(IDispatch* doc, const char* member, LONG first, IDispatch* source,
                                           std::vector<LONG> rest) {
  std::vector<VARIANT> args = {VariantI4(first), VariantObject(source)};
  for (const LONG v : rest) args.push_back(VariantI4(v));
  ScopedVariant result;
  EXPECT_EQ(InvokeByName(doc, member, DISPATCH_METHOD, args, &result), S_OK) << member;
  SHORT last = 0;
  ScopedVariant ignored;
  EXPECT_EQ(InvokeByName(doc, "GetLastError", DISPATCH_METHOD, {VariantByref(VT_BYREF | VT_I2, &last)}, &ignored),
            S_OK);
  return {Text(result), last};
}

TEST_F(FolvexCom, PagesComeFromAnotherDocumentObject) {
  auto target = NewDoc();
  auto source = NewDoc();
  auto notADoc = CreateByProgId(u"Folvex.CPDFPoint");
  RunRows(target.get(), {{"open target", "Open", {"s:" + plain_.string()}, "1", 0}});
  // A source that is no document object, or holds no open document, is refused before anything is done.
  EXPECT_EQ(CallWithSource(target.get(), "InsertPages", 0, notADoc.get(), {0, 1, 0}), std::make_pair(std::string("0"), -1));
  EXPECT_EQ(CallWithSource(target.get(), "InsertPages", 0, source.get(), {0, 1, 0}), std::make_pair(std::string("0"), -1));
  RunRows(source.get(), {{"open source", "Open", {"s:" + plain_.string()}, "1", 0}});
  EXPECT_EQ(CallWithSource(target.get(), "InsertPages", 2, source.get(), {0, 3, 1}), std::make_pair(std::string("1"), 0));
  EXPECT_EQ(CallWithSource(target.get(), "InsertPages", 9, source.get(), {0, 1, 0}),
            std::make_pair(std::string("0"), -201));
  EXPECT_EQ(CallWithSource(target.get(), "ReplacePages", 0, source.get(), {1, 1, 0}),
            std::make_pair(std::string("1"), 0));
  // OverlayPages takes its source third.
  auto overlay = [&](LONG firstDest, LONG lastDest, LONG firstSrc, LONG lastSrc) {
    ScopedVariant result;
    EXPECT_EQ(InvokeByName(target.get(), "OverlayPages", DISPATCH_METHOD,
                           {VariantI4(firstDest), VariantI4(lastDest), VariantObject(source.get()), VariantI4(firstSrc),
                            VariantI4(lastSrc)},
                           &result),
              S_OK);
    return Text(result);
  };
  EXPECT_EQ(overlay(0, 9, 0, 0), "0");
  EXPECT_EQ(overlay(4, 5, 0, 1), "1");
  RunRows(target.get(), {{"six pages", "GetNumPages", {}, "6", 0},
                         {"blank page first", "InsertWhitePage", {"i:-1", "i:612", "i:792"}, "1", 0},
                         {"blank page below -1", "InsertWhitePage", {"i:-2", "i:612", "i:792"}, "0", -204},
                         {"blank page without width", "InsertWhitePage", {"i:0", "i:0", "i:792"}, "0", -405},
                         {"delete two", "DeletePages", {"i:5", "i:6"}, "1", 0},
                         {"delete every page", "DeletePages", {"i:0", "i:4"}, "0", -1102},
                         {"five pages", "GetNumPages", {}, "5", 0}});
  const fs::path out = vd::test::TestPath("ops.pdf");
  RunRows(target.get(), {{"save", "Save", {"i:1", "s:" + out.string()}, "1", 0}});
  EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--check", out.string()}));
  EXPECT_EQ(PdfinfoValue(vd::test::RunTool({"pdfinfo", out.string()}).out, "Pages"), "5");
}

TEST_F(FolvexCom, AHeldPageFollowsItsPageOrFailsOnceItIsGone) {
  auto doc = NewDoc();
  auto source = NewDoc();
  RunRows(doc.get(), {{"open", "Open", {"s:" + plain_.string()}, "1", 0}});
  RunRows(source.get(), {{"open source", "Open", {"s:" + plain_.string()}, "1", 0}});
  auto turned = CallForObject(doc.get(), "AcquirePage", {VariantI4(1)});
  auto cropped = CallForObject(doc.get(), "AcquirePage", {VariantI4(2)});
  auto first = CallForObject(doc.get(), "AcquirePage", {VariantI4(0)});
  ASSERT_TRUE(turned && cropped && first);
  // Pages put in front move the held page along: it is still the turned one.
  RunRows(doc.get(), {{"blank page first", "InsertWhitePage", {"i:-1", "i:100", "i:100"}, "1", 0}});
  RunRows(turned.get(), {{"still turned", "GetRotate", {}, "90", 0}});
  // Deleted and replaced pages are no pages of the document any more.
  RunRows(doc.get(), {{"delete the turned page", "DeletePages", {"i:2", "i:2"}, "1", 0}});
  RunRows(turned.get(), {{"deleted", "GetRotate", {}, "-1", -1007}, {"deleted", "SetRotate", {"i:180"}, "0", -1007}});
  EXPECT_EQ(CallWithSource(doc.get(), "ReplacePages", 1, source.get(), {1, 1, 0}), std::make_pair(std::string("1"), 0));
  RunRows(first.get(), {{"replaced", "GetRotate", {}, "-1", -1007}});
  RunRows(cropped.get(), {{"untouched", "GetRotate", {}, "0", 0}});
  // The page that replaced it is there to acquire.
  auto replacement = CallForObject(doc.get(), "AcquirePage", {VariantI4(1)});
  ASSERT_TRUE(replacement);
  RunRows(replacement.get(), {{"the source's turned page", "GetRotate", {}, "90", 0}});
  RunRows(doc.get(), {{"release", "ReleasePage", {"i:1"}, "1", 0}});
}

}  // namespace
}  // namespace folvex::com::testing
