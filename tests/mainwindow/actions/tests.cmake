# The language file generator's test runs the real program.
add_dependencies(${_tn} lorvin-language-gen)
target_compile_definitions(${_tn} PRIVATE LORVIN_LANGUAGE_GEN="$<TARGET_FILE:lorvin-language-gen>")
