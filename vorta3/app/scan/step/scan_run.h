// The scan run: the members of the application object that every scan
// command, batch pipeline and page step share while a scan runs, and the
// steps those pipelines call between pages (file names, output tags and
// compression, the page step, the job-separation test and the existing-file
// question). No windows here: page windows, the thumbnail strip, printing and
// the file-exists dialog are reached through IScanStepPort.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "imagingkit/pixkit.h"
#include "imagingkit/pixm.h"
#include "vorta3/app/scan/step/debug_measure.h"
#include "vorta3/app/scan/step/folder_capacity.h"
#include "vorta3/app/shell/vorta3_doc.h"
#include "vorta3/services/pages/naming_schema.h"
#include "vorta3/services/pages/separation_naming.h"

namespace vorta3 {

class CPageManager;
class CSafeFileReplace;
class CBarcode;
class CImprint;
class CJobFile;
struct TiffSetting;
class IPdfPageAccess;

// Scan states (0 idle and 5 review are the application object's own).
inline constexpr int kScanBatchToFiles = 1;
inline constexpr int kScanToMail = 2;
inline constexpr int kScanToPrinter = 3;
inline constexpr int kScanAppendPages = 4;
inline constexpr int kScanReplacePages = 6;
inline constexpr int kScanOnePage = 7;

// The job's separation mode that separates by barcode text.
inline constexpr int kSeparationByBarcode = 200;

// Compression codes of the output (the kit's TAG_COMPRESSION values).
inline constexpr int kCompressionNone = 1;
inline constexpr int kCompressionG4 = 4;
inline constexpr int kCompressionJpeg = 6;
inline constexpr int kCompressionJpegVariant = 7;
inline constexpr int kCompressionBmp = 50001;

// Rotation codes handed to the page-source pipelines.
inline constexpr int kRotationNone = 1;

// Program error codes of the page step.
inline constexpr int kErrOverwriteCancelled = -8003;
inline constexpr int kErrOutputNameTooLong = -8007;
inline constexpr int kErrNoFreeOutputName = -8011;
// A scan to mail reached its size limit: the last scan error and the stop
// request it leaves.
inline constexpr int kErrMailSizeReached = -8004;
inline constexpr int kStopMailSizeReached = -2;

// The existing-file question. The dialog asks for a new path itself when
// the user chooses Rename and gives it back split into path, folder and title.
enum class FileExistsAnswer { kYes, kAll, kRename, kCancel };
struct FileExistsQuestion {
  std::string name;
  std::string outputFolder;
  std::string fileTitle;
  std::string extension;
  bool renameEnabled = true;
};
struct FileExistsReply {
  FileExistsAnswer answer = FileExistsAnswer::kCancel;
  std::string newPath;    // Rename only
  std::string newFolder;  // Rename only
  std::string newTitle;   // Rename only
};

// What the page step needs of the windows and devices around it.
class IScanStepPort {
 public:
  virtual ~IScanStepPort() = default;
  virtual int GetPageWindowCount() const = 0;
  virtual void ActivatePageWindow(int window) = 0;
  // The window's document lets go of its page and the window repaints.
  virtual void ReleasePage(int window) = 0;
  virtual void SetDocImageInfo(int window, const std::string& reference, const DocImageInfo& info) = 0;
  // The thumbnail strip: one scanned page, or the first `count` pages of a
  // file that a continued batch found on disk.
  virtual void AddThumbnail(const std::string& reference, PIXM_PAGE page) = 0;
  virtual void AddThumbnailPages(const std::string& file, int count) = 0;
  // Selects the item when the strip's window exists.
  virtual void SelectThumbnail(int index) = 0;
  virtual void SetMainTitle(const std::string& title) = 0;
  virtual void PrintPage(PIXM_PAGE page) = 0;
  virtual FileExistsReply AskFileExists(const FileExistsQuestion& question) = 0;
};

class CScanRun {
 public:
  CScanRun();
  virtual ~CScanRun() = default;
  CScanRun(const CScanRun&) = delete;
  CScanRun& operator=(const CScanRun&) = delete;

  // ---- the members the scan commands set before a batch ---------------------
  int m_nScanState = 0;
  int m_nJobRun = 0;  // 440 / 441 / 442 while a stored job runs, else 0
  int m_nCurrentPage = -1;
  int m_nDocPageCount = 0;
  int m_nStopRequest = 0;
  std::array<int, 3> m_nPageCounter{};         // single stream, primary, secondary
  std::array<int, 3> m_nPageCounterAtStart{};  // copies taken before the pipeline
  int m_nMultiPage = 0;  // 0 one file per page, 1 one file per document, 2 every m_nPagesPerFile pages
  int m_nPagesPerFile = 0;
  int m_nOverwriteAll = 0;
  int m_nMultiStream = 0;
  int m_nJpegQuality = 75;
  int m_nPdfJpeg = 0;
  int m_nLastScanError = 0;
  int m_nSepCreateDir = 0;    // BarcodeSepSet_CreateDir
  int m_nSepAlways = 0;       // BarcodeSepSet_SeparateAlways
  int m_nSepMode = 0;         // BatchSeparateItemValue
  int m_nSepDetection = 0;    // the job-separation detection value (scanner tag 1447)
  int m_nScanMailMaxSize = 10000000;
  int m_nFirstPageFlag = 0;   // review scan: the next page goes to the window
  int m_nInsertBase = 0;
  int m_nReplaceSpan = 0;
  std::string m_csOutputFolder;  // without a trailing "/"
  std::string m_csFileTitle;
  std::string m_csStreamWord;    // "", "Pri" or "Sec"
  std::string m_csExt;           // without the dot
  std::string m_szPdfTarget;
  // The PDF pages go into m_szPdfTarget as it is (a client's edit of an
  // existing file): it is never asked about, deleted or made anew.
  bool m_bEditsPdfTarget = false;
  std::string m_szPdfPages;
  std::uint8_t m_bPdfPending = 0;
  // The page's recognised text, left by the OCR step for the page step.
  std::optional<std::string> m_szOcrText;

  CNamingSchema m_NamingSchema;
  CSeparationNaming m_SeparationNaming;
  CFolderCapacity m_FolderCapacity;
  CDebugMeasure m_DebugMeasure;

  // ---- seams (the program's globals unless a test sets others) -------------
  void SetPort(IScanStepPort* port) { m_pPort = port; }
  void SetPageList(CPageManager* pages);
  void SetSafeReplacements(CSafeFileReplace* first, CSafeFileReplace* second);
  void SetScanner(PixDrvHandle* scanner) { m_pScanner = scanner; }
  void SetDataLogs(CBarcode* barcode, CImprint* imprint);
  // The job file a stored job's TIFF settings come from (m_nJobRun nonzero).
  void SetJobFile(CJobFile* jobFile) { m_pJobFile = jobFile; }
  // While set, a client drives the scans: its TIFF compressions decide over
  // the stored job's and the profile's. It must outlive the run.
  void SetClientTiff(const TiffSetting* tiff) { m_pClientTiff = tiff; }
  CJobFile* JobFile() const { return m_pJobFile; }
  // The PDF layer that counts the pages of an existing PDF output file.
  void SetPdfAccess(IPdfPageAccess* pdf) { m_pPdf = pdf; }
  CPageManager& PageList() { return *m_pPages; }

  // ---- scan file names, output tags and compression ----------------------------
  // Single-stream form. The working name is empty when no temporary name
  // could be made in the output folder (the writer then fails on it instead
  // of writing somewhere else).
  void MakeFileName(std::string& working, std::string& target);
  // Multi-stream form: primary 1 for stream 1 ("Pri"), 0 for stream 2 ("Sec").
  void MakeFileName(std::uint8_t primary, std::string& working, std::string& target);
  // PDF pipelines: newFile 1 for the first page of a new PDF file.
  void MakeFileName(std::string& working, std::string& target, std::uint8_t newFile);

  // Append/insert mode and page number on the output driver. 0, or -1 when
  // the output driver is not loaded. `unused` is not read.
  int SetScanBatchTags(PixDrvHandle* output, int pageCounter, PixDrvHandle* unused = nullptr);

  // The compression of the output for its extension and the scanner's image.
  int GetCompression();
  int GetTiffCompressionForDepth(int samplesPerPixel, int bitsPerSample);

  // Whether every page must pass through the kit's page source (1) or the
  // standard pipelines do (0); reads the separation detection and the
  // loaded scanner besides the arguments.
  int NeedsPageSourcePipeline(int compression, int rotation, int splitMode, std::string extension) const;

  // Keeps the first error of a run; 0 clears it.
  void SetLastScanError(int code);

  // ---- the page step, separation sheets and existing files ---------------------
  // Counts the page written at `working`, names a single-page file, lists
  // and shows the page. 0; -8011, -8007, -8003 or -8001 when the page could
  // not be named; the page list's code when it could not be listed (the
  // page is counted but not listed after any failure).
  int PageScanned(const std::string& working, DocImageInfo page, int* pageCounter, std::uint8_t primary);
  // After each zone run: 0 for an ordinary sheet, else the separation type;
  // sets whether the sheet stays as a page and whether the batch ends.
  int IsJobSep(pix_status status, int* keepSheet, int* endBatch);
  // The scanner's separation value (cleared on the scanner afterwards).
  int GetJobSepFromDriver(int* keepSheet, int* endBatch);
  bool NeedsExistingFileCheck(int pageCounter) const;
  // 1 go on (the buffers may hold a new name), 0 cancelled.
  int ConfirmOverwrite(std::string& name, std::string* working);
  int ConfirmOverwriteForSave(std::string& name);

  // ---- output folder capacity ------------------------------------------------------
  // At the start of a batch: 1 go on, 0 the user declined a folder over its limit.
  int InitFolderSizeCheck() { return m_FolderCapacity.InitFolderSizeCheck(); }
  // After each page kept: the monitored folders holding the output folder
  // are measured again.
  void CheckFolderSize();

 private:
  // The TIFF compressions of black-and-white, grey and colour images: the
  // client's while one is set, the stored job's while one runs, else the
  // profile's.
  struct TiffCompressions {
    int binary, grey, colour;
  };
  TiffCompressions ReadTiffCompressions();
  // Names of stream 0 (single), 1 (primary) or 2 (secondary).
  void MakeStreamFileName(int stream, std::string& working, std::string& target);
  std::string OutputName(int stream, bool withSubFolder) const;
  bool SubFolderNaming() const;
  // Barcode separation into a file that already exists carries on in it;
  // true when the page list already held pages of it.
  bool ContinueExistingFile(const std::string& target, int& pageCounter);
  void MakeWorkingTempName(std::string& working);
  void BeginReplacement(int object, const std::string& target);
  std::string BarcodeText();
  std::string ImprintText();

  IScanStepPort* m_pPort = nullptr;
  CPageManager* m_pPages;
  std::array<CSafeFileReplace*, 2> m_pReplace;
  PixDrvHandle* m_pScanner;
  CBarcode* m_pBarcode = nullptr;
  CImprint* m_pImprint = nullptr;
  CJobFile* m_pJobFile = nullptr;
  const TiffSetting* m_pClientTiff = nullptr;
  IPdfPageAccess* m_pPdf = nullptr;
};

// The rotation code for General\Rotate and General\KAITEN_TYPE.
int MapRotationMode(int rotate, int rotationType);

// What the choice between the standard pipelines and those that pass every
// page through the kit's page source looks at.
struct PipelineChoice {
  int compression = kCompressionNone;
  int rotation = kRotationNone;
  int splitMode = 0;
  std::string extension;
  int separationDetection = 0;
  bool binaryImage = false;         // the scanner delivers 1-bit images
  bool makersScannerLoaded = false;
};
// 1 when every page must pass through the page source, else 0.
int NeedsPageSourcePipeline(const PipelineChoice& choice);

// The output compression for the extension and the image format: what
// CScanRun::GetCompression decides once it has read the scanner. 0 stands for
// an image format no output knows (the caller tells the user, then uses 1).
struct CompressionChoice {
  std::string extension;
  int samplesPerPixel = 1;
  int bitsPerSample = 1;
  bool pdfJpeg = false;
  bool jpegAvailable = false;  // the scanner offers JPEG in its current mode
  int tiffBinary = kCompressionG4;
  int tiffGrey = kCompressionJpeg;
  int tiffColour = kCompressionJpeg;
};
int ChooseCompression(const CompressionChoice& choice);

}  // namespace vorta3
