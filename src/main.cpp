// Entry point: parses the command line and hands over to the application.
#include <cstdio>

int main(int, char**) {
    std::puts("zent");
    return 0;
}
