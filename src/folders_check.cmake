# Checks that the folders of SOURCE depend one way: a file of a folder includes headers of
# the folders before it in FOLDERS (bottom up) and of its own, never of one after it, so no two
# folders can include each other, directly or round a loop. Every folder of SOURCE must be in
# FOLDERS, and no include climbs the tree with "..", past the include roots and this check.
# Prints each include that goes the wrong way and fails when there is one.
#   cmake -DSOURCE=<dir> -DFOLDERS=<a,b,...> -P folders_check.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED SOURCE OR NOT DEFINED FOLDERS)
  message(FATAL_ERROR "folders_check: SOURCE and FOLDERS are needed")
endif()
string(REPLACE "," ";" FOLDERS "${FOLDERS}")
list(JOIN FOLDERS ", " order)

file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE} ${SOURCE}/*)
set(faults 0)
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY ${SOURCE}/${entry} AND NOT entry IN_LIST FOLDERS)
    message("${entry}/ is a folder of ${SOURCE} that has no place in the order ${order}")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()

set(below)
foreach(folder IN LISTS FOLDERS)
  list(APPEND below ${folder})
  file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/${folder}/*.h ${SOURCE}/${folder}/*.cpp)
  list(SORT files)
  foreach(file IN LISTS files)
    file(STRINGS ${SOURCE}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]*/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">/]*)/.*$" "\\1" target "${line}")
      string(STRIP "${line}" line)
      if(line MATCHES "\\.\\./")
        message("${file}: ${line}: an include names its folder, not a path up the tree")
        math(EXPR faults "${faults} + 1")
      elseif(target IN_LIST FOLDERS AND NOT target IN_LIST below)
        list(JOIN below ", " allowed)
        message("${file}: ${line}: ${folder}/ may include only ${allowed}")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "folders_check: ${faults} include(s) against the order ${order}")
endif()
message("folders_check: the folders of ${SOURCE} depend one way: ${order}")
