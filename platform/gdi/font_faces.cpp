#include "platform/gdi/font_faces.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/gdi/call_log.h"
#include "platform/gdi/font_match.h"
#include "platform/gdi/gdi_limits.h"

namespace vd::gdi {
namespace {

struct MemoryFont {
  std::string name;
  std::shared_ptr<const FontFace> face;
};

// Fonts added from memory, by handle. Few live at once (the embedded fonts
// of the documents being drawn), so lookups by name walk them.
struct MemoryFonts {
  std::mutex lock;
  std::map<HANDLE32, MemoryFont> fonts;
  HANDLE32 next = 1;
};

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
  auto face = FontFace::FromMemory(std::make_shared<const std::vector<uint8_t>>(std::move(program)));
  if (!face) return kNoHandle;
  MemoryFonts& m = Memory();
  std::lock_guard hold(m.lock);
  if (m.fonts.size() >= kMaxMemoryFonts) return kNoHandle;
  const HANDLE32 handle = m.next++;
  if (m.next == kNoHandle) m.next = 1;
  m.fonts[handle] = {std::string(faceName), std::move(face)};
  return handle;
}

BOOL GdiRemoveMemoryFont(HANDLE32 handle) {
  if (CallFails("GdiRemoveMemoryFont", handle)) return FALSE;
  MemoryFonts& m = Memory();
  std::lock_guard hold(m.lock);
  return m.fonts.erase(handle) == 1 ? TRUE : FALSE;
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
