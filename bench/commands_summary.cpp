// The commands benchmark's summary: the console reporter keeps each
// benchmark's median, and the tables of ratios, times per bone and tree bytes
// per node are printed from those at the end.
#include "commands_bench.h"

#include <cstdio>

// Keeps one Result per run name: the median aggregate when a benchmark was repeated, or the lone
// iteration run when it ran once. Errored runs are dropped. Every run is still handed on to the
// console reporter, so the usual table prints as before.
void SummaryReporter::ReportRuns(const std::vector<Run> &runs) {
    for (const Run &run : runs) {
        bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        // A repeated benchmark also reports one iteration run per repetition; those are skipped
        // here, so only its median is kept.
        bool only = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        if (run.error_occurred || (!median && !only))
            continue;
        // operator[] makes the entry on first sight, so a later run with the same name overwrites
        // the earlier one.
        Result &result = results[run.run_name.str()];
        // The adjusted CPU time is in the run's own unit, and dividing by that unit's multiplier
        // gives seconds: 2.5 in milliseconds divided by 1e3 gives 0.0025.
        result.seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto &[name, counter] : run.counters)
            result.counters[name] = counter.value;
    }
    ConsoleReporter::ReportRuns(runs);
}

// Gives nullptr when no run of that name was kept, and the tables skip or blank that entry.
const Result *SummaryReporter::find(const std::string &name) const {
    auto found = results.find(name);
    return found != results.end() ? &found->second : nullptr;
}

void SummaryReporter::printSummary() const {
    std::printf(
        "\n| scene | command | module / floor | module / contract floor | module per bone | "
        "floor per bone | contract floor per bone | tree bytes per node |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|\n");
    // Results are looked up as command/shape/variant. A row prints only when both the module and
    // the floor exist; without a contract result its two columns stay empty.
    for (const SceneShape &shape : shapes)
        for (const Command &command : commands) {
            std::string base = std::string(command.name) + "/" + shape.name;
            const Result *module = find(base + "/module");
            const Result *floor = find(base + "/floor");
            const Result *contract = find(base + "/contract");
            if (module == nullptr || floor == nullptr)
                continue;
            char tree[32] = "", contractRatio[32] = "", contractPerBone[32] = "";
            if (module->counters.count("treeBytesPerNode") != 0)
                std::snprintf(tree, sizeof tree, "%.0f", module->counters.at("treeBytesPerNode"));
            if (contract != nullptr) {
                // Above 1 means the module took longer than the contract. For example, 0.004 s
                // against 0.002 s prints 2.00.
                std::snprintf(contractRatio, sizeof contractRatio, "%.2f", module->seconds / contract->seconds);
                // The perBone counter is in seconds, so multiplying by 1e9 gives nanoseconds:
                // 3.2e-8 prints "32 ns". at() throws std::out_of_range if the counter is absent.
                std::snprintf(contractPerBone, sizeof contractPerBone, "%.0f ns",
                              contract->counters.at("perBone") * 1e9);
            }
            std::printf("| %s | %s | %.2f | %s | %.0f ns | %.0f ns | %s | %s |\n", shape.name, command.name,
                        module->seconds / floor->seconds, contractRatio, module->counters.at("perBone") * 1e9,
                        floor->counters.at("perBone") * 1e9, contractPerBone, tree);
        }
    std::printf("\n| command | large / crowd, per bone | selected / crowd, per bone |\n|---|---:|---:|\n");
    for (const Command &command : commands) {
        const Result *crowd = find(std::string(command.name) + "/crowd/module");
        const Result *large = find(std::string(command.name) + "/large/module");
        const Result *selected = find(std::string(command.name) + "/selected/module");
        if (crowd == nullptr)
            continue;
        // A shape with no result prints 0.00. Otherwise the value is its per-bone time over the
        // crowd's: 6e-8 over 3e-8 prints 2.00.
        auto ratio = [&](const Result *other) {
            return other != nullptr ? other->counters.at("perBone") / crowd->counters.at("perBone") : 0.0;
        };
        std::printf("| %s | %.2f | %.2f |\n", command.name, ratio(large), ratio(selected));
    }
    const Result *snapshot = find("snapshot/selected");
    if (snapshot != nullptr) {
        // Then prints the snapshot as a share of each command's selected-module time: 0.5 ms
        // against 10 ms prints 5%.
        std::printf("\nSnapshot of 100,000 selected bones: %.2f ms a run;", snapshot->seconds * 1e3);
        for (const Command &command : commands)
            if (const Result *module = find(std::string(command.name) + "/selected/module"))
                std::printf(" %s %.0f%%", command.name, 100.0 * snapshot->seconds / module->seconds);
        std::printf(" of the module's time.\n");
    }
}
