// The program's command line. Every argument is one name, kept byte for byte;
// only the switches are matched without regard to case.
//
//   "/StiDevice:<device>"      a still-image device asks for the program; no
//                              files and no scanner are taken from such a line
//   "/ISISDriverName:<driver>" requests that scanner driver (double quotes
//                              removed); no files are taken
//   "/VORTAAPI<n>"             client-API server mode for client n
//   anything else              a file to open
#pragma once

#include <span>
#include <string>
#include <vector>

namespace vorta3 {

struct AppCommandLine {
  std::vector<std::string> files;
  std::string requested_driver;
  std::string sti_device;
  bool api_mode = false;
  long api_client = 0;
};

AppCommandLine ParseAppCommandLine(std::span<const std::string> args);

}  // namespace vorta3
