// thumbnail_screen FILE.tif: the program's thumbnail pane, off-screen at the
// height of a screen (800 pixels), over every page of a TIFF file, as a
// whole process: it counts the pages, lists them and draws the thumbnails
// that come into view. Prints how many it drew, so that another program can
// be timed making the thumbnails of the same pages.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "vorta3/app/shell/kit_startup.h"
#include "vorta3/app/views/thumbnail_model.h"
#include "vorta3/app/views/thumbnail_pane.h"
#include "vorta3/services/common/page_reference.h"
#include "vorta3/services/pages/output_files.h"
#include "vorta3/services/pages/page_list_undo.h"

namespace {

class QuietHost final : public vorta3::IThumbnailHost {
 public:
  bool IsScanning() const override { return false; }
  void ShowPage(int) override {}
  bool IsFullScreen() const override { return false; }
  void ToggleThumbnailBar() override {}
  void OnPageCommand(int) override {}
  void MovePage(int, int, bool) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: thumbnail_screen FILE.tif\n");
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  vorta3::KitAppObjects kit;
  vorta3::KitStartupServices services;
  vorta3::StartImagingKit(kit, services);
  const std::string file = argv[1];
  const int pages = vorta3::GetFilePageCount(file, nullptr);
  for (int page = 1; page <= pages; ++page)
    vorta3::g_PageManager.AddPath((file + "(" + std::to_string(page) + ")").c_str());
  int drawn = 0;
  {
    QuietHost host;
    vorta3::CThumbnailDialog pane(host, nullptr, [&drawn](const std::string& reference) {
      ++drawn;
      return vorta3::DrawThumbnail(reference);
    });
    pane.resize(vorta3::kThumbWidth + 50, 800);
    pane.show();
    if (pane.Refresh(0) != 1) return 1;
  }
  vorta3::g_PageManager.RemoveAll();
  vorta3::StopImagingKit(kit, services, false);
  std::printf("%d\n", drawn);
  return drawn > 0 ? 0 : 1;
}
