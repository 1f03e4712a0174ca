// The viewer through the module as a client uses it: CPDFAVDoc created by
// its ProgID and driven through Invoke, its frame found among the Qt
// application's windows and used as a user would (fields, clicks, keys,
// the side pane). The module these tests load has scripted dialogs: the
// environment says what the Save and Print dialogs answer.
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <cstdlib>

#include "folvex/com/folvex_com_test_support.h"
#include "folvex/render/testing/render_page_raster.h"

namespace folvex::com::testing {
namespace {

// Page 1 (A4) has a red square near its top and a link to page 3; page 2
// is Letter with a free text note; page 3 links to a file. The outline leads to page 2 directly
// and to page 3 through a named destination.
std::string ViewerPdf(const std::string& linkedFile) {
  const std::string red = "1 0 0 rg 50 700 100 100 re f";
  return vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R /Outlines 7 0 R /Names << /Dests 10 0 R >> >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 11 0 R /Annots [6 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [13 0 R] >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Annots [12 0 R] >>",
      "<< /Type /Annot /Subtype /Link /Rect [100 600 200 650] /A << /S /GoTo /D [5 0 R /Fit] >> >>",
      "<< /Type /Outlines /First 8 0 R /Last 9 0 R /Count 2 >>",
      "<< /Title (Second page) /Parent 7 0 R /Next 9 0 R /Dest [4 0 R /Fit] >>",
      "<< /Title <FEFF004E0061006D00650064> /Parent 7 0 R /Prev 8 0 R /Dest (chap3) >>",
      "<< /Names [(chap3) [5 0 R /Fit]] >>",
      vd::test::PdfStream("", red),
      "<< /Type /Annot /Subtype /Link /Rect [100 600 200 650] /A << /S /GoToR /F (" + linkedFile +
          ") /D [0 /Fit] >> >>",
      "<< /Type /Annot /Subtype /FreeText /Rect [100 600 300 700] /Contents (Note one) /T (Ann) "
      "/DA (/Helv 12 Tf 0 g) >>",
  });
}

class FolvexViewer : public FolvexCom {
 protected:
  void SetUp() override {
    FolvexCom::SetUp();
    ::unsetenv("FOLVEX_VIEWER_SAVE_AS");
    ::unsetenv("FOLVEX_VIEWER_PRINT_TO");
    messages_ = vd::test::TestPath("messages.txt");
    ::setenv("FOLVEX_VIEWER_MESSAGES", messages_.c_str(), 1);
    viewerPdf_ = vd::test::TestPath("viewer.pdf");
    vd::test::WriteFile(viewerPdf_, ViewerPdf("other.pdf"));
  }

  ComPtr<IDispatch> NewViewer() {
    auto viewer = CreateByProgId(u"Folvex.CPDFAVDoc");
    EXPECT_TRUE(viewer);
    return viewer;
  }
  static SHORT LastError(IDispatch* object) {
    SHORT last = 0;
    ScopedVariant ignored;
    InvokeByName(object, "GetLastError", DISPATCH_METHOD, {VariantByref(VT_BYREF | VT_I2, &last)}, &ignored);
    return last;
  }
  static std::string Call(IDispatch* object, const char* member, std::vector<VARIANT> args) {
    ScopedVariant result;
    EXPECT_EQ(InvokeByName(object, member, DISPATCH_METHOD, args, &result), S_OK) << member;
    return Text(result);
  }
  static std::string Open(IDispatch* viewer, const fs::path& path) {
    BSTR name = BstrFromUtf8(path.string());
    const std::string result = Call(viewer, "Open", {VariantBstr(name), VariantBstr(nullptr)});
    SysFreeString(name);
    return result;
  }
  static std::string Close(IDispatch* viewer, bool save) { return Call(viewer, "Close", {VariantI2(save ? 1 : 0)}); }

  static std::vector<QWidget*> Frames(const fs::path& path) {
    QApplication::processEvents();
    std::vector<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "Frame Window" && w->windowTitle() == QString::fromStdString(path.string()))
        found.push_back(w);
    return found;
  }
  QWidget* Frame() {
    const auto frames = Frames(viewerPdf_);
    return frames.size() == 1 ? frames.front() : nullptr;
  }
  template <typename T = QWidget>
  static T* Child(QWidget* frame, const char* name) {
    return frame->findChild<T*>(QString::fromLatin1(name));
  }
  static std::string PageText(QWidget* frame) { return Child<QLabel>(frame, "pageText")->text().toStdString(); }
  static void Enter(QWidget* frame, const char* field, const char* text) {
    auto* edit = Child<QLineEdit>(frame, field);
    edit->setText(QString::fromLatin1(text));
    emit edit->returnPressed();
  }
  static void Click(QWidget* widget, QPoint at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
  }
  static QImage Shown(QWidget* frame) {
    return Child(frame, "PDF Display Window Class")->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }

  int argc_ = 1;
  char name_[8] = "viewer";
  char* argv_[2] = {name_, nullptr};
  QApplication app_{argc_, argv_};
  fs::path messages_;
  fs::path viewerPdf_;
};

TEST_F(FolvexViewer, OpenShowsOneFramePerPathAndCloseLetsTheDocumentGo) {
  auto first = NewViewer(), second = NewViewer();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(Open(first.get(), viewerPdf_), "1");
  ASSERT_NE(Frame(), nullptr);
  EXPECT_EQ(PageText(Frame()), " 1 of 3");
  EXPECT_EQ(Child<QLineEdit>(Frame(), "zoomField")->text().toStdString(), "100%");
  for (const char* name : {"Side WINDOW", "SysTreeView32", "msctls_statusbar32", "PDF Display Window Class"})
    EXPECT_NE(Child(Frame(), name), nullptr) << name;
  // The second Open of the same file focuses the frame there is.
  EXPECT_EQ(Open(second.get(), viewerPdf_), "1");
  EXPECT_EQ(Frames(viewerPdf_).size(), 1u);

  auto pdDoc = CallForObject(first.get(), "GetPDDoc", {});
  ASSERT_TRUE(pdDoc);
  EXPECT_EQ(Call(pdDoc.get(), "GetNumPages", {}), "3");
  // Open on an open object opens the other file in a frame of its own.
  const fs::path other = vd::test::TestPath("other.pdf");
  vd::test::WriteFile(other, ThreePagePdf());
  EXPECT_EQ(Open(second.get(), other), "1");
  EXPECT_EQ(Frames(other).size(), 1u);
  EXPECT_EQ(Frames(viewerPdf_).size(), 1u);
  EXPECT_EQ(Close(second.get(), false), "1");
  EXPECT_TRUE(Frames(other).empty());
  EXPECT_EQ(Close(first.get(), false), "1");
  EXPECT_TRUE(Frames(viewerPdf_).empty());
  EXPECT_EQ(Call(pdDoc.get(), "GetNumPages", {}), "0") << "the document was closed";

  const fs::path aes = vd::test::TestPath("aes.pdf");
  ASSERT_TRUE(vd::test::RunToolChecked({"qpdf", "--encrypt", "", "owner", "256", "--", other.string(), aes.string()}));
  RunRows(first.get(), {
      {"GetPDDoc after Close", "GetPDDoc", {}, "null", -602},
      {"GetAcroForm after Close", "GetAcroForm", {}, "null", -602},
      {"Close twice", "Close", {"i:0"}, "0", -602},
      {"print without a document", "PrintPages", {"i:0", "i:0", "i:2", "i:1", "i:1"}, "0", -504},
      {"a null path", "Open", {"n", "n"}, "0", -603},
      {"a file that is no PDF", "Open", {"s:" + messages_.string(), "n"}, "0", -97},
      {"an encryption not read", "Open", {"s:" + aes.string(), "n"}, "0", -9015},
  });
  EXPECT_TRUE(Frames(messages_).empty());
  EXPECT_TRUE(Frames(aes).empty());
}

TEST_F(FolvexViewer, FieldsChangePageZoomAndRotation) {
  auto viewer = NewViewer();
  ASSERT_EQ(Open(viewer.get(), viewerPdf_), "1");
  QWidget* frame = Frame();
  ASSERT_NE(frame, nullptr);
  // The red square of page 1 (50..150 x 42..142 at 100%).
  QImage shown = Shown(frame);
  EXPECT_EQ(shown.pixel(100, 90) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(shown.pixel(250, 90) & 0xFFFFFF, 0xFFFFFFu);

  struct Case {
    const char* field;
    const char* text;
    const char* page;
    const char* zoom;
  } const cases[] = {
      {"pageField", "2", " 2 of 3", "100%"},     {"pageField", " 9", " 2 of 3", "100%"},
      {"pageField", "abc", " 2 of 3", "100%"},   {"pageField", "1", " 1 of 3", "100%"},
      {"zoomField", "250", " 1 of 3", "250%"},   {"zoomField", "5", " 1 of 3", "250%"},
      {"zoomField", "401", " 1 of 3", "250%"},   {"zoomField", "200", " 1 of 3", "200%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.text);
    Enter(frame, c.field, c.text);
    EXPECT_EQ(PageText(frame), c.page);
    EXPECT_EQ(Child<QLineEdit>(frame, "zoomField")->text().toStdString(), c.zoom);
  }
  // At 200% the square covers 100..300 x 84..284.
  shown = Shown(frame);
  EXPECT_EQ(shown.pixel(250, 180) & 0xFFFFFF, 0xFF0000u);

  // The rotation list turns the page shown; the document keeps the angle.
  Enter(frame, "pageField", "2");
  auto* rotation = Child<QComboBox>(frame, "rotationList");
  rotation->setCurrentIndex(1);
  emit rotation->activated(1);
  auto pdDoc = CallForObject(viewer.get(), "GetPDDoc", {});
  auto page = CallForObject(pdDoc.get(), "AcquirePage", {VariantI4(1)});
  ASSERT_TRUE(page);
  EXPECT_EQ(Call(page.get(), "GetRotate", {}), "90");

  // Keys on the display: Page Down and Page Up pass between pages.
  QWidget* display = Child(frame, "PDF Display Window Class");
  for (const auto& [key, expected] : {std::pair{Qt::Key_PageDown, " 3 of 3"}, {Qt::Key_PageDown, " 3 of 3"},
                                      {Qt::Key_PageUp, " 2 of 3"}}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(display, &press);
    EXPECT_EQ(PageText(frame), expected);
  }
  page = nullptr;
  EXPECT_EQ(Close(viewer.get(), false), "1");
}

// Text of a standard font shows in the display, upright and turned: the
// display draws through the same page drawing as DrawEx, fonts included.
TEST_F(FolvexViewer, TextShowsInTheDisplayUprightAndTurned) {
  const fs::path file = vd::test::TestPath("text.pdf");
  vd::test::WriteFile(file, vd::test::MakePdfFile({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      vd::test::PdfStream("", "BT /F1 120 Tf 40 600 Td (HHHH) Tj ET"),
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  }));
  auto viewer = NewViewer();
  ASSERT_EQ(Open(viewer.get(), file), "1");
  QWidget* frame = nullptr;
  for (QWidget* w : Frames(file)) frame = w;
  ASSERT_NE(frame, nullptr);
  frame->resize(1400, 1000);
  Enter(frame, "zoomField", "50");
  auto darkPixels = [&] {
    const QImage shown = Shown(frame);
    long dark = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        if (qGray(shown.pixel(x, y)) < 64) ++dark;
    return dark;
  };
  const long upright = darkPixels();
  EXPECT_GT(upright, 1000) << "the text shows";
  auto* rotation = Child<QComboBox>(frame, "rotationList");
  ASSERT_NE(rotation, nullptr);
  rotation->setCurrentIndex(1);
  QApplication::processEvents();
  const long turned = darkPixels();
  EXPECT_GT(turned, upright / 2) << "the turned page shows its text too";
  Close(viewer.get(), false);
}

TEST_F(FolvexViewer, LinksAndBookmarksLeadToTheirPages) {
  vd::test::WriteFile(vd::test::TestPath("other.pdf"), ThreePagePdf());
  auto viewer = NewViewer();
  ASSERT_EQ(Open(viewer.get(), viewerPdf_), "1");
  QWidget* frame = Frame();
  ASSERT_NE(frame, nullptr);
  auto* tree = Child<QTreeWidget>(frame, "SysTreeView32");
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(1)->text(0).toStdString(), "Named") << "a UTF-16 title decoded";
  tree->setCurrentItem(tree->topLevelItem(0));
  EXPECT_EQ(PageText(frame), " 2 of 3");
  tree->setCurrentItem(tree->topLevelItem(1));
  EXPECT_EQ(PageText(frame), " 3 of 3") << "through the named destination";

  // The link on page 1 (100..200 x 192..242 at 100%) goes to page 3; the
  // cursor is a cross over it.
  Enter(frame, "pageField", "1");
  QWidget* display = Child(frame, "PDF Display Window Class");
  QMouseEvent move(QEvent::MouseMove, QPointF(150, 217), display->mapToGlobal(QPointF(150, 217)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(display, &move);
  EXPECT_EQ(display->cursor().shape(), Qt::CrossCursor);
  Click(display, QPoint(300, 217));
  EXPECT_EQ(PageText(frame), " 1 of 3") << "beside the link";
  Click(display, QPoint(150, 217));
  EXPECT_EQ(PageText(frame), " 3 of 3");
  // At 200% the link is where it is drawn.
  Enter(frame, "pageField", "1");
  Enter(frame, "zoomField", "200");
  Click(display, QPoint(150, 217));
  EXPECT_EQ(PageText(frame), " 1 of 3");
  Click(display, QPoint(300, 434));
  EXPECT_EQ(PageText(frame), " 3 of 3");
  Enter(frame, "zoomField", "100");

  // Page 3's link opens the file it names from the document's folder in
  // place of the document (its first page is 595.9 x 842, no outline).
  Click(display, QPoint(150, 217));
  EXPECT_EQ(PageText(frame), " 1 of 3");
  EXPECT_EQ(tree->topLevelItemCount(), 0);
  EXPECT_FALSE(fs::exists(messages_));
  EXPECT_EQ(Close(viewer.get(), false), "1");
}

// A linked file that is missing or does not open is reported, and the
// document shown stays; an encryption not read is named.
TEST_F(FolvexViewer, ALinkedFileThatIsMissingOrDoesNotOpenIsReported) {
  const fs::path plain = vd::test::TestPath("plain.pdf");
  vd::test::WriteFile(plain, ThreePagePdf());
  vd::test::WriteFile(vd::test::TestPath("broken.pdf"), "%PDF-1.4 and nothing more");
  ASSERT_TRUE(vd::test::RunToolChecked(
      {"qpdf", "--encrypt", "", "owner", "256", "--", plain.string(), vd::test::TestPath("aes.pdf").string()}));
  const struct {
    const char* name;
    const char* message;
  } rows[] = {
      {"missing.pdf", "Error|The Specified file missing.pdf does not exist\n"},
      {"aes.pdf", "Error|The file aes.pdf is encrypted in a way this viewer cannot read\n"},
      {"broken.pdf", "Error|The file broken.pdf could not be opened\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(messages_);
    vd::test::WriteFile(viewerPdf_, ViewerPdf(row.name));
    auto viewer = NewViewer();
    ASSERT_EQ(Open(viewer.get(), viewerPdf_), "1");
    QWidget* frame = Frame();
    ASSERT_NE(frame, nullptr);
    Enter(frame, "pageField", "3");
    Click(Child(frame, "PDF Display Window Class"), QPoint(150, 217));
    EXPECT_EQ(vd::test::ReadFile(messages_), row.message);
    EXPECT_EQ(PageText(frame), " 3 of 3");
    EXPECT_EQ(Close(viewer.get(), false), "1");
  }
}

// A double click on a note opens an edit window with its contents; what
// the user writes there is kept by the viewer (not written into the file)
// and shown again the next time.
TEST_F(FolvexViewer, NotesOpenAnEditWindowThatKeepsItsText) {
  auto viewer = NewViewer();
  ASSERT_EQ(Open(viewer.get(), viewerPdf_), "1");
  QWidget* frame = Frame();
  ASSERT_NE(frame, nullptr);
  Enter(frame, "pageField", "2");
  QWidget* display = Child(frame, "PDF Display Window Class");
  const auto doubleClick = [&](QPoint at) {
    QMouseEvent click(QEvent::MouseButtonDblClick, at, display->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(display, &click);
  };
  doubleClick(QPoint(50, 50));
  EXPECT_EQ(Child(frame, "annotationEdit"), nullptr) << "beside the note";
  // The note covers 100..300 x 92..192 at 100%.
  doubleClick(QPoint(200, 140));
  auto* edit = Child<QPlainTextEdit>(frame, "annotationEdit");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->toPlainText().toStdString(), "Note one");
  EXPECT_EQ(edit->windowTitle().toStdString(), "Ann");
  EXPECT_EQ(edit->geometry(), QRect(100, 92, 200, 100));
  edit->setPlainText(QStringLiteral("Changed"));
  edit->setGeometry(QRect(10, 20, 150, 60));
  // Leaving the page closes it; coming back and opening it again shows what was written, where it was left.
  Enter(frame, "pageField", "1");
  EXPECT_EQ(Child(frame, "annotationEdit"), nullptr);
  Enter(frame, "pageField", "2");
  doubleClick(QPoint(200, 140));
  edit = Child<QPlainTextEdit>(frame, "annotationEdit");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->toPlainText().toStdString(), "Changed");
  EXPECT_EQ(edit->geometry(), QRect(10, 20, 150, 60));
  EXPECT_EQ(Close(viewer.get(), false), "1");
  EXPECT_NE(vd::test::ReadFile(viewerPdf_).find("Note one"), std::string::npos);
}

TEST_F(FolvexViewer, ThumbnailsShowTheirPageWhenClicked) {
  auto viewer = NewViewer();
  ASSERT_EQ(Open(viewer.get(), viewerPdf_), "1");
  QWidget* frame = Frame();
  ASSERT_NE(frame, nullptr);
  auto* mode = Child<QComboBox>(frame, "sideModeList");
  mode->setCurrentIndex(1);
  emit mode->activated(1);
  QWidget* thumbs = Child(frame, "thumbnails");
  ASSERT_TRUE(thumbs->isVisible());
  thumbs->grab();  // painted: the frames are known
  Click(thumbs, QPoint(35, 175));  // the second frame: 10..60 x 150..200
  EXPECT_EQ(PageText(frame), " 2 of 3");
  EXPECT_EQ(Close(viewer.get(), false), "1");
}

TEST_F(FolvexViewer, CloseSavesUnderTheChosenNameAndKeepsTheDocumentWhenCancelled) {
  auto viewer = NewViewer();
  ASSERT_EQ(Open(viewer.get(), viewerPdf_), "1");
  // Cancelled: nothing saved, the document stays open.
  EXPECT_EQ(Close(viewer.get(), true), "0");
  EXPECT_EQ(LastError(viewer.get()), -601);
  auto pdDoc = CallForObject(viewer.get(), "GetPDDoc", {});
  ASSERT_TRUE(pdDoc);
  EXPECT_EQ(Call(pdDoc.get(), "GetNumPages", {}), "3");

  // A name the save cannot write to: reported, the document kept.
  ::setenv("FOLVEX_VIEWER_SAVE_AS", (vd::test::TestFolder() / "no" / "such" / "x.pdf").c_str(), 1);
  EXPECT_EQ(Close(viewer.get(), true), "0");
  EXPECT_NE(LastError(viewer.get()), 0);
  EXPECT_EQ(Call(pdDoc.get(), "GetNumPages", {}), "3");

  const fs::path saved = vd::test::TestPath("saved.pdf");
  ::setenv("FOLVEX_VIEWER_SAVE_AS", saved.c_str(), 1);
  EXPECT_EQ(Close(viewer.get(), true), "1");
  EXPECT_EQ(LastError(viewer.get()), 0);
  EXPECT_TRUE(vd::test::RunToolChecked({"qpdf", "--check", saved.string()}));
  EXPECT_EQ(PdfinfoValue(vd::test::RunTool({"pdfinfo", saved.string()}).out, "Pages"), "3");
}

TEST_F(FolvexViewer, PrintPagesPrintsTheRangeOrSaysWhyNot) {
  auto viewer = NewViewer();
  ASSERT_EQ(Open(viewer.get(), viewerPdf_), "1");
  const fs::path printed = vd::test::TestPath("printed.pdf");
  RunRows(viewer.get(), {
      {"last below first", "PrintPages", {"i:2", "i:1", "i:2", "i:1", "i:1"}, "0", -505},
      {"last past the page count", "PrintPages", {"i:0", "i:4", "i:2", "i:1", "i:1"}, "0", -500},
      {"first at the page count", "PrintPages", {"i:3", "i:3", "i:2", "i:1", "i:1"}, "0", -500},
      {"a negative first page", "PrintPages", {"i:-1", "i:1", "i:2", "i:1", "i:1"}, "0", -500},
      {"the dialog cancelled", "PrintPages", {"i:0", "i:2", "i:2", "i:1", "i:1"}, "0", -503},
  });
  EXPECT_FALSE(fs::exists(printed));
  ::setenv("FOLVEX_VIEWER_PRINT_TO", printed.c_str(), 1);
  RunRows(viewer.get(), {{"every page", "PrintPages", {"i:0", "i:2", "i:2", "i:1", "i:1"}, "1", 0}});
  EXPECT_EQ(PdfinfoValue(vd::test::RunTool({"pdfinfo", printed.string()}).out, "Pages"), "3");
  // The page count as the last page prints every page, the same three.
  const fs::path toTheEnd = vd::test::TestPath("to-the-end.pdf");
  ::setenv("FOLVEX_VIEWER_PRINT_TO", toTheEnd.c_str(), 1);
  RunRows(viewer.get(), {{"up to the page count", "PrintPages", {"i:0", "i:3", "i:2", "i:1", "i:1"}, "1", 0}});
  EXPECT_EQ(PdfinfoValue(vd::test::RunTool({"pdfinfo", toTheEnd.string()}).out, "Pages"), "3");
  // The printed first page looks like the source's.
  const auto ours = folvex::testing::PdftoppmRaster(printed.string(), 72);
  const auto source = folvex::testing::PdftoppmRaster(viewerPdf_.string(), 72);
  ASSERT_EQ(ours.w, source.w);
  ASSERT_EQ(ours.h, source.h);
  EXPECT_LT(folvex::testing::WrongShare(ours, source, 40), 0.02);
  EXPECT_EQ(Close(viewer.get(), false), "1");
}

TEST_F(FolvexViewer, PrintingDeniedByTheDocumentIsRefused) {
  const fs::path locked = vd::test::TestPath("locked.pdf");
  ASSERT_TRUE(vd::test::RunToolChecked({"qpdf", "--allow-weak-crypto", "--encrypt", "", "owner", "128", "--print=none", "--",
                                        viewerPdf_.string(), locked.string()}));
  auto viewer = NewViewer();
  ASSERT_EQ(Open(viewer.get(), locked), "1");
  ::setenv("FOLVEX_VIEWER_PRINT_TO", vd::test::TestPath("denied.pdf").c_str(), 1);
  RunRows(viewer.get(), {{"print denied", "PrintPages", {"i:0", "i:0", "i:2", "i:1", "i:1"}, "0", -9007}});
  EXPECT_FALSE(fs::exists(vd::test::TestPath("denied.pdf")));
  EXPECT_EQ(Close(viewer.get(), false), "1");
}

}  // namespace
}  // namespace folvex::com::testing
