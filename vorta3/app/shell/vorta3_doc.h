// The document of a page window: the kit page the window shows (owned while
// held), the display settings it is painted with, its page reference and its
// index in the page list. It reads and writes no files; it turns the page
// list's display values of its page into display settings and tells its
// view to repaint.
#pragma once

#include <functional>
#include <string>

#include "imagingkit/pixm.h"

namespace vorta3 {

struct DocImageInfo {
  bool bHasPage = false;
  PIXM_PAGE page = nullptr;
  PIXM_SETTINGS settings = nullptr;
  std::string reference;
  int index = 0;
};

class CVorta3Doc {
 public:
  CVorta3Doc();
  ~CVorta3Doc();
  CVorta3Doc(const CVorta3Doc&) = delete;
  CVorta3Doc& operator=(const CVorta3Doc&) = delete;

  // Takes over the page of `info` (freeing the one held) and applies the
  // page list's values of its index.
  void SetDocImageInfo(const std::string& reference, const DocImageInfo& info);
  void FreeDocImageInfo();
  void GetDocImageInfo(DocImageInfo& info) const;
  // Re-applies the page list's display values and repaints.
  void UpdateView();

  // The size the view scrolls over, for a client area of cw x ch.
  void GetPageViewSize(int cw, int ch, int& width, int& height) const;

  PIXM_PAGE page() const { return m_page; }
  PIXM_SETTINGS settings() const { return m_settings; }
  const std::string& reference() const { return m_reference; }
  int index() const { return m_index; }

  // Called when the document's page or settings change (the view repaints);
  // `title` is called with the main window's new title on release.
  std::function<void()> m_onChanged;
  std::function<void(const std::string&)> m_onTitle;

 private:
  void ApplyPageValues();

  bool m_bHasPage = false;
  PIXM_PAGE m_page = nullptr;
  PIXM_SETTINGS m_settings = nullptr;
  std::string m_reference;
  int m_index = 0;
};

}  // namespace vorta3
