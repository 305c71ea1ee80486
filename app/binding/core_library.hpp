#pragma once
// libtavrin_core.so, loaded by the first call into the core: it brings
// libcurl's TLS chain with it, which nothing needs before the first frame.
namespace tavrin_app::binding {

// Loads the library now, on the calling thread, so that a first call made
// later finds it ready.
void loadCore();

// The address of one of the core's entries; loads the library on first use.
// A library or entry that cannot be found stops the process: nothing works
// without the core.
void* coreSymbol(const char* name);

template <class Entry>
Entry coreEntry(const char* name) {
  return reinterpret_cast<Entry>(coreSymbol(name));
}

}  // namespace tavrin_app::binding
