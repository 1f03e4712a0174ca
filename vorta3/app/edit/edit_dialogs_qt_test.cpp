/*
 * Checks that bar-separated filter text becomes one Qt filter per name and pattern pair.
 */
#include "vorta3/app/edit/edit_dialogs_qt.h"

#include <gtest/gtest.h>

namespace vorta3 {
namespace {

TEST(QtNameFilters, TheLanguageFilesFiltersBecomeQtFilters) {
  EXPECT_EQ(QtNameFilters("TIFF file (*.tif)|*.tif|BMP file (*.bmp)|*.bmp||"),
            (std::vector<std::string>{"TIFF file (*.tif)", "BMP file (*.bmp)"}));
  // A name without parentheses gets its patterns appended, with semicolons turned to spaces.
  EXPECT_EQ(QtNameFilters("Images|*.tif;*.jpg|All files (*.*)|*.*||"),
            (std::vector<std::string>{"Images (*.tif *.jpg)", "All files (*.*)"}));
  EXPECT_TRUE(QtNameFilters("").empty());
  EXPECT_TRUE(QtNameFilters("Lone name").empty());
  // B has no pattern after it, so it yields no filter.
  EXPECT_EQ(QtNameFilters("A|*.a|B"), (std::vector<std::string>{"A (*.a)"}));
}

}  // namespace
}  // namespace vorta3
