// The batch pipeline through the page source: the scanner only fills a kit
// page; the page (or each half of a split page) is then turned as the
// rotation asks and written from memory through the kit's page source and
// an output pipe of its own -- one file per page, a multi-page file, or
// pages collected into a multi-page PDF file merged as each file completes.
#pragma once

namespace vorta3 {

class CScanSession;

// Compression as GetCompression gives it, rotation code (1 none, 2, 3, 4),
// split mode (0 none, 1 and 2 the two cutting directions). Result as
// ScanBatch.
int ScanBatchWithFromPixm(CScanSession& session, int compression, int rotation, int split);

}  // namespace vorta3
