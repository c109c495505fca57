# Writes CHANGELOG.md as a Debian changelog, one entry per release:
#
#   cmake -DIN=CHANGELOG.md -DOUT=changelog -DPACKAGE=quarrymark -DMAINTAINER="Name <address>"
#         -P DebianChangelog.cmake
#
# A release heading "## 1.1.0 (2026-12-23 21:00 UTC)" starts an entry, "### Fixed" a group in it, "- text"
# an item and the lines indented under it its continuation; the text before the first release
# is left out.

# "Wed, 23 Dec 2026" for 2026-12-23 (Zeller's congruence for the day of the week).
function(rfc2822_day year month day out)
  set(y ${year})
  set(m ${month})
  if(m LESS 3)
    math(EXPR m "${m} + 12")
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${day} + (13 * (${m} + 1)) / 5 + ${y} + ${y} / 4 - ${y} / 100 + ${y} / 400) % 7")
  set(days Sat Sun Mon Tue Wed Thu Fri)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${weekday} dayName)
  math(EXPR monthIndex "${month} - 1")
  list(GET months ${monthIndex} monthName)
  set(${out} "${dayName}, ${day} ${monthName} ${year}" PARENT_SCOPE)
endfunction()

file(STRINGS ${IN} lines)
set(text "")
set(trailer "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9.]+) \\(([0-9]+)-([0-9]+)-([0-9]+) ([0-9][0-9]:[0-9][0-9]) UTC\\)$")
    string(APPEND text "${trailer}")
    set(version ${CMAKE_MATCH_1})
    set(time ${CMAKE_MATCH_5})
    math(EXPR month "${CMAKE_MATCH_3}")
    math(EXPR day "${CMAKE_MATCH_4}")
    rfc2822_day(${CMAKE_MATCH_2} ${month} ${day} date)
    string(APPEND text "${PACKAGE} (${version}) unstable; urgency=medium\n")
    set(trailer "\n -- ${MAINTAINER}  ${date} ${time}:00 +0000\n\n")
  elseif(trailer STREQUAL "")
    # The introduction before the first release.
  elseif(line MATCHES "^### (.*)$")
    string(APPEND text "\n  * ${CMAKE_MATCH_1}:\n")
  elseif(line MATCHES "^- (.*)$")
    string(APPEND text "    - ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  (.*)$")
    string(APPEND text "      ${CMAKE_MATCH_1}\n")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "${IN}: a line the changelog cannot place: ${line}")
  endif()
endforeach()
if(trailer STREQUAL "")
  message(FATAL_ERROR "${IN}: no release heading such as \"## 1.0.0 (2026-12-23 12:43 UTC)\"")
endif()
string(APPEND text "${trailer}")
string(REGEX REPLACE "\n\n$" "\n" text "${text}")
file(WRITE ${OUT} "${text}")
