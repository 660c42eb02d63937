set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 99)
set(CMAKE_C_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

find_program(CCACHE ccache)
if(CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE})
endif()

# Records are written with designated initialisers that leave the defaults out.
add_compile_options(-Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# Folded constants and compiled code must agree to the bit, so nothing may be fused.
add_compile_options(-ffp-contract=off -fno-semantic-interposition)
add_compile_definitions(BOOST_BIND_GLOBAL_PLACEHOLDERS)

if(CORVANTA_SANITIZE)
  add_compile_options(-fsanitize=${CORVANTA_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${CORVANTA_SANITIZE})
endif()
