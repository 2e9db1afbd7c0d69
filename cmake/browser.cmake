# The browser build (emcmake cmake), included from src/CMakeLists.txt:
#   nthroots       the program as a command for Node (files and standard
#                  streams are the machine's own), for tests beside the
#                  native build
#   nthroots_page  the program for the web page: an ES module factory
#                  (createNthroots) over the page's terminal
# Both wait for input through Asyncify: a read yields to the page's event
# loop until the terminal's data or its timeout comes, so any static host
# serves it (no cross-origin isolation needed, as threads would).

set(nthroots_browser_link
    -sASYNCIFY=1
    # The stack Asyncify saves while the program waits for a key.
    -sASYNCIFY_STACK_SIZE=65536
    -sALLOW_MEMORY_GROWTH=1
    -sEXIT_RUNTIME=0)

target_link_options(nthroots PRIVATE ${nthroots_browser_link} -sENVIRONMENT=node -sNODERAWFS=1)
set_target_properties(nthroots PROPERTIES SUFFIX ".js")

add_executable(nthroots_page ${PROJECT_SOURCE_DIR}/src/main.cpp)
target_link_libraries(nthroots_page PRIVATE nthroots_dialogue nthroots_warnings)
target_link_options(nthroots_page PRIVATE ${nthroots_browser_link}
                    -sENVIRONMENT=web
                    -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createNthroots
                    -sINVOKE_RUN=0
                    -sEXPORTED_RUNTIME_METHODS=ccall
                    -sEXPORTED_FUNCTIONS=_main)
set_target_properties(nthroots_page PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
