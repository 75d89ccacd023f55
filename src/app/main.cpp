#include <string>
#include <vector>

#include "app/programm.h"
#include "console/konsole.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  platform::TTerminalMode terminal;
  sondrel::InitKonsole();
  std::vector<std::string> argumente(argv + (argc > 0 ? 1 : 0), argv + argc);
  return sondrel::Programm(argumente);
}
