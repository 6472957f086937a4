// Times loading and saving a playlist of many entries, the steps the choose and save regions
// take: the file read and parsed, the list box cleared and filled (shown, as the user sees it),
// and the list box's entries written out through a temporary file.
//   bench_playlist [ENTRIES] [ROUNDS]     defaults: 100000 entries, 7 rounds
// Prints the median and the fastest round of each step in milliseconds.
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "player/PlaylistFormat.h"
#include "player/SkinWidgets.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    const char* name;
    std::vector<double> ms;
    void print() {
        std::sort(ms.begin(), ms.end());
        std::printf("%-22s median %8.1f ms   fastest %8.1f ms\n", name, ms[ms.size() / 2],
                    ms.front());
    }
};

// Paths of the kind a music folder gives: a folder, a Chinese name, a number.
PlaylistEntries sampleEntries(int count) {
    PlaylistEntries entries;
    entries.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        entries.push_back("/home/user/音乐/专辑 " + std::to_string(i / 12) + "/" +
                          std::to_string(i % 12 + 1) + " 第" + std::to_string(i) + "首.mp3");
    }
    return entries;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    std::string folder = (std::filesystem::temp_directory_path() / "vuro-bench-XXXXXX").string();
    if (!::mkdtemp(folder.data())) return 1;
    const std::string file = folder + "/bench.VPL";

    QWidget panel;
    panel.resize(304, 199);
    TListBox list(&panel);
    list.setGeometry(16, 24, 273, 137);
    panel.show();
    app.processEvents();
    for (const std::string& e : sampleEntries(count)) list.Add(e);

    Figures save{"save (list to file)", {}}, read{"read and parse", {}},
        fill{"clear and fill list", {}}, load{"load (file to list)", {}};
    for (int r = 0; r < rounds; ++r) {
        auto start = Clock::now();
        PlaylistEntries entries;
        entries.reserve(static_cast<size_t>(list.Count()));
        for (int i = 0; i < list.Count(); ++i) entries.push_back(list.Entry(i));
        if (auto error = writePlaylistFile(file, entries)) {
            std::fprintf(stderr, "%s\n", error->c_str());
            return 1;
        }
        save.ms.push_back(msSince(start));

        start = Clock::now();
        const PlaylistRead got = readPlaylistFile(file);
        read.ms.push_back(msSince(start));
        const auto fillStart = Clock::now();
        list.Clear();
        for (const std::string& e : got.entries) list.Add(e);
        fill.ms.push_back(msSince(fillStart));
        load.ms.push_back(msSince(start));
        if (got.error || list.Count() != count) {
            std::fprintf(stderr, "load gave %d entries\n", list.Count());
            return 1;
        }
        app.processEvents();  // the repaint the user waits for comes after the handler
    }
    std::printf("entries %d, file %ju bytes, rounds %d\n", count,
                static_cast<uintmax_t>(std::filesystem::file_size(file)), rounds);
    for (Figures* f : {&load, &read, &fill, &save}) f->print();
    std::filesystem::remove_all(folder);
    return 0;
}
