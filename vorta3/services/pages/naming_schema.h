// Output naming: the file names of scanned pages, built from a base name and
// the components the user switched on, with a page counter that can carry on
// from one scan to the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "vorta3/services/pages/schema_setting.h"

namespace vorta3 {

class CNamingSchema {
 public:
  // Localised text by number (side, image type and drop-out names).
  using TextSource = std::function<std::string(int)>;

  CNamingSchema();
  virtual ~CNamingSchema() = default;

  // Seams set by the owner: the localised texts and the clock for the
  // date-time component. Job 0's schemas live in the application profile.
  void SetTextSource(TextSource texts) { texts_ = std::move(texts); }
  void SetClock(const vd::platform::Clock* clock) { clock_ = clock; }

  void SetJobFile(INamingJobStore* jobFile) { jobFile_ = jobFile; }
  void SetMultiStream(std::uint8_t on) { multiStream_ = on; }
  void Load(int job);
  void SetSchema(const SchemaSetting& s) { schema_[0] = s; }
  void SetSchemaStream1(const SchemaSetting& s) { schema_[1] = s; }
  void SetSchemaStream2(const SchemaSetting& s) { schema_[2] = s; }
  void SetOptions(int single, int stream1, int stream2) { multiPage_ = {single, stream1, stream2}; }
  void SetUniqueNumber(std::uint8_t on) { uniqueNumber_ = on; }
  std::uint8_t GetUniqueNumber() const { return uniqueNumber_; }

  void SetBarcodeText(std::string_view text) { barcode_ = text; }
  void SetOcrText(std::string_view text) { ocr_ = text; }
  void SetImprintText(std::string_view text) { imprint_ = text; }
  void SetSideText(int face);
  void SetResolutionText(int resolution);
  void SetImageTypeText(int imageTypeCode);
  void SetDropOutText(int dropOutCode);
  void SetDateTime();
  void SetCounter(int index, bool stream1);

  std::string GetPrefix(std::string_view base);
  std::string GetPrefixFromParts(std::string_view base, std::string_view streamText);
  bool UsesOcrText(int stream) const;

  void SaveNextStart();
  void ResetCounter();
  void ResetStreamCounter(bool stream1);

  // Numbers the output file when the unique-number flag is set: `out` gets
  // "<folder>/<name>_<number:06>" plus the path's extension. -1 for an empty
  // path, a size of 0, or a path or result that does not fit in `size` bytes
  // (with the terminating zero of the old buffers); 0 when the flag is off
  // (out = path); else the number used. The folder is searched for the
  // highest number once per folder, name and extension; after that the next
  // number is taken while no file of that name exists, so a batch does not
  // search an ever fuller folder for every page.
  int MakeUniqueFileName(std::string_view path, std::string& out, std::size_t size) const;

  // What the tests and the callers read back.
  const SchemaSetting& GetSchema(int which) const { return schema_[static_cast<std::size_t>(which)]; }
  const std::string& GetName() const { return name_; }
  const std::string& GetCounterText() const { return counter_; }
  const std::string& GetDateTimeText() const { return dateTime_; }
  int GetLastCounter(int which) const { return lastCounter_[static_cast<std::size_t>(which)]; }
  int GetJob() const { return job_; }

 private:
  // 0 single stream, 1 stream 1, 2 stream 2.
  int SchemaIndexFor(bool stream1) const;
  std::string Text(int number) const { return texts_ ? texts_(number) : std::string(); }
  void StoreNextStart(int which);

  std::array<SchemaSetting, 3> schema_{};
  INamingJobStore* jobFile_ = nullptr;
  const vd::platform::Clock* clock_ = nullptr;
  TextSource texts_;
  int pageIndex_ = 0;
  int job_ = 0;
  std::uint8_t multiStream_ = 0;
  std::string name_;
  std::string counter_, dateTime_, dropOut_, imageType_, resolution_, side_, imprint_, ocr_, barcode_;
  std::array<int, 3> lastCounter_{};
  std::array<int, 3> multiPage_{-1, -1, -1};
  std::uint8_t uniqueNumber_ = 0;
  std::string baseName_;
  // The last unique name handed out: its pattern and number.
  mutable std::string lastUniquePattern_;
  mutable int lastUniqueNumber_ = -1;
};

namespace pages {

// The local time as the 17-digit date-time text of names.
std::string FormatDateTimeText(const vd::platform::LocalTime& t);
}  // namespace pages

}  // namespace vorta3
