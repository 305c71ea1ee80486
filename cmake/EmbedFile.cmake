# cmake -DINPUT=file -DOUTPUT=header -DNAME=identifier -P EmbedFile.cmake
# Writes a header holding the file's bytes as a constexpr string_view over a char
# array (a single literal would exceed the length compilers must support).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
# Sixteen bytes per line keep the header readable.
string(REGEX REPLACE "(................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE "${OUTPUT}" "// Generated from ${NAME}; do not edit.\n#pragma once\n#include <string_view>\n\nnamespace tavrin_core::embedded {\ninline constexpr char ${NAME}_bytes[] = {\n${bytes}'\\0'};\ninline constexpr std::string_view ${NAME}{${NAME}_bytes, ${size}};\n}  // namespace tavrin_core::embedded\n")
