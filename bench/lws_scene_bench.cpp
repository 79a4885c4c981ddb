// Reading, filling and writing back large scene files: the rig of
// rig_scene.h, objects with chains of bones, each bone with its settings and
// nine single-key channels, as LightWave writes them (about 70 lines a bone).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <string>

#include "formats/lws_scene.h"
#include "rig_scene.h"
#include "sim/lws_host.h"

namespace {

// The heap glibc has handed out, small blocks and mapped ones.
double heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

void setCounters(benchmark::State &state, const std::string &text, long bones) {
    state.counters["bones"] = static_cast<double>(bones);
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(text.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The rig read once outside the timing; a benchmark of a scene that does not
// read would time an early failure.
bool readRig(benchmark::State &state, std::string &text, LwsScene &scene) {
    text = generatedRig(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::string error;
    if (!readLwsScene(text, scene, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

// Also counts the heap the read scene holds per byte of the file.
void readScene(benchmark::State &state) {
    std::string text;
    {
        LwsScene first;
        if (!readRig(state, text, first))
            return;
    }
    double heldPerByte = 0;
    for (auto _ : state) {
        double before = heapInUse();
        LwsScene scene;
        std::string error;
        bool ok = readLwsScene(text, scene, error);
        heldPerByte = (heapInUse() - before) / static_cast<double>(text.size());
        benchmark::DoNotOptimize(ok);
    }
    setCounters(state, text, state.range(0) * state.range(1));
    state.counters["held/byte"] = heldPerByte;
}

void fillSimulator(benchmark::State &state) {
    std::string text;
    LwsScene scene;
    if (!readRig(state, text, scene))
        return;
    for (auto _ : state) {
        SimHost host;
        std::vector<ItemId> ids;
        fillHost(scene, host, ids);
        benchmark::DoNotOptimize(ids.data());
    }
    setCounters(state, text, state.range(0) * state.range(1));
}

// Every bone gets a weight-map name: three lines added per bone.
void writeWeightMaps(benchmark::State &state) {
    std::string text;
    LwsScene scene;
    if (!readRig(state, text, scene))
        return;
    SimHost host;
    std::vector<ItemId> ids;
    fillHost(scene, host, ids);
    for (ItemId bone : host.allBones())
        host.item(bone).weightMapName = host.item(bone).name;
    for (auto _ : state) {
        std::string out, error;
        bool ok = patchLwsScene(scene, host, ids, out, error);
        benchmark::DoNotOptimize(ok);
    }
    setCounters(state, text, state.range(0) * state.range(1));
}

// 1,000, 10,000 and 100,000 bones; an object holds at most 4,096.
BENCHMARK(readScene)->Args({1, 1000})->Args({10, 1000})->Args({100, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(fillSimulator)->Args({10, 1000})->Args({100, 1000})->Unit(benchmark::kMillisecond);
BENCHMARK(writeWeightMaps)->Args({10, 1000})->Args({100, 1000})->Unit(benchmark::kMillisecond);

}  // namespace
