// Reading the weight maps of a production-size object file: a body layer of
// 100,000 points with one weight map per bone (a VMAP over every point, as a
// rig's weights are painted), a second layer, and the polygon chunks a reader
// skips by their size. Cut to a tenth and ten times for growth.
#include <benchmark/benchmark.h>

#include <string>

#include "formats/lwo_chunks.h"
#include "formats/lwo_objects.h"

namespace {

std::string riggedObject(unsigned points, int maps) {
    using namespace lwo;
    std::vector<Entry> everyPoint;
    for (unsigned p = 0; p < points; ++p)
        everyPoint.push_back({p});
    std::string body = layr(0, "Body") + pnts(points) + chunk("POLS", "FACE" + std::string(16 * points, '\0'));
    for (int m = 0; m < maps; ++m)
        body += weights("Bone" + std::to_string(m), everyPoint);
    body += vertexMap("VMAP", "TXUV", 2, "UV", everyPoint);
    body += layr(1, "Props") + pnts(1000) + weights("Prop", {{0}, {1}});
    return form("LWO2", body);
}

void readObject(benchmark::State &state) {
    std::string bytes = riggedObject(static_cast<unsigned>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        LwoObject object;
        std::string error;
        bool ok = readLwoObject(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(), object, error);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["MB/s"] =
        benchmark::Counter(static_cast<double>(bytes.size()) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(readObject)->Args({10000, 40})->Args({100000, 40})->Args({1000000, 40})->Unit(benchmark::kMillisecond);

}  // namespace
