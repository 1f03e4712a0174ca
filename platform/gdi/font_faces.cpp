#include "platform/gdi/font_faces.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/gdi/call_log.h"
#include "platform/gdi/font_match.h"
#include "platform/gdi/gdi_limits.h"

namespace vd::gdi {
namespace {

struct MemoryFont {
  std::string name;
  std::shared_ptr<const FontFace> face;
  size_t hash = 0;  // of the program's bytes
};

// A face whose fonts were all removed, kept for a program added again.
struct ShelvedFace {
  std::shared_ptr<const FontFace> face;
  size_t hash = 0;
  size_t bytes = 0;
};

// Fonts added from memory, by handle. Few live at once (the embedded fonts
// of the documents being drawn), so lookups by name walk them. A document
// adds its fonts again for every page it draws: the faces of the last
// programs removed stay on a shelf, so that the same bytes get the same
// face back (opened once, its rasterised glyphs kept).
struct MemoryFonts {
  std::mutex lock;
  std::map<HANDLE32, MemoryFont> fonts;
  HANDLE32 next = 1;
  std::list<ShelvedFace> shelf;  // most recently removed first
  size_t shelfBytes = 0;
};

size_t HashOfProgram(const std::vector<uint8_t>& program) {
  return std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(program.data()), program.size()));
}

// The face already open for exactly these bytes (live or shelved; taken off
// the shelf), else null. Called under m.lock.
std::shared_ptr<const FontFace> FaceOfProgram(MemoryFonts& m, const std::vector<uint8_t>& program, size_t hash) {
  for (const auto& [handle, font] : m.fonts) {
    if (font.hash == hash && font.face->ReadFrom(program)) return font.face;
  }
  for (auto it = m.shelf.begin(); it != m.shelf.end(); ++it) {
    if (it->hash != hash || !it->face->ReadFrom(program)) continue;
    std::shared_ptr<const FontFace> face = std::move(it->face);
    m.shelfBytes -= it->bytes;
    m.shelf.erase(it);
    return face;
  }
  return nullptr;
}

// Shelves the face of a removed font unless another font still uses it.
// Called under m.lock.
void Shelve(MemoryFonts& m, MemoryFont font, size_t bytes) {
  for (const auto& [handle, other] : m.fonts) {
    if (other.face == font.face) return;
  }
  if (bytes > kMaxShelvedFontBytes) return;
  m.shelf.push_front(ShelvedFace{std::move(font.face), font.hash, bytes});
  m.shelfBytes += bytes;
  while (m.shelf.size() > kMaxShelvedFonts || m.shelfBytes > kMaxShelvedFontBytes) {
    m.shelfBytes -= m.shelf.back().bytes;
    m.shelf.pop_back();
  }
}

MemoryFonts& Memory() {
  static MemoryFonts table;
  return table;
}

std::shared_ptr<const FontFace> MemoryFace(std::string_view name) {
  MemoryFonts& m = Memory();
  std::lock_guard hold(m.lock);
  // The newest of a name wins, as a later AddFontResource does.
  for (auto it = m.fonts.rbegin(); it != m.fonts.rend(); ++it) {
    if (it->second.name == name) return it->second.face;
  }
  return nullptr;
}

// System faces by file, so that fonts made again and again share one.
std::shared_ptr<const FontFace> SystemFace(const SystemFontFile& file) {
  static std::mutex lock;
  static std::map<std::pair<std::string, int>, std::shared_ptr<const FontFace>> faces;
  std::lock_guard hold(lock);
  auto& slot = faces[{file.path, file.index}];
  if (!slot) slot = FontFace::FromFile(file.path, file.index);
  return slot;
}

}  // namespace

std::string_view FaceNameOf(const LOGFONTA& log) {
  const size_t n = strnlen(log.lfFaceName, LF_FACESIZE - 1);
  return {log.lfFaceName, n};
}

FontObj ResolveFont(const LOGFONTA& log) {
  FontObj font;
  font.log = log;
  font.log.lfFaceName[LF_FACESIZE - 1] = '\0';
  std::string_view name = FaceNameOf(font.log);
  if (!name.empty() && name.front() == '@') {
    font.vertical = true;
    name.remove_prefix(1);
  }
  const int weight = log.lfWeight <= 0 ? FW_NORMAL : log.lfWeight;
  const bool italic = log.lfItalic != 0;
  int faceWeight = 400;
  bool faceItalic = false;
  if (auto face = MemoryFace(name)) {
    font.face = std::move(face);
    faceWeight = font.face->Metrics().weight;
    faceItalic = font.face->Metrics().italic;
  } else if (auto file = MatchSystemFont(name, weight, italic, log.lfCharSet)) {
    font.face = SystemFace(*file);
    faceWeight = file->weight;
    faceItalic = file->italic;
  }
  font.boldSynth = weight >= 600 && faceWeight < 600;
  font.italicSynth = italic && !faceItalic;
  return font;
}

FontObj SystemFont() {
  LOGFONTA log;
  log.lfHeight = 16;
  log.lfWeight = FW_NORMAL;
  return ResolveFont(log);
}

std::shared_ptr<const FontObj> DcFont(const DcState& state) {
  if (state.fontObj) return state.fontObj;
  static const std::shared_ptr<const FontObj> system = std::make_shared<const FontObj>(SystemFont());
  return system;
}

HANDLE32 GdiAddMemoryFont(std::string_view faceName, std::vector<uint8_t> program) {
  if (CallFails("GdiAddMemoryFont", program.size())) return kNoHandle;
  if (faceName.empty() || faceName.size() >= LF_FACESIZE) return kNoHandle;
  const size_t hash = HashOfProgram(program);
  MemoryFonts& m = Memory();
  std::shared_ptr<const FontFace> face;
  {
    std::lock_guard hold(m.lock);
    face = FaceOfProgram(m, program, hash);
  }
  // Opened outside the lock: other threads go on finding their fonts.
  if (!face) face = FontFace::FromMemory(std::make_shared<const std::vector<uint8_t>>(std::move(program)));
  if (!face) return kNoHandle;
  std::lock_guard hold(m.lock);
  if (m.fonts.size() >= kMaxMemoryFonts) return kNoHandle;
  const HANDLE32 handle = m.next++;
  if (m.next == kNoHandle) m.next = 1;
  m.fonts[handle] = {std::string(faceName), std::move(face), hash};
  return handle;
}

BOOL GdiRemoveMemoryFont(HANDLE32 handle) {
  if (CallFails("GdiRemoveMemoryFont", handle)) return FALSE;
  MemoryFonts& m = Memory();
  std::lock_guard hold(m.lock);
  const auto it = m.fonts.find(handle);
  if (it == m.fonts.end()) return FALSE;
  MemoryFont font = std::move(it->second);
  m.fonts.erase(it);
  const size_t bytes = font.face->ProgramBytes();
  Shelve(m, std::move(font), bytes);
  return TRUE;
}

int EnumFontFamiliesA(HDC hdc, const char* family, FONTENUMPROCA proc, LPARAM data) {
  if (CallFails("EnumFontFamiliesA", hdc)) return 0;
  if (!proc) return 0;
  std::vector<std::string> names = SystemScalableFamilies();
  if (family) {
    const bool offered = std::find(names.begin(), names.end(), std::string_view(family)) != names.end();
    names.assign(offered ? 1 : 0, std::string(family));
  }
  int last = 1;
  for (const std::string& n : names) {
    LOGFONTA log;
    log.lfWeight = FW_NORMAL;
    std::memcpy(log.lfFaceName, n.data(), std::min(n.size(), size_t{LF_FACESIZE - 1}));
    TEXTMETRICA tm;
    tm.tmWeight = FW_NORMAL;
    tm.tmPitchAndFamily = TMPF_TRUETYPE | TMPF_VECTOR | TMPF_FIXED_PITCH;
    last = proc(&log, &tm, TRUETYPE_FONTTYPE, data);
    if (last == 0) break;
  }
  return last;
}

}  // namespace vd::gdi
