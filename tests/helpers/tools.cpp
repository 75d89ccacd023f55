/*
 * Joins a list of words into one shell command, runs it through popen and collects its output and
 * status. The Python and unprivileged runs put their own words in front and take the same path.
 */
#include "helpers/tools.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace testhelpers {
namespace {

// Quoted for sh so that every argument stays one word, whatever it holds.
std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (char c : arg) {
    // Nothing can be escaped inside single quotes, so a quote closes the text, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string CommandLine(const std::vector<std::string>& argv) {
  std::string command;
  for (const auto& arg : argv) command += Quote(arg) + " ";
  return command;
}

}  // namespace

TToolRun RunTool(const std::vector<std::string>& argv, TErrors errors) {
  const std::string command =
      CommandLine(argv) + "</dev/null " + (errors == TErrors::WithOutput ? "2>&1" : "2>/dev/null");
  FILE* pipe = ::popen(command.c_str(), "r");
  // A program that doesn't exist gets past this check: the shell itself starts, then exits with
  // 127, which shows up as a nonzero status.
  if (!pipe) throw std::runtime_error("cannot run " + argv.front());
  TToolRun run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  // This is a wait status, not the plain exit code: on Linux an exit with 1 gives 256.
  run.status = ::pclose(pipe);
  return run;
}

TToolRun RunPython(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunTool(argv);
}

bool ToolAvailable(const std::string& tool) {
  return std::system(("command -v " + Quote(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

TToolRun RunSelfAsNobody(const std::string& program, const std::string& testFilter,
                         const TEnvironment& environment) {
  std::vector<std::string> argv = {"env"};
  for (const auto& [name, value] : environment) argv.push_back(name + "=" + value);
  // The words nest: env sets the variables and starts setpriv, which changes user and group and
  // then starts the program.
  argv.insert(argv.end(),
              {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", program,
               "--gtest_also_run_disabled_tests", "--gtest_filter=" + testFilter});
  return RunTool(argv, TErrors::WithOutput);
}

}  // namespace testhelpers
