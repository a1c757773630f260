#pragma once
#include <cstdint>

// Sets length bytes from start to zero, one byte at a time.
void zeroFill(void* start, uint32_t length);
