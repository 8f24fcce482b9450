# cmake -DOUT=<header> -DSYMBOL=<name> -DFILES=<a;b;…> -P Embed.cmake
# Writes a header that defines tessaline::embedded::<name>, a table of forms::Resource, one entry
# per file, named by the file's name without its folder.
set(body "// Generated from: ${FILES}\n#pragma once\n\n#include \"forms/Resources.h\"\n\nnamespace tessaline::embedded {\n")
set(entries "")
set(index 0)
foreach(file ${FILES})
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A trailing zero keeps empty files legal C++ and text files NUL-terminated.
  string(APPEND body "inline constexpr unsigned char ${SYMBOL}_${index}[] = {${bytes}0x00};\n")
  get_filename_component(name ${file} NAME)
  string(APPEND entries "    {\"${name}\", std::span<const unsigned char>(${SYMBOL}_${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "inline constexpr forms::Resource ${SYMBOL}[] = {\n${entries}};\n\n}  // namespace tessaline::embedded\n")
file(WRITE ${OUT}.tmp "${body}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
