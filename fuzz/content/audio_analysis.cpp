// Fuzzes the decoder and everything after it: any bytes libsndfile takes for audio go through the checks,
// the analysis and the chart maker. The length limits are lifted so that short inputs reach the analysis.
#include "content/AudioAnalysis.h"
#include "content/AudioDecoder.h"
#include "content/ChartMaker.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace rieles::content;
    AudioLimits limits;
    limits.minSeconds = 0;
    limits.maxSeconds = 60;
    WorkControl control;
    control.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto decoder = AudioDecoder::OpenMemory(bytes, limits, nullptr);
    if (!decoder) return 0;
    auto analysis = AnalyseAudio(*decoder, control, nullptr);
    if (!analysis) return 0;
    for (const auto& chart : MakeCharts(*analysis))
        for (const auto& n : chart)
            if (!(n.segundo >= 0 && n.segundo + n.duracion <= analysis->durationSeconds && n.duracion >= 0 &&
                  n.posicionNormalizada > 0 && n.posicionNormalizada < 1))
                std::abort();
    return 0;
}
