#pragma once
// Parts of the program kept in modules of their own and loaded at their first
// use: those that bring large libraries (PDF, sound, the network stack, the
// QR encoder) which the start and many runs never need, so the program does
// not load and link them at start.

namespace rt {

// The address of the function `symbol` in the module `name` (the file
// "libmer_<name>.so" in the program's module folder, else beside the
// program), loading the module on the first call; it stays loaded. Null when
// the module or the function is missing. Any thread.
void* moduleFunction(const char* name, const char* symbol);
// The same as a pointer to `F`, the function's type as the module's header
// declares it (`decltype(mer_pdf_print)`), or null.
template <typename F>
F* moduleFunction(const char* name, const char* symbol) {
    return reinterpret_cast<F*>(moduleFunction(name, symbol));
}

}  // namespace rt
