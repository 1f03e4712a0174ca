// What a writer's step puts into a fresh output file, for the tests of every
// writer of the file layer and above.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "folvex/cos/file/writer.h"
#include "folvex/cos/file/xref.h"
#include "folvex/cos/status.h"
#include "testing/files.h"
#include "testing/test_folder.h"

namespace folvex::writetest {

// Runs `body` against a writer on a new file and gives back the file's
// text. `body` takes the writer alone, or the output file layer and the
// writer and then returns a status that must be 0.
template <typename Body>
std::string Written(Body body) {
  const auto path = vd::test::TestPath("written.txt");
  PdfFile output;
  PdfWriter writer;
  EXPECT_EQ(PdfWriterOpen(&writer, path.string(), "wb"), kPdfOk);
  if constexpr (std::is_invocable_v<Body, PdfWriter*>) {
    body(&writer);
  } else {
    EXPECT_EQ(body(&output, &writer), kPdfOk);
  }
  EXPECT_EQ(PdfWriterClose(&writer), kPdfOk);
  return vd::test::ReadFile(path);
}

}  // namespace folvex::writetest
