// Fixtures for the image tests: streams and small PDF files made here, the
// independent tools run on them, and their output read back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "folvex/cos/image/image_records.h"

namespace folvex::testing_support {


std::unique_ptr<PdfStream> MakeStream(const std::vector<uint8_t>& data, const std::string& codes = "");
std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data);
// PNG row tags 0 to 4 in turn, one a row.
std::vector<uint8_t> PngPredict(const std::vector<uint8_t>& rows, size_t rowBytes, size_t bytesPerPixel);
std::vector<uint8_t> Pattern(size_t size, uint32_t seed);
// LZW as PDF and TIFF write it (clear code first, code width switched for
// the decoder's early change, end-of-data last).
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& data);

// A one-page PDF drawing one image XObject (object 5) over the whole page.
struct ImageObject {
  int32_t width = 0, height = 0, bits = 8;
  std::string colorSpace = "/DeviceGray";
  std::string decode;        // "[1 0]" or empty
  std::string filter;        // "/FlateDecode", "[/ASCIIHexDecode /FlateDecode]" or empty
  std::string decodeParms;   // the /DecodeParms value or empty
  std::string extra;         // further dictionary entries
  std::vector<uint8_t> data;
};
void WritePdf(const std::filesystem::path& path, const ImageObject& image);

// The first image of a PDF file read through the engine's file layer: its
// dictionary's entries and its stream. Null when it cannot be read.
std::unique_ptr<PdfImage> LoadFirstImage(const std::filesystem::path& pdf);

// A PBM, PGM or PPM file: channels values a pixel, 0..255 (PBM black is 0).
struct Pnm {
  int32_t width = 0, height = 0, channels = 0;
  std::vector<uint8_t> pixels;
};
bool ReadPnm(const std::filesystem::path& path, Pnm* out);

}  // namespace folvex::testing_support
