# Real mouse double-clicks and keys on the panel's widgets.
find_package(Qt6 REQUIRED COMPONENTS Test)
target_link_libraries(${_tn} PRIVATE Qt6::Test)
