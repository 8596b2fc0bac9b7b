# Pinyin initials table, generated at build time from the Unihan readings of the unicode-data
# package: for each ideograph U+4E00..U+9FA5 the first letter of its first kMandarin reading.
#
# Included from the top-level list, this file sets up the generation step and PINYIN_TABLE_CPP.
# Run with `cmake -P` (the generation step itself), it writes the table:
#   -DIN=<readings .bz2> -DOUT=<table .cpp> -DBZCAT=<bzcat>

if(CMAKE_SCRIPT_MODE_FILE)
  get_filename_component(out_dir "${OUT}" DIRECTORY)
  file(MAKE_DIRECTORY "${out_dir}")
  set(plain "${OUT}.readings.txt")
  execute_process(COMMAND "${BZCAT}" "${IN}" OUTPUT_FILE "${plain}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    file(REMOVE "${plain}")
    message(FATAL_ERROR "bzcat ${IN} failed: ${rc}")
  endif()
  # Only the basic block U+4E00..U+9FFF; the upper bound U+9FA5 is applied by the lookup.
  file(STRINGS "${plain}" lines ENCODING UTF-8
       REGEX "^U\\+(4E|4F|[5-8][0-9A-F]|9[0-9A-F])[0-9A-F][0-9A-F]\tkMandarin\t")
  file(REMOVE "${plain}")
  list(JOIN lines "\n" text)
  # Only the first letter matters, so a toned vowel stands for its plain letter.
  foreach(pair "à;a" "á;a" "ǎ;a" "ā;a" "è;e" "é;e" "ě;e" "ē;e" "ê;e" "ế;e" "ề;e" "ò;o" "ó;o"
               "ǒ;o" "ō;o" "ì;i" "í;i" "ǐ;i" "ī;i" "ù;u" "ú;u" "ǔ;u" "ū;u" "ü;u" "ǖ;u"
               "ǘ;u" "ǚ;u" "ǜ;u" "ń;n" "ň;n" "ǹ;n" "ḿ;m")
    list(GET pair 0 from)
    list(GET pair 1 to)
    string(REPLACE "\tkMandarin\t${from}" "\tkMandarin\t${to}" text "${text}")
  endforeach()
  string(REGEX REPLACE "U\\+([0-9A-F]+)\tkMandarin\t([a-z])[^\n]*" "    {0x\\1, '\\2'}," text
                       "${text}")
  string(REGEX REPLACE "\n[^ \n][^\n]*" "" text "\n${text}")
  string(CONCAT content "// Generated from ${IN}; do not edit.\n"
                       "#include \"common/utils/pinyin_table.h\"\n\n"
                       "namespace utils::pinyin_table {\n\n"
                       "const Entry kEntries[] = {\n${text}\n};\n"
                       "const size_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);\n\n"
                       "}  // namespace utils::pinyin_table\n")
  file(WRITE "${OUT}.tmp" "${content}")
  file(RENAME "${OUT}.tmp" "${OUT}")
  return()
endif()

set(PINYIN_READINGS "/usr/share/unicode/Unihan_Readings.txt.bz2"
    CACHE FILEPATH "Unihan readings (unicode-data) from which the pinyin table is generated")
if(NOT EXISTS "${PINYIN_READINGS}")
  message(FATAL_ERROR "${PINYIN_READINGS} not found: install the unicode-data package")
endif()
find_program(BZCAT_EXECUTABLE bzcat REQUIRED)

set(PINYIN_TABLE_CPP "${CMAKE_BINARY_DIR}/generated/pinyin_table.cpp")
add_custom_command(
  OUTPUT "${PINYIN_TABLE_CPP}"
  COMMAND "${CMAKE_COMMAND}" "-DIN=${PINYIN_READINGS}" "-DOUT=${PINYIN_TABLE_CPP}"
          "-DBZCAT=${BZCAT_EXECUTABLE}" -P "${CMAKE_CURRENT_LIST_FILE}"
  DEPENDS "${PINYIN_READINGS}" "${CMAKE_CURRENT_LIST_FILE}"
  COMMENT "Generating the pinyin initials table"
  VERBATIM)
# The backend library lives in another directory, which does not see this rule by itself: a
# target here runs it, and the library waits for that target once it exists.
add_custom_target(pinyin_table DEPENDS "${PINYIN_TABLE_CPP}")
function(_pinyin_table_attach)
  if(TARGET backend)
    add_dependencies(backend pinyin_table)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL _pinyin_table_attach)
