// What the page-edit tests share: a document of TIFF files made with
// ImageMagick and tiffcp whose pages tell themselves apart by their widths,
// both data logs with a row per page, scripted message boxes and dialogs.
#pragma once

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imagingkit/pixkit.h"
#include "testing/files.h"
#include "testing/test_folder.h"
#include "testing/tool_run.h"
#include "vorta3/app/edit/edit_commands.h"
#include "vorta3/app/edit/edit_steps.h"
#include "vorta3/services/common/localize.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/settings/datalog/data_log_file.h"
#include "vorta3/settings/datalog/log_data.h"

namespace vorta3::edit_testing {

namespace fs = std::filesystem;

// Message boxes answered from a script (then IDYES), their texts kept.
class ScriptedBoxes final : public MessageBoxPort {
 public:
  ScriptedBoxes() { SetMessageBoxPort(this); }
  ~ScriptedBoxes() override { SetMessageBoxPort(nullptr); }
  int Show(WindowRef, std::string_view text, std::string_view, unsigned) override {
    shown.emplace_back(text);
    if (answers.empty()) return IDYES;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::string BrowseForFolder(WindowRef, std::string_view, std::string_view, std::string_view) override { return {}; }
  std::deque<int> answers;
  std::vector<std::string> shown;
};

// Dialogs answered with what the test put in.
class ScriptedDialogs final : public IEditDialogs {
 public:
  bool ChooseFiles(const std::string& folder, std::vector<std::string>& chosen) override {
    startFolders.push_back(folder);
    if (files.empty()) return false;
    chosen = files;
    return true;
  }
  bool AskSaveAs(const std::string& name, const std::string& folder, int typeIndex, SaveAsChoice& choice) override {
    asked = {name, folder, std::to_string(typeIndex)};
    choice = saveAs;
    return answerSaveAs;
  }
  bool AskPages(const std::vector<std::string>& references, bool, PageChoice& choice) override {
    offered = references;
    choice = pages;
    return answerPages;
  }
  bool AskPdfSecurity(const std::string&, const PDFInfo&, PdfSecurityChoice& choice) override {
    choice = security;
    return answerSecurity;
  }
  PdfSecurityChoice security;
  bool answerSecurity = true;
  int ConfirmOverwrite(std::string& name, bool& all) override {
    questions.push_back(name);
    all = overwriteAll;
    return overwrite;
  }
  std::vector<std::string> files, startFolders, offered, questions, asked;
  SaveAsChoice saveAs;
  bool answerSaveAs = true;
  PageChoice pages;
  bool answerPages = true;
  int overwrite = 1;
  bool overwriteAll = false;
};

// The widths of a TIFF file's pages, in order (empty when libtiff cannot
// read it whole).
inline std::vector<int> TiffWidths(const fs::path& file) {
  std::vector<int> widths;
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFF* t = TIFFOpen(file.c_str(), "r");
  if (!t) return widths;
  do {
    uint32_t width = 0;
    if (!TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width)) return {};
    widths.push_back(static_cast<int>(width));
  } while (TIFFReadDirectory(t));
  TIFFClose(t);
  return widths;
}

class EditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(PixdfltInit(), PIX_OK);
    folder_ = vd::test::TestFolder();
    fs::create_directories(folder_ / "home");
    ::setenv("VORTADESK_HOME", (folder_ / "home").c_str(), 1);
    ASSERT_EQ(GetLocalize().LoadLanguageFile(fs::path(VD_SOURCE_DIR) / "vorta3/services/common/Vortaus.txt"), 0);
    ResetDocument();
    for (auto [log, name] : {std::pair{&barcode_, "barcodelog.csv"}, std::pair{&ocr_, "ocrlog.csv"}}) {
      log->SetFilePath((folder_ / name).string());
      log->SetEnable(1);
      log->SetDateTimeSource([] { return std::string("2026/12/17 10:00:00"); });
    }
    commands_ = std::make_unique<CEditCommands>(app_, barcode_, ocr_);
    commands_->SetDialogs(&dialogs_);
  }
  void TearDown() override {
    edit::SetEditStepHook({});
    commands_.reset();
    ResetDocument();
    PixdfltDone();
  }
  static void ResetDocument() {
    g_PageManager.RemoveAll();
    g_PageManagerUndo[0].RemoveAll();
    g_PageManagerRedo.RemoveAll();
    g_nPageManagerUndo = 0;
    g_bPageManagerUndoPending = 0;
  }

  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // A TIFF of `pages` grey pages of widths first, first + 1, ...
  std::string MakeTiff(const std::string& name, int pages, int first = 41) {
    std::vector<std::string> tiffcp = {"tiffcp"};
    for (int i = 0; i < pages; ++i) {
      const std::string piece = Path(name + ".piece" + std::to_string(i) + ".tif");
      vd::test::RunToolChecked({"convert", "-size", std::to_string(first + i) + "x30", "xc:gray50", "-depth", "8",
                                "-compress", "none", piece});
      tiffcp.push_back(piece);
    }
    tiffcp.push_back(Path(name));
    vd::test::RunToolChecked(tiffcp);
    for (int i = 0; i < pages; ++i) fs::remove(Path(name + ".piece" + std::to_string(i) + ".tif"));
    return Path(name);
  }

  // Opens the files as the document, shows `current` and gives each page a
  // row in both logs ("bar " / "ocr " and the page's width).
  void Open(const std::vector<std::string>& files, int current = 0) {
    for (const std::string& file : files) {
      ASSERT_GT(app_.AddFilePages(file), 0) << file;
      LogPages(file);
    }
    app_.RefreshPageListState();
    Show(current);
  }
  // A row per page of the file in both logs (pages scanned earlier).
  void LogPages(const std::string& file) {
    const std::vector<int> widths = TiffWidths(file);
    for (std::size_t i = 0; i < widths.size(); ++i) {
      const std::string name = PageRef(file, static_cast<int>(i) + 1);
      ASSERT_EQ(barcode_.WriteLine(name, "bar " + std::to_string(widths[i])), 0);
      ASSERT_EQ(ocr_.WriteLine(name, "ocr " + std::to_string(widths[i])), 0);
    }
  }
  void Show(int index) {
    app_.m_nFirstPage = index;  // one page window: the current page is the first shown
  }

  std::vector<std::string> List() const {
    std::vector<std::string> list;
    for (int i = 0; i < g_PageManager.GetCount(); ++i) list.emplace_back(g_PageManager.GetFileName(i));
    return list;
  }
  // The newest barcode text of every page of the file, in page order.
  std::vector<std::string> LogTexts(const CDataLogFile& log, const std::string& file, int pages) const {
    std::vector<std::string> texts;
    for (int page = 1; page <= pages; ++page) {
      std::string text;
      texts.push_back(log.GetString(PageRef(file, page), text, 256) == 0 ? text : "-");
    }
    return texts;
  }
  static std::vector<std::string> Texts(const char* prefix, const std::vector<int>& widths) {
    std::vector<std::string> texts;
    for (int w : widths) texts.push_back(std::string(prefix) + " " + std::to_string(w));
    return texts;
  }

  fs::path folder_;
  CVorta3App app_;
  CDataLogFile barcode_, ocr_;
  ScriptedBoxes boxes_;
  ScriptedDialogs dialogs_;
  std::unique_ptr<CEditCommands> commands_;
};

}  // namespace vorta3::edit_testing
