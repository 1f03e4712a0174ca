// Stream filters: the decode chain every reader of stream data goes through,
// and the buffer-level decoders and encoders other parts call directly.
#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "folvex/cos/filters/pdf_stream.h"

namespace folvex {

// ---- the decode chain --------------------------------------------------------

// Decoded stream data: either the stream's own bytes (no filters) or a block
// owned here. Not NUL-terminated.
class PdfDecoded {
 public:
  const uint8_t* data() const { return borrowed_ ? borrowed_ : owned_.data(); }
  size_t size() const { return borrowed_ ? borrowedSize_ : owned_.size(); }
  bool empty() const { return size() == 0; }
  bool IsStreamData() const { return borrowed_ != nullptr; }
  std::span<const uint8_t> bytes() const { return {data(), size()}; }

  void Borrow(const uint8_t* data, size_t size) {
    owned_.clear();
    borrowed_ = data;
    borrowedSize_ = size;
  }
  void Own(std::vector<uint8_t> bytes) {
    borrowed_ = nullptr;
    borrowedSize_ = 0;
    owned_ = std::move(bytes);
  }
  void Clear() {
    borrowed_ = nullptr;
    borrowedSize_ = 0;
    owned_.clear();
    owned_.shrink_to_fit();
  }

 private:
  const uint8_t* borrowed_ = nullptr;
  size_t borrowedSize_ = 0;
  std::vector<uint8_t> owned_;
};

// The one process-wide lock every stream and image decoding holds.
std::mutex& PdfDecodeLock();

// Decodes a stream's data through its filter chain (FlateDecode with its
// predictor, ASCII85Decode; other filters yield no data). out is cleared
// first. 0; -2010 LZW in the chain; -2011 unknown filter; -2012 damaged data
// (what was decoded before the damage is in out); -2013 chain too long;
// -108 no memory or output over the decoding cap.
int PdfFilterDecode(const PdfStream* stream, PdfDecoded* out);
// Drops what PdfFilterDecode gave (the stream's own data is never freed).
void PdfFilterRelease(const PdfStream* stream, PdfDecoded* decoded);

// The code of a filter-code text holding exactly one code; 0 otherwise.
int PdfFilterCodeValue(const char* codes);
// Splits a filter-code text into codes; false for "-1" or a malformed text.
bool PdfFilterParseCodes(std::string_view codes, std::vector<int32_t>* out);

// ---- editing a stream's data ----------------------------------------------

// Replaces the stream's data by its decoded bytes (filters kept, predictors
// dropped) so that it can be edited. The decoder's status; on failure the data
// is untouched.
int PdfStreamDecodeInPlace(PdfStream* stream);
// Encodes the data again with the stream's filters, last first. 0; 1 when
// memory runs out; -2011 for a filter the engine does not write.
int PdfStreamEncodeInPlace(PdfStream* stream);
int PdfStreamFlateEncode(PdfStream* stream);
int PdfStreamAscii85Encode(PdfStream* stream);

// ---- Flate -------------------------------------------------------------------

// Inflates a zlib stream with the engine's retry policy (a block of 4x the
// input, doubled while it comes back full, up to the decoding cap). With
// refuseAtCap, output reaching the cap gives -108; otherwise the capped
// output is kept. 0, -108, or -2012 with what came before the damage.
int PdfInflate(std::span<const uint8_t> input, bool refuseAtCap, std::vector<uint8_t>* out);
// As above with a cap of the caller's (at most the decoding cap).
int PdfInflate(std::span<const uint8_t> input, bool refuseAtCap, std::vector<uint8_t>* out, uint64_t cap);

// ---- ASCII85 -----------------------------------------------------------------

// Standard ASCII85 with "z" for zero groups, ending in "~>".
void PdfFilterAscii85Encode(std::string* out, std::span<const uint8_t> input);
// Decodes until "~>" or the end; white space is skipped. 0, or -2012 on a bad
// character, a "z" inside a group or "~" not ending the data (the bytes
// decoded before stay in out).
int PdfFilterAscii85Decode(std::vector<uint8_t>* out, std::span<const uint8_t> input);
// As above but stops once capacity bytes are written.
int PdfFilterAscii85DecodeImage(std::vector<uint8_t>* out, size_t capacity, std::span<const uint8_t> input);
// 1 when decoded (output no longer than the input), 0 on damage or a null out.
int PdfFilterAscii85DecodeText(std::vector<uint8_t>* out, std::span<const uint8_t> input);

// ---- ASCIIHex and RunLength --------------------------------------------------

// Hex pairs, first digit high; white space skipped; ">" ends the data; an odd
// final digit is the high half. 1 when decoded, 0 for empty input or null out.
int PdfFilterAsciiHexDecode(std::vector<uint8_t>* out, std::span<const uint8_t> input);
// RunLength: stops at 128, at the end of the input, or at maxOutput bytes.
void PdfFilterRunLengthDecode(std::vector<uint8_t>* out, std::span<const uint8_t> input, size_t maxOutput);

// ---- predictors --------------------------------------------------------------

// Undoes the predictor of parms in data: TIFF predictor 2 in place, PNG
// predictors (10 to 15) with their row tags removed. rowCount 0 takes every
// whole row the data holds. Parameters that make no sense leave the data as
// it is. Returns true when data was changed.
bool PdfFilterPredictor(std::vector<uint8_t>* data, const PdfFlateParms* parms, uint32_t rowCount);
uint8_t PdfPredictorPaeth(uint8_t left, uint8_t up, uint8_t upperLeft);

// ---- bitmaps -----------------------------------------------------------------

// Bottom-up to top-down (and back) for a device-independent bitmap whose rows
// are padded to 4 bytes. 1 when done; 0 for bad dimensions or too few bits.
int PdfBitmapFlipRows(std::span<uint8_t> bits, int32_t width, int32_t height, int32_t bitCount);
// Mirrors each row left to right, for 1, 4, 8 and 24 bits a pixel (1); 0 otherwise.
int PdfBitmapMirror(std::span<uint8_t> bits, int32_t width, int32_t height, int32_t bitCount);

}  // namespace folvex
