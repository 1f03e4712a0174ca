// Files the shell's tests open, made with Debian's tools: 1-bit pages
// (ImageMagick), G4 TIFF files of several pages (tiffcp) and a JPEG (cjpeg).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/tool_run.h"

namespace vorta3::views_testing {

// The fixture folder of this test process (CTest runs cases side by side).
inline std::filesystem::path Fixtures() {
  namespace fs = std::filesystem;
  static const fs::path dir = [] {
    const fs::path d = fs::path(std::getenv("VORTADESK_HOME")) / ("fixtures-" + std::to_string(::getpid()));
    fs::create_directories(d);
    const vd::test::ToolOptions here{.cwd = d, .stdout_file = {}};
    const char* shapes[] = {"rectangle 50,50 350,200", "circle 200,250 200,100", "rectangle 10,10 100,490"};
    for (int i = 0; i < 3; ++i) {
      const std::string page = "p" + std::to_string(i + 1);
      EXPECT_TRUE(vd::test::RunTool({"convert", "-size", "400x500", "xc:white", "-fill", "black", "-draw", shapes[i],
                                     "-monochrome", page + ".pbm"}, here).ok());
      EXPECT_TRUE(vd::test::RunTool({"convert", page + ".pbm", "-depth", "1", "-compress", "none", page + ".tif"},
                                    here).ok());
    }
    EXPECT_TRUE(vd::test::RunTool({"tiffcp", "-c", "g4", "p1.tif", "p2.tif", "p3.tif", "three.tif"}, here).ok());
    std::vector<std::string> eleven{"tiffcp", "-c", "g4"};
    for (int i = 0; i < 11; ++i) eleven.push_back("p" + std::to_string(i % 3 + 1) + ".tif");
    eleven.push_back("eleven.tif");
    EXPECT_TRUE(vd::test::RunTool(eleven, here).ok());
    EXPECT_TRUE(vd::test::RunTool({"convert", "-size", "300x200", "gradient:red-blue", "photo.ppm"}, here).ok());
    EXPECT_TRUE(vd::test::RunTool({"cjpeg", "photo.ppm"}, {.cwd = d, .stdout_file = d / "photo.jpg"}).ok());
    return d;
  }();
  return dir;
}

}  // namespace vorta3::views_testing
