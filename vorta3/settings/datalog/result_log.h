// CResultLog: what the barcode log and the imprinter log share. Each holds
// the result block of the current page that the collector handed over, the
// page's text built from it, and whether the scan (need flag) or the scanner
// (driver flag) produces those results at all.
#pragma once

#include <optional>
#include <string>

#include "vorta3/settings/datalog/data_log_file.h"
#include "vorta3/settings/datalog/result_block.h"

namespace vorta3 {

class CResultLog : public CDataLogFile {
 public:
  // Records only while the log is on and something produces results.
  bool IsEnable() const override;
  // Whether the collector must be in the scan's chain for this log.
  bool IsUsed() const;
  // Drops the held block (a new scan starts), then tests the file.
  int CheckFile(const std::string& path = {}) override;
  int WriteLog(const std::string& pageReference) override;

  void SetNeed(int need) { need_ = need; }
  int GetNeed() const { return need_; }
  // Whether the scanner itself reports these results; releases the held block.
  void SetDriverFlag(int flag);
  int GetDriverFlag() const { return driver_; }

  // Takes over a block handed over by the collector (null for a page without
  // results); the text is built anew from it.
  void SetResult(datalog::ResultBlock block);
  // The bytes of the held block; empty when none is held.
  std::span<const uint8_t> LockResult() const;
  // Releases the held block and clears the text.
  void FreeResult();
  // The page's text from the held block; nothing when no block is held, the
  // previous text when the block holds no entries.
  std::optional<std::string> GetText();

 protected:
  // Builds the text of a block's entries, or nothing when it has none.
  virtual std::optional<std::string> BuildText(std::span<const uint8_t> block) const = 0;
  // Whether records written while the correct mark is set carry the marker.
  virtual bool MarksCorrections() const { return true; }

 private:
  datalog::ResultBlock block_;
  std::string text_;
  int need_ = 0;
  int driver_ = 0;
};

// The barcode log. Codes are listed top to bottom, then left to right, each
// with its control characters written by name.
class CBarcode : public CResultLog {
 public:
  // The scanner reads barcodes itself.
  void SetDriverBarcode(int flag) { SetDriverFlag(flag); }

 protected:
  std::optional<std::string> BuildText(std::span<const uint8_t> block) const override;
  // A log kept in the compatible form never carries the marker.
  bool MarksCorrections() const override { return GetCompatible() == 0; }
};

// The imprinter log. Texts are listed as the scanner reported them.
class CImprint : public CResultLog {
 public:
  void SetDriverImprint(int flag) { SetDriverFlag(flag); }

 protected:
  std::optional<std::string> BuildText(std::span<const uint8_t> block) const override;
};

// The OCR log: the scan lends it the page's recognised text before it writes.
class COCR : public CDataLogFile {
 public:
  bool IsEnable() const override;
  int WriteLog(const std::string& pageReference) override;

  void SetText(std::optional<std::string> text) { text_ = std::move(text); }
  void SetSchemaFlag(int flag) { schema_ = flag; }
  void SetOcrFlag(int flag) { ocr_ = flag; }

 private:
  std::optional<std::string> text_;
  int schema_ = 0;
  int ocr_ = 0;
};

}  // namespace vorta3
