// The job file "VortaJob.ini": one section "No_%02d" per stored job (1 to 99;
// 0 means no job), read into the settings records with a default for every
// missing key and written back key by key. Each job also has a kit tag file
// beside the job file holding the scanner driver's own settings.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_file.h"
#include "vorta3/services/pages/schema_setting.h"
#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3 {

// ReadInt's result for a key that is missing or empty.
inline constexpr int kJobKeyMissing = -1001;

class CJobFile : public INamingJobStore {
 public:
  struct DefaultPrinter {
    PrinterBlob devMode;
    PrinterBlob devNames;
  };
  // The system's default printer, or nullopt when there is none.
  using PrinterQuery = std::function<std::optional<DefaultPrinter>()>;

  // The job file in the per-user data folder (its bare name when that folder
  // cannot be had); no default printer known.
  CJobFile();
  // The job file in `dataFolder` (which ends with "/", or is empty).
  CJobFile(std::string dataFolder, PrinterQuery defaultPrinter);
  ~CJobFile() override = default;

  void SetJobNo(int job) override { job_ = job; }
  int GetJobNo() const { return job_; }
  const std::string& GetFilePath() const { return path_; }
  const std::string& GetDataFolder() const { return dataFolder_; }

  // The six operations every reader and writer goes through; the client
  // profile redirects them to a file and section of its own.
  virtual int WriteStruct(std::string_view key, std::span<const std::uint8_t> data);
  virtual int WriteString(std::string_view key, std::string_view text);
  virtual int WriteInt(std::string_view key, int value);
  // 1 when exactly `size` bytes with a good check sum were read, else 0.
  virtual int ReadStruct(std::string_view key, std::vector<std::uint8_t>& out, std::size_t size);
  virtual std::string ReadString(std::string_view key);
  virtual int ReadInt(std::string_view key);

  // Group readers fill the record (defaults for missing keys); group writers
  // write the record's keys in the file's order and return 0, or -1 at the
  // first write that fails.
  int ReadSettingFile(ScanFileSetting& s);
  int WriteSettingFile(const ScanFileSetting& s);
  int ReadSettingCommon(ScanCommonSetting& s);
  int WriteSettingCommon(const ScanCommonSetting& s);
  int ReadSettingMail(ScanMailSetting& s);
  int WriteSettingMail(const ScanMailSetting& s);
  int ReadSettingPrint(PrintSetting& s);
  int WriteSettingPrint(const PrintSetting& s);
  int ReadScanContinue(ScanContinueSetting& s);
  int WriteScanContinue(const ScanContinueSetting& s);
  int ReadMultiStream(MultiStreamSetting& s);
  int WriteMultiStream(const MultiStreamSetting& s);
  int ReadSchema(SchemaSetting& s) override;
  int WriteSchema(const SchemaSetting& s) override;
  int WriteSchema1Start(const SchemaSetting& s) override;
  int WriteSchema2Start(const SchemaSetting& s) override;
  int ReadStreamSchemas(SchemaSetting& stream1, SchemaSetting& stream2) override;
  int ReadBunkatsu(EnableType& s);
  int WriteBunkatsu(const EnableType& s);
  int ReadKaiten(EnableType& s);
  int WriteKaiten(const EnableType& s);
  int ReadBarcodeSepSet(BarcodeSepSet& s);
  int WriteBarcodeSepSet(const BarcodeSepSet& s);
  int ReadJpeg(JpegSetting& s);
  int WriteJpeg(const JpegSetting& s);
  int ReadPdf(PdfSetting& s);
  int WritePdf(const PdfSetting& s);
  int ReadTiff(TiffSetting& s);
  int WriteTiff(const TiffSetting& s);

  // Removes a whole section; 0, or -1 when the file could not be rewritten.
  int DeleteSection(std::string_view name);
  // Removes the current job's section and its tag files; 0, or -1.
  int DeleteJob();
  // Sets m_bNoTitle when no section "No_00" to "No_99" has a "Title".
  void CheckNoTitle();
  std::uint8_t m_bNoTitle = 0;

  // The job's tag files.
  std::string TagFilePath(const char* stem) const;

  // Keeps the file in memory while a group of keys is read or written, so a
  // record costs one read and one rewrite of the file instead of one of each
  // per key (a file of 100 jobs holds thousands of keys). Batches nest; the
  // outermost one writes the changed keys back in one atomic change, on
  // Commit or, failing that, when it ends.
  class Batch {
   public:
    explicit Batch(CJobFile& file);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    // Writes the changes made so far (outermost batch only); 0, or -1 when
    // the file could not be rewritten.
    int Commit();
    // Drops the changes not yet written, so a group of keys that failed
    // half-way never reaches the file (outermost batch only).
    void Abandon();

   private:
    CJobFile& file_;
    bool outermost_;
  };

  // The printer blocks the object holds (shared with the records it filled).
  const PrinterBlob& GetDevMode() const { return devMode_; }
  const PrinterBlob& GetDevNames() const { return devNames_; }

 protected:
  // The section every operation addresses.
  virtual std::string Section() const;
  // Reads an integer key, the default when it is missing.
  int ReadIntOr(std::string_view key, int defaultValue);
  // Writes a run of integer keys, stopping at the first failure.
  int WriteInts(std::initializer_list<std::pair<std::string_view, int>> keys);
  // Writes a value as it stands into the current section.
  int WriteRaw(std::string_view key, const std::string& value);
  int ReadStringLimited(std::string_view key, std::size_t limit, std::string& out);
  // Runs a group reader or writer inside one batch; its own result, or -1
  // when the batch could not be written back.
  template <typename Body>
  int Batched(Body&& body) {
    Batch batch(*this);
    const int result = body();
    const int written = batch.Commit();
    return result != 0 ? result : written;
  }

  std::string path_;
  std::string dataFolder_;

 private:
  int WritePrinterOf(const PrintSetting& s);
  int ReadPrinterBlock(std::string_view sizeKey, std::string_view dataKey, PrinterBlob& own, bool devMode);

  // The value of a key of the current section ("" when missing).
  std::string ValueOf(std::string_view key) const;

  // The file as loaded by the outermost batch, with the batch's writes
  // applied, and those writes in order for the final change.
  struct PendingWrite {
    std::string section, key, value;
  };
  struct BatchState {
    vd::platform::IniDocument doc;
    std::vector<PendingWrite> writes;
  };
  std::unique_ptr<BatchState> batch_;

  int job_ = 0;
  PrinterBlob devMode_;
  PrinterBlob devNames_;
  PrinterQuery defaultPrinter_;
};

}  // namespace vorta3
