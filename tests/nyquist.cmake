# The host's Nyquist effect (real runs through `ny`), its output filter, and the redirector
# that carries std::cout into the output view.
kettova_test(nyquist_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/nyquist/RedirectorTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nyquist/OutputFilterTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/nyquist/NyquistRunTests.cpp
  LIBS kettova-output)
