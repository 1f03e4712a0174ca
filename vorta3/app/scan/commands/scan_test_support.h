// The scan-command tests' world: a profile, data folder, log and output
// folder of each case's own; the kit started as the program starts it; a
// SimScanner script as the chosen scanner; the application object, scan run,
// session and commands; dialogs answered from a script.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imagingkit/scanner/scanner_catalogue.h"
#include "platform/profile.h"
#include "testing/files.h"
#include "testing/killed_child.h"
#include "testing/tool_run.h"
#include "testing/test_folder.h"
#include "vorta3/app/scan/commands/scan_commands.h"
#include "vorta3/app/shell/kit_startup.h"
#include "vorta3/services/common/app_log.h"
#include "vorta3/services/common/temp_files.h"
#include "vorta3/services/common/ui_port.h"
#include "vorta3/services/pages/page_list_undo.h"
#include "vorta3/services/pages/page_manager.h"
#include "vorta3/services/pagefiles/page_files.h"
#include "vorta3/services/pdf/pdf_access.h"
#include "vorta3/services/scanner/pxn_scanner.h"
#include "vorta3/services/scanner/scan_load.h"

namespace vorta3::scancommands::testing {

// Pages of an output file: pdfinfo for PDF, tiffinfo's directories else.
inline int PageCount(const std::filesystem::path& file) {
  if (file.extension() == ".pdf") {
    const vd::test::ToolRun r = vd::test::RunTool({"pdfinfo", file.string()});
    const auto at = r.out.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(r.out.c_str() + at + 6);
  }
  const vd::test::ToolRun r = vd::test::RunTool({"tiffinfo", file.string()});
  int pages = 0;
  for (auto at = r.out.find("TIFF Directory"); at != std::string::npos; at = r.out.find("TIFF Directory", at + 1))
    ++pages;
  return pages;
}

// The width of each page of a TIFF file, in order (tiffinfo's directories).
inline std::vector<int> PageWidths(const std::filesystem::path& file) {
  const vd::test::ToolRun r = vd::test::RunTool({"tiffinfo", file.string()});
  std::vector<int> widths;
  const std::string key = "Image Width: ";
  for (auto at = r.out.find(key); at != std::string::npos; at = r.out.find(key, at + 1))
    widths.push_back(std::atoi(r.out.c_str() + at + key.size()));
  return widths;
}

// Differing pixels of two pictures (ImageMagick's count), -1 when they
// cannot be compared.
inline long DifferentPixels(const std::filesystem::path& a, const std::filesystem::path& b) {
  const vd::test::ToolRun r = vd::test::RunTool({"compare", "-metric", "AE", a.string(), b.string(), "null:"});
  if (r.exit_code > 1) return -1;
  try {
    return std::stol(r.err);
  } catch (...) {
    return -1;
  }
}

inline int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class RecordingBoxes final : public MessageBoxPort {
 public:
  int Show(WindowRef, std::string_view text, std::string_view, unsigned) override {
    shown.emplace_back(text);
    return answer;
  }
  int answer = IDOK;
  std::string BrowseForFolder(WindowRef, std::string_view, std::string_view, std::string_view) override {
    return {};
  }
  std::vector<std::string> shown;
};

// Answers the save dialog with a path, the continue question from a script
// (No once it is used up, with a hook run before each answer, where a test
// reloads the feeder) and the file-exists question with Yes.
class ScriptedDialogs final : public IScanDialogs {
 public:
  bool AskBatchFile(BatchFileChoice& choice, const std::string&) override {
    ++batchFileQuestions;
    if (path.empty()) return false;
    choice.path = path;
    choice.filterIndex = filterIndex;
    return true;
  }
  bool AskContinue(ContinueChoice& choice) override {
    ++continueQuestions;
    if (continues <= 0) return false;
    --continues;
    if (beforeContinue) beforeContinue();
    choice.separationDetection = detection;
    return true;
  }
  FileExistsReply AskFileExists(const FileExistsQuestion& question) override {
    existing.push_back(question.name);
    FileExistsReply r;
    r.answer = existsAnswer;
    return r;
  }
  // The add-pages or replace-pages dialog: `beforeIntoFile` stands for what
  // the user does in it (it may write the profile), `intoFileAnswer` for
  // OK or Cancel.
  bool AskScanIntoFile(bool replace) override {
    intoFileQuestions.push_back(replace);
    if (beforeIntoFile) beforeIntoFile();
    return intoFileAnswer;
  }
  std::string path;
  int filterIndex = 1;
  bool intoFileAnswer = true;
  std::function<void()> beforeIntoFile;
  std::vector<bool> intoFileQuestions;
  FileExistsAnswer existsAnswer = FileExistsAnswer::kYes;
  int continues = 0;
  int detection = 0;
  std::function<void()> beforeContinue;
  int batchFileQuestions = 0, continueQuestions = 0;
  std::vector<std::string> existing;
};

class ScanCommandTest : public ::testing::Test {
 protected:
  static constexpr const char* kSimDriver = "SIMBATCH";
  static constexpr const char* kSimName = "DIRURO SimBatch S-1";

  void SetUp() override {
    folder_ = vd::test::TestFolder();
    namespace fs = std::filesystem;
    for (const char* sub : {"home", "data", "run", "out"}) fs::create_directories(folder_ / sub);
    fs::permissions(folder_ / "run", fs::perms::owner_all, fs::perm_options::replace);
    // Cases of one program run side by side: each keeps its own folders.
    ::setenv("VORTADESK_HOME", (folder_ / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (folder_ / "run").c_str(), 1);
    SetAppLogTarget(folder_, &clock_);
    SetAppLogLevel(1);
    SetMessageBoxPort(&boxes_);
    StartImagingKit(kit_, {});
    ASSERT_EQ(vd::scanner::RegisterScannerDrivers(), PIX_OK);
    GetPxnScanner().SetEnumerator([] { return std::vector<PxnEntry>{{kSimName, kSimDriver}}; });
    GetPxnScanner().ClearRequest();
    EmptyTempFileList();
    Profile("TIFFCOMP_B", 4);
    Profile("ScanContinue", 0);
  }
  void TearDown() override {
    commands_.reset();
    session_.reset();
    run_.reset();
    app_.reset();
    g_PageManager.RemoveAll();
    ScanMaybeUnload();
    GetPxnScanner().ClearRequest();
    StopImagingKit(kit_, {}, false);
    SetMessageBoxPort(nullptr);
    SetAppLogLevel(0);
    SetAppLogTarget({}, nullptr);
  }

  static void Profile(const char* key, int value) { vd::platform::WriteProfileInt("General", key, value); }

  // The feeder's script; the scanner is chosen and loaded.
  void Feed(const std::string& script, const char* driver = kSimDriver) {
    std::string error;
    ASSERT_EQ(vd::scanner::RegisterSimScannerScript(driver, std::string("name \"") + kSimName + "\"\n" + script,
                                                    &error),
              PIX_OK)
        << error;
  }
  // A fresh instance of the driver, with the feeder its script fills.
  void Load(const char* driver = kSimDriver) {
    ScanMaybeUnload();
    ASSERT_EQ(GetPxnScanner().SetReqPxn(driver), 1);
    ASSERT_EQ(ScanMaybeLoad(), 0);
    Set(TAG_PAGESIZE, 2);  // A5 keeps the pages small
    Set(TAG_XRESOLUTION, 300);
    Set(TAG_SAMPLESPERPIXEL, 1);
    Set(TAG_BITSPERSAMPLE, 1);
  }
  static void Set(uint32_t tag, intptr_t value) {
    ASSERT_GE(VorPixTagSetLong(&g_ScannerDriver, tag, 0, value), 0) << tag;
  }
  // A fresh program: application object, scan run, session and commands.
  void Start() {
    app_ = std::make_unique<CVorta3App>();
    run_ = std::make_unique<CScanRun>();
    session_ = std::make_unique<CScanSession>(*app_, *run_);
    commands_ = std::make_unique<CScanCommands>(*app_, *run_, *session_);
    commands_->SetDialogs(&dialogs_);
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (int i = 0; i < g_PageManager.GetCount(); ++i) out.emplace_back(g_PageManager.GetFileName(i));
    return out;
  }
  std::vector<std::filesystem::path> Files(const std::filesystem::path& dir) const {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
      if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string Log() const { return vd::test::ReadFile(folder_ / "Vorta3App.log"); }

  std::filesystem::path folder_;
  vd::platform::FixedClock clock_{vd::platform::LocalTime{2026, 12, 17, 10, 0, 0, 0}};
  RecordingBoxes boxes_;
  ScriptedDialogs dialogs_;
  KitAppObjects kit_;
  std::unique_ptr<CVorta3App> app_;
  std::unique_ptr<CScanRun> run_;
  std::unique_ptr<CScanSession> session_;
  std::unique_ptr<CScanCommands> commands_;
};

// Scan-command tests with a PDF engine of the type Engine as the program's
// one, registered as the page access the services call.
template <class Engine>
class ScanWithPdfEngineTest : public ScanCommandTest {
 protected:
  void SetUp() override {
    ScanCommandTest::SetUp();
    g_PdfAccess.SetEngine(std::make_unique<Engine>());
    g_PdfAccess.Register();
  }
  void TearDown() override {
    pagefiles::SetPdfPageAccess(nullptr);
    pagefiles::SetPdfPageImageReader(nullptr);
    g_PdfAccess.SetEngine(nullptr);
    ScanCommandTest::TearDown();
  }
};

}  // namespace vorta3::scancommands::testing
