fernwold_fuzz_target(gl_image ${CMAKE_CURRENT_SOURCE_DIR}/targets/gl_image.cpp
  SOURCES ${PROJECT_SOURCE_DIR}/src/outside/gl/gl_image.cpp ${PROJECT_SOURCE_DIR}/src/outside/gl/glyph_atlas.cpp
  LIBS qrnshared PNG::PNG)
