# Online matches: the layer src/online/ (built into the game), the match service
# kelta-boskan-match, and the game's hook (KB_ONLINE=1 on the game's library). The page has
# the browser's own link and crypto (*_web.cpp) in place of the NATS C client and OpenSSL
# (nats_link, nats_device_link, secure_box); each build takes one of the two.
file(GLOB KB_ONLINE_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/src/online/protocol/*.cpp ${PROJECT_SOURCE_DIR}/src/online/service/*.cpp
  ${PROJECT_SOURCE_DIR}/src/online/device/*.cpp)
list(FILTER KB_ONLINE_SOURCES EXCLUDE REGEX "/service_main\\.cpp$")
if(EMSCRIPTEN)
  list(FILTER KB_ONLINE_SOURCES EXCLUDE REGEX "/(nats_link|nats_device_link|secure_box)\\.cpp$")
else()
  list(FILTER KB_ONLINE_SOURCES EXCLUDE REGEX "_web\\.cpp$")
endif()
target_sources(kb_game PRIVATE ${KB_ONLINE_SOURCES})
target_compile_definitions(kb_game PUBLIC KB_ONLINE=1)
if(EMSCRIPTEN)
  return()
endif()
target_link_libraries(kb_game PUBLIC PkgConfig::NATS PkgConfig::LIBCRYPTO)

add_executable(kelta-boskan-match ${PROJECT_SOURCE_DIR}/src/online/service/service_main.cpp)
target_link_libraries(kelta-boskan-match PRIVATE kb_game)
target_compile_definitions(kelta-boskan-match PRIVATE KB_SHIPPED_GAME_DIR="${PROJECT_SOURCE_DIR}/game")

# Simulated devices by the thousand, for scripts/measure-online.sh.
add_executable(online_load ${PROJECT_SOURCE_DIR}/bench/online_load.cpp)
target_link_libraries(online_load PRIVATE kb_game)
