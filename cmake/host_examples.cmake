# The host examples of docs/examples: compiled as C99 against the header in
# every build (warnings as errors with ARJ_WERROR), and run on Linux against
# the library of this build.  extract loads the library at run time through
# the header's function-pointer types; add and make_sfx link it.
set(ARJ_EXAMPLE_DIR ${PROJECT_SOURCE_DIR}/docs/examples)
foreach(example add extract make_sfx)
  add_executable(example_${example} ${ARJ_EXAMPLE_DIR}/${example}.c)
  set_target_properties(example_${example} PROPERTIES C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
  target_include_directories(example_${example} PRIVATE ${PROJECT_SOURCE_DIR}/include)
  target_compile_options(example_${example} PRIVATE ${ARJ_WARNINGS})
  if(WIN32)
    target_link_options(example_${example} PRIVATE ${ARJ_STATIC_RUNTIME})
  endif()
  add_dependencies(example_${example} VkRov40 VkVod40)
endforeach()
target_link_libraries(example_add PRIVATE VkRov40)
target_link_libraries(example_make_sfx PRIVATE VkRov40)
target_link_libraries(example_extract PRIVATE ${CMAKE_DL_LIBS})

if(NOT WIN32)
  add_test(NAME host_examples COMMAND ${PROJECT_SOURCE_DIR}/tests/examples/run_examples.sh ${CMAKE_BINARY_DIR}/bin)
endif()
