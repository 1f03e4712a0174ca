// A private folder for the running test case, under the test program's own
// home: test cases and test runs never share files.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace folvex::testing_paths {

inline std::filesystem::path TestDir() {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "no-test";
  std::replace(name.begin(), name.end(), '/', '_');
  const std::filesystem::path dir = std::filesystem::path(VD_TEST_HOME) / "work" / name;
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace folvex::testing_paths
