# The files of a web build beside each page: the pictures, the fonts, the
# icons, the page itself and its offline copy.

# Made once per build tree (page-files/) from the committed art and Debian's
# fonts (page_files.py says how); the names are seen by the functions below
# wherever they are called.
set(GRYPHONET_PAGE_FILES_DIR ${CMAKE_BINARY_DIR}/page-files CACHE INTERNAL "")
set(GRYPHONET_PICTURE_FILES griffin.webp griffin@2x.webp griffin-icon.webp app-icon.webp
  CACHE INTERNAL "")
set(fonts ${GRYPHONET_SANS_FONT} ${GRYPHONET_SANS_BOLD_FONT})
list(TRANSFORM fonts REPLACE "^.*/([^/]*)\\.ttf$" "\\1.woff2" OUTPUT_VARIABLE font_files)
set(GRYPHONET_FONT_FILES ${font_files} CACHE INTERNAL "")
set(GRYPHONET_ICON_FILES icon-192.png icon-512.png icon-maskable.png CACHE INTERNAL "")
set(page_files ${GRYPHONET_PICTURE_FILES} ${GRYPHONET_FONT_FILES} ${GRYPHONET_ICON_FILES})
list(TRANSFORM page_files PREPEND ${GRYPHONET_PAGE_FILES_DIR}/ OUTPUT_VARIABLE page_file_paths)
set(assets ${PROJECT_SOURCE_DIR}/assets)
set(icon_svg ${PROJECT_SOURCE_DIR}/packaging/icons/org.gryphonet.Gryphonet.svg)
add_custom_command(OUTPUT ${page_file_paths}
  COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/page_files.py ${GRYPHONET_PAGE_FILES_DIR}
    ${assets} ${icon_svg} ${fonts}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/page_files.py ${assets}/griffin.bmp ${assets}/griffin@2x.bmp
    ${assets}/griffin-icon.bmp ${assets}/app-icon.bmp ${icon_svg} ${fonts}
  COMMENT "Pictures, icons and fonts of the web pages"
  VERBATIM)
add_custom_target(gryphonet_page_files DEPENDS ${page_file_paths})

# Copies the pictures and the fonts beside `target`'s script and tells the page
# which pictures it reads before the program starts.
function(gryphonet_add_assets target)
  set(files ${GRYPHONET_PICTURE_FILES} ${GRYPHONET_FONT_FILES})
  list(TRANSFORM files PREPEND ${GRYPHONET_PAGE_FILES_DIR}/)
  add_dependencies(${target} gryphonet_page_files)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${files} $<TARGET_FILE_DIR:${target}>
    VERBATIM)
  set(pictures ${PROJECT_SOURCE_DIR}/packaging/web/pictures.js)
  target_link_options(${target} PRIVATE "SHELL:--pre-js ${pictures}")
  # The copies are made when the target links: it links again when they change.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${pictures} ${files})
endfunction()

# A program as a folder of static files, build/web/<program>/: index.html with
# its style and the program's first look, its script, the program's script and WebAssembly, the pictures, the
# fonts, the web app manifest with its icons, and the service worker that keeps
# them all for offline play.
function(gryphonet_web_page target)
  set(web ${PROJECT_SOURCE_DIR}/packaging/web)
  set(folder ${CMAKE_BINARY_DIR}/${target})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder})
  # Waiting for the main form is the one wait: only the calls that lead to
  # it are rewritten to let the browser run meanwhile.
  target_link_options(${target} PRIVATE -sASYNCIFY_IGNORE_INDIRECT=1 -sEXIT_RUNTIME=0)
  set(PROGRAM ${target})
  set(TITLE "${GRYPHONET_TITLE_RU}")
  if(target STREQUAL "GryphonetFirst")
    set(NAME "${GRYPHONET_FIRST_TITLE_RU}")
    set(SHORT_NAME "Кроссворд-1")
  else()
    set(NAME "${TITLE}")
    set(SHORT_NAME "Кроссворд")
  endif()
  set(DESCRIPTION "Кроссворд по геральдике: заполните 107 клеток, прочтите задания и нажмите «Проверить» — правильные слова останутся, неверные сотрутся.")
  # The page without its first look; the look is taken from the built program.
  set(FIRST_LOOK "@FIRST_LOOK@")
  set(FIRST_LOOK_PRELOAD "@FIRST_LOOK_PRELOAD@")
  set(FIRST_LOOK_STYLE "@FIRST_LOOK_STYLE@")
  set(STYLE_HASH "@STYLE_HASH@")
  set(template ${CMAKE_CURRENT_BINARY_DIR}/${target}-index.html.in)
  configure_file(${web}/index.html.in ${template} @ONLY)
  configure_file(${web}/manifest.webmanifest.in ${folder}/manifest.webmanifest @ONLY)
  configure_file(${web}/start.js ${folder}/start.js COPYONLY)
  set(icons ${GRYPHONET_ICON_FILES})
  list(TRANSFORM icons PREPEND ${GRYPHONET_PAGE_FILES_DIR}/)
  # Everything the page reads over the network, for the offline copy; the
  # WebAssembly as a script is read from the disk only.
  set(offline index.html start.js manifest.webmanifest ${target}.js ${target}.wasm
    ${GRYPHONET_PICTURE_FILES} ${GRYPHONET_FONT_FILES} ${GRYPHONET_ICON_FILES})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${icons} ${folder}
    COMMAND /usr/bin/python3 ${web}/embed_wasm.py ${folder}/${target}.wasm ${folder}/${target}.wasm.js
    COMMAND /usr/bin/python3 ${web}/first_look.py ${template} ${folder} ${GRYPHONET_SANS_FONT}
      ${GRYPHONET_SANS_BOLD_FONT} ${web}/page.css
    COMMAND /usr/bin/python3 ${web}/offline.py ${web}/sw.js.in ${folder} ${target} ${offline}
    VERBATIM)
  # The first look and the offline copy's version are made when the target
  # links: it links again when any file of the page changes.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${icons} ${web}/sw.js.in
    ${web}/offline.py ${web}/embed_wasm.py ${web}/first_look.py ${web}/devtools_pipe.py
    ${web}/page_files.py ${template}
    ${web}/manifest.webmanifest.in ${web}/page.css ${web}/start.js)
endfunction()
