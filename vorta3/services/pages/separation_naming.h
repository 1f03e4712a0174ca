// Names of the documents a separated batch is split into: one folder or one
// file per document and output stream (0 single stream, 1 "Pri", 2 "Sec").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace vorta3 {

class CPageManager;

class CSeparationNaming {
 public:
  CSeparationNaming();
  virtual ~CSeparationNaming() = default;

  // Seams: the clock of the date-time names and the page list whose pages
  // count as already-used names.
  void SetClock(const vd::platform::Clock* clock) { clock_ = clock; }
  void SetPageList(const CPageManager* pages) { pages_ = pages; }

  int Reset();
  void SetMode(int fileMode, int folderMode);
  void SetMultiPage(int stream0, int stream1, int stream2);
  void SetRootFolder(std::string_view path);
  void SetFileNameParts(const char* prefix, const char* ext0, const char* ext1, const char* ext2);
  void SetPageCounters(int* stream0, int* stream1, int* stream2);
  void SetText(std::string_view separationText);
  const std::string& GetFileName(int stream) const { return fileName_[Stream(stream)]; }
  const std::string& GetFolderName(int stream) const { return folderName_[Stream(stream)]; }
  const std::string& GetDateTimeText();
  int Next(int kind, int stream);

  // Flags the owner sets before a batch.
  std::uint8_t m_bEachCall = 0;
  int m_nCreateDir = 0;       // General\BarcodeSepSet_CreateDir
  int m_nSeparateAlways = 0;  // General\BarcodeSepSet_SeparateAlways

  const std::string& GetText() const { return text_; }
  const std::string& GetRootFolder() const { return root_; }
  int GetDocumentCounter(int stream) const { return documents_[Stream(stream)]; }

 private:
  static std::size_t Stream(int stream) { return (stream == 1 || stream == 2) ? static_cast<std::size_t>(stream) : 0; }
  void MakeNames(int stream, int n);
  void MakeFolder(int stream, int n);
  void MakeFileName(int stream, int n);
  void StartDocument(int stream, int n);

  const vd::platform::Clock* clock_;
  const CPageManager* pages_ = nullptr;
  int fileMode_ = 1;
  int folderMode_ = 1;
  std::array<int, 3> multiPage_{};
  std::string root_;
  std::string dateTime_;
  std::string text_;
  std::array<std::string, 3> fileName_;
  std::array<std::string, 3> folderName_;  // each begins with "/"
  std::array<int, 3> documents_{-1, -1, -1};
  std::array<int*, 3> pageCounters_{};
  std::string prefix_;
  std::array<std::string, 3> extension_;
};

int FindLastFolderNumber(std::string_view path, std::string_view text);
int FindLastFileNumber(std::string_view folder, std::string_view name, std::string_view text,
                       std::string_view extension);

}  // namespace vorta3
