/*
 * Builds the in-memory, streamed and silent clips and, when no loader is installed, works out a
 * sound file's length without decoding it. LoadSilent opens the file once and tries the WAV, FLAC
 * and Ogg Vorbis readers in turn on the same stream until one accepts it, then makes a silent clip
 * from the rate and frame count in the Header. Load prefers the installed loader, kept behind a
 * mutex.
 */
#include "engine/audio/AudioClip.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <mutex>

namespace rieles {

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::string name, int channels, int sampleRate,
                                                        std::vector<float> samples) {
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = std::move(name);
    clip->channels_ = std::clamp(channels, 1, 2);
    clip->sampleRate_ = std::max(sampleRate, 1);
    // A trailing partial frame is cut off: 7 floats in stereo give 7 / 2 = 3 frames, and the
    // resize keeps 6 floats.
    clip->frames_ = static_cast<std::int64_t>(samples.size()) / clip->channels_;
    samples.resize(static_cast<std::size_t>(clip->frames_ * clip->channels_));
    clip->samples_ = std::move(samples);
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::Streamed(std::string name, int channels, int sampleRate,
                                                     std::int64_t frames, StreamOpener open) {
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = std::move(name);
    clip->channels_ = std::clamp(channels, 1, 2);
    clip->sampleRate_ = std::max(sampleRate, 1);
    clip->frames_ = std::max<std::int64_t>(frames, 0);
    clip->open_ = std::move(open);
    return clip;
}

std::shared_ptr<const AudioClip> AudioClip::Silent(std::string name, int sampleRate, std::int64_t frames) {
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = std::move(name);
    clip->sampleRate_ = std::max(sampleRate, 1);
    clip->frames_ = std::max<std::int64_t>(frames, 0);
    return clip;
}

namespace {

std::mutex g_loaderMutex;
ClipLoader::Function g_loader;

std::uint32_t Le32(const unsigned char* p) {
    // The top byte is widened to unsigned before its shift, as a promoted int would overflow from
    // 0x80 up. The hex bytes 44 AC 00 00 give 44100.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

struct Header {
    int channels = 0;
    int sampleRate = 0;
    std::int64_t frames = -1;
};

// Walks the chunks up to "data", which must come after "fmt " because the frame count needs its
// block size: 176400 bytes at 4 per frame are 44100 frames. Gives up after 64 chunks.
bool ReadWav(std::ifstream& in, Header& h) {
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    int blockAlign = 0;
    for (int guard = 0; guard < 64; ++guard) {
        unsigned char ch[8];
        if (!in.read(reinterpret_cast<char*>(ch), 8)) return false;
        std::uint32_t size = Le32(ch + 4);
        if (std::memcmp(ch, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return false;
            h.channels = Le16(fmt + 2);
            h.sampleRate = static_cast<int>(Le32(fmt + 4));
            blockAlign = Le16(fmt + 12);
            in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
        } else if (std::memcmp(ch, "data", 4) == 0) {
            if (blockAlign <= 0) return false;
            h.frames = size / static_cast<std::uint32_t>(blockAlign);
            return true;
        } else {
            in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
        }
    }
    return false;
}

bool ReadFlac(std::ifstream& in, Header& h) {
    unsigned char head[4 + 4 + 34];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head) || std::memcmp(head, "fLaC", 4) != 0 ||
        (head[4] & 0x7f) != 0)
        return false;
    const unsigned char* si = head + 8;
    // The eight bytes from offset 10 of STREAMINFO pack 20 bits of sample rate, 3 of channels less
    // one, 5 of sample depth and 36 of total frames.
    std::uint64_t bits = 0;
    for (int i = 10; i < 18; ++i) bits = (bits << 8) | si[i];
    h.sampleRate = static_cast<int>(bits >> 44);
    h.channels = static_cast<int>((bits >> 41) & 7) + 1;
    h.frames = static_cast<std::int64_t>(bits & 0xfffffffffULL);
    return true;
}

bool ReadOgg(std::ifstream& in, Header& h) {
    std::vector<unsigned char> first(512);
    in.read(reinterpret_cast<char*>(first.data()), static_cast<std::streamsize>(first.size()));
    first.resize(static_cast<std::size_t>(in.gcount()));
    if (first.size() < 27 || std::memcmp(first.data(), "OggS", 4) != 0) return false;
    std::size_t segs = first[26];
    // The first packet starts after the 27-byte page header and its segment table. With one
    // segment that is byte 28, which puts the channels at byte 39 and the rate at 40 to 43.
    std::size_t body = 27 + segs;
    if (body + 16 > first.size() || first[body] != 1 || std::memcmp(&first[body + 1], "vorbis", 6) != 0)
        return false;
    h.channels = first[body + 11];
    h.sampleRate = static_cast<int>(Le32(&first[body + 12]));
    // The length is the granule position of the last page.
    in.clear();
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    // An Ogg page is at most 65307 bytes, so the header of a page ending the file lies within this
    // tail.
    std::streamoff from = std::max<std::streamoff>(0, size - 65536);
    std::vector<unsigned char> tail(static_cast<std::size_t>(size - from));
    in.seekg(from);
    in.read(reinterpret_cast<char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    for (std::size_t i = tail.size() >= 14 ? tail.size() - 14 : 0; i-- > 0;) {
        if (std::memcmp(&tail[i], "OggS", 4) == 0) {
            std::uint64_t g = 0;
            for (int b = 7; b >= 0; --b) g = (g << 8) | tail[i + 6 + static_cast<std::size_t>(b)];
            h.frames = static_cast<std::int64_t>(g);
            return true;
        }
    }
    return false;
}

}  // namespace

ClipPtr ClipLoader::LoadSilent(const std::filesystem::path& path, std::string& error) {
    // The checked descriptor's own file (never a pipe or a device, whatever the path points at by now).
    const int fd = Files::OpenRegularFile(path, kSoundFileCap, &error);
    if (fd < 0) return nullptr;
    // Opening through /proc gives the stream a descriptor of its own, so fd can be closed at once,
    // whether or not this open worked.
    std::ifstream in("/proc/self/fd/" + std::to_string(fd), std::ios::binary);
    ::close(fd);
    if (!in) {
        error = "cannot open " + path.string();
        return nullptr;
    }
    Header h;
    bool ok = ReadWav(in, h);
    if (!ok) {
        // A reader that gives up can leave error bits and a moved position. seekg fails while the
        // fail bit is set, so the clear comes first.
        in.clear();
        in.seekg(0);
        ok = ReadFlac(in, h);
    }
    if (!ok) {
        in.clear();
        in.seekg(0);
        ok = ReadOgg(in, h);
    }
    // A 32-bit rate too large for int turns negative and is refused here, as is an Ogg granule
    // position of all ones, which becomes -1.
    if (!ok || h.channels < 1 || h.channels > 8 || h.sampleRate < 1000 || h.sampleRate > 768000 || h.frames < 0) {
        error = "not a sound file this program reads: " + path.string();
        return nullptr;
    }
    return AudioClip::Silent(path.filename().string(), h.sampleRate, h.frames);
}

ClipPtr ClipLoader::Load(const std::filesystem::path& path, ClipLoadMode mode, std::string& error) {
    Function loader;
    {
        // The function is copied out so that a slow load does not hold the lock and an Install
        // meanwhile cannot destroy the one being run.
        std::lock_guard lock(g_loaderMutex);
        loader = g_loader;
    }
    if (loader) return loader(path, mode, error);
    return LoadSilent(path, error);
}

void ClipLoader::Install(Function loader) {
    std::lock_guard lock(g_loaderMutex);
    g_loader = std::move(loader);
}

}  // namespace rieles
