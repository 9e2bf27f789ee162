# The project's audio: the waveform summary, the result rules, the undo history, sound files
find_package(PkgConfig REQUIRED)
# and playback (no interpreter needed).
pkg_check_modules(SNDFILE_TESTS REQUIRED IMPORTED_TARGET sndfile)
kettova_test(audio_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/AudioTests.cpp
             LIBS PkgConfig::SNDFILE_TESTS)
# The clip handed to real runs of `ny` as *track* and the sounds they return, in the project
# window.
kettova_test(track_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio/TrackTests.cpp
  LIBS kettova-output PkgConfig::SNDFILE_TESTS)
target_compile_definitions(track_tests PRIVATE KETTOVA_EXAMPLES="${PROJECT_SOURCE_DIR}/examples")
