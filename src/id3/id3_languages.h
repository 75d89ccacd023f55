/// @file
/// The ISO 639-2 language codes of comment and lyrics frames with their
/// English names: two parallel lists, entry i of one belongs to entry i of
/// the other. Sorted by code; a code may occur twice with different names,
/// and a language may have its bibliographic and its terminology code.
#pragma once

#include <string>
#include <string_view>

#include "id3/name_list.h"

namespace rillwerk {

/// The ISO 639-2 codes of the languages of comments and lyrics ("deu"),
/// built on first use and read-only afterwards.
const TNameList& ID3LanguageCodes();
/// Their English names ("German"), at the same indexes.
const TNameList& ID3LanguageNames();

/// The name of `code` (case ignored; the first of two equal codes wins), or
/// the empty text for an unknown code.
std::string ID3LanguageName(std::string_view code);

}  // namespace rillwerk
