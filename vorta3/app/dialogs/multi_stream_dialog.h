// The multi-stream settings: up to four images of each sheet (a primary
// and a secondary image of each side), each with its own image type,
// resolution and drop-out colour, written into two output files with their
// own file type, multi-page mode and naming schema. The profile form reads
// and writes the "MultiStream" section; the record form works on a job's
// record. The rules between the pages (which outputs and types are open)
// are kept here.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "vorta3/app/dialogs/scan_setting_dialog.h"
#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3 {

// What the pages ask of the loaded scanner.
struct StreamScanner {
  std::function<void(std::vector<uint16_t>&)> imageTypes;
  std::function<void(std::vector<uint16_t>&)> resolutions;
  std::function<void(std::vector<uint16_t>&)> dropOuts;
  std::function<void(std::vector<std::string>&)> dithers;
  std::function<std::string(uint16_t)> imageTypeName;
  // Whether multi-page PDF files can be made (the PDF engine can create).
  std::function<bool()> pdfCanCreate;
  // The driver asks for a custom drop-out colour of the stream `selector`.
  std::function<void(int selector, int& rgb, int& range)> customColour;
};
StreamScanner LoadedStreamScanner();

struct ListEntry {
  std::string name;
  int value;
};

class CStreamImagePage {
 public:
  static constexpr int kTemplate = 140;
  static constexpr int kUse = 1222, kTypeList = 1227, kResolutionList = 1226, kDropList = 1221, kTypeLabel = 1249,
                       kResolutionLabel = 1250, kDropLabel = 1251;
  static constexpr uint16_t kGrey = 0x1800, kColour = 0x3800, kBlackWhite = 0x1100;

  CStreamImagePage(int stream, const StreamScanner& scanner);  // profile form
  CStreamImagePage(int stream, const MultiStreamSetting& record, const StreamScanner& scanner);

  int Stream() const { return stream_; }
  // The driver's stream selector: 1, 2, -1, -2 for streams 1 to 4.
  int Selector() const;
  std::array<int, 3> LabelTexts() const;
  // Streams 1 and 3 are always used and show no check box.
  bool UseShown() const { return stream_ == 2 || stream_ == 4; }
  int UseText() const { return stream_ == 2 ? 400 : 401; }

  void Fill();
  const std::vector<ListEntry>& ImageTypes() const { return types_; }
  const std::vector<ListEntry>& Resolutions() const { return resolutions_; }
  const std::vector<ListEntry>& DropOuts() const { return drops_; }
  int TypeIndex() const;
  int ResolutionIndex() const;
  int DropIndex() const;
  bool DropEnabled() const { return IsInUse() && imageType_ != kColour; }

  bool IsBilevel() const { return imageType_ != kGrey && imageType_ != kColour; }
  bool IsInUse() const { return !UseShown() || use_ != 0; }

  // Each returns whether the page's bilevel or use state changed, which the
  // dialog's rules follow.
  bool OnImageTypeChanged(int index);
  void OnResolutionChanged(int index);
  void OnDropOutChanged(int index);
  bool OnUseChanged(bool on);

  void SaveToRegistry() const;
  void SaveToRecord(MultiStreamSetting& record) const;

  int m_nRgb = 255;
  int m_nRange = 16;

 private:
  int stream_;
  const StreamScanner& scanner_;
  int use_ = 0;
  uint16_t imageType_ = kBlackWhite;
  uint16_t resolution_ = 300;
  uint16_t dropOut_ = 0;
  std::vector<ListEntry> types_, resolutions_, drops_;
};

class CStreamFilePage {
 public:
  static constexpr int kTemplate = 175;
  static constexpr int kTypeLabel = 1252, kGroup = 1253, kCountLabel = 1451, kSchemaButton = 1454, kTypeList = 1223,
                       kMultiList = 1293, kCountEdit = 1450;

  CStreamFilePage(int output, std::string fileTitle);  // profile form
  CStreamFilePage(int output, const MultiStreamSetting& record, std::string fileTitle);

  int Output() const { return output_; }
  std::array<int, 4> Texts() const;  // type label, group, count label, schema button

  // "TIFF", "BMP", "PDF" and "JPG" unless JPEG is excluded; a type past the
  // list becomes TIFF.
  std::vector<std::string> RefillTypes();
  // TIFF always offers three modes, PDF only when multi-page PDF files can
  // be made; other types one.
  MultiPageChoices RefillMultiPage(bool pdfCanCreate);
  // 0, or -1 when an enabled page in mode 2 has a count outside 2..9999.
  int CheckPagesPerFile();
  std::string SchemaExampleName() const;

  void SaveToRegistry() const;
  void SaveToRecord(MultiStreamSetting& record) const;

  int m_nFileType = 0;
  int m_nMultiPage = 0;
  int m_nPagesPerFile = 2;
  std::string m_strPagesPerFile = "2";
  SchemaSetting m_Schema;
  bool m_bEnabled = true;
  bool m_bJpegExcluded = false;

 private:
  int output_;
  std::string fileTitle_;
};

class CMultiStreamDialog {
 public:
  static constexpr int kTemplate = 143;
  static constexpr int kCaptionText = 334, kTextPagesPerFile = 674, kTextNotSupported = 461;
  // The labels of the dialog with their texts.
  static constexpr std::array<std::pair<int, int>, 8> kLabels{{{1239, 406}, {1240, 407}, {1255, 408}, {1256, 408},
                                                               {1257, 409}, {1258, 409}, {1259, 410}, {1260, 410}}};

  explicit CMultiStreamDialog(std::string fileTitle = {}, StreamScanner scanner = LoadedStreamScanner());
  CMultiStreamDialog(const MultiStreamSetting& record, std::string fileTitle,
                     StreamScanner scanner = LoadedStreamScanner());

  bool ProfileForm() const { return profileForm_; }
  CStreamImagePage& Image(int stream) { return images_[static_cast<size_t>(stream - 1)]; }
  CStreamFilePage& File(int output) { return files_[static_cast<size_t>(output - 1)]; }
  const StreamScanner& Scanner() const { return scanner_; }

  // JPEG cannot hold a bilevel image, and output 2 exists only with a
  // secondary image.
  bool PrimaryJpegExcluded() const;
  bool SecondaryJpegExcluded() const;
  bool Output2Enabled() const;
  // The file pages follow the image pages' states.
  void ApplyRules();

  // False after message 674 (nothing written); true wrote the settings.
  bool OnOK();
  // Record form, after OK: every field but Enable.
  void GetMultiStreamSetting(MultiStreamSetting& out) const;

 private:
  StreamScanner scanner_;
  bool profileForm_;
  MultiStreamSetting record_;
  std::array<CStreamImagePage, 4> images_;
  std::array<CStreamFilePage, 2> files_;
};

}  // namespace vorta3
