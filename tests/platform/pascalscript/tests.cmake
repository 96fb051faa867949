# The script engine's tests run with LeakSanitizer on in the sanitizer build.
if(LORVIN_SANITIZE)
  list(APPEND _test_props ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=set:detect_leaks=1")
endif()
