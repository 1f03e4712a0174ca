/*
 * Caches opened embedded fonts in one process-wide list shared by all threads. A call builds its
 * key from the document, the filters and the stored bytes, then searches the list under its lock.
 * On a miss it decodes and opens the program with the lock released, then takes the lock again to
 * insert at the front and trim. Callers share ownership of the program, so one they hold survives
 * its removal from the list.
 */
#include "folvex/render/render_text_programs.h"

#include <algorithm>
#include <list>
#include <span>
#include <string_view>
#include <vector>

#include "folvex/cos/file/draw_decodes.h"
#include "folvex/cos/filters/pdf_stream.h"
#include "folvex/render/render_limits.h"
#include "folvex/resources/res_font.h"

namespace folvex {
namespace {

// Everything but the bytes that decides what a stream decodes to: its
// filters and their parameters, as one text.
std::string FiltersOf(const PdfStream& stream) {
  std::string out = stream.filterCodes + "|" + std::string(stream.rawFilter.View());
  const auto add = [&out](int64_t v) { out += " " + std::to_string(v); };
  for (const auto& p : stream.parameters) {
    // A filter without parameters still adds its bar, so the same parameters on the first and on
    // the second filter give different texts.
    out += "|";
    if (!p) continue;
    add(p->kind);
    for (const int32_t v : {p->ccitt.kPresent, p->ccitt.k, p->ccitt.endOfLine, p->ccitt.encodedByteAlign,
                            p->ccitt.columns, p->ccitt.rows, p->ccitt.endOfBlock, p->ccitt.blackIs1,
                            p->ccitt.damagedRowsBeforeError, p->flate.predictor, p->flate.colors,
                            p->flate.bitsPerComponent, p->flate.columns, p->flate.earlyChange,
                            p->jbig2Globals.number, p->colorTransform, p->cryptTypeGiven}) {
      add(v);
    }
    add(p->jbig2Globals.generation);
    out += " " + p->cryptName;
  }
  return out;
}

struct KeptProgram {
  std::weak_ptr<PdfDrawDecodes> document;  // the document's own record: never another's while held
  std::string filters;
  std::vector<uint8_t> stored;
  size_t hash = 0;
  size_t bytes = 0;  // stored and decoded, as counted against the bound
  std::shared_ptr<PdfEmbeddedProgram> program;
};

struct KeptPrograms {
  std::mutex lock;
  std::list<KeptProgram> recent;  // most recently used first
  size_t bytes = 0;

  // Drops the programs of documents that have gone, then the oldest while
  // over the bounds. Called under lock.
  void Trim() {
    for (auto it = recent.begin(); it != recent.end();) {
      if (!it->document.expired()) {
        ++it;
        continue;
      }
      bytes -= it->bytes;
      it = recent.erase(it);
    }
    // A program larger than the byte bound empties the list, itself included; the caller that just
    // made it still holds it.
    while (!recent.empty() &&
           (recent.size() > limits::kMaxKeptFontPrograms || bytes > limits::kMaxKeptFontProgramBytes)) {
      bytes -= recent.back().bytes;
      recent.pop_back();
    }
  }
};

KeptPrograms& Kept() {
  static KeptPrograms kept;
  return kept;
}

// Compares ownership, not addresses: the weak pointer keeps its control block alive, so a new
// record at a reused address never matches an expired one.
bool SameDocument(const std::weak_ptr<PdfDrawDecodes>& a, const std::shared_ptr<PdfDrawDecodes>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

std::shared_ptr<PdfEmbeddedProgram> PdfKeptEmbeddedProgram(const PdfFont& font, const PdfStream& stream,
                                                           const std::function<int(std::string*)>& decode) {
  const std::span<const uint8_t> stored(stream.data.get(), stream.data ? static_cast<size_t>(stream.length) : 0);
  const std::string filters = FiltersOf(stream);
  const size_t hash = std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()));
  KeptPrograms& kept = Kept();
  if (font.drawDecodes) {
    std::lock_guard hold(kept.lock);
    kept.Trim();  // programs of documents closed since go now
    for (auto it = kept.recent.begin(); it != kept.recent.end(); ++it) {
      // The hash only rules out mismatches cheaply; the full byte comparison decides, so colliding
      // streams stay apart.
      if (it->hash != hash || !SameDocument(it->document, font.drawDecodes) || it->filters != filters ||
          !std::equal(stored.begin(), stored.end(), it->stored.begin(), it->stored.end())) {
        continue;
      }
      // Splicing relinks the node without copying it, so the iterator stays valid for the return.
      kept.recent.splice(kept.recent.begin(), kept.recent, it);
      return it->program;
    }
  }
  std::string decoded;
  const int status = decode(&decoded);
  if ((status != 0 && status != -2012) || decoded.empty()) return nullptr;
  auto program = std::make_shared<PdfEmbeddedProgram>();
  program->face = PdfFtFace::FromMemory(std::vector<uint8_t>(decoded.begin(), decoded.end()));
  if (!program->face) return nullptr;  // a program FreeType refuses is not kept either
  // Without a document record there is nothing to match or expire the entry by, so the program
  // goes to the caller unkept.
  if (!font.drawDecodes) return program;
  // Both copies stay in memory while kept: 40,000 bytes stored and 100,000 decoded count as
  // 140,000.
  const size_t bytes = stored.size() + decoded.size();
  std::lock_guard hold(kept.lock);
  kept.recent.push_front(
      KeptProgram{font.drawDecodes, filters, std::vector<uint8_t>(stored.begin(), stored.end()), hash, bytes, program});
  kept.bytes += bytes;
  kept.Trim();
  return program;
}

}  // namespace folvex
