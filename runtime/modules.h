#pragma once
// Parts of the program kept in modules of their own and loaded at their first
// use: those that bring large libraries (PDF, sound, the network stack, the
// QR encoder) which the start and many runs never need, so the program does
// not load and link them at start.
//
// A module exports one entry, `const void* mer_<name>_module()`, that returns
// its table of functions: a struct of function pointers declared in the
// module's header with `static constexpr const char* kModule = "<name>"`.
// Callers take the table through rt::module<Table>() and never name a
// function's symbol. (The entry is typed as it is called, with an untyped
// result, so the call through the resolved address has the function's own
// type.)

namespace rt {

// The table the module `name` (the file "libmer_<name>.so" in the program's
// module folder, else beside the program) returns from its entry, loading the
// module on the first call; it stays loaded. Null when the module or its
// entry is missing. Any thread.
const void* moduleTable(const char* name);
template <typename Table>
const Table* module() {
    return static_cast<const Table*>(moduleTable(Table::kModule));
}

// Whether the module's file is where moduleTable looks, without loading it.
bool moduleInstalled(const char* name);

}  // namespace rt
