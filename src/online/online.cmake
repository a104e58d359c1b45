# Online matches, in three parts whose includes point one way: the protocol both sides share
# (src/online/protocol/, kb_online_protocol), the match service kelta-boskan-match
# (src/online/service/, kb_online_service: the rules and the protocol, no screen) and the
# device (src/online/device/: the link and the online screens, built into the game, with
# the game's hook KB_ONLINE=1). The page has the browser's own link and crypto (*_web.cpp)
# in place of the NATS C client and OpenSSL (nats_link, nats_device_link, secure_box); each
# build takes one of the two, and the page has no service.
function(kb_online_sources out folder)
  file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/online/${folder}/*.cpp)
  list(FILTER found EXCLUDE REGEX "/service_main\\.cpp$")
  if(EMSCRIPTEN)
    list(FILTER found EXCLUDE REGEX "/(nats_link|nats_device_link|secure_box)\\.cpp$")
  else()
    list(FILTER found EXCLUDE REGEX "_web\\.cpp$")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

kb_online_sources(KB_ONLINE_PROTOCOL_SOURCES protocol)
add_library(kb_online_protocol STATIC ${KB_ONLINE_PROTOCOL_SOURCES})
target_link_libraries(kb_online_protocol PUBLIC kb_rules)
target_compile_definitions(kb_online_protocol PUBLIC KB_ONLINE=1)

kb_online_sources(KB_ONLINE_DEVICE_SOURCES device)
target_sources(kb_game PRIVATE ${KB_ONLINE_DEVICE_SOURCES})
target_link_libraries(kb_game PUBLIC kb_online_protocol)
if(EMSCRIPTEN)
  return()
endif()
target_link_libraries(kb_online_protocol PUBLIC PkgConfig::NATS PkgConfig::LIBCRYPTO)

kb_online_sources(KB_ONLINE_SERVICE_SOURCES service)
add_library(kb_online_service STATIC ${KB_ONLINE_SERVICE_SOURCES})
target_link_libraries(kb_online_service PUBLIC kb_online_protocol)

add_executable(kelta-boskan-match ${PROJECT_SOURCE_DIR}/src/online/service/service_main.cpp)
target_link_libraries(kelta-boskan-match PRIVATE kb_online_service)
target_compile_definitions(kelta-boskan-match PRIVATE KB_SHIPPED_GAME_DIR="${PROJECT_SOURCE_DIR}/game")

# Simulated devices by the thousand, for scripts/measure-online.sh.
add_executable(online_load ${PROJECT_SOURCE_DIR}/bench/online_load.cpp)
target_link_libraries(online_load PRIVATE kb_online_protocol)
