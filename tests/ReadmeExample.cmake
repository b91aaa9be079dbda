# Compiles the C++ example of README.md ("## The C++ API") as a user would,
# against the public headers only, so that the example stays true.
# -DREADME=... -DCXX=... -DINCLUDE=... -DOUT=...
file(READ ${README} text)
string(FIND "${text}" "## The C++ API" section)
if(section EQUAL -1)
  message(FATAL_ERROR "README.md has no section \"The C++ API\"")
endif()
string(SUBSTRING "${text}" ${section} -1 text)
string(FIND "${text}" "```cpp\n" start)
string(FIND "${text}" "\n```\n" end)
if(start EQUAL -1 OR end LESS start)
  message(FATAL_ERROR "README.md: no C++ block in \"The C++ API\"")
endif()
math(EXPR start "${start} + 7")
math(EXPR length "${end} - ${start} + 1")
string(SUBSTRING "${text}" ${start} ${length} example)
file(WRITE ${OUT} "${example}")
# A cross compiler finds Boost's headers only where it is told (BOOST).
set(boost)
if(BOOST)
  set(boost -isystem ${BOOST})
endif()
execute_process(COMMAND ${CXX} -std=c++17 -Wall -Wextra -Werror -fsyntax-only -I${INCLUDE} ${boost} ${OUT}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "README.md's C++ example (${OUT}) does not compile")
endif()
