# Writes the header with the source revision and the build's date and time. Run on every
# build; the header is rewritten only when the revision (or SOURCE_DATE_EPOCH) changed, so a
# build at the same commit recompiles nothing. string(TIMESTAMP) honours SOURCE_DATE_EPOCH,
# which makes the date reproducible.
# Usage: cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<header> -P write_buildinfo.cmake
set(revision unknown)
find_program(GIT_PROGRAM git)
if(GIT_PROGRAM)
  execute_process(COMMAND ${GIT_PROGRAM} rev-parse --short=12 HEAD WORKING_DIRECTORY ${SOURCE_DIR}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(result EQUAL 0 AND output MATCHES "^[0-9a-f]+$")
    set(revision ${output})
  endif()
endif()

set(key "// key: ${revision} $ENV{SOURCE_DATE_EPOCH}")
if(EXISTS ${OUTPUT})
  file(STRINGS ${OUTPUT} old_key LIMIT_COUNT 1 REGEX "^// key: ")
  if(old_key STREQUAL key)
    return()
  endif()
endif()

string(TIMESTAMP build_date "%Y-%m-%d" UTC)
string(TIMESTAMP build_time "%H:%M:%S" UTC)
string(TIMESTAMP build_year "%Y" UTC)
file(WRITE ${OUTPUT}
     "${key}\n"
     "#pragma once\n"
     "#define QUORVEL_BUILD_REVISION \"${revision}\"\n"
     "#define QUORVEL_BUILD_DATE \"${build_date}\"\n"
     "#define QUORVEL_BUILD_TIME \"${build_time}\"\n"
     "#define QUORVEL_BUILD_YEAR ${build_year}\n")
