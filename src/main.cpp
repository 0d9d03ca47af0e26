#include <cstdio>

int main(int argc, char** argv) {
    std::printf("kidsapp %s\n", KIDSAPP_VERSION);
    return 0;
}
