// Inline images: the abbreviated dictionary, the colour space and the end of
// the data.
#include "folvex/resources/res_inline_image.h"

#include <algorithm>
#include <array>
#include <string>

#include "folvex/cos/document/document.h"
#include "folvex/cos/file/stream_object.h"
#include "folvex/cos/syntax/lexer.h"
#include "folvex/resources/res_colorspace.h"
#include "folvex/resources/res_limits.h"
#include "folvex/resources/res_values.h"

namespace folvex {

namespace {

// Abbreviated keys with their full names. FullKey returns anything not listed unchanged, so a
// dictionary may mix both spellings.
constexpr std::pair<std::string_view, std::string_view> kKeys[] = {
    {"/W", "/Width"},   {"/H", "/Height"},       {"/BPC", "/BitsPerComponent"}, {"/IM", "/ImageMask"},
    {"/D", "/Decode"},  {"/CS", "/ColorSpace"},  {"/DP", "/DecodeParms"},       {"/F", "/Filter"},
    {"/I", "/Interpolate"},
};
// Filter names only; FullFilters leaves a name that is not listed here as it stands.
constexpr std::pair<std::string_view, std::string_view> kFilters[] = {
    {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"}, {"/LZW", "/LZWDecode"}, {"/RL", "/RunLengthDecode"},
    {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"},     {"/Fl", "/FlateDecode"},
};
// Content operators beside the drawing ones the lexer's table knows.
constexpr std::string_view kMoreOperators[] = {"BMC", "BDC", "EMC", "MP", "DP", "BX", "EX", "ID"};

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; }

std::string_view FullKey(std::string_view key) {
  for (const auto& [abbreviation, full] : kKeys) {
    if (key == abbreviation) return full;
  }
  return key;
}

// A filter value with its abbreviated names written out.
std::string FullFilters(std::string_view value) {
  // Copies everything outside names as it is and replaces whole names: "[/AHx /Fl]" becomes
  // "[/ASCIIHexDecode /FlateDecode]". A name that merely begins with an abbreviation is not
  // touched.
  std::string out;
  size_t i = 0;
  while (i < value.size()) {
    if (value[i] != '/') {
      out += value[i++];
      continue;
    }
    size_t j = i + 1;
    while (j < value.size() && !IsWhite(value[j]) && value[j] != '/' && value[j] != '[' && value[j] != ']') ++j;
    std::string_view name = value.substr(i, j - i);
    for (const auto& [abbreviation, full] : kFilters) {
      if (name == abbreviation) name = full;
    }
    out += name;
    i = j;
  }
  return out;
}

// After "EI" and one white-space byte at `at`: the content goes on with
// operands and a known operator, or ends.
bool ContentFollows(std::string_view text, size_t at) {
  // Tells a real "EI" from the same two letters inside binary data. Operands are skipped until a
  // word comes: " Q" after it is accepted, an unknown word is not. The index must not lie past the
  // end of the text.
  const char* p = text.data() + at;
  const char* end = text.data() + text.size();
  // The token limit keeps each check short, as FindEnd may call this for many candidates; 64
  // operands in a row count as data.
  for (int tokens = 0; tokens < 64; ++tokens) {
    while (p < end && IsWhite(*p)) ++p;
    if (p >= end) return true;
    const char* start = nullptr;
    size_t length = 0;
    PdfLexNextToken(&p, end, &start, &length);
    if (length == 0) return false;
    const char c = start[0];
    const bool operand = c == '/' || c == '(' || c == '<' || c == '[' || c == '-' || c == '+' || c == '.' ||
                         (c >= '0' && c <= '9');
    if (operand) continue;
    const std::string_view word(start, length);
    if (PdfLexOperatorCode(word) != kPdfOpOther) return true;
    for (const std::string_view op : kMoreOperators) {
      if (word == op) return true;
    }
    return false;
  }
  return false;
}

// Where "EI" ends data that starts at `from` (the index of "E"), or npos.
size_t FindEnd(std::string_view text, size_t from, size_t measured) {
  // Unfiltered data has a known length; white space may stand before "EI".
  if (measured != std::string_view::npos && measured <= text.size() - from) {
    // The measured length is only believed if "EI" really stands there, after at most eight
    // white-space bytes; otherwise the search below decides.
    size_t at = from + measured;
    while (at < text.size() && IsWhite(text[at]) && at - (from + measured) < 8) ++at;
    if (text.compare(at, 2, "EI") == 0 && (at + 2 == text.size() || IsWhite(text[at + 2]))) return at;
  }
  const size_t limit = std::min(text.size(), from + limits::kMaxInlineImageBytes);
  // A candidate needs white space or the start of the data before it, white space or the end of
  // the text after it, and believable content beyond. The limit bounds the scan when there is no
  // end.
  for (size_t at = from; at + 2 <= limit; ++at) {
    if (text[at] != 'E' || text[at + 1] != 'I') continue;
    if (at > from && !IsWhite(text[at - 1])) continue;
    if (at + 2 < text.size() && !IsWhite(text[at + 2])) continue;
    if (at + 2 >= text.size() || ContentFollows(text, at + 3)) return at;
  }
  return std::string_view::npos;
}

// Components per sample; 0 means not known, and the caller then does not compute a data length.
int32_t Components(const PdfColorSpace* space) {
  if (space == nullptr) return 0;
  switch (space->family) {
    case kPdfCsDeviceGray: case kPdfCsCalGray: case kPdfCsIndexed: case kPdfCsSeparation: return 1;
    case kPdfCsDeviceRGB: case kPdfCsCalRGB: case kPdfCsLab: return 3;
    case kPdfCsDeviceCMYK: return 4;
    case kPdfCsICCBased: return space->icc.n;
    case kPdfCsDeviceN:
      // The names are kept as one text, so the slashes are counted: "/Cyan /Spot" gives 2.
      return space->deviceN ? static_cast<int32_t>(std::count(space->deviceN->names.begin(), space->deviceN->names.end(), '/'))
                            : 0;
    default: return 0;
  }
}

// The colour space of an inline image: a device name, an Indexed array over
// a device base, or a name of the resources' colour-space table.
std::shared_ptr<PdfColorSpace> InlineSpace(std::string_view value, const PdfResources* resources) {
  const int32_t family = PdfResColorSpaceFamily(value);
  if (value.empty()) return nullptr;
  if (value[0] == '[' && family == kPdfCsIndexed) {
    const std::vector<PdfDictValue> items = PdfResArrayItems(value);
    // The four items are the family, the base, the highest index and the table.
    if (items.size() < 4) return nullptr;
    auto space = std::make_shared<PdfColorSpace>();
    space->family = kPdfCsIndexed;
    space->indexed = std::make_unique<PdfIndexed>();
    // The base gets the resources too, so it may be a name from their table. An Indexed base is
    // refused just below.
    space->indexed->base = InlineSpace(items[1].text, resources);
    if (!space->indexed->base || space->indexed->base->family == kPdfCsIndexed) return nullptr;
    if (!PdfResReadInt(items[2].text, &space->indexed->hival) || space->indexed->hival < 0 ||
        space->indexed->hival > limits::kMaxIndexedHival) {
      return nullptr;
    }
    // The table decoded as the string it is (escapes, hex digits); the
    // colour code reads it only where it has data.
    const std::string bytes = PdfStringBytes(items[3].text);
    space->indexed->lookup = std::make_unique<PdfStream>();
    space->indexed->lookup->length = static_cast<int32_t>(bytes.size());
    // One byte more than the data, so the array is never of size zero; length does not count it.
    space->indexed->lookup->data = std::make_unique<uint8_t[]>(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), space->indexed->lookup->data.get());
    return space;
  }
  // The range test relies on the device families having neighbouring values. An array is kept out
  // even if its family is a device one.
  if (family >= kPdfCsDeviceGray && family <= kPdfCsDeviceCMYK && value[0] == '/') {
    auto space = std::make_shared<PdfColorSpace>();
    space->family = family;
    return space;
  }
  if (value[0] != '/' || resources == nullptr) return nullptr;
  const auto& table = resources->tables[kPdfResColorSpace];
  if (!table) return nullptr;
  for (const PdfResourceEntry& row : *table) {
    if (row.name != value) continue;
    // The space is shared with the record, not built anew.
    if (const auto* record = dynamic_cast<const PdfResColorSpaceRecord*>(row.record())) return record->space;
    if (row.shared != nullptr) return nullptr;
    // The value is read again without the resources, so a name in it can only be a device space.
    // That stops names leading to each other from recursing without end.
    if (row.inlineValue && row.inlineValue->value != value) return InlineSpace(row.inlineValue->value, nullptr);
    return nullptr;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<PdfColorSpace> PdfResInlineColorSpace(std::string_view value, const PdfResources* resources) {
  return InlineSpace(value, resources);
}

// The text starts at the first key, after "BI". The result is the index where the content goes on,
// or 0 for failure. Some failures come after entries were stored, so callers go by the result and
// not by the image.
size_t PdfImageReadInline(std::string_view text, const PdfResources* resources, PdfFile* file, PdfImage* image) {
  if (image == nullptr) return 0;
  *image = PdfImage{};
  const char* p = text.data();
  const char* end = text.data() + text.size();
  std::string filter, parms;
  bool ok = true;
  for (size_t keys = 0;; ++keys) {
    if (keys >= limits::kMaxInlineImageKeys) return 0;
    const char* key = nullptr;
    size_t keyLength = 0;
    PdfLexNextToken(&p, end, &key, &keyLength);
    const std::string_view k(key, keyLength);
    // "ID" is the only regular way out of the loop; running out of tokens or meeting something
    // other than a name gives up.
    if (k == "ID") break;
    if (keyLength == 0 || key[0] != '/') return 0;
    const char* v = nullptr;
    size_t n = 0;
    PdfLexNextToken(&p, end, &v, &n);
    if (n == 0) return 0;
    const std::string_view value(v, n);
    const std::string_view full = FullKey(k);
    // A bad number does not refuse the image. It clears ok, which only keeps the data length from
    // being computed.
    if (full == "/Width") ok = PdfResReadInt(value, &image->width) && ok;
    else if (full == "/Height") ok = PdfResReadInt(value, &image->height) && ok;
    else if (full == "/BitsPerComponent") ok = PdfResReadInt(value, &image->bitsPerComponent) && ok;
    else if (full == "/ImageMask") image->imageMask = value == "true" ? 'y' : 'n';
    else if (full == "/Interpolate") image->interpolate = value == "true" ? 'y' : 'n';
    else if (full == "/Decode") ok = PdfResReadReals(value, &image->decode) && image->decode.size() <= limits::kMaxDecodeValues && ok;
    else if (full == "/ColorSpace") image->colorSpace = InlineSpace(value, resources);
    else if (full == "/Filter") filter = FullFilters(value);
    else if (full == "/DecodeParms") parms.assign(value);
  }
  // One white-space byte separates "ID" from the data.
  const size_t from = static_cast<size_t>(p - text.data()) + 1;
  // Text that stops right at "ID" has no byte left for the separator.
  if (from > text.size()) return 0;
  if (image->imageMask == 'y' && image->bitsPerComponent == 0) image->bitsPerComponent = 1;
  // A mask has one component, whatever colour space is given with it.
  const int32_t colours = image->imageMask == 'y' ? 1 : Components(image->colorSpace.get());
  size_t measured = std::string_view::npos;
  if (ok && filter.empty() && colours > 0 && image->width > 0 && image->height > 0 && image->bitsPerComponent > 0 &&
      image->bitsPerComponent <= 16) {
    // Rows are padded to whole bytes: 10 samples of 1 bit take 2 bytes, so 4 rows measure 8.
    const uint64_t rowBits = static_cast<uint64_t>(image->width) * static_cast<uint64_t>(colours) *
                             static_cast<uint64_t>(image->bitsPerComponent);
    const uint64_t bytes = (rowBits + 7) / 8 * static_cast<uint64_t>(image->height);
    // A larger size stays unmeasured, and the end is searched for within the limit.
    if (bytes <= limits::kMaxInlineImageBytes) measured = static_cast<size_t>(bytes);
  }
  const size_t at = FindEnd(text, from, measured);
  if (at == std::string_view::npos) {
    *image = PdfImage{};
    return 0;
  }
  size_t dataEnd = at;
  // With a measured length, trailing bytes that look like white space are kept as samples. Without
  // one they cannot be told from the separator and are cut.
  if (measured != std::string_view::npos && from + measured <= at) {
    dataEnd = from + measured;
  } else {
    while (dataEnd > from && IsWhite(text[dataEnd - 1])) --dataEnd;  // the white space before "EI"
  }
  auto stream = std::make_unique<PdfStream>();
  if (!filter.empty()) {
    PdfStreamDictInfo info;
    std::string dict = "<< /Filter " + filter;
    if (!parms.empty()) dict += " /DecodeParms " + parms;
    // The filter entries are put into a small dictionary of their own, so the ordinary stream
    // parser sets the codes and parameters; the data itself stays encoded.
    PdfStreamParseDict(dict + " >>", file, &info);
    stream->filterCodes = std::move(info.filterCodes);
    stream->rawFilter = std::move(info.rawFilter);
    stream->parameters = std::move(info.parameters);
  }
  const size_t length = dataEnd - from;
  stream->length = static_cast<int32_t>(length);
  stream->data = std::make_unique<uint8_t[]>(length + 1);
  std::copy(text.begin() + static_cast<std::ptrdiff_t>(from), text.begin() + static_cast<std::ptrdiff_t>(dataEnd),
            stream->data.get());
  image->stream = std::move(stream);
  // Steps over "EI" and the white-space byte after it; the minimum covers "EI" at the very end of
  // the text.
  return std::min(text.size(), at + 3);
}

}  // namespace folvex
