// The multi-stream batch pipeline: a scanner that delivers up to two images
// of each side of a sheet (primary and secondary stream) has every image
// written through the page source into the files of its stream -- each
// stream with its own file type, multi-page mode, pages per file, counter
// and names ("Pri"/"Sec" after the file title).
#pragma once

#include "vorta3/settings/jobfile/job_records.h"

namespace vorta3 {

class CScanSession;

// The multi-stream settings of section "MultiStream" of the profile, each
// field with its default; fields the section does not hold stay as given.
void ReadMultiStreamSettings(MultiStreamSetting& settings);

// The streams of the coming batch: a client's, a running job's (with -1
// when the job file cannot give them), else the profile's. A stream whose
// file type holds one page per file has no multi-page mode.
int ReadBatchStreams(CScanSession& session, MultiStreamSetting& settings);

// Rotation code and split mode as for the page-source pipeline. Result as
// ScanBatch; -1 with -8999 recorded when the scanner does not take the
// settings.
int ScanMultiStreamWithFromPixm(CScanSession& session, int rotation, int split);

}  // namespace vorta3
