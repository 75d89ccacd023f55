#include <string>
#include <vector>

#include "app/programm.h"
#include "console/konsole.h"
#include "platform/conventions.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  rillwerk::TQuietCriticalErrors quiet;
  rillwerk::TTerminalModus terminal;
  sondrel::InitKonsole();
  return sondrel::Programm(rillwerk::ProgramArguments(argc, argv));
}
