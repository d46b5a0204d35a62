# Makes the release archive of a build with scripts/package and checks that it
# holds exactly the files a host developer needs, in one folder named with the
# version.
#   cmake -DSCRIPT=scripts/package -DBUILD_DIR=... -DVERSION=... -DPLATFORM=win|linux
#         -DLIBDIR=... -P check_package.cmake
foreach(var SCRIPT BUILD_DIR VERSION PLATFORM LIBDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_package.cmake: ${var} is not set")
  endif()
endforeach()

string(RANDOM LENGTH 8 tag)
set(out "/tmp/arjengine-package-${tag}")
file(REMOVE_RECURSE "${out}")
execute_process(COMMAND "${SCRIPT}" --out "${out}" --build-dir "${BUILD_DIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE made ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  file(REMOVE_RECURSE "${out}")
  message(FATAL_ERROR "scripts/package failed (${rc}):\n${made}\n${err}")
endif()

if(PLATFORM STREQUAL "win")
  set(name "ArjEngine-${VERSION}-win32")
  set(archive "${out}/${name}.zip")
  set(expected README.md HOST-GUIDE.md bin/VkRov40.dll bin/VkVod40.vkl bin/arjx.exe include/arjengine.h
               lib/VkRov40.lib lib/libVkRov40.dll.a lib/VkRov40.def)
else()
  execute_process(COMMAND uname -m OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(name "ArjEngine-${VERSION}-linux-${arch}")
  set(archive "${out}/${name}.tar.gz")
  set(expected bin/arjx include/arjengine.h
               ${LIBDIR}/libVkRov40.so ${LIBDIR}/libVkRov40.so.1 ${LIBDIR}/VkVod40.vkl ${LIBDIR}/arjx
               ${LIBDIR}/cmake/ArjEngine/ArjEngineConfig.cmake
               ${LIBDIR}/cmake/ArjEngine/ArjEngineConfigVersion.cmake
               ${LIBDIR}/cmake/ArjEngine/ArjEngineTargets.cmake
               ${LIBDIR}/cmake/ArjEngine/ArjEngineTargets-BUILDTYPE.cmake
               ${LIBDIR}/pkgconfig/arjengine.pc
               share/doc/ArjEngine/README.md share/doc/ArjEngine/HOST-GUIDE.md)
endif()
if(NOT made STREQUAL archive OR NOT EXISTS "${archive}")
  file(REMOVE_RECURSE "${out}")
  message(FATAL_ERROR "scripts/package made '${made}', expected ${archive}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf "${archive}" RESULT_VARIABLE rc OUTPUT_VARIABLE listing)
file(REMOVE_RECURSE "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cannot list ${archive}")
endif()
string(REPLACE "\n" ";" entries "${listing}")
set(files "")
foreach(entry IN LISTS entries)
  if(entry STREQUAL "" OR entry MATCHES "/$")
    continue()   # folders
  endif()
  string(FIND "${entry}" "${name}/" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "${archive}: ${entry} lies outside the folder ${name}/")
  endif()
  string(LENGTH "${name}/" skip)
  string(SUBSTRING "${entry}" ${skip} -1 file)
  # The per-configuration part of the CMake package is named for the build type.
  string(REGEX REPLACE "ArjEngineTargets-[a-z]+\\.cmake$" "ArjEngineTargets-BUILDTYPE.cmake" file "${file}")
  list(APPEND files "${file}")
endforeach()
list(SORT files)
list(SORT expected)
if(NOT files STREQUAL expected)
  string(REPLACE ";" "\n  " files_text "${files}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR "${archive} holds:\n  ${files_text}\nbut should hold:\n  ${expected_text}")
endif()
message(STATUS "${archive}: ${files}")
