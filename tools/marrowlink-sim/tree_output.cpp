// --list --tree and the one-line summaries of a batch run.
#include <cstdio>
#include <vector>

#include "check_summary.h"
#include "sim/sim_text.h"
#include "spelling.h"
#include "text_output.h"
#include "text_table.h"

namespace {

// Deeper levels than this are not indented further (a chain 100,000 bones
// deep would print gigabytes of blanks); their depth is written instead.
constexpr std::size_t deepestIndent = 32;

}  // namespace

// Children are listed per parent in one pass over the items, in index order; a depth-first walk
// then puts each item's row below its parent's, with siblings in scene order, and printTable sizes
// the columns from all the rows.
void listTree(std::FILE *out, const World &world) {
    const SimHost &host = world.host;
    std::vector<std::vector<int>> children(host.items.size());
    std::vector<int> roots;
    for (std::size_t i = 0; i < host.items.size(); ++i) {
        // A negative parent marks a top-level item.
        int parent = host.items[i].parent;
        (parent >= 0 ? children[static_cast<std::size_t>(parent)] : roots).push_back(static_cast<int>(i));
    }
    std::vector<std::vector<std::string>> rows = {{"item", "type", "id", "bone flags"}};
    // Depth first in scene order, without recursion: chains can be very deep.
    struct Visit {
        int item;
        std::size_t depth;
    };
    std::vector<Visit> stack;
    // Pushed last to first so that the first root is popped, and printed, first; children are
    // pushed the same way below.
    for (auto root = roots.rbegin(); root != roots.rend(); ++root)
        stack.push_back({*root, 0});
    while (!stack.empty()) {
        Visit visit = stack.back();
        stack.pop_back();
        const SimItem &item = host.items[static_cast<std::size_t>(visit.item)];
        // Two blanks per level, at most 64: at depth 40 the cell starts with 64 blanks and "(depth
        // 40) ", while depth 32 gets 64 blanks and no marker.
        std::string cell(2 * std::min(visit.depth, deepestIndent), ' ');
        if (visit.depth > deepestIndent)
            cell += "(depth " + std::to_string(visit.depth) + ") ";
        rows.push_back({cell + shownText(item.name, world.encoding), typeWord(item.type),
                        itemNumberText(world.numbers[static_cast<std::size_t>(visit.item)]),
                        itemFlagsText(world, visit.item)});
        const std::vector<int> &below = children[static_cast<std::size_t>(visit.item)];
        for (auto child = below.rbegin(); child != below.rend(); ++child)
            stack.push_back({*child, visit.depth + 1});
    }
    printTable(out, rows);
}

// Any status outside the listed exit codes reads "failed"; every status but exitDone also shows
// its number, as " (exit " and the number.
void printSummary(std::FILE *out, const std::string &scene, int status, const Report *report) {
    // The path "-" stands for a standard stream, shown by the words given instead of the dash.
    auto shown = [](const std::string &path, const char *dash) { return path == "-" ? std::string(dash) : path; };
    // An empty scene path means the bundled sample rig was run.
    std::string line = (scene.empty() ? std::string("bundled sample rig") : shown(scene, "standard input")) + ": ";
    switch (status) {
    case exitDone: line += "done"; break;
    case exitUsage: line += "not run"; break;
    case exitScene: line += "not read"; break;
    case exitModule: line += "module not loaded"; break;
    case exitWrite: line += "not written"; break;
    case exitRefused: line += "refused"; break;
    case exitOutput: line += "report lost"; break;
    default: line += "failed"; break;
    }
    if (status != exitDone)
        line += " (exit " + std::to_string(status) + ")";
    // Without a report only the status is shown; with one, the written file is named only when it
    // differs from the scene, so an in-place write reads just ", written (...)".
    if (report != nullptr) {
        line += ", " + plural(static_cast<int>(sentLineCount(*report)), "line") + " sent, " +
                plural(report->bonesChanged, "bone") + " changed";
        if (!report->written.empty() && report->unchanged)
            line += ", left unchanged" +
                    (report->written == scene ? std::string() : " in " + shown(report->written, "standard output")) +
                    " (it already holds the result)";
        else if (!report->written.empty())
            line += ", written" +
                    (report->written == scene ? std::string() : " to " + shown(report->written, "standard output")) +
                    " (" + plural(report->changedLines, "line") + " changed, " + std::to_string(report->addedLines) +
                    " added)";
        // A weightmap run judged the maps it changed; say which it could not.
        if (std::string unchecked = report->guarded ? uncheckedMapsText(report->check, report->guard) : "";
            !unchecked.empty())
            line += "; " + unchecked;
    }
    std::fprintf(out, "%s\n", terminalText(line).c_str());
}
