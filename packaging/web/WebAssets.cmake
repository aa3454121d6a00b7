# The pictures and the font of a web build, as files beside each page.
# Copies the pictures and the font beside `target`'s script and tells the page
# which pictures it reads before the program starts.
function(gryphonet_add_assets target)
  set(assets ${PROJECT_SOURCE_DIR}/assets)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${assets}/griffin.bmp ${assets}/griffin@2x.bmp
      ${assets}/griffin-icon.bmp ${assets}/app-icon.bmp ${GRYPHONET_SANS_FONT}
      $<TARGET_FILE_DIR:${target}>
    VERBATIM)
  target_link_options(${target} PRIVATE "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/packaging/web/pictures.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/packaging/web/pictures.js)
endfunction()

# A program as a folder of static files, build/web/<program>/: index.html,
# the script and its WebAssembly, the pictures and the font.
function(gryphonet_web_page target)
  set(folder ${CMAKE_BINARY_DIR}/${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder})
  # Waiting for the main form is the one wait: only the calls that lead to
  # it are rewritten to let the browser run meanwhile.
  target_link_options(${target} PRIVATE -sASYNCIFY_IGNORE_INDIRECT=1 -sEXIT_RUNTIME=0)
  set(PROGRAM ${target})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/web/index.html.in ${folder}/index.html @ONLY)
  # A page opened from the disk takes its WebAssembly from a script instead.
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/packaging/web/embed_wasm.py
      ${folder}/${target}.wasm ${folder}/${target}.wasm.js
    VERBATIM)
endfunction()
