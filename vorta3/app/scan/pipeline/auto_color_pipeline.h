// The automatic-colour batch pipelines: the scanner tells colour, grey and
// black-and-white pages apart and each page is written with the compression
// of its depth. With JPEG output black-and-white pages become Group 4 TIFF
// files (".tif").
#pragma once

namespace vorta3 {

class CScanSession;

// The file writer at the end of the scanner's chain chooses the compression
// per page; only the compression is read of the three arguments.
int ScanAutoColor(CScanSession& session, int compression, int rotation, int split);
// Through the page source, with one prepared output pipe per depth.
int ScanAutoColorWithFromPixm(CScanSession& session, int compression, int rotation, int split);

}  // namespace vorta3
