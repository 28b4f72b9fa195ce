#pragma once
// Movable global-memory blocks as the live data transport uses them: a handle
// to a heap block that remembers its size. Locking returns the data address;
// the lock count is kept so that a block is never freed while locked.
#include <cstddef>

#pragma GCC visibility push(default)

using HGLOBAL = void*;

constexpr unsigned GMEM_FIXED = 0x0000;
constexpr unsigned GMEM_MOVEABLE = 0x0002;
constexpr unsigned GMEM_ZEROINIT = 0x0040;
constexpr unsigned GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// Null when the size cannot be allocated.
HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes);
// Byte count of the block; 0 for a null handle.
std::size_t GlobalSize(HGLOBAL block);
void* GlobalLock(HGLOBAL block);
// Nonzero while the block is still locked after this call.
int GlobalUnlock(HGLOBAL block);
// Null on success, the handle back when it could not be freed (still locked).
HGLOBAL GlobalFree(HGLOBAL block);
// Blocks allocated and not yet freed, in this process (owners' tests).
std::size_t GlobalBlocksInUse();

#pragma GCC visibility pop
