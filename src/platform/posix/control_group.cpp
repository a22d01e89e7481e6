/*
 * Finds the process's own group path, then reads the named file there and at each parent up to the
 * root.
 */
#include "platform/posix/control_group.h"

#include <fstream>
#include <sstream>

namespace morvex {

std::string FileText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> ControlGroupTexts(std::string_view name) {
  std::vector<std::string> texts;
  std::istringstream groups(FileText("/proc/self/cgroup"));
  for (std::string line; std::getline(groups, line);) {
    if (!line.starts_with("0::")) continue;
    std::string group = line.substr(3);
    for (;;) {
      texts.push_back(FileText("/sys/fs/cgroup" + group + "/" + std::string(name)));
      const std::size_t slash = group.rfind('/');
      if (slash == std::string::npos || group == "/") break;
      // "/a/b" becomes "/a", then "/": keeping the lone slash gives the root its own read before
      // the loop ends.
      group.resize(slash == 0 ? 1 : slash);
    }
  }
  return texts;
}

}  // namespace morvex
