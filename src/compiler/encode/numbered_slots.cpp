/*
 * Hands out numbers in two passes. The first reserves every number asked for, so a request without
 * one can never take a number that a later request names. The second gives each open request the
 * lowest number still free.
 */
#include "compiler/encode/numbered_slots.h"

std::vector<int> assignSlots(const std::vector<SlotRequest>& requests, int count, const std::string& what,
                             const std::string& overflow, Diagnostics& diags) {
    std::vector<bool> taken(count, false);
    for (const SlotRequest& r : requests) {
        if (r.wanted < 0) continue;
        if (taken[r.wanted]) reportError(diags, r.pos, what + " " + std::to_string(r.wanted) + " is already taken");
        taken[r.wanted] = true;
    }
    std::vector<int> slots;
    int nextFree = 0;
    for (const SlotRequest& r : requests) {
        int slot = r.wanted;
        if (slot < 0) {
            while (nextFree < count && taken[nextFree]) ++nextFree;
            // Once the free numbers run out, this open request and each later one report overflow
            // and keep -1.
            if (nextFree == count) {
                reportError(diags, r.pos, overflow);
            } else {
                slot = nextFree;
                taken[slot] = true;
            }
        }
        slots.push_back(slot);
    }
    return slots;
}
