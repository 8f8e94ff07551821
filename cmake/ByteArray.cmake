# Included by the scripts that embed files into generated C++ sources.

# ide_byte_array(<var> <size-var> <declaration> <hex>)
#   Sets <var> to the C++ definition "<declaration>[] = {...};" of the bytes whose hex text
#   is <hex> (as file(READ ... HEX) gives it), 32 bytes to a line and closed by a 0x00 that
#   <size-var>, the count of the bytes, does not include.
function(ide_byte_array var size_var declaration hex)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n    " bytes "${bytes}")
  set(${var} "${declaration}[] = {\n    ${bytes}0x00};\n" PARENT_SCOPE)
  set(${size_var} ${size} PARENT_SCOPE)
endfunction()

# ide_write_if_different(<file> <text>)
#   Writes the generated source, touching the file only when its text changes.
function(ide_write_if_different file text)
  file(WRITE ${file}.tmp "${text}")
  file(COPY_FILE ${file}.tmp ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.tmp)
endfunction()
