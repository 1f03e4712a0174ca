/*
 * Builds image test inputs and reads images back for comparison. Sample bytes can be made up, run
 * through the PNG predictors and then packed with Flate or LZW; the result goes either straight
 * into an in-memory stream record or into a one-page PDF on disk. In the other direction, a PDF's
 * first listed image becomes a PdfImage whose stream comes from the opened document, and a binary
 * PNM file becomes 8-bit samples. Filter names and codes are taken as given, so the caller must
 * have encoded the data to match them.
 */
#include "folvex/cos/image/image_test_support.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "folvex/cos/document/document.h"
#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/file/xref.h"
#include "testing/tool_run.h"

namespace fs = std::filesystem;

namespace folvex::testing_support {

std::unique_ptr<PdfStream> MakeStream(const std::vector<uint8_t>& data, const std::string& codes) {
  auto s = std::make_unique<PdfStream>();
  s->length = static_cast<int32_t>(data.size());
  // The extra byte keeps the allocation non-empty for empty data; it is zero and not counted in
  // length.
  s->data = std::make_unique<uint8_t[]>(data.size() + 1);
  if (!data.empty()) std::memcpy(s->data.get(), data.data(), data.size());
  s->filterCodes = codes;
  return s;
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& data) {
  // compressBound gives the worst-case size, and compress then overwrites size with the real
  // length, which the resize below trims to.
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  compress(out.data(), &size, data.data(), static_cast<uLong>(data.size()));
  out.resize(size);
  return out;
}

// Row r gets filter type r % 5, so five rows are enough to use every PNG filter. Each output row
// is rowBytes + 1 long, tag first. Predictions read the unfiltered neighbours, the same values a
// decoder has already rebuilt. rowBytes must not be zero, and a partial last row is dropped.
std::vector<uint8_t> PngPredict(const std::vector<uint8_t>& rows, size_t rowBytes, size_t bpp) {
  std::vector<uint8_t> out;
  const size_t count = rows.size() / rowBytes;
  for (size_t r = 0; r < count; ++r) {
    const uint8_t tag = static_cast<uint8_t>(r % 5);
    out.push_back(tag);
    const uint8_t* row = rows.data() + r * rowBytes;
    const uint8_t* up = r ? row - rowBytes : nullptr;
    for (size_t i = 0; i < rowBytes; ++i) {
      const int left = i >= bpp ? row[i - bpp] : 0;
      const int above = up ? up[i] : 0;
      const int ul = up && i >= bpp ? up[i - bpp] : 0;
      int pred = 0;
      if (tag == 1) pred = left;
      if (tag == 2) pred = above;
      if (tag == 3) pred = (left + above) / 2;
      if (tag == 4) {
        // Paeth: the neighbour nearest to left + above - ul wins, ties going to left, then above.
        // With left 10, above 20 and ul 15, p is 15, the distances are 5, 5 and 0, and ul is
        // chosen.
        const int p = left + above - ul, pa = std::abs(p - left), pb = std::abs(p - above), pc = std::abs(p - ul);
        pred = pa <= pb && pa <= pc ? left : pb <= pc ? above : ul;
      }
      // The difference wraps modulo 256: sample 5 with prediction 10 is stored as 251, and adding
      // 10 back gives 5 again.
      out.push_back(static_cast<uint8_t>(row[i] - pred));
    }
  }
  return out;
}

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
  std::vector<uint8_t> out(size);
  // The same seed always gives the same bytes. The + 1 gives seed 0 a non-zero start; the xorshift
  // steps below would never leave zero.
  uint32_t x = seed * 2654435761u + 1;
  for (auto& b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<uint8_t>(x >> 8);
  }
  return out;
}

// Codes go out high bit first, 9 to 12 bits wide, with 256 as clear and 257 as end. Empty input
// gives just those two codes, 18 bits padded to the bytes 80 40 40 in hex.
std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  uint32_t acc = 0;
  int accBits = 0, width = 9, next = 258;
  auto emit = [&](int code) {
    acc = (acc << width) | static_cast<uint32_t>(code);
    accBits += width;
    while (accBits >= 8) {
      out.push_back(static_cast<uint8_t>(acc >> (accBits - 8)));
      accBits -= 8;
    }
    // Fewer than 8 bits are left over here, so adding a 12-bit code cannot overflow acc.
    acc &= (1u << accBits) - 1;
  };
  std::unordered_map<uint32_t, int> table;
  emit(256);
  int w = -1;
  for (uint8_t c : data) {
    if (w < 0) {
      w = c;
      continue;
    }
    // Prefix code and next byte together identify a string, so the table needs no string copies.
    const uint32_t key = (static_cast<uint32_t>(w) << 8) | c;
    if (auto it = table.find(key); it != table.end()) {
      w = it->second;
      continue;
    }
    emit(w);
    if (next < 4094) {
      table[key] = next++;
      // The width grows once entry 511, 1023 or 2047 is added. A decoder is one entry behind at
      // that point, so it sees the change one code early, as PDF's default EarlyChange of 1
      // expects.
      if (next == (1 << width) && width < 12) ++width;
    } else {
      // The clear code must still go out at the old width; only after it do both sides restart at
      // 9 bits.
      emit(256);
      table.clear();
      next = 258;
      width = 9;
    }
    w = c;
  }
  if (w >= 0) {
    emit(w);
    // Without this step the end code could have the wrong width: if next goes from 511 to 512
    // here, 257 must be written in 10 bits.
    if (++next == (1 << width) && width < 12) ++width;  // the entry the decoder adds for it
  }
  emit(257);
  if (accBits > 0) out.push_back(static_cast<uint8_t>(acc << (8 - accBits)));
  return out;
}

void WritePdf(const fs::path& path, const ImageObject& im) {
  std::string dict = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(im.width) + " /Height " +
                     std::to_string(im.height) + " /BitsPerComponent " + std::to_string(im.bits) + " /ColorSpace " +
                     im.colorSpace + " /Length " + std::to_string(im.data.size());
  if (!im.decode.empty()) dict += " /Decode " + im.decode;
  if (!im.filter.empty()) dict += " /Filter " + im.filter;
  if (!im.decodeParms.empty()) dict += " /DecodeParms " + im.decodeParms;
  dict += im.extra + " >>\nstream\n";
  // An image fills the unit square, so this matrix stretches it over the page at one point per
  // sample.
  const std::string content = "q " + std::to_string(im.width) + " 0 0 " + std::to_string(im.height) +
                              " 0 0 cm /Im0 Do Q";
  // Position fixes the object number: entry i becomes object i + 1, and the references inside the
  // texts rely on that order.
  std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(im.width) + " " + std::to_string(im.height) +
          "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      dict + std::string(im.data.begin(), im.data.end()) + "\nendstream",
  };
  std::string out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char line[32];
    // A cross-reference entry must be exactly 20 bytes, hence the space before the newline.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  // Binary mode stops newline translation, which would shift the offsets recorded above.
  std::ofstream(path, std::ios::binary) << out;
}

namespace {

// The text after "/Key" (the key must end there), or npos.
size_t ValueAt(const std::string& dict, const std::string& key) {
  const std::string name = "/" + key;
  for (size_t at = dict.find(name); at != std::string::npos; at = dict.find(name, at + 1)) {
    // The character after the name is checked so that a search for Decode passes over DecodeParms.
    const size_t end = at + name.size();
    if (end < dict.size() && (dict[end] == ' ' || dict[end] == '[' || dict[end] == '\n' || dict[end] == '/'))
      return end;
  }
  return std::string::npos;
}

int32_t IntEntry(const std::string& dict, const char* key, int32_t fallback) {
  const size_t at = ValueAt(dict, key);
  return at == std::string::npos ? fallback : std::atoi(dict.c_str() + at);
}

}  // namespace

// Returns null when no image is listed, its object field is not a positive number, or the
// document, object or stream cannot be read.
std::unique_ptr<PdfImage> LoadFirstImage(const fs::path& pdf) {
  // The independent lister names the image's object.
  std::istringstream list(vd::test::RunTool({"pdfimages", "-list", pdf.string()}).out);
  std::string line;
  int32_t number = 0;
  for (int i = 0; std::getline(list, line); ++i) {
    // The first two lines are the column titles and a rule.
    if (i < 2) continue;
    std::istringstream fields(line);
    std::string f[11];
    for (auto& x : f) fields >> x;
    number = std::atoi(f[10].c_str());
    break;
  }
  if (number <= 0) return nullptr;
  PdfDocumentOwner doc;
  if (PdfDocOpen(doc.get(), pdf.string(), "", true) != 0) return nullptr;
  std::string dict;
  if (PdfObjLoad(doc->file.get(), number, &dict) != 0) return nullptr;
  PdfObjPop(doc->file.get());
  auto image = std::make_unique<PdfImage>();
  image->ref.number = number;
  image->width = IntEntry(dict, "Width", 0);
  image->height = IntEntry(dict, "Height", 0);
  image->bitsPerComponent = IntEntry(dict, "BitsPerComponent", 1);
  if (dict.find("/ImageMask true") != std::string::npos) image->imageMask = 'y';
  image->colorSpace = std::make_shared<PdfColorSpace>();
  // The first family name found anywhere in the dictionary text wins, in the order RGB, CMYK,
  // Gray; with none of them colorSpace is null.
  if (dict.find("/DeviceRGB") != std::string::npos) image->colorSpace->family = kPdfCsDeviceRGB;
  else if (dict.find("/DeviceCMYK") != std::string::npos) image->colorSpace->family = kPdfCsDeviceCMYK;
  else if (dict.find("/DeviceGray") != std::string::npos) image->colorSpace->family = kPdfCsDeviceGray;
  else image->colorSpace.reset();
  if (const size_t at = ValueAt(dict, "Decode"); at != std::string::npos) {
    const size_t open = dict.find('[', at), close = dict.find(']', at);
    std::istringstream values(dict.substr(open + 1, close - open - 1));
    for (float v = 0; values >> v;) image->decode.push_back(v);
  }
  if (PdfStreamNew(&image->stream, std::to_string(number), doc->file.get(), false) != 0) return nullptr;
  return image;
}

// A bitmap header has no maximum value, so maxval keeps its 1 for P4; other formats must state
// 255.
bool ReadPnm(const fs::path& path, Pnm* out) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxval = 1;
  in >> magic >> out->width >> out->height;
  if (magic != "P4") in >> maxval;
  // Exactly one whitespace byte separates header and samples; skipping more could eat samples that
  // look like whitespace.
  in.get();
  if (!in || out->width <= 0 || out->height <= 0 || maxval != (magic == "P4" ? 1 : 255)) return false;
  const size_t w = static_cast<size_t>(out->width), h = static_cast<size_t>(out->height);
  if (magic == "P4") {
    out->channels = 1;
    // Bitmap rows are padded to whole bytes, so width 10 takes 2 bytes. A set bit is black and
    // becomes 0.
    const size_t row = (w + 7) / 8;
    std::vector<uint8_t> bits(row * h);
    in.read(reinterpret_cast<char*>(bits.data()), static_cast<std::streamsize>(bits.size()));
    for (size_t y = 0; y < h; ++y)
      for (size_t x = 0; x < w; ++x)
        out->pixels.push_back((bits[y * row + x / 8] >> (7 - x % 8)) & 1 ? 0 : 255);
  } else {
    out->channels = magic == "P6" ? 3 : 1;
    out->pixels.resize(w * h * static_cast<size_t>(out->channels));
    in.read(reinterpret_cast<char*>(out->pixels.data()), static_cast<std::streamsize>(out->pixels.size()));
  }
  // A short read sets the stream's fail state, so truncated samples give false.
  return static_cast<bool>(in);
}

}  // namespace folvex::testing_support
