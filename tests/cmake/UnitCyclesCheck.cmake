# The include-cycle check of the asset units, run on small trees written here: it must name the
# units on a cycle (including one closed by a source that belongs to a header by its name
# prefix), leave out units that only sit above one, and pass an ordered tree.
# cmake -DORVEX_SOURCE_DIR=<repo> -DWORK=<scratch dir> -P UnitCyclesCheck.cmake
include(${ORVEX_SOURCE_DIR}/cmake/OrvexUnitCycles.cmake)

# write_tree(<dir> <file> <included units, comma-separated, or ->...)
function(write_tree dir)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir})
  set(_args ${ARGN})
  while(_args)
    list(POP_FRONT _args _name _includes)
    set(_text "#pragma once\n")
    string(REPLACE "," ";" _includes "${_includes}")
    foreach(_inc IN LISTS _includes)
      if(NOT _inc STREQUAL "-")
        string(APPEND _text "#include \"lib/x/${_inc}.h\"\n")
      endif()
    endforeach()
    file(WRITE ${dir}/${_name} "${_text}")
  endwhile()
endfunction()

function(expect dir prefix expected)
  orvex_find_unit_cycles(${dir} ${prefix} _got)
  if(NOT _got STREQUAL expected)
    message(FATAL_ERROR "${dir}: expected [${expected}], got [${_got}]")
  endif()
endfunction()

# Record.cpp closes Record -> Queue -> Record; ManagerPool.cpp belongs to Manager; Facade
# only sits above the cycle; Leaf is below it.
write_tree(${WORK}/cycle
  Leaf.h -
  Record.h "Leaf"
  Record.cpp "Record,Queue"
  Queue.h "Leaf"
  Queue.cpp "Manager"
  Manager.h "Record"
  ManagerPool.cpp "Queue"
  Facade.h "Manager")
expect(${WORK}/cycle lib/x/ "\n  Manager -> Record Queue\n  Queue -> Manager\n  Record -> Queue")

# The same units in order: each uses only units before it.
write_tree(${WORK}/ordered
  Leaf.h -
  Record.h "Leaf"
  Record.cpp "Record,Leaf"
  Queue.h "Record"
  Manager.h "Record,Queue"
  ManagerPool.cpp "Queue"
  Facade.h "Manager")
expect(${WORK}/ordered lib/x/ "")

# The tree itself.
expect(${ORVEX_SOURCE_DIR}/src/assets src/assets/ "")
