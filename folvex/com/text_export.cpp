#include "folvex/com/text_export.h"

#include <cerrno>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "folvex/com/content_scan.h"
#include "folvex/com/doc_security.h"
#include "folvex/cos/filters/filters.h"
#include "folvex/cos/save/safe_output.h"
#include "folvex/cos/security/sec_permissions.h"
#include "folvex/render/render_gstate.h"
#include "folvex/render/render_math.h"
#include "folvex/render/render_text_decode.h"
#include "folvex/render/render_text_string.h"
#include "folvex/resources/res_cmap.h"
#include "folvex/resources/res_cmap_stream.h"
#include "folvex/resources/res_font.h"
#include "folvex/resources/res_records.h"
#include "folvex/resources/res_tounicode.h"
#include "platform/replacement_file.h"
#include "platform/text_codec.h"

namespace folvex {
namespace {

constexpr char kLineBreak[] = {'\r', 0, '\n', 0};

void PutUnits(std::u16string_view units, std::string* out) {
  for (const char16_t u : units) {
    out->push_back(static_cast<char>(u & 0xFF));
    out->push_back(static_cast<char>(u >> 8));
  }
}

// A converter of res_cmap over the bytes up to their first zero.
std::u16string Convert(int32_t (*converter)(std::span<char16_t>, bool, const char*), std::string bytes) {
  if (const size_t zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
  const int32_t need = converter({}, false, bytes.c_str());
  if (need <= 0) return {};
  std::u16string out(static_cast<size_t>(need) / 2 + 1, u'\0');
  const int32_t n = converter(out, true, bytes.c_str());
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

// What one font shows, kept for the walk: its flag word, ToUnicode ranges
// and the embedded CMap of a Type 0 font that reads.
struct TextFont {
  const PdfFont* font = nullptr;
  uint32_t flag = 0;
  std::span<const PdfToUnicodeRange> toUnicode;  // the font's, as read with it
  std::shared_ptr<const PdfEmbeddedCMap> cmap;
};

uint16_t ThroughToUnicode(const TextFont& f, uint32_t code, bool* found) {
  for (const PdfToUnicodeRange& r : f.toUnicode) {
    if (code >= r.first && code <= r.last) {
      *found = true;
      return static_cast<uint16_t>(r.unicode + (code - r.first));
    }
  }
  *found = false;
  return 0;
}

// ToUnicode takes the code first; without an entry a CIDFontType0
// descendant's CID is one of the collection, any other the character itself.
char16_t CidCodeToUnicode(const TextFont& f, uint32_t code, uint32_t cid) {
  bool found = false;
  const uint16_t u = ThroughToUnicode(f, code, &found);
  if (found) return static_cast<char16_t>(u);
  const PdfCIDFont* d = f.font->descendant.get();
  return static_cast<char16_t>(d != nullptr && d->subtype == kPdfFontCIDType0 ? PdfCMapCidToUnicode(cid) : cid);
}

// The UTF-16 text of a shown string's bytes, by the font's encoding or CMap.
std::u16string CodesToUnicode(const TextFont* shown, std::string bytes) {
  if (shown == nullptr || shown->font == nullptr) return {};
  const TextFont& f = *shown;
  const PdfFont* font = f.font;
  const bool embeddedTrueType = font->subtype == kPdfFontTrueType && font->descriptor && font->descriptor->fontFile;
  std::u16string out;
  if (embeddedTrueType && font->encoding.name.empty() && !f.toUnicode.empty()) {
    for (const char b : bytes) {
      bool found = false;
      out.push_back(ThroughToUnicode(f, static_cast<uint8_t>(b), &found));
    }
    return out;
  }
  if (f.cmap) {
    // Codes of the lengths its codespaces give, to CIDs by its entries.
    for (size_t i = 0; i < bytes.size();) {
      const uint8_t n = f.cmap->CodeLength(bytes, i);
      const uint32_t code = PdfCMapCodeValue(bytes, i, n);
      out.push_back(CidCodeToUnicode(f, code, f.cmap->Cid(code, n)));
      i += n;
    }
    return out;
  }
  const uint32_t flag = f.flag & ~kPdfCMapVertical;
  if (flag == 0 || flag == kPdfCMapWinAnsi) {
    // Non-breaking spaces and soft hyphens as the plain ones.
    for (char& b : bytes) {
      if (static_cast<uint8_t>(b) == 0xA0) b = 0x20;
      if (static_cast<uint8_t>(b) == 0xAD) b = 0x2D;
    }
    return Convert(PdfCMapWinAnsiToUnicode, std::move(bytes));
  }
  if ((flag & kPdfCMapJisMask) != 0) return Convert(PdfCMapJisToUnicode, std::move(bytes));
  if ((flag & kPdfCMapMsSjisMask) != 0) {
    std::erase(bytes, '\0');
    return Convert(PdfCMapSjisToUnicode, std::move(bytes));
  }
  if ((flag & kPdfCMapUnicodeMask) != 0) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const auto u = static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) << 8 | static_cast<uint8_t>(bytes[i + 1]));
      if (u == 0) break;
      out.push_back(u);
    }
    return out;
  }
  if ((flag & kPdfCMapIdentity) != 0) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      const uint32_t code = PdfCMapCodeValue(bytes, i, 2);
      out.push_back(CidCodeToUnicode(f, code, code));
    }
    return out;
  }
  if (flag == kPdfCMapMacRoman) return Convert(PdfCMapMacRomanToUnicode, std::move(bytes));
  if (flag == kPdfCMap83pv) return Convert(PdfCMap83pvToUnicode, std::move(bytes));
  if (flag == kPdfCMap90pv) return Convert(PdfCMap90pvToUnicode, std::move(bytes));
  if (flag == kPdfCMapAddRksj) return Convert(PdfCMapAddRksjToUnicode, std::move(bytes));
  if (flag == kPdfCMapExtRksj) return Convert(PdfCMapExtRksjToUnicode, std::move(bytes));
  return {};
}

// The walk of one page's text. Its previous-show state starts afresh with
// every page, so nothing of another page or document is taken for a
// duplicate.
class PageText {
 public:
  explicit PageText(std::string* out) : out_(out) {}
  int Walk(std::string_view text, const PdfResources* resources, bool followForms);

 private:
  const TextFont* FontNamed(const PdfResources* resources, std::string_view name);
  void Show(std::string_view token, bool array);
  double Advance(std::string_view codes) const;

  std::string* out_;
  PdfTextState t_;
  const TextFont* font_ = nullptr;
  std::vector<std::unique_ptr<TextFont>> fonts_;
  PdfTextState previous_;
  const TextFont* previousFont_ = nullptr;
  std::string lastToken_;
  bool shown_ = false;  // a string of this page was shown
};

const TextFont* PageText::FontNamed(const PdfResources* resources, std::string_view name) {
  const PdfResourceEntry* entry = com::FindResource(resources, kPdfResFont, name);
  if (entry == nullptr) return nullptr;
  const auto* record = dynamic_cast<const PdfResFontRecord*>(entry->record());
  if (record == nullptr) return nullptr;
  for (const auto& f : fonts_) {
    if (f->font == &record->font) return f.get();
  }
  auto f = std::make_unique<TextFont>();
  f->font = &record->font;
  const PdfFont& font = record->font;
  f->flag = PdfCMapIdentify(!font.encoding.name.empty()            ? font.encoding.name
                            : !font.encoding.differences.empty()  ? std::string_view("/Differences")
                                                                   : std::string_view());
  if (font.subtype == kPdfFontType0 && font.encoding.cmap) {
    // As the renderer takes it; a CMap that did not read leaves two-byte
    // codes as CIDs, as it does there.
    f->cmap = font.encoding.cmapRead;
    if (!f->cmap) f->flag = kPdfCMapIdentity;
  }
  f->toUnicode = font.toUnicodeRanges;
  fonts_.push_back(std::move(f));
  return fonts_.back().get();
}

// The advance in text space of the codes (Widths, else 500 a byte), the
// spacings included, times the text matrix's x scale, truncated.
double PageText::Advance(std::string_view codes) const {
  float sx = 0, sy = 0, angle = 0;
  PdfMatrixDecompose(t_.textMatrix, &sx, &sy, &angle);
  const PdfFont* font = font_ != nullptr ? font_->font : nullptr;
  double sum = 0;
  for (const char c : codes) {
    const auto ch = static_cast<uint8_t>(c);
    double w = 500;
    if (font != nullptr && !font->widths.empty()) {
      w = PdfFontCodeWidth(*font, ch).value_or(font->descriptor ? font->descriptor->missingWidth : 0);
      if (w == 0 && font->descriptor) w = font->descriptor->avgWidth;
      sum += (ch == 32 ? t_.wordSpacing : t_.charSpacing) * sx;
    }
    sum += w * sx * t_.fontSize * 0.001;
  }
  return std::trunc(sum);
}

void PageText::Show(std::string_view token, bool array) {
  const PdfTextState& now = t_;
  const double d = std::fabs(std::trunc(previous_.textMatrix.f - now.textMatrix.f));
  const PdfMatrix& m = now.textMatrix;
  // The first string of a page starts it: no line break before it.
  if (shown_ && (m.c + m.d) * now.fontSize < d) out_->append(kLineBreak, sizeof kLineBreak);
  const bool sameFont = shown_ && previousFont_ == font_ && font_ != nullptr;
  shown_ = true;
  const bool near = std::fabs(std::trunc(previous_.textMatrix.e - now.textMatrix.e)) <= (m.a + m.b) * now.fontSize * 0.5 &&
                    d <= (m.c + m.d) * now.fontSize * 0.5;
  const bool duplicate = sameFont && near && token == lastToken_;
  previous_ = now;
  previousFont_ = font_;
  lastToken_ = std::string(token);
  if (duplicate) return;
  if (!array) {
    const std::string codes = PdfTextDecodeString(token, nullptr);
    PutUnits(CodesToUnicode(font_, codes), out_);
    t_.textMatrix.e += static_cast<float>(Advance(codes));
    return;
  }
  // TJ: each string shows and moves on; each number moves back.
  PdfTextCodes parts;
  if (!PdfTextDecodeArray(token, nullptr, &parts)) return;
  std::string run;
  for (size_t i = 0; i < parts.codes.size(); ++i) {
    run.push_back(parts.codes[i]);
    if (parts.adjust[i] != 0 || i + 1 == parts.codes.size()) {
      PutUnits(CodesToUnicode(font_, run), out_);
      t_.textMatrix.e += static_cast<float>(Advance(run) - parts.adjust[i] * t_.fontSize * 0.001);
      run.clear();
    }
  }
}

int PageText::Walk(std::string_view text, const PdfResources* resources, bool followForms) {
  com::ContentScan scan(text);
  PdfOp op;
  const auto num = [&](size_t i) { return static_cast<float>(scan.Number(i)); };
  while (scan.Next(&op)) {
    switch (op) {
      case PdfOp::kSetCharSpacing: PdfTextSetCharSpacing(num(0), &t_); break;
      case PdfOp::kSetWordSpacing: PdfTextSetWordSpacing(num(0), &t_); break;
      case PdfOp::kSetHorizontalScaling: PdfTextSetHorizScaling(num(0), &t_); break;
      case PdfOp::kSetLeading: PdfTextSetLeading(num(0), &t_); break;
      case PdfOp::kSetTextRender: PdfTextSetRenderMode(static_cast<int32_t>(num(0)), &t_); break;
      case PdfOp::kSetTextRise: PdfTextSetRise(num(0), &t_); break;
      case PdfOp::kSetFont:
        font_ = FontNamed(resources, scan.Operand(1));
        PdfTextSetFont(scan.Operand(1), num(0), &t_);
        break;
      case PdfOp::kMoveText: PdfTextMoveLine(num(1), num(0), &t_); break;
      case PdfOp::kMoveTextSetLeading: PdfTextMoveLineLeading(num(1), num(0), &t_); break;
      case PdfOp::kSetTextMatrix:
        PdfTextSetMatrix(PdfMatrix{num(5), num(4), num(3), num(2), num(1), num(0)}, &t_);
        break;
      case PdfOp::kBeginText: PdfTextStateBegin(&t_, PdfMatrix{}); break;
      case PdfOp::kEndText: PdfTextStateEnd(&t_); break;
      case PdfOp::kNextLine: out_->append(kLineBreak, sizeof kLineBreak); break;
      case PdfOp::kShowText: Show(scan.Operand(0), false); break;
      case PdfOp::kShowTextArray: Show(scan.Operand(0), true); break;
      case PdfOp::kNextLineShowText:
      case PdfOp::kSetSpacingNextLineShowText: {
        // The line tests see the state before the move to the next line.
        const std::string_view token = scan.Operand(0);
        PdfTextState before = t_;
        if (op == PdfOp::kSetSpacingNextLineShowText) {
          PdfTextSetWordSpacing(num(2), &t_);
          PdfTextSetCharSpacing(num(1), &t_);
        }
        PdfTextNextLine(&t_);
        const PdfMatrix moved = t_.textMatrix, movedLine = t_.lineMatrix;
        t_.textMatrix = before.textMatrix;
        // ' and " move to the next line as T* does, and like T* they start a
        // new line of text (words of two lines would run together); the
        // string's own tests see the state before the move, so no second
        // break follows, and the position stays where the line move put it.
        out_->append(kLineBreak, sizeof kLineBreak);
        Show(token, false);
        t_.textMatrix = moved;
        t_.lineMatrix = movedLine;
        previous_ = t_;  // the string sits on the new line
        break;
      }
      case PdfOp::kPaintXObject: {
        // Forms are followed from the page only, so no walk nests.
        if (!followForms) break;
        const PdfResourceEntry* entry = com::FindResource(resources, kPdfResForm, scan.Operand(0));
        const auto* record = entry != nullptr && entry->shared != nullptr
                                 ? dynamic_cast<const PdfResFormRecord*>(entry->shared->record.get())
                                 : nullptr;
        if (record == nullptr || !record->form.stream) break;
        std::string formText;
        const int status = PdfFilterDecodeText(record->form.stream.get(), &formText);
        if (status != 0 && status != kPdfFilterDamaged) return status;
        const PdfTextState saved = t_;
        const int walked = Walk(formText, record->form.resources ? record->form.resources.get() : resources, false);
        t_ = saved;
        if (walked != 0) return walked;
        break;
      }
      case PdfOp::kBeginImage: {
        // The inline image's data is stepped over up to its EI.
        const std::string_view rest = scan.Rest();
        size_t at = 0;
        for (;;) {
          at = rest.find("EI", at);
          if (at == std::string_view::npos) {
            scan.Skip(rest.size());
            break;
          }
          const bool before = at > 0 && (rest[at - 1] == ' ' || rest[at - 1] == '\n' || rest[at - 1] == '\r');
          const bool after = at + 2 >= rest.size() || rest[at + 2] == ' ' || rest[at + 2] == '\n' || rest[at + 2] == '\r';
          if (before && after) {
            scan.Skip(at + 2);
            break;
          }
          at += 2;
        }
        break;
      }
      default: break;
    }
  }
  return 0;
}

const PdfPieceInfoTextStream* StoredText(const PdfPageContent& content) {
  if (!content.pieceInfo) return nullptr;
  for (const PdfPieceInfoNode& node : content.pieceInfo->nodes) {
    if (node.data && node.data->privateData && node.data->privateData->textStream) {
      return node.data->privateData->textStream.get();
    }
  }
  return nullptr;
}

}  // namespace

int PdfTextExtractPage(const PdfPageContent& content, std::string* out) {
  const size_t start = out->size();
  if (const PdfPieceInfoTextStream* stored = StoredText(content); stored != nullptr && stored->searchFlag == 2) {
    if (stored->stream) {
      std::string bytes;
      const int status = PdfFilterDecodeText(stored->stream.get(), &bytes);
      if (status != 0) return status;
      out->append(bytes);
    } else if (!stored->rawBytes.empty() && stored->rawBytes.front() == '<') {
      out->append(PdfTextDecodeString(stored->rawBytes, nullptr));
    } else {
      out->append(stored->rawBytes);
    }
  }
  // A stored text of an odd length would shift every unit after it.
  if ((out->size() - start) % 2 != 0) out->pop_back();
  std::string text;
  if (const int status = com::PageContentText(content, &text); status != 0) return status;
  PageText page(out);
  const int status = page.Walk(text, content.resources.get(), true);
  // Codes map to single UTF-16 units, so a surrogate can stand without its
  // other half (a ToUnicode entry for a character past the BMP keeps its
  // low unit): such a unit becomes U+FFFD, and the text stays readable.
  const std::string_view page_units = std::string_view(*out).substr(start);
  std::string valid = vd::platform::Utf8ToUtf16Le(vd::platform::Utf16LeToUtf8(page_units));
  out->replace(start, std::string::npos, valid);
  return status;
}

int PdfDocGetText(PdfDocument* doc, PdfPageCache* pages, std::string_view path, int32_t first, int32_t count) {
  if (path.empty() || path.back() == '/' || path.back() == ' ') return 5;
  if (doc == nullptr || pages == nullptr) return -112;
  if (com::PermissionDenied(doc, ENCRYPTION_40_DENY_COPY, ENCRYPTION_128_DENY_COPY)) return kPdfTextNotPermitted;
  if (const int range = com::PageRange(*doc, &first, &count); range != 0) return range;

  vd::platform::ReplacementFile file;
  errno = 0;
  const auto opened = file.Open(std::string(path) + ".txt", 0666);
  if (opened != vd::platform::ReplaceStatus::kOk) return PdfReplaceStatusCode(opened, errno);
  int result = 0;
  std::string bytes;
  for (int32_t i = 0; i < count; ++i) {
    com::HeldPage held(pages, first + i);
    if (held.status() != 0) return held.status();  // the staged file goes with file
    const PdfPageContent* content = held.content();
    if (content == nullptr) return -113;
    if (const PdfPieceInfoTextStream* stored = StoredText(*content); stored != nullptr && stored->searchFlag == 1) {
      result = kPdfTextPagesSkipped;
      continue;
    }
    bytes.clear();
    if (const int status = PdfTextExtractPage(*content, &bytes); status != 0) return status;
    if (!file.Write(bytes)) return PdfReplaceStatusCode(file.WriteStatus(), errno);
  }
  errno = 0;
  if (const auto committed = file.Commit(); committed != vd::platform::ReplaceStatus::kOk) {
    return PdfReplaceStatusCode(committed, errno);
  }
  return result;
}

}  // namespace folvex
