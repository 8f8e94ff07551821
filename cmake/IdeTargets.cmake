# One function per kind of target, so every CMakeLists.txt below is a plain declaration.

set(IDE_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedResources.cmake)
# What every embedding script includes (a file's bytes as a C++ array).
set(IDE_BYTE_ARRAY_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ByteArray.cmake)

# ide_embed_resources(<target> [EXPORT] [RESOURCES <TYPE> <NAME> <file> ...])
#   Embeds files as the target's resource directory: the table the platform's resource
#   calls (FindResource, LoadIconA, the form reader) search by type and name. EXPORT also
#   exports ResourceDirectory(), through which the package loader finds it.
function(ide_embed_resources target)
  cmake_parse_arguments(ARG "EXPORT" "" "RESOURCES" ${ARGN})
  set(export OFF)
  if(ARG_EXPORT)
    set(export ON)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  set(listing "")
  set(deps "")
  list(LENGTH ARG_RESOURCES n)
  math(EXPR rem "${n} % 3")
  if(NOT rem EQUAL 0)
    message(FATAL_ERROR "ide_embed_resources(${target}): RESOURCES takes TYPE NAME FILE triples")
  endif()
  set(i 0)
  while(i LESS n)
    math(EXPR j "${i} + 1")
    math(EXPR k "${i} + 2")
    list(GET ARG_RESOURCES ${i} type)
    list(GET ARG_RESOURCES ${j} name)
    list(GET ARG_RESOURCES ${k} file)
    if(NOT IS_ABSOLUTE ${file})
      if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${file})
        set(file ${CMAKE_CURRENT_SOURCE_DIR}/${file})
      else()
        set(file ${CMAKE_CURRENT_BINARY_DIR}/${file})
      endif()
    endif()
    string(APPEND listing "${type}|${name}|${file};")
    list(APPEND deps ${file})
    math(EXPR i "${i} + 3")
  endwhile()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} "-DOUT=${out}" "-DRESOURCES=${listing}" "-DEXPORT=${export}"
            -P ${IDE_EMBED_SCRIPT}
    DEPENDS ${deps} ${IDE_EMBED_SCRIPT} ${IDE_BYTE_ARRAY_SCRIPT}
    COMMENT "Embedding resources of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()

# add_platform_library(<name> SOURCES ...)
#   The platform the IDE release gives every package. Built with default visibility: all of
#   it is the IDE's published interface.
function(add_platform_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PUBLIC ${ARG_LINK} ${CMAKE_DL_LIBS})
  # Its own calls go straight to its own functions (no one replaces them), and the compiler
  # may inline them into each other.
  target_compile_options(${name} PRIVATE -fno-semantic-interposition)
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
  ide_embed_resources(${name})
endfunction()

# Writes the package-information resources (description, flags, requires, contains).
function(_ide_package_info target description flags requires contains)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_info)
  string(REPLACE ";" "," requires_text "${requires}")
  string(REPLACE ";" "," contains_text "${contains}")
  file(WRITE ${dir}/DESCRIPTION.txt "${description}")
  file(WRITE ${dir}/PACKAGEINFO.txt
       "Flags=${flags}\nRequires=${requires_text}\nContains=${contains_text}\n")
  set(${target}_INFO_DIR ${dir} PARENT_SCOPE)
endfunction()

# add_ide_package(<name> DESCRIPTION <text> [DESIGNONLY] [RUNONLY]
#                 REQUIRES <pkg>... CONTAINS <unit>... SOURCES ... [LINK ...]
#                 [RESOURCES <TYPE> <NAME> <file> ...])
#   A package: a shared library built with hidden visibility that exports the
#   package-loader entry points, carries its package information, a version resource
#   1.0.0.0 with empty text fields and whatever RESOURCES names.
function(add_ide_package name)
  cmake_parse_arguments(ARG "DESIGNONLY;RUNONLY" "DESCRIPTION"
                        "REQUIRES;CONTAINS;SOURCES;LINK;RESOURCES" ${ARGN})
  add_library(${name} SHARED ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PUBLIC ${ARG_LINK})
  target_link_options(${name} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic-functions)
  # Clang's sanitizer runtimes live in the program only, so a sanitized package leaves their
  # symbols open for the program to resolve.
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (IDE_SANITIZE OR IDE_FUZZ)))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set(flags "")
  if(ARG_DESIGNONLY)
    set(flags "designonly")
  elseif(ARG_RUNONLY)
    set(flags "runonly")
  endif()
  _ide_package_info(${name} "${ARG_DESCRIPTION}" "${flags}" "${ARG_REQUIRES}" "${ARG_CONTAINS}")
  set(info ${${name}_INFO_DIR})
  ide_embed_resources(${name} EXPORT RESOURCES
    RCDATA DESCRIPTION ${info}/DESCRIPTION.txt
    RCDATA PACKAGEINFO ${info}/PACKAGEINFO.txt
    VERSION 1 ${PROJECT_SOURCE_DIR}/cmake/version.txt
    ${ARG_RESOURCES})
endfunction()

# add_ide_host_library(<name> SOURCES ... [LINK ...] [INCLUDES <dir>...])
#   A static library of the IDE's side (host/): whoever links it includes its headers by
#   their path below host/ and reaches the platform; INCLUDES adds folders of its own.
function(add_ide_host_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;INCLUDES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/host)
  if(ARG_INCLUDES)
    target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  endif()
  target_link_libraries(${name} PUBLIC platform ${ARG_LINK} ${CMAKE_DL_LIBS})
  ide_embed_resources(${name})
endfunction()

# add_ide_program(<name> SOURCES ... [LINK ...] [NEEDS <target>...])
#   A program of the IDE's side. NEEDS names the packages it loads at run time, so they are
#   built with it.
function(add_ide_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;NEEDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} platform)
  if(ARG_NEEDS)
    add_dependencies(${name} ${ARG_NEEDS})
  endif()
endfunction()

# add_ide_test(<name> SOURCES ... [LINK ...] [NEEDS <target>...])
#   A GoogleTest program registered with CTest. NEEDS names the packages it loads at run
#   time, so they are built before it runs.
function(add_ide_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;NEEDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} platform GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE IDE_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
                                             IDE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  ide_embed_resources(${name})
  if(ARG_NEEDS)
    add_dependencies(${name} ${ARG_NEEDS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "IDE_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()

# add_ide_benchmark(<name> SOURCES ... [LINK ...] [NEEDS <target>...])
function(add_ide_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;NEEDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} platform benchmark::benchmark benchmark::benchmark_main)
  target_compile_definitions(${name} PRIVATE IDE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # bench/support/: what the programs share (the floor report).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  ide_embed_resources(${name})
  if(ARG_NEEDS)
    add_dependencies(${name} ${ARG_NEEDS})
  endif()
endfunction()

# add_ide_fuzzer(<name> SOURCES ... [LINK ...] [NEEDS <target>...])
#   A libFuzzer program (IDE_FUZZ builds only). Its seed inputs are fuzz/corpus/<name>/,
#   its dictionary fuzz/<name>.dict when there is one; scripts/fuzz runs every program
#   whose name ends in _fuzz.
function(add_ide_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINK;NEEDS" ${ARGN})
  if(NOT name MATCHES "_fuzz$")
    message(FATAL_ERROR "add_ide_fuzzer(${name}): a fuzz program's name ends in _fuzz")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINK} platform)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_compile_definitions(${name} PRIVATE IDE_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
                                             IDE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  ide_embed_resources(${name})
  if(ARG_NEEDS)
    add_dependencies(${name} ${ARG_NEEDS})
  endif()
endfunction()
