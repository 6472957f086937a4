// Measures the media component on the real MCI library.
//   bench_mci position FILE [BATCHES]   median cost of one Position read, stopped and playing
//   bench_mci play FILE                 plays FILE once to its end (run it under /usr/bin/time)
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/MediaPlayer.h"
#include "media/MediaSystem.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kReadsPerBatch = 100;

// Median per-read cost in nanoseconds; batches keep the clock's own cost out of the figure.
double medianReadNs(TMediaPlayer& mp, int batches) {
    std::vector<double> perRead;
    perRead.reserve(batches);
    volatile int32_t sink = 0;
    for (int b = 0; b < batches; ++b) {
        const auto start = Clock::now();
        for (int i = 0; i < kReadsPerBatch; ++i) sink = sink + mp.Position();
        const std::chrono::duration<double, std::nano> spent = Clock::now() - start;
        perRead.push_back(spent.count() / kReadsPerBatch);
    }
    std::nth_element(perRead.begin(), perRead.begin() + batches / 2, perRead.end());
    return perRead[batches / 2];
}

int position(const char* file, int batches) {
    const std::unique_ptr<MediaSystem> media = MediaSystem::openSystem();
    TMediaPlayer mp(*media);
    mp.FileName = file;
    mp.Open();
    std::printf("position_read_ns_stopped %.0f\n", medianReadNs(mp, batches));
    mp.Play();
    std::printf("position_read_ns_playing %.0f\n", medianReadNs(mp, batches));
    std::printf("reads_per_figure %d\n", batches * kReadsPerBatch);
    return 0;
}

int play(const char* file) {
    const std::unique_ptr<MediaSystem> media = MediaSystem::openSystem();
    TMediaPlayer mp(*media);
    mp.FileName = file;
    mp.Open();
    int result = 1;
    mp.OnNotify = [&](TMediaPlayer& sender) {
        result = sender.NotifyValue() == nvSuccessful ? 0 : 2;
        QCoreApplication::quit();
    };
    mp.Play();
    QCoreApplication::exec();
    if (result != 0) std::fprintf(stderr, "play ended with notify value %d\n", mp.NotifyValue());
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s position FILE [BATCHES] | play FILE\n", argv[0]);
        return 64;
    }
    try {
        if (std::strcmp(argv[1], "position") == 0)
            return position(argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : 500);
        if (std::strcmp(argv[1], "play") == 0) return play(argv[2]);
    } catch (const EMCIDeviceError& e) {
        std::fprintf(stderr, "%s: %s\n", argv[2], e.what());
        return 1;
    }
    std::fprintf(stderr, "unknown mode %s\n", argv[1]);
    return 64;
}
