# kv_add_module(<Deliverable> COMPILER <number> [AUDIO] [GUI] SOURCES ...)
# Builds <Deliverable>.kvm with its own copy of the framework: the factory always, the audio
# side with AUDIO, the GUI side with GUI. Only MP_GetFactory is exported.
function(kv_add_module name)
  cmake_parse_arguments(KV "AUDIO;GUI" "COMPILER" "SOURCES" ${ARGN})
  set(sources ${KV_SOURCES} ${KV_FACTORY_SOURCES})
  if(KV_AUDIO)
    list(APPEND sources ${KV_AUDIO_SOURCES})
  endif()
  if(KV_GUI)
    list(APPEND sources ${KV_GUI_SOURCES})
  endif()
  add_library(${name} MODULE ${sources})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE KV_COMPILER_NUMBER=${KV_COMPILER})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".kvm"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${KV_MODULE_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${KV_MODULE_DIR})
  if(NOT WIN32)
    target_link_options(${name} PRIVATE -Wl,--no-undefined -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/exports.map)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/exports.map)
  endif()
  # The shipped files carry no symbol tables.
  target_link_options(${name} PRIVATE $<$<CONFIG:Release>:-s>)
  set_property(GLOBAL APPEND PROPERTY KV_MODULES ${name})
endfunction()
