// SimLog: every command line the evaluator took, in the order it took them,
// whether it was accepted and, for a rejected line, why. A large rig sends
// hundreds of thousands of lines, so the texts share one arena and a line
// costs its bytes and one small record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

// One line of the log as it reads; the views point into the log and hold
// until the log next grows or is cleared.
struct SimLogEntry {
    std::string_view line;
    bool accepted = true;
    std::string_view why;  // why a line was rejected; empty for an accepted one
};

struct SimLog {
    struct Iterator {
        using iterator_category = std::forward_iterator_tag;
        using value_type = SimLogEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = SimLogEntry;
        const SimLog *log = nullptr;
        std::size_t at = 0;
        SimLogEntry operator*() const { return (*log)[at]; }
        Iterator &operator++() {
            ++at;
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++at;
            return was;
        }
        bool operator==(const Iterator &other) const { return at == other.at; }
        bool operator!=(const Iterator &other) const { return at != other.at; }
    };

    void add(std::string_view line, bool accepted, std::string_view why);
    std::size_t size() const { return records.size(); }
    bool empty() const { return records.empty(); }
    SimLogEntry operator[](std::size_t k) const;
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, records.size()}; }
    void clear();  // keeps the room, as a vector does

  private:
    // A line's text starts at start; a rejected line's reason follows it.
    struct Record {
        std::size_t start = 0;
        std::uint32_t whyLength = 0;
        bool accepted = true;
    };
    std::string text;
    std::vector<Record> records;
};
