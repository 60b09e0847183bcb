#pragma once
// Named status slots shared between processes.
//
// A slot is a small file mapped into memory by every process that opens it. The file
// holds `count` words of 32 bits, little-endian, word i at byte offset 4 * i, and
// nothing else. Words are read and written with atomic 32-bit accesses, so a reader
// never sees half of a write. The file lives in the folder named by XDG_RUNTIME_DIR
// when that is set and exists, otherwise in the system's temporary folder, and is
// named "ravo-mailbox-<slot name>". It is created (filled with zeros, readable and
// writable by its owner only) by the first process that opens the slot.

#include <cstdint>
#include <string>

namespace mailbox {

using Handle = int;
constexpr Handle InvalidHandle = -1;

// Opens (creating when needed) the slot `name` with at least `count` words.
// Slot names are 1 to 64 characters of letters, digits, "_", "-" and "."
// (not starting with "."); any other name gives InvalidHandle, as does a file
// that cannot be created or mapped.
Handle openI(const std::string& name, int count);

// Writes / reads the first word of the slot. False for an invalid handle.
bool writeI(Handle handle, std::int32_t word);
bool readI(Handle handle, std::int32_t& word);

// Unmaps the slot; the handle becomes invalid. The file stays for other processes.
void closeI(Handle handle);

// The file that holds the slot `name` (empty for a name that is not allowed).
std::string slotPath(const std::string& name);

}  // namespace mailbox
