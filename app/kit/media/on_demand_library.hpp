#pragma once
// Libraries loaded the first time one of their functions is called instead of
// at every start. A source that includes this defines the functions it calls
// under their own names with TAVRIN_ON_DEMAND, each resolving its entry once;
// hidden, so that the libraries themselves never bind to them. A signature
// that drifted from the library's headers fails to compile.
//
// The including source defines `void* onDemandEntry(const char* name)`, which
// returns the entry from its libraries (see entryFrom).
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace tavrin_app::on_demand {

// The entry from the first library that has it. The libraries are a
// dependency of the package: without them the program is broken, as it would
// be when they were linked.
inline void* entryFrom(std::initializer_list<void*> libraries, const char* name) {
  for (void* library : libraries) {
    if (library == nullptr) continue;
    if (void* address = dlsym(library, name)) return address;
  }
  std::fprintf(stderr, "a library loaded on demand lacks %s: %s\n", name, dlerror());
  std::abort();
}

// One of the application's own modules: by its name through the run path,
// else at `buildPath`. A program of the build tree has no run path to it, nor
// has the sanitizers' runtime, on whose behalf dlopen runs there. Null when
// neither loads.
inline void* openOwnModule(const char* name, const char* buildPath) {
  if (void* module = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return module;
  return dlopen(buildPath, RTLD_NOW | RTLD_LOCAL);
}

}  // namespace tavrin_app::on_demand

#define TAVRIN_ON_DEMAND(result, name, parameters, arguments)                             \
  extern "C" __attribute__((visibility("hidden"))) result name parameters {               \
    static const auto resolved = reinterpret_cast<decltype(&name)>(onDemandEntry(#name)); \
    return resolved arguments;                                                            \
  }
