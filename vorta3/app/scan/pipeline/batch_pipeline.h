// The standard batch pipeline: the loaded scanner drives every sheet through
// the kit into an image file (the file writer at the end of the scanner's
// chain), hands each page to the page step, writes the data logs and checks
// the output folder, until the feeder is empty, a separation sheet ends the
// batch, the user stops or something fails. A page the writer could not
// write whole ends the batch: it is neither named nor listed, and every page
// before it stays whole in its file, the page list and the logs.
#pragma once

namespace vorta3 {

class CScanRun;
class CScanSession;

// A batch pipeline: compression as GetCompression gives it, rotation code,
// split mode; result as ScanBatch.
using PipelineProc = int (*)(CScanSession& session, int compression, int rotation, int split);
// The pipeline that scans the run's settings (page copies, automatic colour
// or neither); null when none here can (two output streams).
PipelineProc ChooseBatchPipeline(const CScanRun& run, int compression, int rotation, int split);

// 0 after a normal end; 1 or -1 from the paper check when the feeder ran
// empty or the user declined to reload; -1 after an error; a negative kit
// status when the feeder state could not be read. Callers judge the batch by
// the last scan error and the stop request, not by this result.
int ScanBatch(CScanSession& session);

}  // namespace vorta3
