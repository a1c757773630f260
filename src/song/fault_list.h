#pragma once
// The faults found in one song image, each as one line naming the file, the
// place (a section tag, or "header"/"image" for the container) and the fault.
#include <cstddef>
#include <string>
#include <vector>

struct FaultList {
    std::string fileName;
    std::vector<std::string>* lines = nullptr;
    // Random bytes can hold thousands of faults; past this many only the
    // number of the others is told.
    size_t limit = 64;
    size_t found = 0;
};

void addFault(FaultList& faults, const std::string& place, const std::string& text);
// Closes the list: adds the line that counts the faults not shown.
void finishFaults(FaultList& faults);
