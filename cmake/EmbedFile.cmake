# cmake -DINPUT=file -DOUTPUT=header -DNAME=identifier -P EmbedFile.cmake
# Writes a header holding the file's bytes as a constexpr string_view.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
# One literal piece per 32 bytes keeps lines short; adjacent literals concatenate.
string(REGEX REPLACE "(................................................................)" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
string(REPLACE "\n" "\"\n\"" escaped "${escaped}")
file(WRITE "${OUTPUT}" "// Generated from ${NAME}; do not edit.\n#pragma once\n#include <string_view>\n\nnamespace tavrin_core::embedded {\ninline constexpr std::string_view ${NAME}{\n\"${escaped}\",\n${size}};\n}  // namespace tavrin_core::embedded\n")
