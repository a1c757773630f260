// The few pieces of the C++ runtime the players name, so that none of the
// library is linked in. The players allocate nothing with new; the classes'
// deleting destructors still name operator delete.
#include <cstddef>
#include <cstdlib>

void operator delete(void* pointer) noexcept { std::free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { std::free(pointer); }
