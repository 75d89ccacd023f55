/*
 * Prepares the console, then passes the arguments to Programm; both guard objects live until it
 * has returned.
 */
#include <string>
#include <vector>

#include "app/programm.h"
#include "console/konsole.h"
#include "platform/conventions.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  platform::TQuietCriticalErrors quiet;
  platform::TTerminalMode terminal;
  sondrel::InitKonsole();
  return sondrel::Programm(platform::ProgramArguments(argc, argv));
}
