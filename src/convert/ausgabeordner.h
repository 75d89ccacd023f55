// The folders a run makes for its outputs. One it made and left empty (every
// conversion into it failed or was stopped, by Escape or by a terminating
// signal) does not stay behind; one that was there before is never removed.
#pragma once

#include <string>

namespace sondrel {

// Makes `ordner` with its missing parents and names each folder it made for
// the run's end and for a terminating signal. False when it cannot be made.
// Workers call it; any thread may.
bool LegeAusgabeordnerAn(const std::string& ordner);

// While it lives, a terminating signal removes the folders the run made that
// are empty by then (platform::TSignalCleanup does it); when it goes, at the
// run's end, it removes them itself, the newest first, so that a folder goes
// before the one it lies in.
class TAusgabeordnerAufraeumer {
 public:
  TAusgabeordnerAufraeumer() = default;
  ~TAusgabeordnerAufraeumer();
  TAusgabeordnerAufraeumer(const TAusgabeordnerAufraeumer&) = delete;
  TAusgabeordnerAufraeumer& operator=(const TAusgabeordnerAufraeumer&) = delete;
};

}  // namespace sondrel
