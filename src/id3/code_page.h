/// @file
/// The code-page choice with which 8-bit tag text is read.
#pragma once

#include <cstdint>
#include <string>

namespace rillwerk {

/// An 8-bit code page for tag text that is neither UTF-8 nor UTF-16.
struct TCodePage {
  std::string Description;  ///< its name, for a caller that lists them
  uint32_t CodePage;        ///< Windows number; 0 = the system's ANSI code page
  int32_t Index;            ///< for callers that list code pages; never read here
};

/// The system's ANSI code page (Windows-1252 on Linux), the default of the tags.
inline const TCodePage kDefaultCodePage{"System default", 0, 0};

}  // namespace rillwerk
