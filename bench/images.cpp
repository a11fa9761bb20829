// Turning a generated memory image of each family into a run file, against
// copying the same image file in the same run.
// Reported counters: ratio_to_copy = the fastest conversion / the fastest
// copy over the iterations (on a shared machine the fastest run is the one
// least disturbed), and the image size in MB. The page logger's image fills the 32 MB its reader takes;
// the record-area and block images are as large as their layouts allow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "download/logger/QirGestioneDatiZOZ.h"
#include "download/logger/QirGestioneIMDtoZOZ.h"
#include "download/logger/QirGestioneKVTSL.h"
#include "download/logger/RunBuildingGlobals.h"
#include "platform/File.h"
#include "platform/FileCopy.h"
#include "platform/MessageBox.h"
#include "tools/imagegen/ImageFiles.h"

namespace fs = std::filesystem;

namespace {

struct Folder {
    fs::path path;
    Folder() {
        path = fs::temp_directory_path() / ("fenno-bench-images-" + std::to_string(::getpid()));
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
};

Folder& Work() {
    static Folder folder;
    return folder;
}

imagegen::SessionDescription LongSession(int model, int laps, std::uint32_t lapMs) {
    imagegen::SessionDescription s = imagegen::DefaultSession(model);
    s.runs.clear();
    for (int r = 0; r < 4; ++r) {
        imagegen::RunDescription run;
        run.runId = r + 1;
        for (int i = 0; i < laps / 4; ++i)
            run.laps.push_back(
                {lapMs + static_cast<std::uint32_t>(i % 7) * 130, {lapMs / 3, 2 * lapMs / 3}, 1});
        s.runs.push_back(run);
    }
    if (model == 311) {
        s.channels.clear();
        for (int c = 0; c < 24; ++c)
            s.channels.push_back({"CH" + std::to_string(100 + c) + " IN", "V", 7, 80, 0.0f, 5.0f,
                                  static_cast<std::uint16_t>(100 + c), 400});
    }
    return s;
}

// Writes the image of a family once; gives its path.
std::string ImageOf(int model) {
    const std::string path = Work().File("image" + std::to_string(model));
    if (fs::exists(path)) return path;
    imagegen::SessionDescription s;
    if (model == 301)
        s = LongSession(301, 1972, 61000);
    else if (model == 320)
        s = LongSession(320, 2140, 62000); // the 8 MiB stream
    else
        s = LongSession(model, 144, 60000);
    imagegen::WriteImageFile(imagegen::BuildLoggerMemory(s), path);
    return path;
}

double Seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

class NoBoxes : public platform::IMessageBoxHandler {
public:
    int Show(const platform::MessageBoxRequest&) override { return IDOK; }
};

void BM_ConvertImageVersusCopy(benchmark::State& state) {
    static NoBoxes boxes;
    platform::SetMessageBoxHandler(&boxes);
    scarvon::InitRunBuildingGlobals();
    const int model = static_cast<int>(state.range(0));
    const std::string image = ImageOf(model);
    const std::string copy = Work().File("copy"), run = Work().File("run.zoz");
    double copySeconds = 1e30, convertSeconds = 1e30;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        platform::CopyFile(image, copy, false);
        copySeconds = std::min(copySeconds, Seconds(t0));

        t0 = std::chrono::steady_clock::now();
        int result = 0;
        std::string message;
        if (model == 311) {
            scarvon::CQirGestioneKVTSLChild writer;
            writer.SetImageFile(image);
            writer.SetTestTexts("Kart", "Track", "Driver", "Bench", "");
            writer.SetZozPath(run);
            result = writer.CreateZozFromImage(12);
        } else {
            scarvon::CQirGestioneIMDtoZOZ builder;
            scarvon::tagINFO_PROVA info;
            info.runName = "run.zoz";
            result = builder.CreateZozFromImd(image, run, info);
            message = builder.GetLastMessage();
        }
        const double s = Seconds(t0);
        convertSeconds = std::min(convertSeconds, s);
        state.SetIterationTime(s);
        if (result != 1) {
            message = "conversion failed: " + std::to_string(result) + " " + message;
            state.SkipWithError(message.c_str());
            break;
        }
    }
    state.counters["ratio_to_copy"] = copySeconds > 0 ? convertSeconds / copySeconds : 0.0;
    state.counters["image_MB"] = static_cast<double>(fs::file_size(image)) / 1e6;
    platform::SetMessageBoxHandler(nullptr);
}

} // namespace

BENCHMARK(BM_ConvertImageVersusCopy)
    ->Arg(301)
    ->Arg(320)
    ->Arg(311)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK_MAIN();
