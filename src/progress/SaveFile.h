#pragma once
// "save.dat": the save record in MS-NRBF, laid out as the .NET binary formatter lays it out (breadth first,
// equal strings written once and referenced after, empty lists sharing one empty array), so that the formatter
// reads our files back and our fresh record matches its bytes.
//
// Reading relies on member names and types only: class and library names are not compared. Missing members
// of a part keep their defaults (an older writer) and unknown members are skipped (a newer one), but a part
// with both at once is damaged (a flipped member name); so is a member of the wrong type, or a root without
// the four parts.

#include "engine/core/Files.h"
#include "progress/SaveData.h"

#include <optional>
#include <string>
#include <string_view>

namespace rieles {

inline constexpr std::string_view kSaveLibraryName =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
inline constexpr std::string_view kStringListClassName =
    "System.Collections.Generic.List`1[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";

// The most bytes read of "save.dat" or of a cloud copy (a record with every level played is a few kilobytes).
inline constexpr Files::SizeCap kSaveFileCap{4u << 20, "a save file"};

std::string WriteSaveFile(const SaveData& save);
// The record, or nothing with the reason in *error.
std::optional<SaveData> ReadSaveFile(std::string_view bytes, std::string* error);

}  // namespace rieles
