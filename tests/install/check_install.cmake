# Installs a build into a fresh prefix under the temporary folder and builds
# the host of this folder there both ways a host developer would: with the
# CMake package (find_package) and with pkg-config.  Each host then lists and
# tests an archive, and the installed arjx runs.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DARCHIVE=... -DVERSION=... -DGENERATOR=...
#         -DC_COMPILER=... -DLIBDIR=<library folder below the prefix> -P check_install.cmake
foreach(var BUILD_DIR SOURCE_DIR ARCHIVE VERSION GENERATOR C_COMPILER LIBDIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_install.cmake: ${var} is not set")
  endif()
endforeach()

string(RANDOM LENGTH 8 tag)
set(root "/tmp/arjengine-install-${tag}")
set(prefix "${root}/prefix")
file(REMOVE_RECURSE "${root}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    file(REMOVE_RECURSE "${root}")
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

# expect(MESSAGE CONDITION...): fails with MESSAGE unless the condition holds.
function(expect message)
  if(NOT (${ARGN}))
    file(REMOVE_RECURSE "${root}")
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

run("cmake --install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

# The layout: the versioned library with its development link, the support
# library and the tool beside it, the header, both package descriptions.
foreach(file ${LIBDIR}/libVkRov40.so.1 ${LIBDIR}/VkVod40.vkl ${LIBDIR}/arjx include/arjengine.h
             ${LIBDIR}/cmake/ArjEngine/ArjEngineConfig.cmake ${LIBDIR}/cmake/ArjEngine/ArjEngineConfigVersion.cmake
             ${LIBDIR}/cmake/ArjEngine/ArjEngineTargets.cmake ${LIBDIR}/pkgconfig/arjengine.pc
             share/doc/ArjEngine/README.md share/doc/ArjEngine/HOST-GUIDE.md)
  expect("not installed: ${file}" EXISTS "${prefix}/${file}")
endforeach()
foreach(link ${LIBDIR}/libVkRov40.so bin/arjx)
  expect("not installed as a link: ${link}" IS_SYMLINK "${prefix}/${link}")
endforeach()
file(READ_SYMLINK "${prefix}/${LIBDIR}/libVkRov40.so" target)
expect("${LIBDIR}/libVkRov40.so points to ${target}, not libVkRov40.so.1" target STREQUAL "libVkRov40.so.1")
find_program(READELF NAMES readelf)
if(READELF)
  run("readelf" ${READELF} -d "${prefix}/${LIBDIR}/libVkRov40.so.1")
  expect("libVkRov40.so.1 does not carry the soname libVkRov40.so.1:\n${last_output}"
         last_output MATCHES "Library soname: \\[libVkRov40\\.so\\.1\\]")
endif()

# The host through find_package(ArjEngine).
run("configuring the CMake host" ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${root}/cmake-host" -G "${GENERATOR}"
    -DCMAKE_C_COMPILER=${C_COMPILER} "-DCMAKE_PREFIX_PATH=${prefix}" -DCMAKE_C_FLAGS=-Werror)
run("building the CMake host" ${CMAKE_COMMAND} --build "${root}/cmake-host")
run("the CMake host" "${root}/cmake-host/host" "${ARCHIVE}" "${VERSION}")
message(STATUS "find_package host:\n${last_output}")

# The host through pkg-config; the library found at run time through the
# loader's path, as for any library outside the system folders.
find_program(PKG_CONFIG NAMES pkg-config pkgconf REQUIRED)
set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
run("pkg-config" ${PKG_CONFIG} --cflags --libs arjengine)
string(STRIP "${last_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run("pkg-config --modversion" ${PKG_CONFIG} --modversion arjengine)
string(STRIP "${last_output}" modversion)
expect("pkg-config says version ${modversion}, the build ${VERSION}" modversion STREQUAL VERSION)
run("building the pkg-config host" ${C_COMPILER} -Werror "${SOURCE_DIR}/host.c" -o "${root}/pc-host" ${flags})
run("the pkg-config host" ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${prefix}/${LIBDIR}"
    "${root}/pc-host" "${ARCHIVE}" "${VERSION}")
message(STATUS "pkg-config host:\n${last_output}")

# The installed tool finds the engine through its link.
run("arjx --version" "${prefix}/bin/arjx" --version)
expect("arjx --version printed: ${last_output}" last_output MATCHES "arjx ${VERSION} ")
run("arjx t" "${prefix}/bin/arjx" t "${ARCHIVE}")

file(REMOVE_RECURSE "${root}")
