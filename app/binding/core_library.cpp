#include "binding/core_library.hpp"

#include <dlfcn.h>

#include <string>

#include "binding/fatal_error.hpp"

namespace tavrin_app::binding {
namespace {

constexpr const char* kCoreLibrary = "libtavrin_core.so";

void* openLibrary() {
  if (void* library = dlopen(kCoreLibrary, RTLD_NOW | RTLD_LOCAL)) return library;
#ifdef TAVRIN_CORE_IN_BUILD
  // A program of the build tree has no run path to the library (nor has the
  // sanitizers' runtime, on whose behalf dlopen runs there): it names the path.
  if (void* library = dlopen(TAVRIN_CORE_IN_BUILD, RTLD_NOW | RTLD_LOCAL)) return library;
#endif
  const char* reason = dlerror();
  fatalError(std::string("cannot load ") + kCoreLibrary + ": " + (reason ? reason : "unknown"));
}

// Loaded once and kept for the life of the process: its threads and the
// listener table outlive every caller.
void* library() {
  static void* const loaded = openLibrary();
  return loaded;
}

}  // namespace

void loadCore() { library(); }

void* coreSymbol(const char* name) {
  void* entry = dlsym(library(), name);
  if (entry == nullptr) fatalError(std::string("the core library lacks ") + name);
  return entry;
}

}  // namespace tavrin_app::binding
