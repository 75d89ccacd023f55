// The program entry and the run sequence.
#pragma once

#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "app/bericht.h"

namespace sondrel {

// The whole program behind main(): `argumente` are the process arguments
// behind the program path. Returns the exit code: 0, or with -X how the
// run ended (TLaufende). "--version" anywhere shows the version alone.
int Programm(const std::vector<std::string>& argumente);

// Sets the run state to its start values and prints the banner.
void SetzeVorgaben();
void ZeigeBanner(const std::string& jahr, const std::string& version);
void ZeigeEinstellungen();
// `start`: when the program started (the report tells the seconds since).
TLaufende Hauptablauf(std::chrono::steady_clock::time_point start);
// The version, for --version.
void ZeigeVersion();
bool VersionVerlangt(const std::vector<std::string>& argumente);

// The report of an exception that reached the entry: beep, empty line,
// "<class>: <message>". Never raises, also when the console is what failed.
void MeldeAusnahme(const std::exception& e);

}  // namespace sondrel
