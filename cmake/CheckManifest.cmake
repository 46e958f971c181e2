# Checks a digest manifest in the format sha256sum prints, one movie file per line:
#   <64 hex digits><two spaces, or a space and '*'><High or Low>/<Folder>/<File name>
# Blank lines are allowed. A malformed line or a second digest for the same file stops with the
# file name and line number, so a bad manifest fails the configure step instead of making an app
# in which no movie can ever pass its integrity check.
#
# Included by Digests.cmake; also runs on its own for tests and publishers:
#   cmake -DMANIFEST=path/to/digests.sha256 -P cmake/CheckManifest.cmake

function(tulvaro_check_digest_manifest manifest)
  if(NOT EXISTS "${manifest}" OR IS_DIRECTORY "${manifest}")
    message(FATAL_ERROR "Digest manifest ${manifest}: no such file")
  endif()
  file(READ "${manifest}" content)

  # CMake's regular expressions have no {n} repetition.
  string(REPEAT "[0-9a-fA-F]" 64 hex)
  set(entry "^(${hex})(  | \\*)(High|Low)/([^/ \t\r]+)/([^/ \t\r]+)$")

  # Walked by hand rather than as a list: a line may hold ';', which lists would split on.
  set(number 0)
  while(NOT content STREQUAL "")
    math(EXPR number "${number} + 1")
    string(FIND "${content}" "\n" end)
    if(end EQUAL -1)
      set(line "${content}")
      set(content "")
    else()
      string(SUBSTRING "${content}" 0 ${end} line)
      math(EXPR next "${end} + 1")
      string(SUBSTRING "${content}" ${next} -1 content)
    endif()

    if(line MATCHES "^[ \t]*$")
      continue()
    endif()
    if(NOT line MATCHES "${entry}")
      # The line goes on an indented line of its own, which CMake prints verbatim, spaces kept.
      message(FATAL_ERROR "Digest manifest ${manifest}:${number}: malformed line; expected 64 hex "
                          "digits, two spaces and High/<Folder>/<File name> or Low/<Folder>/<File name>:\n"
                          "  ${line}")
    endif()
    set(key "${CMAKE_MATCH_3}/${CMAKE_MATCH_4}/${CMAKE_MATCH_5}")
    # Hashed: a file name may hold characters that a variable reference cannot.
    string(MD5 seen "${key}")
    if(DEFINED seen_${seen})
      message(FATAL_ERROR "Digest manifest ${manifest}:${number}: second digest for ${key} "
                          "(first on line ${seen_${seen}})")
    endif()
    set(seen_${seen} ${number})
  endwhile()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT DEFINED MANIFEST)
    message(FATAL_ERROR "usage: cmake -DMANIFEST=FILE -P ${CMAKE_CURRENT_LIST_FILE}")
  endif()
  tulvaro_check_digest_manifest("${MANIFEST}")
endif()
