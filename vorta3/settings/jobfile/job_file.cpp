// The job file's six key operations and its group readers and writers.
#include "vorta3/settings/jobfile/job_file.h"

#include <cstdio>

#include "platform/ini_file.h"
#include "vorta3/services/pages/app_folders.h"
#include "vorta3/settings/jobfile/jobfile_limits.h"
#include "vorta3/settings/jobfile/leading_number.h"
#include "vorta3/settings/jobfile/profile_struct.h"

namespace vorta3 {


// The application data folder may be unavailable; the empty string then makes path_ the bare file
// name. The empty PrinterQuery means no printer is ever asked for.
CJobFile::CJobFile() : CJobFile(GetApplicationDataPath4Vorta().value_or(std::string()), PrinterQuery()) {}

// path_ is built in the body from dataFolder_ because the parameter has been moved from by then.
// An empty std::function throws when called, so the query is tested first, here and in
// ReadPrinterBlock.
CJobFile::CJobFile(std::string dataFolder, PrinterQuery defaultPrinter)
    : dataFolder_(std::move(dataFolder)), defaultPrinter_(std::move(defaultPrinter)) {
  path_ = dataFolder_ + kJobFileName;
  if (defaultPrinter_) {
    if (auto printer = defaultPrinter_()) {
      devMode_ = printer->devMode;
      devNames_ = printer->devNames;
    }
  }
}

// The number is padded to two digits, so job 5 gives "No_05". JobSection in the migration code and
// CheckNoTitle build the same form, and all three must agree or jobs are no longer found.
std::string CJobFile::Section() const {
  char name[16];
  std::snprintf(name, sizeof name, "No_%02d", job_);
  return name;
}

// The limit counts the raw bytes, not the longer encoded text, and ReadPrinterBlock applies the
// same limit to the stored size. Going to WriteRaw directly keeps the string length limit of
// WriteString off the encoded text.
int CJobFile::WriteStruct(std::string_view key, std::span<const std::uint8_t> data) {
  if (data.size() > vorta3::jobfile::kMaxPrinterBlobBytes) return -1;
  return WriteRaw(key, vorta3::jobfile::EncodeProfileStruct(data));
}

int CJobFile::WriteRaw(std::string_view key, const std::string& value) {
  if (batch_) {
    // The section is fixed when the value is queued, so a SetJobNo later in the same batch does
    // not move earlier writes to another job. A value the document refuses is not queued.
    const std::string section = Section();
    if (!batch_->doc.Set(section, key, value)) return -1;
    batch_->writes.push_back({section, std::string(key), value});
    return 0;
  }
  return vd::platform::WritePrivateProfileString(Section().c_str(), std::string(key).c_str(), value.c_str(), path_) ? 0
                                                                                                            : -1;
}

std::string CJobFile::ValueOf(std::string_view key) const {
  // Inside a batch the value comes from memory, so a group reads back what it has just written
  // although the file does not hold it yet.
  if (batch_) return batch_->doc.Get(Section(), key).value_or(std::string());
  return vd::platform::GetPrivateProfileString(Section(), key, "", path_);
}

// outermost_ must be settled before batch_ is created, since an existing batch_ is the sign of an
// enclosing batch. An inner batch shares the loaded document and the queue and owns neither.
CJobFile::Batch::Batch(CJobFile& file) : file_(file), outermost_(!file.batch_) {
  if (outermost_) {
    file_.batch_ = std::make_unique<BatchState>();
    file_.batch_->doc = vd::platform::IniFile(file_.path_).Load();
  }
}

// The result of this last Commit is lost, so code that must know whether the file was written
// calls Commit itself, as Batched does. After the reset, key operations go straight to the file
// again.
CJobFile::Batch::~Batch() {
  if (!outermost_) return;
  Commit();
  file_.batch_.reset();
}

void CJobFile::Batch::Abandon() {
  if (outermost_) file_.batch_->writes.clear();
}

int CJobFile::Batch::Commit() {
  // A batch that only read has an empty queue and never rewrites the file. An inner batch reports
  // 0 here, so a failure to write the file shows up only in the result of the outermost Commit.
  if (!outermost_ || file_.batch_->writes.empty()) return 0;
  // Applied to the file as it is now, under the file's change lock, so a
  // change another process made meanwhile to other keys is kept.
  const auto& writes = file_.batch_->writes;
  const auto status = vd::platform::IniFile(file_.path_).Modify([&](vd::platform::IniDocument& doc) {
    // Replayed in the order they were made, so when a key was written twice the later value wins.
    for (const auto& w : writes) {
      if (!doc.Set(w.section, w.key, w.value)) return false;
    }
    return true;
  });
  // Cleared after a failure too, so the destructor does not try the same changes a second time.
  // More keys may be written after a Commit and go out with the next one.
  file_.batch_->writes.clear();
  return status == vd::platform::IniStatus::kOk ? 0 : -1;
}

int CJobFile::WriteString(std::string_view key, std::string_view text) {
  // A value the reader could not give back whole is refused here.
  if (text.size() > vorta3::jobfile::kMaxStringValueBytes) return -1;
  return WriteRaw(key, std::string(text));
}

// Numbers pass through the virtual WriteString, as ReadInt passes through ReadString, so a class
// that overrides the string pair redirects integers as well. The struct pair takes another path
// and needs its own override.
int CJobFile::WriteInt(std::string_view key, int value) { return WriteString(key, std::to_string(value)); }

int CJobFile::ReadStruct(std::string_view key, std::vector<std::uint8_t>& out, std::size_t size) {
  const std::string text = ValueOf(key);
  // Decoding checks the text against the size the caller expects. On failure `out` keeps its
  // former contents, and the result is 1 for success, unlike the writers, which return 0.
  auto bytes = vorta3::jobfile::DecodeProfileStruct(text, size);
  if (!bytes) return 0;
  out = std::move(*bytes);
  return 1;
}

int CJobFile::ReadStringLimited(std::string_view key, std::size_t limit, std::string& out) {
  out = ValueOf(key);
  // A missing key also leaves `out` empty but returns 0; only the result tells it from a value
  // over the limit.
  if (out.size() > limit) {
    // Damaged or hand-made: a cut path would name some other file.
    out.clear();
    return -1;
  }
  return 0;
}

std::string CJobFile::ReadString(std::string_view key) {
  std::string value;
  // The result is dropped on purpose: an overlong value reads as empty, which ReadInt in turn
  // treats as missing, so a damaged number falls back to its default.
  ReadStringLimited(key, vorta3::jobfile::kMaxStringValueBytes, value);
  return value;
}

// The job file is a text file that may be edited by hand: only a missing or
// empty value takes the reader's default; any other value is the number it
// starts with ("150dpi" 150, "abc" 0).
int CJobFile::ReadInt(std::string_view key) {
  const std::string value = ReadString(key);
  if (value.empty()) return kJobKeyMissing;
  return vorta3::jobfile::ReadLeadingNumber(value);
}

int CJobFile::ReadIntOr(std::string_view key, int defaultValue) {
  const int value = ReadInt(key);
  // The marker shares the range of real values, so a key whose number comes out as -1001 takes the
  // default too.
  return value == kJobKeyMissing ? defaultValue : value;
}

int CJobFile::WriteInts(std::initializer_list<std::pair<std::string_view, int>> keys) {
  for (const auto& [key, value] : keys) {
    // Keys before the failing one stay written: in the file when no batch is open, otherwise in
    // the queue of the batch.
    if (WriteInt(key, value) != 0) return -1;
  }
  return 0;
}

std::string CJobFile::TagFilePath(const char* stem) const {
  char name[64];
  // No separator is added, so dataFolder_ must already end with one. For job 7 the stem
  // "SetScanFile" gives "SetScanFile07.dat"; the buffer leaves room for short stems only.
  std::snprintf(name, sizeof name, "%s%02d.dat", stem, job_);
  return dataFolder_ + name;
}

// ---- small groups ------------------------------------------------------------

int CJobFile::ReadBunkatsu(EnableType& s) {
  // This and the other small readers return 0 whatever the file holds, and pass stored numbers on
  // without a range check. They open no batch, so called alone they go to the file once per key;
  // the larger groups call them inside theirs.
  s.Enable = ReadIntOr("Bunkatsu_Enable", 0);
  s.Type = ReadIntOr("Bunkatsu_Type", 0);
  return 0;
}
int CJobFile::WriteBunkatsu(const EnableType& s) {
  return WriteInts({{"Bunkatsu_Enable", s.Enable}, {"Bunkatsu_Type", s.Type}});
}
int CJobFile::ReadKaiten(EnableType& s) {
  s.Enable = ReadIntOr("Kaiten_Enable", 0);
  s.Type = ReadIntOr("Kaiten_Type", 0);
  return 0;
}
int CJobFile::WriteKaiten(const EnableType& s) { return WriteInts({{"Kaiten_Enable", s.Enable}, {"Kaiten_Type", s.Type}}); }
int CJobFile::ReadBarcodeSepSet(BarcodeSepSet& s) {
  s.CreateDir = ReadIntOr("BarcodeSepSet_CreateDir", 0);
  s.SeparateAlways = ReadIntOr("BarcodeSepSet_SeparateAlways", 0);
  return 0;
}
int CJobFile::WriteBarcodeSepSet(const BarcodeSepSet& s) {
  return WriteInts({{"BarcodeSepSet_CreateDir", s.CreateDir}, {"BarcodeSepSet_SeparateAlways", s.SeparateAlways}});
}
int CJobFile::ReadJpeg(JpegSetting& s) {
  s.QType = ReadIntOr("Jpeg_QType", 1);
  s.Quality = ReadIntOr("Jpeg_Quality", 75);
  s.Option = ReadIntOr("Jpeg_Option", 75);
  return 0;
}
int CJobFile::WriteJpeg(const JpegSetting& s) {
  return WriteInts({{"Jpeg_QType", s.QType}, {"Jpeg_Quality", s.Quality}, {"Jpeg_Option", s.Option}});
}
int CJobFile::ReadPdf(PdfSetting& s) {
  s.JpegTrans = ReadIntOr("Pdf_JpegTrans", 1);
  s.OCRInfo = ReadIntOr("Pdf_OCRInfo", 0);
  s.CompType = ReadIntOr("Pdf_CompType", 1);
  s.OCRLang = ReadIntOr("Pdf_OCRLang", 1);
  return 0;
}
int CJobFile::WritePdf(const PdfSetting& s) {
  return WriteInts({{"Pdf_JpegTrans", s.JpegTrans},
                    {"Pdf_OCRInfo", s.OCRInfo},
                    {"Pdf_CompType", s.CompType},
                    {"Pdf_OCRLang", s.OCRLang}});
}
int CJobFile::ReadTiff(TiffSetting& s) {
  // The record's field names differ from the keys here (Binary is stored as "Tiff_CompBinary"), so
  // the reader and WriteTiff must be changed together.
  s.Binary = ReadIntOr("Tiff_CompBinary", 4);
  s.Color = ReadIntOr("Tiff_CompColor", 6);
  s.Gray = ReadIntOr("Tiff_CompGray", 6);
  return 0;
}
int CJobFile::WriteTiff(const TiffSetting& s) {
  return WriteInts({{"Tiff_CompBinary", s.Binary}, {"Tiff_CompColor", s.Color}, {"Tiff_CompGray", s.Gray}});
}

// ---- schemas -----------------------------------------------------------------

int CJobFile::ReadSchema(SchemaSetting& s) {
  // These six defaults are repeated for the two stream schemas in ReadMultiStream; a change here
  // has to be made there as well.
  s.Enable = ReadIntOr("Schema_Enable", 1);
  s.dwFlag = ReadIntOr("Schema_dwFlag", 256);
  s.Figure = ReadIntOr("Schema_Figure", 4);
  s.Start = ReadIntOr("Schema_Start", 1);
  s.Step = ReadIntOr("Schema_Step", 1);
  s.Reset = ReadIntOr("Schema_Reset", 1);
  return 0;
}

int CJobFile::WriteSchema(const SchemaSetting& s) {
  return WriteInts({{"Schema_Enable", s.Enable},
                    {"Schema_dwFlag", s.dwFlag},
                    {"Schema_Figure", s.Figure},
                    {"Schema_Start", s.Start},
                    {"Schema_Step", s.Step},
                    {"Schema_Reset", s.Reset}});
}

// Stores just the start number, leaving the other five schema keys alone. The key is spelled out
// here but assembled from a prefix in ReadMultiStream and WriteMultiStream, and the spellings must
// match.
int CJobFile::WriteSchema1Start(const SchemaSetting& s) { return WriteInt("MultiStream_Schema1_Start", s.Start); }
int CJobFile::WriteSchema2Start(const SchemaSetting& s) { return WriteInt("MultiStream_Schema2_Start", s.Start); }

int CJobFile::ReadStreamSchemas(SchemaSetting& stream1, SchemaSetting& stream2) {
  MultiStreamSetting m;
  // Reads the whole group although two schemas are wanted, so that the key names and defaults stay
  // in one place.
  ReadMultiStream(m);
  stream1 = m.Schema1;
  stream2 = m.Schema2;
  return 0;
}

// ---- multi-stream ------------------------------------------------------------

namespace {

std::string Numbered(const char* stem, int n) { return stem + std::to_string(n); }

}  // namespace

int CJobFile::ReadMultiStream(MultiStreamSetting& s) {
  return Batched([&]() -> int {
    // Narrow fields: the missing marker cut to 16 bits also counts as missing,
    // as a stored value with the same low bits does.
    const auto narrow = [&](const std::string& key, int def) {
      const int value = ReadInt(key);
      // kJobKeyMissing is -1001, or 0xFFFFFC17, whose low 16 bits are 0xFC17. A stored 64535 has
      // the same low bits and therefore also yields the default.
      return (static_cast<std::uint32_t>(value) & 0xFFFF) == 0xFC17 ? def : value;
    };
    s.Enable = ReadIntOr("MultiStream_Enable", 0);
    for (int i = 0; i < 4; ++i) {
      const auto at = static_cast<std::size_t>(i);
      // Array index 0 belongs to the key ending in 1. The test for a missing key runs on 16 bits
      // before the cast, and the cast then keeps the low bits only: a Dpi of 65836 becomes 300,
      // and a Drop of 300 becomes 44.
      s.Mode[at] = static_cast<std::uint16_t>(narrow(Numbered("MultiStream_Mode", i + 1), 0x1100));
      s.Dpi[at] = static_cast<std::uint16_t>(narrow(Numbered("MultiStream_Dpi", i + 1), 300));
      s.Drop[at] = static_cast<std::uint8_t>(narrow(Numbered("MultiStream_Drop", i + 1), 0));
      s.Use[at] = ReadIntOr(Numbered("MultiStream_Use", i + 1), 1);
      s.Drop_RGB[at] = ReadIntOr(Numbered("MultiStream_Drop_RGB", i + 1), 255);
      s.Drop_RANGE[at] = ReadIntOr(Numbered("MultiStream_Drop_RANGE", i + 1), 16);
    }
    s.FType[0] = static_cast<std::uint8_t>(narrow("MultiStream_FType1", 0));
    s.FType[1] = static_cast<std::uint8_t>(narrow("MultiStream_FType2", 0));
    s.Multi1 = ReadIntOr("MultiStream_Multi1", 0);
    s.Multi2 = ReadIntOr("MultiStream_Multi2", 0);
    s.PagesPerFile1 = ReadIntOr("MultiStream_PagesPerFile1", 2);
    s.PagesPerFile2 = ReadIntOr("MultiStream_PagesPerFile2", 2);
    for (int n = 1; n <= 2; ++n) {
      SchemaSetting& d = n == 1 ? s.Schema1 : s.Schema2;
      const std::string p = "MultiStream_Schema" + std::to_string(n) + "_";
      d.Enable = ReadIntOr(p + "Enable", 1);
      d.dwFlag = ReadIntOr(p + "dwFlag", 256);
      d.Figure = ReadIntOr(p + "Figure", 4);
      d.Start = ReadIntOr(p + "Start", 1);
      d.Step = ReadIntOr(p + "Step", 1);
      d.Reset = ReadIntOr(p + "Reset", 1);
    }
    return 0;
  });
}

int CJobFile::WriteMultiStream(const MultiStreamSetting& s) {
  return Batched([&]() -> int {
    if (WriteInt("MultiStream_Enable", s.Enable) != 0) return -1;
    // Takes arrays of different element widths and widens each element to int. It returns true for
    // success, the reverse of the int results around it.
    const auto each4 = [&](const char* stem, auto const& values) {
      for (int i = 0; i < 4; ++i) {
        if (WriteInt(Numbered(stem, i + 1), static_cast<int>(values[static_cast<std::size_t>(i)])) != 0) return false;
      }
      return true;
    };
    if (!each4("MultiStream_Mode", s.Mode) || !each4("MultiStream_Dpi", s.Dpi) || !each4("MultiStream_Drop", s.Drop) ||
        !each4("MultiStream_Use", s.Use)) {
      return -1;
    }
    if (WriteInts({{"MultiStream_FType1", s.FType[0]},
                   {"MultiStream_FType2", s.FType[1]},
                   {"MultiStream_Multi1", s.Multi1},
                   {"MultiStream_Multi2", s.Multi2},
                   {"MultiStream_PagesPerFile1", s.PagesPerFile1},
                   {"MultiStream_PagesPerFile2", s.PagesPerFile2}}) != 0) {
      return -1;
    }
    for (int n = 1; n <= 2; ++n) {
      const SchemaSetting& d = n == 1 ? s.Schema1 : s.Schema2;
      const std::string p = "MultiStream_Schema" + std::to_string(n) + "_";
      // The keys are views of temporary strings, which live until the whole call has finished.
      // Moving the list into a variable first would leave the views dangling.
      if (WriteInts({{p + "Enable", d.Enable},
                     {p + "dwFlag", d.dwFlag},
                     {p + "Figure", d.Figure},
                     {p + "Start", d.Start},
                     {p + "Step", d.Step},
                     {p + "Reset", d.Reset}}) != 0) {
        return -1;
      }
    }
    // Written after the schemas, apart from the other per-stream arrays, to keep the key order of
    // the file.
    if (!each4("MultiStream_Drop_RGB", s.Drop_RGB) || !each4("MultiStream_Drop_RANGE", s.Drop_RANGE)) return -1;
    return 0;
  });
}

}  // namespace vorta3
