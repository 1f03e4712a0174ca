/*
 * Maps a PDF read-only and answers questions about it by searching its text instead of building an
 * object tree. Open checks whose file it is, and the constructor walks the revisions once, newest
 * first, and keeps their xref offsets. Each query turns a page number into one of those sections,
 * goes through its entries and sorts the objects into images and pages by the keys they contain.
 * Image and text queries need a readable page first, and stream queries need the matching info
 * query to succeed. Failures are thrown as QefError codes.
 */
#include "pdfread/objsift/qef_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_set>

#include "platform/unique_fd.h"

namespace vd::objsift {

namespace {

// Revisions a walk follows at most: far more than any scan batch, few enough
// that a hostile chain ends quickly.
constexpr int kMaxRevisions = 1'000'000;

[[noreturn]] void Fail(std::int32_t code) { throw QefError{code}; }

// A value x 1000 x 0.1 truncated toward zero, as the records keep them.
std::int32_t Centi(double value) {
  // 595.2 points become 59520. The test is written as a negation so that NaN fails it as well; NaN
  // and values beyond 32 bits give 0.
  double scaled = std::trunc(value * 1000.0 * 0.1);
  if (!(scaled > -2147483648.0 && scaled < 2147483647.0)) return 0;
  return static_cast<std::int32_t>(scaled);
}

std::uint8_t ColourByte(std::string_view token) {
  // The value is held in thousandths despite its name: "0.5" gives 500 and then 500 * 255 / 1000 =
  // 127. Negative values and NaN give 0, and 1 or more gives 255.
  double tenths = std::trunc(LeadingNumber(token) * 10000.0 * 0.1);
  if (!(tenths > 0)) return 0;
  if (tenths >= 1000) return 255;
  return static_cast<std::uint8_t>(static_cast<int>(tenths) * 255 / 1000);
}

// Pairs a PDF filter name, without its slash, with the code stored in the records.
struct FilterName {
  std::string_view name;
  std::int32_t code;
};
// In the order they are tried.
constexpr FilterName kFilters[] = {
    {"DCTDecode", kQefFilterDct}, {"CCITTFaxDecode", kQefFilterCcitt},
    {"LZWDecode", kQefFilterLzw}, {"FlateDecode", kQefFilterFlate},
    {"RunLengthDecode", kQefFilterRunLength},
};

}  // namespace

std::unique_ptr<QefFile> QefFile::Open(const std::string& path) {
  platform::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  // Only regular files with content pass, since a mapping of length zero is refused and a pipe or
  // device has no usable size.
  if (!fd || fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
    Fail(kQefErrFileNotFound);
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  // The mapping stays valid after the descriptor closes at the end of this function.
  void* base = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.Get(), 0);
  if (base == MAP_FAILED) Fail(kQefErrFileNotFound);
  // From here the object owns the mapping, so the refusal below unmaps it through the destructor.
  std::unique_ptr<QefFile> file(new QefFile(base, size));
  // Only the suite's own files: made by its scanning program or its engine.
  const QefText& text = file->text();
  auto creator = text.Find("/Creator", 0);
  auto producer = text.Find("/Producer", 0);
  // The name may stand anywhere after the key, not only in its value, so a keyword line further on
  // also counts.
  bool ours = (creator != kNone && text.Find("Diruro", creator + 1) != kNone) ||
              (producer != kNone && text.Find("Dozor Ezedirivuvor", producer + 1) != kNone);
  if (!ours) Fail(kQefErrFileNotFound);
  return file;
}

// WalkRevisions reads text_, so the class must declare text_ before revisions_: members are
// initialised in the order of declaration.
QefFile::QefFile(void* base, std::size_t size)
    : base_(base), text_(std::string_view(static_cast<const char*>(base), size)), revisions_(WalkRevisions()) {}

// Views into the text and the xref pointer given out in QefPageInfo die with the mapping.
QefFile::~QefFile() { munmap(base_, text_.size()); }

// ---- The revision walk ----------------------------------------------------

std::size_t QefFile::StartxrefValue(std::size_t startxref, std::size_t end) const {
  std::size_t line = text_.NextLine(startxref);
  // The number must start on the line after the keyword and before the end of the revision. An
  // offset equal to the file size is refused too, as no byte stands there.
  if (line >= end) return kNone;
  auto value = LeadingInt(text_.Line(line));
  if (!value || *value < 0 || static_cast<std::size_t>(*value) >= text_.size()) return kNone;
  return static_cast<std::size_t>(*value);
}

// Collects the xref offsets from newest to oldest. The whole flag tells a walk that ran out of
// revisions from one that broke off at a loop, a bad offset or the step limit. The linked count
// covers the leading sections that the /Prev chain joins; revisions found beyond a gap are counted
// but cannot be read as pages.
QefFile::Revisions QefFile::WalkRevisions() const {
  Revisions found;
  const std::size_t size = text_.size();
  // Every section found so far is one of the /Prev chain's until the walk
  // steps past a revision that has no /Prev.
  bool chained = true;
  auto add = [&](std::size_t xref) {
    found.xrefs.push_back(xref);
    if (chained) found.linked = found.xrefs.size();
  };
  auto ends_whole = [&] {
    found.whole = true;
    return found;
  };
  const std::size_t last_eof = text_.FindLast("%%EOF", 0, size);
  // Without an end marker the walk is whole but empty, and CountRevisions refuses that by its zero
  // count.
  if (last_eof == kNone) return ends_whole();
  std::size_t current_end = last_eof;
  std::size_t startxref = text_.FindLast("startxref", 0, current_end);
  if (startxref == kNone) return found;
  std::size_t section = StartxrefValue(startxref, current_end);
  if (section == kNone) return found;

  // A /Prev chain that comes back to a section seen before would loop.
  std::unordered_set<std::size_t> seen;
  for (int step = 0; step < kMaxRevisions; ++step) {
    // The section is recorded before it is read, so a /Prev that names its own section is caught
    // on the next step.
    if (!seen.insert(section).second) return found;
    std::size_t xref = text_.FindWord("xref", section, current_end);
    if (xref == kNone) return found;
    add(xref);
    std::size_t trailer = text_.Find("trailer", xref, current_end);
    if (trailer == kNone) return ends_whole();
    // The trailing space belongs to the key and keeps longer names that begin with /Prev from
    // matching.
    std::size_t prev = text_.Find("/Prev ", trailer, current_end);
    if (prev != kNone) {
      auto value = IntAfterKey(text_.Line(prev), "/Prev ");
      // A /Prev outside the file breaks the chain.
      if (!value || *value < 0 || static_cast<std::size_t>(*value) >= size) return found;
      section = static_cast<std::size_t>(*value);
      // The 5 is the length of "%%EOF", so the last marker itself can still be found. The first
      // marker after the older section then bounds the searches for that revision.
      std::size_t eof = text_.Find("%%EOF", section, last_eof + 5);
      if (eof == kNone) return ends_whole();
      current_end = eof;
      continue;
    }
    // No /Prev: an earlier revision may still stand before this one.
    chained = false;
    // The last end marker before this trailer closes an earlier revision, and the startxref before
    // that marker leads to its section.
    std::size_t eof = text_.FindLast("%%EOF", 0, trailer);
    std::size_t before = eof == kNone ? kNone : text_.FindLast("startxref", 0, eof);
    if (before == kNone) return ends_whole();
    current_end = eof;
    section = StartxrefValue(before, current_end);
    if (section == kNone) return ends_whole();
  }
  // Running into the step limit leaves the walk marked as not whole, so the count is reported as
  // an error.
  return found;
}

int QefFile::CountRevisions(int* counted) const {
  const int counter = static_cast<int>(revisions_.xrefs.size());
  *counted = counter;
  // The number has already been stored for the caller, which can thus report a partial count after
  // the throw.
  if (!revisions_.whole || counter == 0) Fail(kQefErrNotPage);
  return counter;
}

std::size_t QefFile::SectionOf(int page, int page_count) const {
  if (page < 1 || page > page_count) Fail(kQefErrNotPage);
  // Page 1 is the oldest; the walk found the newest first.
  const auto newest_first = static_cast<std::size_t>(page_count - page);
  // With three pages, page 3 is index 0 and page 1 is index 2. The page count comes from the
  // caller and may stem from another file, so the index is bounded by what this walk linked.
  if (newest_first >= revisions_.linked) Fail(kQefErrNotPage);
  return revisions_.xrefs[newest_first];
}

// ---- Sections and objects ---------------------------------------------------

void QefFile::ScanSection(std::size_t xref, const EntryVisitor& visit) const {
  // Reads the subsections one after another and hands each usable entry to the visitor, until the
  // visitor stops or a line is no header. The word "trailer" is a single token and so ends the
  // scan.
  std::size_t line = text_.NextLine(xref);
  while (line < text_.size()) {
    auto header = Tokens(text_.Line(line));
    auto first = header.size() >= 2 ? LeadingInt(header[0]) : std::nullopt;
    auto count = header.size() >= 2 ? LeadingInt(header[1]) : std::nullopt;
    if (!first || !count) return;
    line = text_.NextLine(line);
    // The count is only the file's claim, so the end of the text bounds the loop as well.
    for (int index = 0; index < *count && line < text_.size(); ++index) {
      auto entry = Tokens(text_.Line(line));
      // An entry reads as three values: offset, generation, keyword.
      constexpr std::int64_t kUnread = -(std::int64_t{1} << 40);
      const std::int64_t offset = entry.size() >= 3 ? LeadingInt(entry[0]).value_or(kUnread) : kUnread;
      const bool generation = entry.size() >= 3 && LeadingInt(entry[1]).has_value();
      line = text_.NextLine(line);
      // An unreadable entry ends the subsection, whereas an offset of zero or one past the end
      // only skips the entry. Skipped entries still advance the index, so object numbers stay
      // right.
      if (offset == kUnread || !generation) break;  // the subsection ends here
      if (offset <= 0 || static_cast<std::uint64_t>(offset) >= text_.size()) continue;
      // The object number is the subsection's first number plus the index: in a subsection headed
      // "3 2" the second entry is object 4.
      Next next = visit(*first + index, index, static_cast<std::size_t>(offset));
      if (next == Next::kStop) return;
      // The lines left over are then tried as headers. An entry with generation 0 reads as a
      // header of zero entries, so the scan passes it and reaches the next real header.
      if (next == Next::kLeaveSubsection) break;
    }
  }
}

bool QefFile::ObjectRange(std::size_t offset, Range* range) const {
  // The object runs to whichever end word comes first, so a stream's dictionary and data both lie
  // in the range. The minimum works because kNone compares higher than any position.
  std::size_t endobj = text_.Find("endobj", offset);
  std::size_t endstream = text_.Find("endstream", offset);
  std::size_t end = std::min(endobj, endstream);
  if (end == kNone) return false;
  *range = {offset, end};
  return true;
}

QefFile::Kind QefFile::Classify(const Range& range, std::int32_t* filter) const {
  // Matching whole words keeps /Page from being found in /Pages.
  auto has = [&](std::string_view key) { return text_.FindWord(key, range.begin, range.end) != kNone; };
  // The keys may come in any order and anywhere in the range. A /MediaBox rules out an image, so a
  // page object that mentions one is not counted as such.
  if (has("/Type") && has("/XObject") && has("/Subtype") && has("/Image") && !has("/MediaBox")) {
    *filter = kQefFilterNone;
    for (const auto& f : kFilters) {
      // The first name in table order wins if several occur.
      if (has(f.name)) {
        *filter = f.code;
        break;
      }
    }
    return Kind::kImage;
  }
  if (has("/Type") && has("/Page") && has("/XObject") && has("/MediaBox")) return Kind::kPage;
  return Kind::kOther;
}

// Counts the images of the section and reads the page size in one pass. The image and text queries
// also call it as a check and drop its result.
QefPageInfo QefFile::PageInfo(int page, int page_count) const {
  QefPageInfo info{};
  std::size_t xref = SectionOf(page, page_count);
  info.xref = text_.At(xref);
  ScanSection(xref, [&](std::int32_t, int, std::size_t offset) {
    Range range;
    std::int32_t filter = 0;
    if (!ObjectRange(offset, &range)) return Next::kEntry;
    Kind kind = Classify(range, &filter);
    if (kind == Kind::kImage) ++info.image_count;
    if (kind != Kind::kPage) return Next::kEntry;
    // The range may have ended at "endstream", so the box is searched up to the object's real end.
    std::size_t endobj = text_.Find("endobj", offset);
    if (endobj == kNone) Fail(kQefErrNotPage);
    std::size_t box = text_.FindWord("/MediaBox", offset, endobj);
    if (box == kNone) return Next::kEntry;
    std::string_view rest = text_.Line(box).substr(std::strlen("/MediaBox"));
    auto bracket = rest.find_first_not_of(" \t");
    if (bracket == std::string_view::npos || rest[bracket] != '[') Fail(kQefErrNotPage);
    rest = rest.substr(bracket + 1);
    // The four numbers must stand on the line of the key. For "[0 0 595.2 841.9]" the width is the
    // third minus the first, 595.2, and the height is the fourth minus the second.
    auto values = Tokens(rest.substr(0, rest.find(']')));
    if (values.size() < 4) Fail(kQefErrNotPage);
    // The subtraction is done in doubles, so corners near the 32-bit limits do not overflow; Centi
    // then gives 0 for a size that does not fit.
    double width = LeadingNumber(values[2]) - LeadingNumber(values[0]);
    double height = LeadingNumber(values[3]) - LeadingNumber(values[1]);
    info.width_points = width;
    info.height_points = height;
    info.width_centipoints = Centi(width);
    info.height_centipoints = Centi(height);
    return Next::kEntry;
  });
  // A page without images counts as not found, even if its size was read.
  if (info.image_count == 0) Fail(kQefErrNotFound);
  return info;
}

QefImageInfo QefFile::ImageInfo(int page, int image, int page_count) const {
  try {
    PageInfo(page, page_count);
  } catch (const QefError&) {
    Fail(kQefErrNotFound);
  }
  if (image < 1) Fail(kQefErrNotFound);
  QefImageInfo info{};
  // The record is filled step by step, and only this flag says that it is complete. Leaving early
  // keeps it false, and the half-filled record is dropped.
  bool placed = false;
  int seen = 0;
  ScanSection(SectionOf(page, page_count), [&](std::int32_t, int index, std::size_t offset) {
    Range range;
    std::int32_t filter = 0;
    if (!ObjectRange(offset, &range) || Classify(range, &filter) != Kind::kImage) return Next::kEntry;
    // Images are numbered from 1 in entry order. ImageStream counts in the same way, and the two
    // must stay alike or a stream would go with another image's info.
    if (++seen != image) return Next::kEntry;
    info.filter = filter;
    // Each key present must read, or the image stays unfound.
    auto read_int = [&](std::string_view key, std::int32_t* out) {
      std::size_t at = text_.FindWord(key, range.begin, range.end);
      // A missing key is no error and leaves the field at zero.
      if (at == kNone) return true;
      auto value = IntAfterKey(text_.Line(at), key);
      if (!value) return false;
      *out = *value;
      return true;
    };
    std::int32_t bits = 0;
    if (!read_int("/Width", &info.width) || !read_int("/Height", &info.height) ||
        !read_int("/BitsPerComponent", &bits)) {
      return Next::kLeaveSubsection;
    }
    if (text_.FindWord("/BitsPerComponent", range.begin, range.end) != kNone) {
      // Eight bits per component give 24 with /DeviceRGB and 8 without it; other depths count as
      // 1. Without the key the field stays 0.
      info.bits_per_pixel =
          bits == 8 ? (text_.FindWord("/DeviceRGB", range.begin, range.end) != kNone ? 24 : 8) : 1;
    }
    if (std::size_t at = text_.FindWord("/Filter", range.begin, range.end); at != kNone) {
      auto rest = text_.Line(at).substr(std::strlen("/Filter"));
      auto start = rest.find_first_not_of(" \t");
      // Only a direct name is read. An array such as "[ /CCITTFaxDecode ]" fails here.
      if (start == std::string_view::npos || rest[start] != '/') return Next::kLeaveSubsection;
      auto name = Tokens(rest.substr(start + 1));
      info.filter = kQefFilterNone;
      for (const auto& f : kFilters) {
        // The name is cut at the next delimiter, so "FlateDecode/Width" still matches. The value
        // on this line replaces the guess that Classify made from the whole range.
        if (!name.empty() && name[0].substr(0, name[0].find_first_of("/>[]")) == f.name) info.filter = f.code;
      }
    }
    std::string name;
    if (std::size_t at = text_.FindWord("/Name", range.begin, range.end); at != kNone) {
      auto tokens = Tokens(text_.Line(at).substr(std::strlen("/Name")));
      if (tokens.empty()) return Next::kLeaveSubsection;
      name = std::string(tokens[0].substr(0, tokens[0].find_first_of(">[]", 1)));
    } else {
      name = "/Obj" + std::to_string(index);
    }
    // The name must be shorter than the field, so that the zeroed record keeps a closing zero byte
    // after the copy.
    if (name.empty() || name.size() >= sizeof info.name) return Next::kLeaveSubsection;
    std::memcpy(info.name, name.data(), name.size());

    // Placement: the lines "r g b rg", "a b c d e f cm", "<name> Do".
    std::size_t use = text_.FindWord(name + " Do", offset);
    if (use == kNone) return Next::kLeaveSubsection;
    // The drawing line is searched for from the image object onward, and the placement is taken
    // from the line just above it.
    std::size_t cm_line = text_.PrevLineStart(use);
    if (cm_line == kNone) return Next::kLeaveSubsection;
    auto cm = Tokens(text_.Line(cm_line));
    if (cm.size() < 6) return Next::kLeaveSubsection;
    // Only the scale and the offset are kept; the second and third numbers of the matrix are not
    // used.
    info.a = LeadingNumber(cm[0]);
    info.d = LeadingNumber(cm[3]);
    info.e = LeadingNumber(cm[4]);
    info.f = LeadingNumber(cm[5]);
    info.display_width = Centi(info.a);
    info.display_height = Centi(info.d);
    info.left = Centi(info.e);
    info.bottom = Centi(info.f);
    const std::uint32_t tx = static_cast<std::uint32_t>(info.display_width) / 72;
    const std::uint32_t ty = static_cast<std::uint32_t>(info.display_height) / 72;
    // For 595.2 points the divisor is 59520 / 72 = 826, and 2480 pixels give 248000 / 826 = 300
    // per inch. Anything from 0 to 71 centipoints makes the divisor zero, so it must be refused
    // before the divisions.
    if (tx == 0 || ty == 0) Fail(kQefErrTooSmall);
    info.x_resolution = static_cast<std::int32_t>(static_cast<std::uint32_t>(info.width) * 100u / tx);
    info.y_resolution = static_cast<std::int32_t>(static_cast<std::uint32_t>(info.height) * 100u / ty);
    // Set before the colour is looked for, so an image without a colour line still succeeds.
    placed = true;
    std::size_t rg_line = text_.PrevLineStart(cm_line);
    auto rg = rg_line == kNone ? std::vector<std::string_view>{} : Tokens(text_.Line(rg_line));
    if (rg.size() < 3) return Next::kStop;  // placed, colour stays black
    info.red = ColourByte(rg[0]);
    info.green = ColourByte(rg[1]);
    info.blue = ColourByte(rg[2]);
    return Next::kStop;
  });
  if (!placed) Fail(kQefErrNotFound);
  return info;
}

// Gives the stream's length, written directly or as a reference to another object. A length that
// cannot be read gives no value, while a reference that leads nowhere throws the caller's code.
std::optional<std::size_t> QefFile::StreamLength(std::size_t object,
                                                 std::int32_t missing_length_code) const {
  std::size_t at = text_.FindWord("/Length", object);
  if (at == kNone) return std::nullopt;
  auto tokens = Tokens(text_.Line(at).substr(std::strlen("/Length")));
  if (tokens.empty()) return std::nullopt;
  // Only the first letter of the third token is compared, so "7 0 R" is a reference even if other
  // text follows the R directly.
  if (tokens.size() >= 3 && tokens[2].substr(0, 1) == "R") {
    // An indirect length: "n 0 obj" standing as words, then the number.
    auto number = LeadingInt(tokens[0]);
    if (!number || *number <= 0) Fail(missing_length_code);
    // The search runs from the stream's object onward, so the length object has to come later in
    // the file.
    std::size_t header = text_.FindWord(std::to_string(*number) + " 0 obj", object);
    if (header == kNone) Fail(missing_length_code);
    auto value = LeadingInt(text_.Line(text_.NextLine(header)));
    if (!value || *value < 0) return std::nullopt;
    return static_cast<std::size_t>(*value);
  }
  auto value = LeadingInt(tokens[0]);
  if (!value || *value < 0) return std::nullopt;
  return static_cast<std::size_t>(*value);
}

// Gives the start and length of the data and leaves the filter to the caller.
std::optional<StreamPlace> QefFile::LocateStream(std::size_t object,
                                                 std::int32_t missing_length_code) const {
  auto length = StreamLength(object, missing_length_code);
  if (!length) return std::nullopt;
  // As a whole word, "stream" is not found inside "endstream".
  std::size_t keyword = text_.FindWord("stream", object);
  if (keyword == kNone) return std::nullopt;
  // The data begins on the line after the keyword. The check below compares the length with the
  // bytes left after the start, since adding the two could overflow.
  std::size_t start = text_.NextLine(keyword);
  // The data must lie wholly inside the file, whatever /Length says.
  if (start > text_.size() || *length > text_.size() - start) Fail(kQefErrNotFound);
  return StreamPlace{start, *length};
}

StreamPlace QefFile::ImageStream(int page, int image, int page_count) const {
  std::int32_t filter = kQefFilterNone;
  try {
    // An image that cannot be described gives no stream, and whatever code that raised becomes not
    // found.
    filter = ImageInfo(page, image, page_count).filter;
  } catch (const QefError&) {
    Fail(kQefErrNotFound);
  }
  std::optional<StreamPlace> place;
  int seen = 0;
  ScanSection(SectionOf(page, page_count), [&](std::int32_t, int, std::size_t offset) {
    Range range;
    std::int32_t filter = 0;
    if (!ObjectRange(offset, &range) || Classify(range, &filter) != Kind::kImage) return Next::kEntry;
    if (++seen != image) return Next::kEntry;
    place = LocateStream(offset, kQefErrNotFound);
    return Next::kStop;
  });
  if (!place) Fail(kQefErrNotFound);
  // This is the filter that ImageInfo settled on; the one inside the scan is only scratch space
  // for Classify.
  place->filter = filter;
  return *place;
}

QefTextInfo QefFile::TextInfo(int page, int page_count) const {
  try {
    PageInfo(page, page_count);
  } catch (const QefError&) {
    Fail(kQefErrNotFound);
  }
  QefTextInfo info{};
  bool found = false;
  ScanSection(SectionOf(page, page_count), [&](std::int32_t, int, std::size_t offset) {
    Range range;
    if (!ObjectRange(offset, &range)) return Next::kEntry;
    std::size_t box = text_.FindWord("/MediaBox", range.begin, range.end);
    // The number of the text object is read from a /Subtype that follows the /MediaBox in the same
    // object.
    std::size_t subtype = box == kNone ? kNone : text_.FindWord("/Subtype", box, range.end);
    if (subtype == kNone) return Next::kEntry;
    if (auto value = IntAfterKey(text_.Line(subtype), "/Subtype")) {
      info.text_object = *value;
      found = true;
    }
    // The first object with both keys decides; if its value does not read, the rest of the
    // subsection is not searched.
    return Next::kLeaveSubsection;
  });
  if (!found) Fail(kQefErrNoText);
  return info;
}

StreamPlace QefFile::TextStream(int page, int page_count) const {
  QefTextInfo info;
  try {
    info = TextInfo(page, page_count);
  } catch (const QefError&) {
    Fail(kQefErrNotFound);
  }
  std::optional<StreamPlace> place;
  ScanSection(SectionOf(page, page_count), [&](std::int32_t number, int, std::size_t offset) {
    // The number is the one computed from the subsection header, not one read from the object
    // itself.
    if (number != info.text_object) return Next::kEntry;
    place = LocateStream(offset, kQefErrNoText);
    // If no stream can be located for the entry, the scan goes on, as a later subsection may list
    // the same number again.
    return place ? Next::kLeaveSubsection : Next::kEntry;
  });
  if (!place || place->length == 0) Fail(kQefErrNoMemory);  // nothing to hand over
  return *place;
}

void QefFile::CountryCodePage(int* country, int* code_page) const {
  *country = 0;
  *code_page = 0;
  // Each search starts where the one before it ended, so the four words must come in this order.
  // If one is missing, the call succeeds with both values zero.
  std::size_t creator = text_.Find("/Creator", 0);
  std::size_t maker = creator == kNone ? kNone : text_.Find("Diruro", creator);
  std::size_t created = maker == kNone ? kNone : text_.Find("/CreationDate", maker);
  std::size_t producer = created == kNone ? kNone : text_.Find("/Producer", created);
  if (producer == kNone) return;
  // "/Producer ( country , code page )"
  std::string_view rest = text_.Line(producer).substr(std::strlen("/Producer"));
  std::string flat;
  // Brackets and commas become blanks, so "(81, 932)" splits into 81 and 932. The tokens are views
  // into this string, which must outlive them.
  for (char c : rest) flat += (c == '(' || c == ')' || c == ',') ? ' ' : c;
  auto tokens = Tokens(flat);
  auto first = tokens.size() >= 2 ? LeadingInt(tokens[0]) : std::nullopt;
  auto second = tokens.size() >= 2 ? LeadingInt(tokens[1]) : std::nullopt;
  // Once the producer line is reached, a missing bracket or number is an error and no longer a
  // success with zeros.
  if (rest.find('(') == std::string_view::npos || !first || !second) Fail(kQefErrNotFound);
  *country = *first;
  *code_page = *second;
}

}  // namespace vd::objsift
