# Run as a script: writes OUT, a C++ source that defines the page's files (PageFiles() of
# web/page_files.h) from FILES, a list of absolute paths below DIR.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ByteArray.cmake)

set(body "// Generated at build time from host/web/page/. Do not edit.\n")
string(APPEND body "#include \"web/page_files.h\"\n\nnamespace host::web {\nnamespace {\n")
set(rows "")
set(index 0)
foreach(file IN LISTS FILES)
  file(RELATIVE_PATH name ${DIR} ${file})
  file(READ ${file} hex HEX)
  ide_byte_array(array size "const unsigned char kFile${index}" "${hex}")
  string(APPEND body "${array}")
  string(APPEND rows "    {\"${name}\", {reinterpret_cast<const char*>(kFile${index}), ${size}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "const PageFile kFiles[] = {\n${rows}};\n}  // namespace\n\n")
string(APPEND body "std::span<const PageFile> PageFiles() {\n  return kFiles;\n}\n\n}  // namespace host::web\n")
ide_write_if_different(${OUT} "${body}")
