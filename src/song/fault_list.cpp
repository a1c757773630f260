/*
 * Keeps fault lines up to the limit while counting every fault; finishFaults then adds one line
 * telling how many were dropped.
 */
#include "song/fault_list.h"

void addFault(FaultList& faults, const std::string& place, const std::string& text) {
    ++faults.found;
    if (faults.found <= faults.limit) faults.lines->push_back(faults.fileName + ": " + place + ": " + text);
}

void finishFaults(FaultList& faults) {
    if (faults.found > faults.limit) {
        // For example, 70 faults with limit 64 end with "6 more faults not shown".
        faults.lines->push_back(faults.fileName + ": " + std::to_string(faults.found - faults.limit) +
                                " more faults not shown");
    }
}
