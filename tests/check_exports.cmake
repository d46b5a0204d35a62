# Checks the built DLL the way a host's loader sees it:
#  - every name in the .def file is exported under exactly that name (cdecl,
#    no "@8" suffix, no leading underscore), and nothing else is exported;
#  - the DLL imports only DLLs that every Windows system has, so it loads
#    from a bare folder without the compiler's runtime DLLs beside it.
#
# Run as: cmake -DOBJDUMP=<objdump> -DDLL=<VkRov40.dll> -DDEF=<VkRov40.def> -P check_exports.cmake

foreach(var OBJDUMP DLL DEF)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_exports: ${var} is not set")
  endif()
endforeach()

execute_process(COMMAND ${OBJDUMP} -p ${DLL}
  OUTPUT_VARIABLE dump RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "check_exports: ${OBJDUMP} -p ${DLL} failed: ${err}")
endif()
# CMake lists split on ";" except inside square brackets: neutralise both.
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "[" "<" dump "${dump}")
string(REPLACE "]" ">" dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")

# ---- Names the .def file promises -------------------------------------------
file(READ ${DEF} def_text)
string(REGEX REPLACE ";[^\n]*" "" def_text "${def_text}")   # .def comments
string(REPLACE "\r" "" def_text "${def_text}")
string(REPLACE "\n" ";" def_lines "${def_text}")
set(in_exports FALSE)
set(promised "")
foreach(line IN LISTS def_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "")
    continue()
  endif()
  if(line MATCHES "^EXPORTS$")
    set(in_exports TRUE)
  elseif(line MATCHES "^(LIBRARY|NAME|DESCRIPTION|SECTIONS|HEAPSIZE|STACKSIZE|VERSION)( |$)")
    set(in_exports FALSE)
  elseif(in_exports)
    string(REGEX MATCH "^[^ \t=@]+" name "${line}")
    list(APPEND promised ${name})
  endif()
endforeach()
list(LENGTH promised promised_count)
if(promised_count EQUAL 0)
  message(FATAL_ERROR "check_exports: no names found in ${DEF}")
endif()

# ---- What the DLL exports and imports ------------------------------------------
set(exported "")
set(imported "")
set(in_names FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^<Ordinal/Name Pointer> Table")
    set(in_names TRUE)
  elseif(in_names AND line MATCHES "^[ \t]*< *[0-9]+> (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" name)
    list(APPEND exported "${name}")
  elseif(in_names AND NOT line MATCHES "^[ \t]*$")
    set(in_names FALSE)
  endif()
  if(line MATCHES "DLL Name: (.+)$")
    string(STRIP "${CMAKE_MATCH_1}" name)
    list(APPEND imported "${name}")
  endif()
endforeach()

set(failures "")
foreach(name IN LISTS promised)
  list(FIND exported "${name}" at)
  if(at EQUAL -1)
    list(APPEND failures "not exported under its plain name: ${name}")
  endif()
endforeach()
foreach(name IN LISTS exported)
  if(name MATCHES "@|^_")
    list(APPEND failures "decorated export: ${name}")
  endif()
  list(FIND promised "${name}" at)
  if(at EQUAL -1)
    list(APPEND failures "exported but not in the .def file: ${name}")
  endif()
endforeach()

# System DLLs present on every Windows installation (and in Wine).  Anything
# else, above all the compiler's runtime (libstdc++, libgcc, libwinpthread),
# would have to ship beside the engine.
set(system_dlls KERNEL32.DLL USER32.DLL ADVAPI32.DLL MSVCRT.DLL NTDLL.DLL)
if(imported STREQUAL "")
  list(APPEND failures "no import table found in the objdump output")
endif()
foreach(name IN LISTS imported)
  string(TOUPPER "${name}" upper)
  list(FIND system_dlls "${upper}" at)
  if(at EQUAL -1)
    list(APPEND failures "imports a non-system DLL: ${name}")
  endif()
endforeach()

list(LENGTH exported exported_count)
list(JOIN imported ", " imported_text)
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "check_exports: ${DLL}\n  ${text}")
endif()
message(STATUS "${promised_count} exports match ${DEF}; imports: ${imported_text}")
