# Writes OUT: a C++ table of the SVG icons below DIR, built into the
# windowing layer so that the program needs no icon theme at run time.
# Each icon is named by its path below DIR without ".svg" (e.g.
# "breeze/22/edit-copy", "kinemorph/body").
file(GLOB_RECURSE icons RELATIVE "${DIR}" "${DIR}/*.svg")
list(SORT icons)
set(body "// Generated from data/icons by cmake/EmbedIcons.cmake: do not edit.\n")
string(APPEND body "#include <cstddef>\n\nnamespace zq::ui::icondata {\n\nstruct TEntry { const char* Name; const unsigned char* Data; std::size_t Size; };\n\n")
set(table "")
set(i 0)
foreach(icon IN LISTS icons)
  file(READ "${DIR}/${icon}" hex HEX)
  string(LENGTH "${hex}" n)
  math(EXPR size "${n} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(REGEX REPLACE "\\.svg$" "" name "${icon}")
  string(APPEND body "static const unsigned char d${i}[] = {\n${bytes}};\n")
  string(APPEND table "  {\"${name}\", d${i}, ${size}},\n")
  math(EXPR i "${i} + 1")
endforeach()
string(APPEND body "\nextern const TEntry Entries[] = {\n${table}};\nextern const std::size_t Count = ${i};\n\n}  // namespace zq::ui::icondata\n")
file(WRITE "${OUT}.tmp" "${body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
