// The questions a scan asks the user: the output file of a batch, whether to
// go on scanning into the same output, and what to do about an output file
// that exists already. The program shows dialogs; tests answer from a script.
#pragma once

#include <string>

#include "vorta3/app/scan/step/scan_run.h"

namespace vorta3 {

// The batch's output chosen in the save dialog.
struct BatchFileChoice {
  std::string path;     // folder, title and extension of the first file
  int filterIndex = 1;  // 1-based: 1 TIFF, 2 BMP, 3 PDF, 4 JPG
};

// Values the continue question shows and may change between passes.
struct ContinueChoice {
  int splitOn = 0, splitValue = 0, rotationType = 0, rotationOn = 0;
  int separationMode = 0, separationFolders = 0, separateAlways = 0;
  int barcodeSeparation = 0, separationDetection = 0;
  int multiPage = 0, noPerFileSplit = 0;
  std::string extension;
  int jpegQuality = 75;
  int mode = 3;  // 5 with two output streams
};

class IScanDialogs {
 public:
  virtual ~IScanDialogs() = default;
  // False when the user cancels. `choice` comes in with the stored title,
  // folder and type.
  virtual bool AskBatchFile(BatchFileChoice& choice, const std::string& initialFolder) = 0;
  // True (OK) to scan on with the values in `choice`.
  virtual bool AskContinue(ContinueChoice& choice) = 0;
  virtual FileExistsReply AskFileExists(const FileExistsQuestion& question) = 0;
  // Before pages are scanned into the current page's file: where they go
  // (appending only) and whether each is turned or split, stored in
  // General's "AddPage", "Rotate" and "Bunkatsu". False when the user
  // cancels, and where there is nobody to ask: then nothing is scanned.
  virtual bool AskScanIntoFile(bool /*replace*/) { return false; }
};

}  // namespace vorta3
