#pragma once
// "SaveCloud.dat": the save record as compact UTF-8 JSON, as the engine's JSON writer writes plain records
// (field names in declaration order, no spaces). Reading: missing keys keep their defaults; a key of the wrong
// type is an error.

#include "progress/SaveData.h"

#include <optional>
#include <string>
#include <string_view>

namespace rieles {

std::string SaveToJson(const SaveData& save);
std::optional<SaveData> SaveFromJson(std::string_view json, std::string* error);

}  // namespace rieles
