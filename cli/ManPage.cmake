# Makes the man page from the tool's own help, so the two cannot drift:
# help2man turns `--help` into the page, and every command that the help
# lists gets a section with the text of `help COMMAND`.
#   cmake -DTOOL=... -DHELP2MAN=... -DOUTPUT=... -P ManPage.cmake
execute_process(COMMAND "${TOOL}" --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help failed")
endif()

# The commands are the lines "  NAME  description" under "Subcommands:".
string(REGEX MATCH "Subcommands:\n(  [^\n]*\n)+" listing "${help}")
string(REGEX MATCHALL "\n  [a-z][a-z0-9-]*" names "${listing}")

# Text kept line for line in the page: backslashes escaped, no line taken
# for a request.
function(preformatted text result)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${result} ".nf\n${text}.fi\n" PARENT_SCOPE)
endfunction()

set(include "[COMMANDS]\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  execute_process(COMMAND "${TOOL}" help "${name}" OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} help ${name} failed")
  endif()
  preformatted("${text}" text)
  string(APPEND include ".SS ${name}\n${text}")
endforeach()

# The blocks of the footer ("Examples:", "Exit status:", each a heading and
# indented lines) are sections of their own, line for line as the help
# shows them; help2man would run their lines together.
string(FIND "${help}" "\nExamples:\n" footer)
if(footer GREATER -1)
  string(SUBSTRING "${help}" ${footer} -1 footer)
  string(REGEX MATCHALL "\n[A-Z][^\n]*:\n(  [^\n]*\n)+" blocks "${footer}")
  foreach(block IN LISTS blocks)
    string(REGEX MATCH "^\n([^\n]*):\n" heading "${block}")
    string(TOUPPER "${CMAKE_MATCH_1}" section)
    string(REGEX REPLACE "^\n[^\n]*\n" "" lines "${block}")
    preformatted("${lines}" lines)
    if(section STREQUAL "EXAMPLES")
      string(APPEND include "[=EXAMPLES]\n${lines}")
    else()
      string(APPEND include "[${section}]\n${lines}")
    endif()
  endforeach()
endif()
# The check's rules, as `rules` lists them from the one rule table.
execute_process(COMMAND "${TOOL}" rules OUTPUT_VARIABLE rules RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} rules failed")
endif()
preformatted("${rules}" rules)
string(APPEND include "[CHECK RULES]\n${rules}")
file(WRITE "${OUTPUT}.include" "${include}")

execute_process(
  COMMAND "${HELP2MAN}" --no-info --no-discard-stderr
          "--name=write the configuration files of coupled Tessaly/Corvane runs"
          "--include=${OUTPUT}.include" "--output=${OUTPUT}" "${TOOL}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed")
endif()
