# Strict warnings for the project's own targets only; third-party headers come in
# as SYSTEM includes so they do not trip -Werror.
function(tavrin_set_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wnull-dereference -Wformat=2
    -Wimplicit-fallthrough -Werror
    # Designated initialisers that leave members at their defaults are intended.
    -Wno-missing-field-initializers)
endfunction()
