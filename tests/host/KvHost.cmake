# The test host as a library, shared by the test programs and the benchmarks.
if(NOT TARGET kvhost)
  file(GLOB kvHostSources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/host/*.cpp)
  add_library(kvhost STATIC ${kvHostSources})
  target_include_directories(kvhost PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(kvhost PRIVATE KV_DEFAULT_MODULE_DIR="${KV_MODULE_DIR}")
  target_link_libraries(kvhost PUBLIC ${CMAKE_DL_LIBS})
endif()
