/*
 * readBits here gives 0 on every call and leaves the reader unchanged.
 */
#include "sequencer/bit_reader.h"

uint32_t readBits(BitReader&, uint32_t) { return 0; }
