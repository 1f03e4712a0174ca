// The settings records a job carries: plain values copied between the job
// file, the settings dialogs, the scan commands and the client API.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vorta3/services/pages/schema_setting.h"

namespace vorta3 {

// Job function codes.
inline constexpr int kJobScanToFolder = 440;
inline constexpr int kJobScanToMail = 441;
inline constexpr int kJobScanToPrinter = 442;

struct JpegSetting {
  int Quality = 0;
  int QType = 0;
  int Option = 0;
  bool operator==(const JpegSetting&) const = default;
};

struct PdfSetting {
  int CompType = 0;
  int OCRLang = 0;
  int OCRInfo = 0;
  int JpegTrans = 0;
  bool operator==(const PdfSetting&) const = default;
};

struct TiffSetting {
  int Binary = 0;
  int Gray = 0;
  int Color = 0;
  bool operator==(const TiffSetting&) const = default;
};

struct EnableType {
  int Enable = 0;
  int Type = 0;
  bool operator==(const EnableType&) const = default;
};

struct BarcodeSepSet {
  int CreateDir = 0;
  int SeparateAlways = 0;
  bool operator==(const BarcodeSepSet&) const = default;
};

struct MultiStreamSetting {
  std::int32_t Enable = 0;
  std::array<std::uint16_t, 4> Mode{};
  std::array<std::uint16_t, 4> Dpi{};
  std::array<std::uint8_t, 4> Drop{};
  std::array<std::uint8_t, 2> FType{};
  std::int32_t Multi1 = 0, Multi2 = 0;
  std::int32_t PagesPerFile1 = 0, PagesPerFile2 = 0;
  SchemaSetting Schema1, Schema2;
  std::array<std::int32_t, 4> Use{};
  std::array<std::int32_t, 4> Drop_RGB{};
  std::array<std::int32_t, 4> Drop_RANGE{};
  bool operator==(const MultiStreamSetting&) const = default;
};

struct ScanFileSetting {
  std::string FileName;
  int FileFormatIndex = 0;
  int BatchIndex = 0;
  JpegSetting Jpeg;
  PdfSetting Pdf;
  TiffSetting Tiff;
  EnableType Kaiten;    // rotation
  EnableType Bunkatsu;  // split
  SchemaSetting Schema;
  int MultiPage = 0;
  int PagesPerFile = 0;
  std::string ScannerSettingFile;
  MultiStreamSetting MultiStream;
  int BatchSeparateItemValue = 0;
  BarcodeSepSet BarcodeSep;
  bool operator==(const ScanFileSetting&) const = default;
};

struct ScanMailSetting {
  std::string FileName;
  int FileFormatIndex = 0;
  JpegSetting Jpeg;
  PdfSetting Pdf;
  TiffSetting Tiff;
  bool operator==(const ScanMailSetting&) const = default;
};

// A printer's settings block (the DEVMODE or DEVNAMES bytes), shared and
// never changed once made: records and the job file hold the same block, and
// its size is always the size of the bytes it holds.
using PrinterBlob = std::shared_ptr<const std::vector<std::uint8_t>>;

struct PrintSetting {
  PrinterBlob hDevMode;
  PrinterBlob hDevNames;
  std::string ScannerSettingFile;
  bool operator==(const PrintSetting&) const = default;
};

struct ScanContinueSetting {
  int BatchIndex = 0;
  int SeparateItemValue = 0;
  int CreateDir = 0;
  int SeparateAlways = 0;
  bool operator==(const ScanContinueSetting&) const = default;
};

struct ScanCommonSetting {
  ScanContinueSetting Continue;
  ScanMailSetting Mail;
  PrintSetting Print;
  EnableType Kaiten;
  EnableType Bunkatsu;
  SchemaSetting Schema;
  int MultiPage = 0;
  int PagesPerFile = 0;
  std::string ScannerSettingFile;
  bool operator==(const ScanCommonSetting&) const = default;
};

// Folder-capacity warnings of a client profile.
struct KeikokuSettings {
  std::array<int, 5> Enable{};
  std::array<std::string, 5> Path;
  std::array<int, 5> Size{};
  bool operator==(const KeikokuSettings&) const = default;
};

// Data-log switches and files of a client profile.
struct BarcodeOcrSetting {
  int BarcodeEnable = 0;
  int OcrEnable = 0;
  std::string BarcodeFileName;
  std::string OcrFileName;
  bool operator==(const BarcodeOcrSetting&) const = default;
};

// OCR area of a client profile (units of 1/1200 inch).
struct OCRSettings {
  int Enable = 0, Unit = 0, Language = 0, BeginX = 0, BeginY = 0, EndX = 0, EndY = 0;
  bool operator==(const OCRSettings&) const = default;
};

}  // namespace vorta3
