/// @file
/// The ID3 genre names; a name's index is its genre number.
#pragma once

#include "id3/name_list.h"

namespace rillwerk {

/// The genre names, by number.
using TGenreList = TNameList;

/// The 148 genre names, built on first use and read-only afterwards.
const TGenreList& ID3Genres();

/// ID3v1 stores only genre numbers up to this one; 255 stands for none.
constexpr int kLastID3v1Genre = 125;
constexpr int kNoID3v1Genre = 255;  ///< the ID3v1 genre byte of no genre

}  // namespace rillwerk
