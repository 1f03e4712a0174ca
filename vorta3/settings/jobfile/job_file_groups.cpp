// The job file's scan-to-folder, mail-and-printer and printer groups, and the
// section-level operations.
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/ini_file.h"
#include "vorta3/services/pages/app_folders.h"
#include "vorta3/settings/jobfile/job_file.h"
#include "vorta3/settings/jobfile/jobfile_limits.h"

namespace vorta3 {

int CJobFile::ReadSettingFile(ScanFileSetting& s) {
  return Batched([&]() -> int {
    // The path is worked out from the current job number, not read from "ScanFile_ScannerSetting",
    // which WriteSettingFile stores. SetJobNo must therefore come before this call; job 7 gets
    // "SetScanFile07.dat".
    s.ScannerSettingFile = TagFilePath("SetScanFile");
    s.FileName = ReadString("ScanFile_FileName");
    s.FileFormatIndex = ReadIntOr("ScanFile_FileFormatIndex", 2);
    s.MultiPage = ReadIntOr("ScanFile_MultiPage", 1);
    s.PagesPerFile = ReadIntOr("ScanFile_PagesPerFile", 2);
    s.BatchIndex = ReadIntOr("ScanFile_BatchIndex", 0);
    // These readers use the same section and unprefixed key names as the common and mail groups,
    // so a job has one set of Jpeg, Pdf, Tiff, Schema, Bunkatsu and Kaiten keys, whichever group
    // wrote them last.
    ReadBunkatsu(s.Bunkatsu);
    ReadJpeg(s.Jpeg);
    ReadKaiten(s.Kaiten);
    ReadMultiStream(s.MultiStream);
    ReadPdf(s.Pdf);
    ReadSchema(s.Schema);
    ReadTiff(s.Tiff);
    s.BatchSeparateItemValue = ReadIntOr("ScanFile_BatchSeparateItemValue", 0);
    ReadBarcodeSepSet(s.BarcodeSep);
    return 0;
  });
}

int CJobFile::WriteSettingFile(const ScanFileSetting& s) {
  return Batched([&]() -> int {
    // The chain stops at the first write that fails, and its order is the order of the keys in the
    // file. The nested batch of WriteMultiStream only adds to this one, so the whole record costs
    // a single rewrite.
    if (WriteString("ScanFile_FileName", s.FileName) != 0 ||
        WriteInts({{"ScanFile_FileFormatIndex", s.FileFormatIndex}, {"ScanFile_BatchIndex", s.BatchIndex}}) != 0 ||
        WriteString("ScanFile_ScannerSetting", s.ScannerSettingFile) != 0 ||
        WriteInts({{"ScanFile_MultiPage", s.MultiPage}, {"ScanFile_PagesPerFile", s.PagesPerFile}}) != 0 ||
        WriteBunkatsu(s.Bunkatsu) != 0 || WriteJpeg(s.Jpeg) != 0 || WriteKaiten(s.Kaiten) != 0 ||
        WriteMultiStream(s.MultiStream) != 0 || WritePdf(s.Pdf) != 0 || WriteSchema(s.Schema) != 0 ||
        WriteTiff(s.Tiff) != 0 || WriteInt("ScanFile_BatchSeparateItemValue", s.BatchSeparateItemValue) != 0 ||
        WriteBarcodeSepSet(s.BarcodeSep) != 0) {
      return -1;
    }
    return 0;
  });
}

int CJobFile::ReadSettingMail(ScanMailSetting& s) {
  return Batched([&]() -> int {
    s.FileName = ReadString("ScanMail_FileName");
    s.FileFormatIndex = ReadIntOr("ScanMail_FileFormatIndex", 2);
    // The same keys ReadSettingFile uses; only the name and format index have a mail prefix.
    ReadJpeg(s.Jpeg);
    ReadPdf(s.Pdf);
    ReadTiff(s.Tiff);
    return 0;
  });
}

int CJobFile::WriteSettingMail(const ScanMailSetting& s) {
  return Batched([&]() -> int {
    if (WriteString("ScanMail_FileName", s.FileName) != 0 ||
        WriteInt("ScanMail_FileFormatIndex", s.FileFormatIndex) != 0 || WriteJpeg(s.Jpeg) != 0 ||
        WritePdf(s.Pdf) != 0 || WriteTiff(s.Tiff) != 0) {
      return -1;
    }
    return 0;
  });
}

int CJobFile::ReadScanContinue(ScanContinueSetting& s) {
  s.BatchIndex = ReadIntOr("ScanContinue_BatchIndex", 0);
  return 0;
}

int CJobFile::WriteScanContinue(const ScanContinueSetting& s) {
  return WriteInt("ScanContinue_BatchIndex", s.BatchIndex);
}

int CJobFile::ReadSettingCommon(ScanCommonSetting& s) {
  return Batched([&]() -> int {
    // Mail and printer jobs share this tag file. ReadSettingPrint below sets its own path with the
    // stem "SetScanPrint".
    s.ScannerSettingFile = TagFilePath("SetScanCmn");
    s.MultiPage = ReadIntOr("Common_MultiPage", 1);
    s.PagesPerFile = ReadIntOr("Common_PagesPerFile", 2);
    ReadBunkatsu(s.Bunkatsu);
    ReadScanContinue(s.Continue);
    ReadKaiten(s.Kaiten);
    ReadSettingMail(s.Mail);
    // A printer that cannot be read leaves the record without one; the scan
    // then prints on the default printer instead of another job's.
    ReadSettingPrint(s.Print);
    ReadSchema(s.Schema);
    return 0;
  });
}

// A mail job on a computer without a printer has no printer blocks: its
// other keys are still written, and any printer stored before is kept.
int CJobFile::WritePrinterOf(const PrintSetting& s) {
  // Both blocks must be absent to take this way out. With only one of them present,
  // WriteSettingPrint runs and fails on the other, so half a printer is reported as an error.
  if (!s.hDevMode && !s.hDevNames) return WriteString("ScanPrint_ScannerSetting", s.ScannerSettingFile);
  return WriteSettingPrint(s);
}

int CJobFile::WriteSettingCommon(const ScanCommonSetting& s) {
  return Batched([&]() -> int {
    if (WriteInts({{"Common_MultiPage", s.MultiPage}, {"Common_PagesPerFile", s.PagesPerFile}}) != 0 ||
        WriteString("Common_ScannerSetting", s.ScannerSettingFile) != 0 || WriteBunkatsu(s.Bunkatsu) != 0 ||
        WriteScanContinue(s.Continue) != 0 || WriteKaiten(s.Kaiten) != 0 || WriteSettingMail(s.Mail) != 0 ||
        WritePrinterOf(s.Print) != 0 || WriteSchema(s.Schema) != 0) {
      return -1;
    }
    return 0;
  });
}

// ---- printer -----------------------------------------------------------------

int CJobFile::ReadPrinterBlock(std::string_view sizeKey, std::string_view dataKey, PrinterBlob& own, bool devMode) {
  // A missing size means no printer was ever stored, and only then is the default printer used. A
  // size that is present but unusable is an error: "abc" reads as 0 and gives -1. On every failure
  // `own` keeps its former block.
  const int size = ReadInt(sizeKey);
  if (size == kJobKeyMissing) {
    // Asked again at each such read instead of reusing the block from the constructor, so a
    // default printer changed since then is picked up.
    const auto printer = defaultPrinter_ ? defaultPrinter_() : std::nullopt;
    const PrinterBlob block = printer ? (devMode ? printer->devMode : printer->devNames) : nullptr;
    if (!block || block->empty()) return -1;
    own = block;
    return 0;
  }
  if (size <= 0 || static_cast<std::size_t>(size) > vorta3::jobfile::kMaxPrinterBlobBytes) return -1;
  std::vector<std::uint8_t> bytes;
  // The stored data must decode to exactly the size read above, so the size key and the data key
  // are only valid as a pair.
  if (ReadStruct(dataKey, bytes, static_cast<std::size_t>(size)) == 0) return -1;
  // A new block is made rather than the old one refilled, because records read earlier may still
  // share the old one.
  own = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  return 0;
}

int CJobFile::ReadSettingPrint(PrintSetting& s) {
  return Batched([&]() -> int {
    s.ScannerSettingFile = TagFilePath("SetScanPrint");
    // An unreadable block is reported and leaves the record without a printer
    // rather than with the previous job's.
    if (ReadPrinterBlock("DEVMODE_SIZE", "DEVMODE_DATA", devMode_, true) != 0) {
      s.hDevMode = nullptr;
      return -1;
    }
    s.hDevMode = devMode_;
    if (ReadPrinterBlock("DEVNAMES_SIZE", "DEVNAMES_DATA", devNames_, false) != 0) {
      s.hDevNames = nullptr;
      return -1;
    }
    s.hDevNames = devNames_;
    return 0;
  });
}

int CJobFile::WriteSettingPrint(const PrintSetting& s) {
  return Batched([&]() -> int {
    if (WriteString("ScanPrint_ScannerSetting", s.ScannerSettingFile) != 0) return -1;
    // The null test comes first so the block is never dereferenced when absent. Unlike
    // WritePrinterOf, this writer treats a missing block as a failure. Size and data go into one
    // batch so that a reader does not meet a new size with old data.
    if (!s.hDevMode || WriteInt("DEVMODE_SIZE", static_cast<int>(s.hDevMode->size())) != 0 ||
        WriteStruct("DEVMODE_DATA", *s.hDevMode) != 0) {
      return -1;
    }
    if (!s.hDevNames || WriteInt("DEVNAMES_SIZE", static_cast<int>(s.hDevNames->size())) != 0 ||
        WriteStruct("DEVNAMES_DATA", *s.hDevNames) != 0) {
      return -1;
    }
    // The object now holds the blocks just written; blocks are shared and never
    // changed, so nothing another record holds is freed under it.
    devMode_ = s.hDevMode;
    devNames_ = s.hDevNames;
    return 0;
  });
}

// ---- sections ----------------------------------------------------------------

int CJobFile::DeleteSection(std::string_view name) {
  // A string_view need not end in a zero byte, so it is copied before c_str() is passed on.
  const std::string section(name);
  // A null key removes the section with all its keys. This goes straight to the file, past any
  // open batch, whose loaded copy would still show the section and whose queued writes could bring
  // it back. Call it with no batch open.
  return vd::platform::WritePrivateProfileString(section.c_str(), nullptr, nullptr, path_) ? 0 : -1;
}

int CJobFile::DeleteJob() {
  // The section goes first: if it cannot be removed, the job is still listed and its tag files are
  // still there.
  if (DeleteSection(Section()) != 0) return -1;
  for (const char* stem : {"SetScanFile", "SetScanCmn"}) {
    // A file that does not exist counts as removed, since a job need not have both kinds.
    if (::unlink(TagFilePath(stem).c_str()) != 0 && errno != ENOENT) return -1;
  }
  return 0;
}

void CJobFile::CheckNoTitle() {
  // One load serves all the sections. It reads the file itself, so titles still waiting in a batch
  // are not seen.
  const vd::platform::IniDocument doc = vd::platform::IniFile(path_).Load();
  m_bNoTitle = 1;
  for (int job = 0; job < vorta3::jobfile::kJobCount; ++job) {
    char name[16];
    std::snprintf(name, sizeof name, "No_%02d", job);
    // A "Title" key with an empty value still counts as a title; the first one found ends the
    // search.
    if (doc.Get(name, "Title").has_value()) {
      m_bNoTitle = 0;
      return;
    }
  }
}

}  // namespace vorta3
