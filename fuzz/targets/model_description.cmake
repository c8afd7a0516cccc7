# Model descriptions (tools/zmgen): the description reader, animal bodies with it, as
# zmgen reads them.
fernwold_fuzz_target(model_description ${CMAKE_CURRENT_SOURCE_DIR}/targets/model_description.cpp
  LIBS zm_writer)
