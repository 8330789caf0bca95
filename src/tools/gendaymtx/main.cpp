#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "gendaymtx_app.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    try {
        std::vector<std::string> arguments(argv + 1, argv + argc);
        return gendaymtx::run(arguments, std::cin, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::fputs("gendaymtx: out of memory\n", stderr);
        return 1;
    }
}
