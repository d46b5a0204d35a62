# What a host developer gets from a build: one version for the header, the
# version resources and arjx; the engine's soname and, on Windows, its import
# libraries for MinGW and MSVC; the install rules (a CMake package and a
# pkg-config file on Linux, the layout of the release zip on Windows).  The
# tests of all this are in cmake/release_tests.cmake.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# ---- One version ---------------------------------------------------------------
# project(VERSION) is the source of the version.  The host header spells it
# out for hosts that never see this build, so the two must agree.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/arjengine.h ARJ_HEADER_VERSION_LINES
     REGEX "^#define ARJENGINE_VERSION_[A-Z]+ ")
foreach(part MAJOR MINOR PATCH STRING)
  set(value "")
  foreach(line IN LISTS ARJ_HEADER_VERSION_LINES)
    if(line MATCHES "^#define ARJENGINE_VERSION_${part} +\"?([0-9.]+)\"?")
      set(value ${CMAKE_MATCH_1})
    endif()
  endforeach()
  if(part STREQUAL "STRING")
    set(expected ${PROJECT_VERSION})
  else()
    set(expected ${PROJECT_VERSION_${part}})
  endif()
  if(NOT value STREQUAL expected)
    message(FATAL_ERROR "include/arjengine.h: ARJENGINE_VERSION_${part} is '${value}', "
                        "but project(VERSION) says '${expected}': update the header")
  endif()
endforeach()

# The engine's binary interface version: the soname libVkRov40.so.1.  It
# changes only when a host built against the header must be rebuilt.
set(ARJ_SOVERSION 1)

# ---- The engine as a library to link --------------------------------------------
target_include_directories(VkRov40 INTERFACE
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
if(WIN32)
  # The linker writes the MinGW import library libVkRov40.dll.a from the
  # .def's export list; the MSVC one, VkRov40.lib, comes from the same .def.
  # Both land in lib/ of the build.
  set(ARJ_IMPORT_DIR ${CMAKE_BINARY_DIR}/lib)
  set_target_properties(VkRov40 PROPERTIES ARCHIVE_OUTPUT_DIRECTORY ${ARJ_IMPORT_DIR})
  find_program(ARJ_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
  find_program(ARJ_MINGW_DLLTOOL NAMES i686-w64-mingw32-dlltool)
  set(ARJ_ENGINE_DEF ${PROJECT_SOURCE_DIR}/src/engine/VkRov40.def)
  set(ARJ_MSVC_IMPORT_LIBRARY ${ARJ_IMPORT_DIR}/VkRov40.lib)
  # llvm-dlltool writes the short import format of Microsoft's own tools;
  # binutils' long format is the fallback, which MSVC's linker reads as well.
  if(ARJ_LLVM_DLLTOOL)
    set(ARJ_DLLTOOL ${ARJ_LLVM_DLLTOOL})
  else()
    set(ARJ_DLLTOOL ${ARJ_MINGW_DLLTOOL})
  endif()
  if(ARJ_DLLTOOL)
    add_custom_command(OUTPUT ${ARJ_MSVC_IMPORT_LIBRARY}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ARJ_IMPORT_DIR}
      COMMAND ${ARJ_DLLTOOL} -m i386 -d ${ARJ_ENGINE_DEF} -D VkRov40.dll -l ${ARJ_MSVC_IMPORT_LIBRARY}
      DEPENDS ${ARJ_ENGINE_DEF}
      COMMENT "Writing the MSVC import library VkRov40.lib")
    add_custom_target(VkRov40_msvc_import ALL DEPENDS ${ARJ_MSVC_IMPORT_LIBRARY})
  else()
    message(WARNING "Neither llvm-dlltool nor i686-w64-mingw32-dlltool found: no VkRov40.lib")
  endif()
else()
  set_target_properties(VkRov40 PROPERTIES SOVERSION ${ARJ_SOVERSION})
endif()

# ---- Version resources ----------------------------------------------------------
# Compiled with windres by hand rather than as RC sources: the targets'
# compile options are the C++ compiler's, which windres would be handed too.
function(arj_version_resource target description file_name file_type)
  set(ARJ_RC_DESCRIPTION ${description})
  set(ARJ_RC_FILE_NAME ${file_name})
  get_filename_component(ARJ_RC_INTERNAL_NAME ${file_name} NAME_WE)
  set(ARJ_RC_FILE_TYPE ${file_type})
  set(rc ${CMAKE_BINARY_DIR}/version/${target}.rc)
  set(object ${CMAKE_BINARY_DIR}/version/${target}_version.o)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${rc} -o ${object}
    DEPENDS ${rc}
    COMMENT "Compiling the version resource of ${file_name}")
  # The rule lives here, the target may live in a subfolder: a target of
  # this folder runs the rule, and the object is marked built for the other.
  add_custom_target(${target}_version_resource DEPENDS ${object})
  add_dependencies(${target} ${target}_version_resource)
  set_source_files_properties(${object} TARGET_DIRECTORY ${target}
    PROPERTIES GENERATED TRUE EXTERNAL_OBJECT TRUE)
  target_sources(${target} PRIVATE ${object})
endfunction()

if(WIN32)
  arj_version_resource(VkRov40 "ArjEngine ARJ archive library" VkRov40.dll VFT_DLL)
  arj_version_resource(VkVod40 "ArjEngine self-extracting support library" VkVod40.vkl VFT_DLL)
  arj_version_resource(arjx "arjx archive manager (ArjEngine)" arjx.exe VFT_APP)
endif()

# ---- Install rules -----------------------------------------------------------------
# Linux: the usual prefix layout.  The engine loads VkVod40.vkl from its own
# folder and arjx loads the engine from its own folder, so all three lie in
# the library folder, and bin/arjx is a link to the tool there.
# Windows (the release zip): bin/ the DLL, the support library and arjx.exe
# together; lib/ both import libraries and the .def; include/ the header.
if(WIN32)
  set(ARJ_INSTALL_DOCDIR .)
  install(TARGETS VkRov40
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(TARGETS VkVod40 arjx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(TARGET VkRov40_msvc_import)
    install(FILES ${ARJ_MSVC_IMPORT_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
  install(FILES ${ARJ_ENGINE_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR})
else()
  set(ARJ_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
  install(TARGETS VkRov40 EXPORT ArjEngineTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(TARGETS VkVod40 LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(TARGETS arjx RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    if(IS_ABSOLUTE \"${CMAKE_INSTALL_BINDIR}\")
      set(bin \"\$ENV{DESTDIR}${CMAKE_INSTALL_BINDIR}\")
    endif()
    file(MAKE_DIRECTORY \"\${bin}\")
    file(RELATIVE_PATH link \"\${bin}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/arjx\")
    message(STATUS \"Installing: \${bin}/arjx -> \${link}\")
    file(CREATE_LINK \"\${link}\" \"\${bin}/arjx\" SYMBOLIC)")

  # find_package(ArjEngine): ArjEngine::VkRov40.
  set(ARJ_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ArjEngine)
  set_target_properties(VkRov40 PROPERTIES EXPORT_NAME VkRov40)
  install(EXPORT ArjEngineTargets NAMESPACE ArjEngine:: DESTINATION ${ARJ_CMAKE_DIR})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ArjEngineConfig.cmake.in
    ${CMAKE_BINARY_DIR}/package/ArjEngineConfig.cmake
    INSTALL_DESTINATION ${ARJ_CMAKE_DIR}
    PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/ArjEngineConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/package/ArjEngineConfig.cmake
                ${CMAKE_BINARY_DIR}/package/ArjEngineConfigVersion.cmake
          DESTINATION ${ARJ_CMAKE_DIR})

  # pkg-config --cflags --libs arjengine; relative to the file's own folder,
  # so that an unpacked release archive works where it lies.
  if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
    set(ARJ_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
    set(ARJ_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
  else()
    file(RELATIVE_PATH ARJ_PC_UP /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
    set(ARJ_PC_PREFIX "\${pcfiledir}/${ARJ_PC_UP}")
    set(ARJ_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  endif()
  if(IS_ABSOLUTE ${CMAKE_INSTALL_INCLUDEDIR})
    set(ARJ_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
  else()
    set(ARJ_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/arjengine.pc.in ${CMAKE_BINARY_DIR}/package/arjengine.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/package/arjengine.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/include/arjengine.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/HOST-GUIDE.md
        DESTINATION ${ARJ_INSTALL_DOCDIR})
