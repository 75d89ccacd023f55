// The program entry and the run sequence.
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace sondrel {

// The whole program behind main(): `argumente` are the process arguments
// behind the program path. Always returns the exit code 0.
int Programm(const std::vector<std::string>& argumente);

// Sets the run state to its start values and prints the banner.
void SetzeVorgaben();
void ZeigeBanner(const std::string& jahr, const std::string& version);
void ZeigeEinstellungen();
void Hauptablauf();

// The report of an exception that reached the entry: beep, empty line,
// "<class>: <message>". Never raises, also when the console is what failed.
void MeldeAusnahme(const std::exception& e);

}  // namespace sondrel
