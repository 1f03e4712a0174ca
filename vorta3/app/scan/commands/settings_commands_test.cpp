// The settings commands around their dialogs: what they load first, what
// they store and what the scan takes from them afterwards.
#include "vorta3/app/scan/commands/settings_commands.h"

#include <gtest/gtest.h>

#include "platform/text_codec.h"
#include "vorta3/app/scan/commands/scan_command_ids.h"
#include "vorta3/app/scan/commands/scan_test_support.h"

namespace vorta3::scancommands::testing {
namespace {

// Stands in for the dialogs without a display: each call appends one line to `asked`, so a test
// can compare which dialogs were opened, in what order and with what argument. An empty list
// proves that none was reached.
class RecordingSettingsDialogs final : public ISettingsDialogs {
 public:
  std::optional<std::string> SelectScanner(const std::string& requested) override {
    asked.push_back("select " + requested);
    return chosen;
  }
  void ScannerSettings(PIXM_PAGE preview) override {
    // Only the presence of a preview page is recorded; the page itself is neither read nor kept.
    asked.push_back(preview != nullptr ? "driver with preview" : "driver");
  }
  void OutputSettings(int command) override { asked.push_back("output " + std::to_string(command)); }
  void DataLogSettings(bool) override {
    asked.push_back("datalog");
    // Runs while the dialog counts as open, so a test can store settings as a user would before
    // the command carries on. An empty std::function throws when called, hence the check.
    if (onDataLog) onDataLog();
  }
  void FolderCapacitySettings() override { asked.push_back("folders"); }
  void MultiStreamSettings() override { asked.push_back("streams"); }
  bool OcrSettings(const std::string&) override {
    asked.push_back("ocr");
    return false;
  }
  // Empty until a test sets it, which the command sees as Cancel.
  std::optional<std::string> chosen;
  std::function<void()> onDataLog;
  std::vector<std::string> asked;
};

class SettingsCommandsTest : public ScanCommandTest {
 protected:
  void StartSettings() {
    // Must come first: the next line dereferences `app_` and `session_` to build the commands.
    Start();
    settings_ = std::make_unique<CSettingsCommands>(*app_, *session_, dialogs_);
  }
  void TearDown() override {
    // The commands hold references to the app and the session, so they go before the base fixture
    // is torn down.
    settings_.reset();
    ScanCommandTest::TearDown();
  }
  RecordingSettingsDialogs dialogs_;
  std::unique_ptr<CSettingsCommands> settings_;
};

TEST_F(SettingsCommandsTest, EveryCommandWaitsForAnIdleProgram) {
  Feed("sheets 1 kind=bw\n");
  Load();
  StartSettings();
  const int commands[] = {ID_SELECT_SCANNER, ID_SCAN_SETTINGS, ID_TIFF_SETTINGS, ID_PDF_SETTINGS,
                          ID_JPEG_SETTINGS,  ID_DATALOG_SETTINGS, ID_FOLDER_LIMITS};
  // OnCommand is called even though the command reports itself disabled: the handler itself must
  // refuse while the state is 1, not just the menu.
  app_->m_nScanState = 1;
  for (int command : commands) {
    EXPECT_TRUE(settings_->Handles(command)) << command;
    EXPECT_FALSE(settings_->IsCommandEnabled(command)) << command;
    settings_->OnCommand(command);
  }
  EXPECT_TRUE(dialogs_.asked.empty());
  app_->m_nScanState = 0;
  for (int command : {ID_TIFF_SETTINGS, ID_PDF_SETTINGS, ID_JPEG_SETTINGS, ID_FOLDER_LIMITS})
    settings_->OnCommand(command);
  // The three output commands share one dialog call and differ only in the number passed on, so
  // ID_TIFF_SETTINGS arrives as "output 32783". The exact comparison also shows that the refused
  // calls above were not kept for later.
  EXPECT_EQ(dialogs_.asked, (std::vector<std::string>{"output 32783", "output 32784", "output 32785", "folders"}));
}

TEST_F(SettingsCommandsTest, TheChosenScannerIsRequestedStoredAndLoaded) {
  Feed("sheets 1 kind=bw\n");
  StartSettings();
  // A request left over would be offered ahead of the stored name, so it is cleared to make the
  // profile entry the starting choice.
  GetPxnScanner().ClearRequest();
  vd::platform::WriteProfileString("General", "SelectScanner", std::string_view("Stored Scanner"));
  dialogs_.chosen.reset();
  settings_->OnCommand(ID_SELECT_SCANNER);
  ASSERT_EQ(dialogs_.asked.size(), 1u);
  EXPECT_EQ(dialogs_.asked[0], "select Stored Scanner") << "without a request the stored choice starts";
  EXPECT_EQ(vd::platform::GetProfileString("General", "SelectScanner", ""), "Stored Scanner") << "Cancel stores nothing";

  dialogs_.chosen = kSimName;
  settings_->OnCommand(ID_SELECT_SCANNER);
  // The catalogue keeps names as it lists them (upper case).
  EXPECT_TRUE(vd::platform::EqualsIgnoreCase(GetPxnScanner().GetReqScanner(), kSimName));
  EXPECT_EQ(vd::platform::GetProfileString("General", "SelectScanner", ""), GetPxnScanner().GetReqScanner());
  EXPECT_EQ(vd::platform::GetProfileString("General", "SelectPxn", ""), GetPxnScanner().GetReqPxn());
  EXPECT_NE(g_ScannerDriver.entry, nullptr) << "the chosen scanner is loaded";
}

TEST_F(SettingsCommandsTest, TheScanTakesTheLogsTheDialogStored) {
  Feed("sheets 1 kind=bw\n");
  Load();
  StartSettings();
  const std::string path = (folder_ / "data" / "codes.csv").string();
  // The profile is written only inside the dialog call, so the checks below hold only if the
  // session takes the log settings after the dialog returns. `path` is captured by reference and
  // outlives the call.
  dialogs_.onDataLog = [&] {
    vd::platform::WriteProfileInt("General", "BarcodeLogFileEnable", 1);
    vd::platform::WriteProfileString("General", "BarcodeLogFilePath", path);
  };
  settings_->OnCommand(ID_DATALOG_SETTINGS);
  EXPECT_EQ(dialogs_.asked, std::vector<std::string>{"datalog"});
  EXPECT_EQ(session_->m_Barcode.GetFilePath(), path);
  EXPECT_NE(session_->m_Barcode.GetEnable(), 0);
}

}  // namespace
}  // namespace vorta3::scancommands::testing
