#pragma once

#include <cstddef>

namespace vb {

// Asks the C library, once per process, to keep freed memory for reuse instead of handing it
// back to the system at once: up to 64 MiB of freed heap is kept, and blocks up to 32 MiB come
// from the heap rather than from their own mappings. Recordsets free their many row blocks
// together, and the PDF writer takes and frees two 10 MB page buffers for every page; mapping,
// unmapping and faulting that memory in again cost more than the work on it. One setting for
// the whole process, so no caller undoes another's. True when the C library took the setting;
// does nothing and gives false outside glibc, and gives false where another allocator
// replaces the C library's (AddressSanitizer builds), whose mallopt takes no setting.
bool keepFreedMemoryForReuse();

// Hands the heap's wholly free pages back to the system now, whatever the setting above keeps:
// for a step that has just dropped a large working set (the rows and sheet of a report) before
// one that takes its own (the PDF writer's page buffers), so that the process does not hold
// both at once. Does nothing outside glibc.
void returnFreedMemory();

// Hands back the free pages that lie between blocks in use, once they come to `atLeast`
// bytes, and keeps the free top of the heap (up to the 64 MiB kept anyway): the next large
// blocks (a PDF writer's page buffers, a sheet's rows) are taken from that top, so keeping it
// adds nothing to the peak, while handing it back costs a system call and faulting it in
// again. Memory freed in the middle cannot serve a larger block, which is what piles up; each
// return costs a system call per free block, so small amounts are left. True when memory was
// handed back; does nothing and gives false outside glibc.
bool returnScatteredFreedMemory(std::size_t atLeast);

}  // namespace vb
