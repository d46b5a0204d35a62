# Tests of what a host developer gets: a C host linked through the import
# libraries and run under the emulator (Windows), the install tree with hosts
# built against it both ways (Linux), the release archives' contents, and the
# Python binding.  Not in sanitizer builds: an installed or packaged library,
# or one loaded by Python, must not need the sanitizer runtimes.
set(ARJ_HOST_ARCHIVE ${PROJECT_SOURCE_DIR}/tests/data/fixtures/archives/comments.arj)

if(NOT ARJ_SANITIZE)
  # The release archive of this build holds exactly what it should.
  add_test(NAME release_archive
           COMMAND ${CMAKE_COMMAND}
                   -DSCRIPT=${PROJECT_SOURCE_DIR}/scripts/package
                   -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DVERSION=${PROJECT_VERSION}
                   -DPLATFORM=$<IF:$<BOOL:${WIN32}>,win,linux>
                   -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
                   -P ${PROJECT_SOURCE_DIR}/tests/install/check_package.cmake)
  # Installing writes the build's install manifest: one install at a time.
  set_tests_properties(release_archive PROPERTIES RESOURCE_LOCK arj_install)
endif()

if(WIN32)
  # A C host linked against libVkRov40.dll.a; it also reads the version
  # resources of the modules beside it.
  add_executable(import_host ${PROJECT_SOURCE_DIR}/tests/install/host.c)
  target_link_libraries(import_host PRIVATE VkRov40 version)
  target_compile_options(import_host PRIVATE ${ARJ_WARNINGS})
  target_link_options(import_host PRIVATE ${ARJ_STATIC_RUNTIME})
  add_dependencies(import_host VkVod40 arjx)
  add_test(NAME import_host
           COMMAND import_host ${ARJ_HOST_ARCHIVE} ${PROJECT_VERSION} VkRov40.dll VkVod40.vkl arjx.exe
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

  # The same through VkRov40.lib with Microsoft's object format and linker
  # conventions (clang for MSVC and lld-link), where the machine has them.
  find_program(ARJ_CLANG NAMES clang)
  find_program(ARJ_LLD_LINK NAMES lld-link)
  find_library(ARJ_KERNEL32 NAMES kernel32)
  if(ARJ_CLANG AND ARJ_LLD_LINK AND ARJ_KERNEL32 AND TARGET VkRov40_msvc_import)
    set(object ${CMAKE_BINARY_DIR}/msvc_host/msvc_host.obj)
    set(program ${CMAKE_BINARY_DIR}/bin/msvc_import_host.exe)
    add_custom_command(OUTPUT ${program}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/msvc_host
      COMMAND ${ARJ_CLANG} --target=i686-pc-windows-msvc -ffreestanding -Wall -Werror
              -I${PROJECT_SOURCE_DIR}/include -c ${PROJECT_SOURCE_DIR}/tests/install/msvc_host.c -o ${object}
      COMMAND ${ARJ_LLD_LINK} /nologo /entry:HostMain /subsystem:console /nodefaultlib /safeseh:no
              ${object} ${ARJ_MSVC_IMPORT_LIBRARY} ${ARJ_KERNEL32} /out:${program}
      DEPENDS ${PROJECT_SOURCE_DIR}/tests/install/msvc_host.c ${ARJ_MSVC_IMPORT_LIBRARY}
      COMMENT "Linking a host through the MSVC import library")
    add_custom_target(msvc_import_host ALL DEPENDS ${program})
    add_test(NAME msvc_import_host COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} ${program}
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    string(REPLACE "/" "\\" archive ${ARJ_HOST_ARCHIVE})
    set_tests_properties(msvc_import_host PROPERTIES ENVIRONMENT "ARJ_HOST_ARCHIVE=${archive}")
  endif()
elseif(NOT ARJ_SANITIZE)
  # cmake --install into a temporary prefix, then hosts through
  # find_package(ArjEngine) and pkg-config.
  add_test(NAME install_tree
           COMMAND ${CMAKE_COMMAND}
                   -DBUILD_DIR=${CMAKE_BINARY_DIR}
                   -DSOURCE_DIR=${PROJECT_SOURCE_DIR}/tests/install
                   -DARCHIVE=${ARJ_HOST_ARCHIVE}
                   -DVERSION=${PROJECT_VERSION}
                   -DGENERATOR=${CMAKE_GENERATOR}
                   -DC_COMPILER=${CMAKE_C_COMPILER}
                   -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
                   -P ${PROJECT_SOURCE_DIR}/tests/install/check_install.cmake)
  set_tests_properties(install_tree PROPERTIES RESOURCE_LOCK arj_install)

  # The Python binding: pytest against the fixtures on this build's library
  # (Debian's interpreter first: python3-pytest belongs to it; the packaging
  # tests skip in this run).
  find_program(ARJ_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT ARJ_PYTHON)
    find_program(ARJ_PYTHON NAMES python3)
  endif()
  if(ARJ_PYTHON)
    add_test(NAME python_binding
             COMMAND ${CMAKE_COMMAND} -E env
                     ARJENGINE_LIBRARY=$<TARGET_FILE:VkRov40>
                     PYTHONPATH=${PROJECT_SOURCE_DIR}/bindings/python
                     PYTHONDONTWRITEBYTECODE=1
                     ARJ_TEST_FIXTURES=${PROJECT_SOURCE_DIR}/tests/data/fixtures
                     ${ARJ_PYTHON} -m pytest -q -p no:cacheprovider ${PROJECT_SOURCE_DIR}/tests/python)
    # Packaging: pip installing the binding offline into a plain virtual
    # environment with this build's engine, and the wheel it builds.
    add_test(NAME python_packaging
             COMMAND ${CMAKE_COMMAND} -E env
                     ARJ_TEST_BUILD_DIR=${CMAKE_BINARY_DIR}
                     PYTHONDONTWRITEBYTECODE=1
                     ARJ_TEST_FIXTURES=${PROJECT_SOURCE_DIR}/tests/data/fixtures
                     ${ARJ_PYTHON} -m pytest -q -p no:cacheprovider ${PROJECT_SOURCE_DIR}/tests/python/test_packaging.py)
  else()
    message(WARNING "No python3: the Python binding's tests are not registered")
  endif()
endif()
