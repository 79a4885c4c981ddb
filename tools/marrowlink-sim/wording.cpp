// Counted words and lists in marrowlink-sim's texts.
#include "wording.h"

// The given plural is used for every count but 1, zero included: plural(0, "child", "children")
// gives "0 children".
std::string plural(std::size_t count, const char *word, const char *words) {
    return std::to_string(count) + " " + (count == 1 ? word : words);
}

std::string plural(int count, const char *word) { return std::to_string(count) + " " + word + (count == 1 ? "" : "s"); }

std::string joined(const std::vector<std::string> &parts, const char *separator) {
    std::string text;
    for (std::size_t k = 0; k < parts.size(); ++k)
        text += (k > 0 ? separator : "") + parts[k];
    return text;
}
