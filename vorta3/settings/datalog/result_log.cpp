/*
 * Decides when the barcode, imprinter and OCR logs record, and turns a page's results into the
 * text of its record. For the first two, a block comes in through SetResult, GetText has the
 * subclass's BuildText make the text, and WriteLog builds it if needed and writes the line. Block
 * and text are dropped together, so one page's text does not outlive its block.
 */
#include "vorta3/settings/datalog/result_log.h"

#include <algorithm>

#include "vorta3/services/common/string_helpers.h"

namespace vorta3 {

bool CResultLog::IsEnable() const { return GetEnable() != 0 && (need_ != 0 || driver_ != 0); }

bool CResultLog::IsUsed() const { return driver_ != 0 || need_ != 0 || GetEnable() != 0; }

int CResultLog::CheckFile(const std::string& path) {
  // A log that is off for this scan reports success and keeps the block it holds.
  if (!IsEnable()) return 0;
  FreeResult();
  return ProbeFile(path);
}

void CResultLog::SetDriverFlag(int flag) {
  driver_ = flag;
  FreeResult();
}

void CResultLog::SetResult(datalog::ResultBlock block) {
  FreeResult();
  block_ = std::move(block);
}

std::span<const uint8_t> CResultLog::LockResult() const {
  return datalog::ResultBlockBytes(block_.get());
}

void CResultLog::FreeResult() {
  block_.reset();
  text_.clear();
}

std::optional<std::string> CResultLog::GetText() {
  if (!block_) return std::nullopt;
  // A block without entries leaves text_ as it was. After SetResult that is empty, so the text of
  // an earlier page is not repeated.
  if (auto built = BuildText(LockResult())) text_ = std::move(*built);
  return text_;
}

int CResultLog::WriteLog(const std::string& pageReference) {
  // GetText is called for its effect on text_. With no block held, the line still goes out, with
  // an empty text.
  if (text_.empty()) GetText();
  const bool marked = GetCorrectMark() == 1 && MarksCorrections();
  return WriteLine(RecordName(pageReference, marked), text_);
}

std::optional<std::string> CBarcode::BuildText(std::span<const uint8_t> block) const {
  std::vector<datalog::BarcodeResult> codes = datalog::ReadBarcodeBlock(block);
  if (codes.empty()) return std::nullopt;
  // Top to bottom, then left to right; codes at the same place keep the
  // order in which the scanner reported them.
  std::stable_sort(codes.begin(), codes.end(), [](const auto& a, const auto& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  std::string text;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += ReplaceControlCharToXXX(codes[i].text.c_str());
  }
  return text;
}

std::optional<std::string> CImprint::BuildText(std::span<const uint8_t> block) const {
  const std::vector<std::string> texts = datalog::ReadImprinterBlock(block);
  if (texts.empty()) return std::nullopt;
  std::string text;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) text += "\r\n";
    text += texts[i];
  }
  return text;
}

bool COCR::IsEnable() const { return GetEnable() != 0 && (schema_ != 0 || ocr_ != 0); }

int COCR::WriteLog(const std::string& pageReference) {
  // The text is not cleared here, so SetText must be called for each page or the last text is
  // written again.
  return WriteLine(RecordName(pageReference, GetCorrectMark() == 1), text_.value_or(std::string()));
}

}  // namespace vorta3
