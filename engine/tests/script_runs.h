// Shared by tests that ask an outside script (the ezdxf oracle) for a verdict:
// running it, quoting paths for its command line, and reading its key=value answer.
#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

namespace tvx::testing_files {

// Runs `command` through the shell and gives what it printed; `status` is
// pclose's, or -1 when it could not start.
inline std::string RunCommand(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
    out += buffer;
  status = ::pclose(pipe);
  return out;
}

// The tests' own temporary paths hold no quote.
inline std::string Quoted(const std::filesystem::path& p) {
  return "'" + p.string() + "'";
}

// The key=value words of one line of a script's answer.
inline std::map<std::string, std::string> Words(const std::string& line) {
  std::map<std::string, std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word) {
    const auto eq = word.find('=');
    if (eq != std::string::npos)
      words[word.substr(0, eq)] = word.substr(eq + 1);
  }
  return words;
}

}  // namespace tvx::testing_files
