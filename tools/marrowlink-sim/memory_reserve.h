// Memory kept aside for the moment the memory runs out, so that what runs
// then (destructors that allocate, as the JSON library's do, and the short
// report of the failure) finds room; and the last words of a process that
// must end all the same, said instead of an abort.
#pragma once

#include <cstdio>
#include <string>

// Sets the reserve aside (again, after it was given back) and the handler
// that gives it back. Without the room for it, the handler is not set.
void armMemoryReserve();

// When the memory runs out where no exception may pass (a destructor that
// allocates), the process must end: it then writes standardOutput to out and
// standardError to standard error and exits with status, instead of
// aborting. Set before such work, with the texts made in advance; cleared
// with status 0.
void setLastWords(std::FILE *out, const std::string &standardOutput, const std::string &standardError, int status);
