/// @file
/// The code-page choice with which 8-bit tag text is read.
#pragma once

#include <cstdint>
#include <string>

namespace rillwerk {

struct TCodePage {
  std::string Description;
  uint32_t CodePage;  ///< Windows number; 0 = the system's ANSI code page
  int32_t Index;      ///< for callers that list code pages; never read here
};

inline const TCodePage kDefaultCodePage{"System default", 0, 0};

}  // namespace rillwerk
