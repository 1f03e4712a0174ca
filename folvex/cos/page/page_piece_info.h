// Page piece info (/PieceInfo: data that applications keep with a page, one
// data dictionary per application) with the one private layout the engine
// understands, and separation info (/SeparationInfo).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/cos/page/pass_through.h"
#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/cos/syntax/values.h"

namespace folvex {

struct PdfFile;
struct PdfPageList;
class PdfWriter;

struct PdfPieceInfoStreamRecord {
  PdfObjRef ref;
  int32_t size = 0;  // /Size of the image-resources object
  PdfStream stream;
};

struct PdfPieceInfoTextStream {
  int32_t searchFlag = 0;
  std::unique_ptr<PdfStream> stream;  // when /MvTextStream is a stream
  std::string rawBytes;               // the object's text when it is no stream
  PdfObjRef ref;
};

struct PdfPieceInfoPrivate {
  std::string roundTrip;     // at most 9 bytes
  std::string exportCrispy;  // at most 9 bytes
  std::vector<std::pair<std::string, PdfObjRef>> images;  // /XObject names and their image objects
  std::unique_ptr<PdfPieceInfoStreamRecord> imageResources;
  std::unique_ptr<PdfPieceInfoStreamRecord> standardImage;
  std::unique_ptr<PdfPieceInfoTextStream> textStream;
};

struct PdfPieceInfoData {
  PdfObjRef ref;
  std::optional<std::string> lastModified;  // the date string; absent or empty: none
  std::unique_ptr<PdfPieceInfoPrivate> privateData;
};

struct PdfPieceInfoNode {
  std::string appName;  // with its "/"
  std::unique_ptr<PdfPieceInfoData> data;  // null when the value was neither a dictionary nor a reference
};

struct PdfPieceInfo {
  PdfObjRef ref;  // the /PieceInfo dictionary itself
  std::vector<PdfPieceInfoNode> nodes;
};

// Reads a /PieceInfo value (inline or an object number); owner is the object
// the value was read from (for strings). out is null for an empty dictionary.
void PdfPieceInfoRead(std::unique_ptr<PdfPieceInfo>* out, std::string_view value, const PdfObjRef& owner,
                      PdfFile* file);
std::string PdfPieceInfoFormatPrivate(const PdfPieceInfoPrivate& privateData);
int PdfWritePieceInfo(PdfPieceInfo* info, PdfFile* file, PdfWriter* writer);
int PdfPieceInfoWritePrivateObjects(PdfPieceInfoPrivate* privateData, PdfFile* file, PdfWriter* writer);
void PdfPieceInfoNumber(PdfPieceInfo* info, int32_t* counter);

struct PdfSeparationInfo {
  PdfObjRef ref;
  std::string colorant;  // the /DeviceColorant token, at most 255 bytes
  // The separation's colour space, kept whole until the colour-space readers
  // take it over.
  std::optional<PdfPassThrough> colorSpace;
  std::vector<int32_t> pages;  // page indexes, ascending; -1 for a page not in the list
};

void PdfSeparationInfoRead(std::unique_ptr<PdfSeparationInfo>* out, std::string_view value, const PdfObjRef& owner,
                           PdfFile* file, const PdfPageList* pageList);
int PdfWriteSeparationInfo(PdfSeparationInfo* info, const PdfPageList* pageList, PdfFile* file, PdfWriter* writer);

}  // namespace folvex
