# Strict warnings for the project's own targets only; third-party headers come in
# as SYSTEM includes so they do not trip -Werror.
function(tavrin_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wformat=2 -Wimplicit-fallthrough -Werror
    # At -O3, g++ 12 reports these inside inlined library code (Asio, nlohmann,
    # std::string); the test build at -O1 keeps the null check.
    $<IF:$<CONFIG:Release>,-Wno-restrict,-Wnull-dereference>
    # g++ 12 at -O3 takes moves of std::optional and std::variant members for
    # reads of uninitialised data; it stays a warning there, not a failed build.
    $<$<AND:$<CONFIG:Release>,$<CXX_COMPILER_ID:GNU>>:-Wno-error=maybe-uninitialized>
    # Designated initialisers that leave members at their defaults are intended
    # in the core; the application's targets turn the check back on (below).
    -Wno-missing-field-initializers)
  if(TAVRIN_TSAN)
    # ThreadSanitizer's instrumentation makes g++ 12 see null paths inside
    # inlined Asio code, and Asio's fenced blocks use the one atomic fence it
    # cannot model (Asio's own locking around them is instrumented); the
    # AddressSanitizer build keeps both checks.
    target_compile_options(${target} PRIVATE -Wno-null-dereference -Wno-tsan)
  endif()
endfunction()

# The application's code: a record it hands to the core names every required
# field, so one left out (or added to the interface definition later) is
# reported at the call site instead of crossing as zero or empty.
function(tavrin_require_field_initializers)
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      target_compile_options(${target} PRIVATE -Wmissing-field-initializers)
    endif()
  endforeach()
endfunction()
