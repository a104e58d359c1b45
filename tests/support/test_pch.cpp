// Compiles GoogleTest's header once for every test program (tests/CMakeLists.txt).
