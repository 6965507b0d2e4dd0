#pragma once
// Level formats: the compact V5 byte array, standard Base64, the share link, deep copies, and the beat text
// and beat grid conversions.
//
// V5 byte array (little-endian, no padding, checksum or terminator):
//   version (1 byte) · song id · author · name (each: 1 byte n, then n UTF-16LE code units) · rail count
//   (1 byte) · note count (2 bytes, at most 420) · per note: rail (1 byte), second (float32), duration
//   (float32).
// Strings are cut to 255 UTF-16 code units (254 when the 255th would split a surrogate pair).
//
// Share link: https://DOMAIN/level?base64=BASE64 with the array in standard Base64 (with "+", "/" and "="
// padding), not percent-escaped. DOMAIN is a setting (SetDominio; the environment variable
// RIELES_LINK_DOMAIN overrides the default).
//
// Decoding reads outside bytes and checks them: every failure is a null result with the reason in *error.

#include "level/BeatGrid.h"
#include "level/LevelData.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rieles::MngFormats {

inline constexpr std::string_view kDominioPorDefecto = "rieles.page.link";
// Longest link text accepted for decoding.
inline constexpr std::size_t kLargoMaximoDeEnlace = 64 * 1024;

const std::string& Dominio();
void SetDominio(std::string dominio);

// --- V5.
// Encodes the level; a level with more than 420 notes loses the notes after the 420th (its own list is cut).
std::vector<std::uint8_t> LevelDataToByteArrayV5(LevelData& nivel);
std::shared_ptr<LevelData> ByteArrayToLevelDataV5(const std::vector<std::uint8_t>& bytes, std::string* error = nullptr);
// Appends the string's encoding (UTF-8 in, UTF-16LE out; invalid UTF-8 becomes U+FFFD).
void AgregarStringAByteList(std::vector<std::uint8_t>& lista, std::string_view texto);
// The note of the 9 bytes at `inicio`; nothing when they are not all there or hold a non-finite time.
std::optional<Nota> ByteArrayANota(const std::vector<std::uint8_t>& bytes, int cantRieles, std::size_t inicio);

// --- Base64 (standard alphabet, "=" padding, no line breaks; decoding accepts nothing else).
std::string Base64Encode(const std::vector<std::uint8_t>& bytes);
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view texto);

// --- Link.
// Empty when the level encodes to nothing.
std::string LevelDataUri(LevelData& nivel);
std::shared_ptr<LevelData> UriLevelData(std::string_view uri, std::string* error = nullptr);
// The query's parameters, percent-decoded ("+" stays "+"); the fragment is ignored. Nothing when a name
// occurs twice.
std::optional<std::map<std::string, std::string>> ExtraerParametrosDeQuery(std::string_view uri, std::string* error = nullptr);

// --- Deep copy: the stored fields (and the creation date) copied; every note untouched, on rail 0, with no
// beat index, no precision level, no combo bonus and no held time; the copy refers to no song.
std::shared_ptr<LevelData> Clonar(const LevelData& nivel);

// --- Beats.
inline std::vector<double> ConvertStringBeatTimesToList(std::string_view texto, std::string* error = nullptr) {
    std::vector<double> lista;
    rieles::ConvertStringBeatTimesToList(texto, lista, error);
    return lista;
}
inline std::vector<double> ConvertTimeListToInternalBeatMode(const std::vector<double>& beats, int divisor) {
    return rieles::ConvertTimeListToInternalBeatMode(beats, divisor);
}

}  // namespace rieles::MngFormats
