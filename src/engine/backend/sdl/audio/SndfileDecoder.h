#pragma once
// Sound files through libsndfile: OGG Vorbis, FLAC and WAV (and whatever else the library reads).

#include <filesystem>
#include <string>

#include "engine/audio/AudioClip.h"

namespace rieles::sdl {

// Decoded: the whole file into memory (effects). Streamed: a clip whose sources decode while playing (songs).
// Files with more than two channels are mixed down to stereo. nullptr with `error` set on a bad file.
ClipPtr LoadSoundFile(const std::filesystem::path& path, ClipLoadMode mode, std::string& error);

// Makes ClipLoader::Load decode with libsndfile.
void InstallSndfileLoader();

}  // namespace rieles::sdl
