# The web page: the game library with the browser backend (web_backend.cpp) in place of the
# window's, linked by Emscripten, and the site around it, written into KB_WEB_SITE_DIR:
# index.html, the game's script, WebAssembly and packed pictures under names that change
# with their content, the manifest, icons and service worker (scripts/web_site.py), and the
# NATS client for online matches. The server setting (server.txt) is the operator's and is
# left to scripts/web.sh.
set(KB_WEB_SITE_DIR ${PROJECT_BINARY_DIR}/site CACHE PATH "The folder the page's site is written to")
set(KB_WEB_STAGE ${PROJECT_BINARY_DIR}/stage)
find_program(KB_WEB_PYTHON python3 HINTS /usr/bin REQUIRED)
find_program(KB_NPM npm REQUIRED)

# Asyncify lets the game's own frame loops pause by giving the browser its turn. The
# shipped pictures are packed into the game folder; the shipped data files beside it, to
# start a first visit from (the player's own data folder lives in the browser's storage,
# kept by web_storage.js).
set(KB_WEB_PRE_JS ${PROJECT_SOURCE_DIR}/src/platform/web_storage.js
  ${PROJECT_SOURCE_DIR}/src/online/device/browser/server_setting.js)
file(GLOB_RECURSE KB_WEB_PACKED CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/game/sprites/* ${PROJECT_SOURCE_DIR}/game/data/*)
add_executable(kelta-boskan src/shell/main.cpp src/platform/web_backend.cpp)
target_link_libraries(kelta-boskan PRIVATE kb_game)
set_target_properties(kelta-boskan PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KB_WEB_STAGE}
  LINK_DEPENDS "${KB_WEB_PRE_JS};${KB_WEB_PACKED}")
target_link_options(kelta-boskan PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
  "SHELL:--closure 0"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/game/sprites@/kelta-boskan/sprites"
  "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/game/data@/shipped/data")
foreach(js IN LISTS KB_WEB_PRE_JS)
  target_link_options(kelta-boskan PRIVATE "SHELL:--pre-js ${js}")
endforeach()

# The NATS client for online matches, bundled from the npm registry's packages at the
# versions src/online/device/browser/package-lock.json pins (Debian's node and npm).
set(KB_WEB_NPM ${PROJECT_BINARY_DIR}/npm)
set(KB_BROWSER ${PROJECT_SOURCE_DIR}/src/online/device/browser)
file(MAKE_DIRECTORY ${KB_WEB_NPM})
add_custom_command(OUTPUT ${KB_WEB_NPM}/installed
  COMMAND ${CMAKE_COMMAND} -E copy ${KB_BROWSER}/package.json ${KB_BROWSER}/package-lock.json ${KB_WEB_NPM}
  COMMAND ${KB_NPM} ci --no-audit --no-fund --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${KB_WEB_NPM}/installed
  WORKING_DIRECTORY ${KB_WEB_NPM}
  DEPENDS ${KB_BROWSER}/package.json ${KB_BROWSER}/package-lock.json
  VERBATIM)
add_custom_command(OUTPUT ${KB_WEB_STAGE}/kelta-boskan-online.js
  COMMAND ${CMAKE_COMMAND} -E copy ${KB_BROWSER}/online_link.js ${KB_WEB_NPM}
  COMMAND ${KB_WEB_NPM}/node_modules/.bin/esbuild ${KB_WEB_NPM}/online_link.js --bundle --format=iife
          --global-name=KbOnline --minify --target=es2020 --log-level=warning
          --outfile=${KB_WEB_STAGE}/kelta-boskan-online.js
  DEPENDS ${KB_WEB_NPM}/installed ${KB_BROWSER}/online_link.js
  VERBATIM)

# The site: every file of the game under a name that changes with its content (so that a
# cache never mixes two releases), packed with gzip (a static host that compresses nothing
# still sends a small download; the page unpacks them), the page with the list of files, the web app manifest,
# its icons and the service worker that keeps the release for offline play.
add_custom_command(OUTPUT ${KB_WEB_SITE_DIR}/index.html ${KB_WEB_SITE_DIR}/sw.js ${KB_WEB_SITE_DIR}/manifest.webmanifest
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KB_WEB_SITE_DIR}
  COMMAND ${KB_WEB_PYTHON} ${PROJECT_SOURCE_DIR}/scripts/web_site.py ${KB_WEB_STAGE} ${KB_WEB_SITE_DIR}
          ${PROJECT_SOURCE_DIR}/src/platform/web_page.html ${PROJECT_SOURCE_DIR}/packaging/kelta-boskan.png
  DEPENDS kelta-boskan ${KB_WEB_STAGE}/kelta-boskan-online.js
          ${PROJECT_SOURCE_DIR}/scripts/web_site.py ${PROJECT_SOURCE_DIR}/src/platform/web_page.html
          ${PROJECT_SOURCE_DIR}/packaging/kelta-boskan.png
  VERBATIM)
add_custom_target(web_site ALL DEPENDS ${KB_WEB_SITE_DIR}/index.html)
