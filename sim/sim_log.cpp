// SimLog: the evaluator's lines in one arena.
#include "sim/sim_log.h"

#include <limits>

void SimLog::add(std::string_view line, bool accepted, std::string_view why) {
    // The reasons are the evaluator's own short texts; only a rejected line keeps one.
    std::string_view kept = accepted ? std::string_view() : why.substr(0, std::numeric_limits<std::uint32_t>::max());
    records.push_back({text.size(), static_cast<std::uint32_t>(kept.size()), accepted});
    try {
        text.append(line);
        text.append(kept);
    } catch (...) {
        text.resize(records.back().start);
        records.pop_back();
        throw;
    }
}

SimLogEntry SimLog::operator[](std::size_t k) const {
    const Record &record = records[k];
    std::size_t end = k + 1 < records.size() ? records[k + 1].start : text.size();
    std::string_view all = std::string_view(text).substr(record.start, end - record.start);
    std::size_t lineLength = all.size() - record.whyLength;
    return {all.substr(0, lineLength), record.accepted, all.substr(lineLength)};
}

void SimLog::clear() {
    text.clear();
    records.clear();
}
