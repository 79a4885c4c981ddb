// Counted words and lists in marrowlink-sim's texts: "1 bone", "3 bones",
// "Arm, Leg".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The count and the word, in its plural form (words) unless the count is 1.
std::string plural(std::size_t count, const char *word, const char *words);
// The same for a word whose plural adds an "s".
std::string plural(int count, const char *word);
std::string joined(const std::vector<std::string> &parts, const char *separator = ", ");
