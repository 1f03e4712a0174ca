// The script of a SimScanner: what lies in its feeder, sheet by sheet, and
// what the scanner finds on each sheet (separation sheets, barcodes, imprinter
// texts, page kind, blank sides, faults). Scripts are plain text, one
// statement per line, "#" starts a comment:
//
//   name "DIRURO SimScanner S-100"      scanner name (TAG_SCANNERID, vendor text)
//   feeder-bits 3                       low bits of TAG_FEEDER (capabilities)
//   sheets 4                            four plain sheets
//   sheet kind=colour barcode=6:"INV-0042"@120,300 imprint="0001"
//   sheet separation=stop               a separation sheet (zone ends with the separation status)
//   sheet separation=mark               a separation sheet reported by tag 1448 only
//   sheet blank                         both sides blank
//   sheet back.blank back.barcode=3:X1  options of the back side
//   sheet jam                           the sheet jams half-way through its front side
//   sheet fault=cover                   cover open before the sheet (also jam, io)
//   empty-query paper-out               an empty feeder fails the page query with this
//                                       status (also feeder-empty, end-of-batch,
//                                       no-more-pages, no-paper) instead of reporting
//                                       no paper
//
// `sheets N <options>` repeats one sheet description N times.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imagingkit/pixkit.h"

namespace vd::scanner {

enum class SimPageKind { grey, colour, bw };
enum class SimSeparation { none, stop, mark };
enum class SimFault { none, jam, cover_open, io };

struct SimResult {
  bool is_barcode = true;  // else an imprinter text
  int32_t barcode_type = 0;
  int32_t x = 0, y = 0;
  std::string text;
  bool operator==(const SimResult&) const = default;
};

struct SimSide {
  bool blank = false;
  std::vector<SimResult> barcodes;
  bool operator==(const SimSide&) const = default;
};

struct SimSheet {
  SimPageKind kind = SimPageKind::grey;
  SimSeparation separation = SimSeparation::none;
  SimFault fault = SimFault::none;  // jam: during the front side; others: before it
  SimSide front, back;
  std::string imprint;  // printed by the imprinter on this sheet (when it is on)
  bool operator==(const SimSheet&) const = default;
};

struct SimScript {
  std::string name = "DIRURO SimScanner S-100";
  int32_t feeder_bits = PIX_FEEDER_PATHS;
  // What the page query answers on an empty feeder: PIX_OK reports no
  // paper as its state; other scanners fail the query with a status.
  pix_status empty_query = PIX_OK;
  std::vector<SimSheet> sheets;
};

// Parses a script. On bad input returns false with `error` naming the line
// and the fault; `out` is left unchanged.
bool ParseSimScript(std::string_view text, SimScript& out, std::string& error);

}  // namespace vd::scanner
